// CInputString: the toolkit's single-line text field with a selection, clipboard keys and an optional
// hidden (one '*' per character) display. Keys come from gKeyState with extended keys folded onto the
// keypad codes. Main thread only.
#pragma once

constexpr int kInputTextSize = 300;

class CInputString {
  public:
    // The maximum is cut to 299; the field holds at most maximum - 1 characters. The whole initial text
    // is selected, so the first typed character replaces it.
    void set(const char* text, int maximum, int hidden);
    void insertChar(int c, int advance);
    void deleteRange(int from, int to);
    void deleteSelection();
    void backspace();
    void collapseSelection() { anchor = cursor; }
    void copySelection() const;
    void paste();
    void processKeys();
    int calcX(int index) const;
    void draw(int x, int y) const;

    char text[kInputTextSize] = {};
    int maximum = kInputTextSize - 1;
    int length = 0;
    int cursor = 0;
    int anchor = 0;
    int hidden = 0;
};
