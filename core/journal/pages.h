// The journal's page layout: TextView flows markup text, pictures, letters and maps onto fixed pages of
// at most 80 items each (TextPage), and the journal's tooltip. Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

class CBitFont;
struct NotesMap;

constexpr int kMaxPageItems = 80;
constexpr int kMaxRunLength = 250;

class PageResource {
  public:
    virtual ~PageResource();
    virtual void draw() {}
    // action 0 hover, 1 click; (x, y) relative to the item. True when the item reacts.
    virtual bool interact(int action, int x, int y);
    int x = 0, y = 0, width = 0, height = 0;
    std::string tooltip;
};

class PageResource_Text : public PageResource {
  public:
    PageResource_Text(const char* text, CBitFont* font, int underline);
    void draw() override;
    std::string text;
    CBitFont* font;
    int underline;
};

class PageResource_Bitmap : public PageResource {
  public:
    PageResource_Bitmap(const char* name, int width, int height);
    void draw() override;
    std::string name;
};

class PageResource_TwanaCharacter : public PageResource {
  public:
    explicit PageResource_TwanaCharacter(const char* letter);
    void draw() override;
    bool interact(int action, int x, int y) override;
    std::string letter;
};

class PageResource_TwanaEntry : public PageResource {
  public:
    PageResource_TwanaEntry(); // fatal when one exists already
    ~PageResource_TwanaEntry() override;
    void draw() override;
    void addLetter(const char* letter);
    char slots[3][32] = {};
};
extern PageResource_TwanaEntry* gTwanaEntry; // the one letter entry, or none

class PageResource_Map : public PageResource {
  public:
    explicit PageResource_Map(NotesMap* map);
    void draw() override;
    NotesMap* map;
};

class TextPage {
  public:
    // Fatal "TextPage::addResource - too many resources!" past 80.
    void addResource(std::unique_ptr<PageResource> item);
    std::vector<std::unique_ptr<PageResource>> items;
};

class TextView {
  public:
    TextView();
    ~TextView();
    void setRect(int left, int top, int right, int bottom);
    // Frees every page and item, puts the cursor at the page's top left, the hand font, page 0.
    void reset();
    // Lays out markup at the cursor: the characters consumed (it stops after a page break), or -1 with
    // the error in `error`.
    int layoutText(const char* text);
    void drawPage(int index);
    // Places an item of the size at the cursor when it fits; false when the page is full.
    bool placeItem(std::unique_ptr<PageResource> item);
    void newLine();
    void newPage();
    bool fits(int w, int h);
    void flush();
    int lineHeight() const;

    int left = 96, top = 64, right = 491, bottom = 440;
    int x = 96, y = 64;
    int lineStart = 96, pageTop = 64, rightLimit = 491, bottomLimit = 440;
    CBitFont* font = nullptr;
    int page = 0;
    int underline = 0;
    int pageCount = 0;
    std::vector<std::unique_ptr<TextPage>> pages;
    char run[kMaxRunLength] = {};
    int runLength = 0, runX = 0, runY = 0;
    std::string error;
};

// The tooltip: requested each frame while the pointer rests on something; shown after one second.
void requestTooltip(const char* text);
void clearTooltip();
void drawTooltip();
