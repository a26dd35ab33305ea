// The text field and the entry dialogs: selection and editing keys, the clipboard, value retries with
// their error boxes, and the save-name dialog.
#include <gtest/gtest.h>

#include <string>

#include "engine/toolkit/edittool.h"
#include "engine/toolkit/input_string.h"
#include "engine/toolkit/toolkit_frame.h"
#include "tests/fixtures/fatal_catch.h"
#include "tests/fixtures/toolkit_screen.h"
#include "wincore/input.h"

namespace {

class TextEntry : public ::testing::Test {
  protected:
    CToolkitScreen screen;
    // One frame of editing keys with the given keys held.
    static void keys(CInputString& field, std::initializer_list<int> held,
                     std::initializer_list<int> pressed) {
        for (int code : held)
            gKeyDown[code] = 1;
        for (int code : pressed)
            gKeyDown[code] = 1;
        field.processKeys();
        for (int code : held)
            gKeyDown[code] = 0;
    }
    // A typed character as the dialogs take it: it replaces the selection.
    static void type(CInputString& field, const char* text) {
        for (const char* p = text; *p; ++p) {
            field.deleteSelection();
            field.insertChar(*p, 1);
            field.collapseSelection();
        }
    }
    std::vector<std::string> answers() const {
        std::vector<std::string> all;
        for (const SToolkitDialogRecord& r : toolkitDialogLog())
            all.push_back(r.title + "|" + r.text + "|" + r.answer);
        return all;
    }
};

TEST_F(TextEntry, InitialTextIsSelectedAndReplaced) {
    CInputString field;
    field.set("abc", 10, 0);
    EXPECT_EQ(field.anchor, 0);
    EXPECT_EQ(field.cursor, 3);
    type(field, "x");
    EXPECT_STREQ(field.text, "x");
}

TEST_F(TextEntry, FullFieldKeepsMaximumLessOne) {
    CInputString field;
    field.set(nullptr, 5, 0);
    type(field, "abcdef");
    EXPECT_STREQ(field.text, "abcd");
    field.cursor = field.anchor = 2;
    type(field, "Z"); // in the middle of a full field the last character drops off
    EXPECT_STREQ(field.text, "abZc");
    EXPECT_EQ(field.cursor, 3);
}

TEST_F(TextEntry, ShiftExtendsTheSelectionAndDeleteRemovesIt) {
    CInputString field;
    field.set("hello", 20, 0);
    keys(field, {}, {kKeyEnd});
    EXPECT_EQ(field.anchor, 5); // End collapsed the initial selection
    keys(field, {kKeyShift}, {kKeyLeft});
    keys(field, {kKeyShift}, {kKeyLeft});
    EXPECT_EQ(field.anchor, 5);
    EXPECT_EQ(field.cursor, 3);
    keys(field, {}, {kKeyDelete});
    EXPECT_STREQ(field.text, "hel");
    keys(field, {}, {kKeyHome});
    keys(field, {}, {kKeyDelete});
    EXPECT_STREQ(field.text, "el");
    field.backspace();
    EXPECT_STREQ(field.text, "el");
}

TEST_F(TextEntry, ClipboardKeys) {
    CInputString field;
    field.set("door key", 40, 0);
    keys(field, {kKeyCtrl}, {46}); // Ctrl+C copies the whole (selected) text
    EXPECT_STREQ(CEditorTools::getClipboardText(), "door key");
    CEditorTools::setClipboardText("Q\tR\x01S");
    pushTypedKey('v');
    keys(field, {kKeyCtrl}, {47}); // Ctrl+V: printable characters, a tab as a space; no 'v' typed
    EXPECT_STREQ(field.text, "Q RS");
    EXPECT_FALSE(typedKeyAvailable());
    field.anchor = 0;
    field.cursor = 2;
    keys(field, {kKeyCtrl}, {45}); // Ctrl+X
    EXPECT_STREQ(field.text, "RS");
    EXPECT_STREQ(CEditorTools::getClipboardText(), "Q ");
    keys(field, {kKeyShift}, {kKeyInsert}); // Shift+Insert pastes at the cursor
    EXPECT_STREQ(field.text, "Q RS");
}

TEST_F(TextEntry, HiddenTextDrawsStarsAndKeepsTheLetters) {
    CInputString field;
    field.set("secret", 20, 1);
    EXPECT_EQ(field.calcX(6), 6 * toolkitFontGlyphWidth('*') + 5);
    EXPECT_EQ(field.calcX(-3), 0);
    screen.thenType("abc");
    screen.thenKey(kKeyEnter, '\r');
    char code[32] = "";
    EXPECT_EQ(CEditorTools::getHiddenString("Cheat code", code, 20, 0), 1);
    EXPECT_STREQ(code, "abc");
    EXPECT_EQ(toolkitDialogLog().back().text, "***");
}

TEST_F(TextEntry, TextDialogButtonsAndCancel) {
    char name[64] = "Player";
    screen.thenType("Ann");
    screen.thenKey(kKeyTab, '\t');
    screen.thenKey(kKeyEnter, '\r'); // Enter with Cancel focused cancels
    EXPECT_EQ(CEditorTools::getString("Name", name, 20, 1), 0);
    EXPECT_STREQ(name, "Player");
    screen.thenKey(kKeyEnd);
    screen.thenType("2");
    screen.thenKey(kKeyEnter, '\r');
    EXPECT_EQ(CEditorTools::getString("Name", name, 20, 1), 1);
    EXPECT_STREQ(name, "Player2");
    EXPECT_FALSE(screen.stuck);
}

TEST_F(TextEntry, ValueDialogsAskAgainAfterAnError) {
    int value = 3;
    screen.thenType("11");
    screen.thenKey(kKeyEnter, '\r');
    screen.thenKey(kKeyEnter, '\r'); // closes the error box
    screen.thenType("x");
    screen.thenKey(kKeyEnter, '\r');
    screen.thenKey(kKeyEnter, '\r');
    screen.thenType("7");
    screen.thenKey(kKeyEnter, '\r');
    EXPECT_EQ(CEditorTools::getInt("Lives", &value, 1, 1, 10, 1), 1);
    EXPECT_EQ(value, 7);
    const std::vector<std::string> expected = {
        "Lives|11|OK", "Error|Please enter a valid integer between 1 and 10.|OK", "Lives|x|OK",
        "Error|Please enter a valid integer.|OK", "Lives|7|OK"};
    EXPECT_EQ(answers(), expected);

    clearToolkitDialogLog();
    float factor = 1.0f;
    screen.thenType("300");
    screen.thenKey(kKeyEnter, '\r');
    screen.thenKey(kKeyEnter, '\r');
    screen.thenType("2.5");
    screen.thenKey(kKeyEnter, '\r');
    EXPECT_EQ(CEditorTools::getFloat("Time factor", &factor, 1, 0.25f, 240.0f, 1), 1);
    EXPECT_FLOAT_EQ(factor, 2.5f);
    ASSERT_EQ(toolkitDialogLog().size(), 3u);
    EXPECT_EQ(toolkitDialogLog()[0].text, "300"); // the first text was "1", replaced
    EXPECT_EQ(toolkitDialogLog()[1].text, "Please enter a number between 0.25 and 240.");

    double precise = 0.1;
    screen.thenKey(kKeyEnter, '\r');
    EXPECT_EQ(CEditorTools::getDouble("Scale", &precise, 0, 0, 0, 1), 1);
    EXPECT_EQ(toolkitDialogLog().back().text, "0.1"); // "%.15g"

    float vector[3] = {1, 2, 3};
    screen.thenType("4 5,6");
    screen.thenKey(kKeyEnter, '\r');
    EXPECT_EQ(CEditorTools::getVector("Position", vector, 0), 1);
    EXPECT_FLOAT_EQ(vector[0], 4.0f);
    EXPECT_FLOAT_EQ(vector[2], 6.0f);
    screen.thenType("1,2");
    screen.thenKey(kKeyEnter, '\r');
    screen.thenKey(kKeyEnter, '\r');
    screen.thenKey(kKeyEsc, 27);
    EXPECT_EQ(CEditorTools::getVector("Position", vector, 1), 0);
    EXPECT_FLOAT_EQ(vector[1], 5.0f); // unchanged on cancel
    EXPECT_FALSE(screen.stuck);
}

TEST_F(TextEntry, SaveNameDialog) {
    struct Case {
        const char* typed;
        int accepted;
        const char* result;
    } cases[] = {
        {"game1", 1, "GAME1.MOR"},
        {"game1.sav", 1, "GAME1.SAV"},
        {"ga:me", 1, "GAME.MOR"},                                  // ':' is ignored
        {"../up", 1, "..UP"},                                      // '/' too: the name stays in its folder
        {"a b\\c", 1, "ABC.MOR"},                                  // spaces and '\' as well
        {"", 0, ""},                                               // Enter in an empty field does nothing
        {"..", 0, ""},                                             // nor a name of dots only
        {"abcdefghijklmnopqrstuvw", 1, "ABCDEFGHIJKLMNOPQRS.MOR"}, // 19 characters at most
    };
    for (const Case& c : cases) {
        screen.thenType(c.typed);
        screen.thenKey(kKeyEnter, '\r');
        if (!c.accepted) screen.thenKey(kKeyEsc, 27);
        char result[kEdFileNameSize] = "old";
        EXPECT_EQ(CEditorTools::getFileName("Save game", "save", "mor", result, 0), c.accepted) << c.typed;
        EXPECT_STREQ(result, c.result) << c.typed;
        EXPECT_EQ(CEditorTools::windowCount(), 0);
    }
    // Starting from the old name (flags bit 0), Enter keeps it.
    char result[kEdFileNameSize] = "slot2.mor";
    screen.thenKey(kKeyEnter, '\r');
    EXPECT_EQ(CEditorTools::getFileName("Save game", "save", ".mor", result, 1), 1);
    EXPECT_STREQ(result, "SLOT2.MOR");
    EXPECT_FALSE(screen.stuck);
}

} // namespace
