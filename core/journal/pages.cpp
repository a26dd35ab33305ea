// The journal's layout engine, its page items, the maps' exploration and drawing, and the book.
#include "core/journal/pages.h"

#include "core/actor/actor.h"
#include "core/actor/mission_actors.h"
#include "core/base/fatal.h"
#include "core/base/frame_clock.h"
#include "core/base/game_state.h"
#include "core/character/hero.h"
#include "core/event/event_list.h"
#include "core/font/font_set.h"
#include "core/font/vfont.h"
#include "core/journal/field_notes.h"
#include "engine/2d/alpha_bitmap.h"
#include "engine/2d/draw2d.h"
#include "support/message/message.h"
#include "wincore/display/frame_buffer.h"
#include "wincore/input.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

// Lays the journal's marked-up text out into pages of positioned items, draws the open book with
// its tabs, arrows, pointer and tooltip, and uncovers the maps around the hero.
// CFieldNotes::paginate resets the TextView and runs the sections' entries through layoutText,
// which hands control back at a page change so that an entry can repeat its heading. Tabs get
// their positions when the pictures load and sections their page ranges from paginate, so draw
// does both, when flagged, before using them. process uncovers the maps even with the book closed,
// then turns a left click into a page change, a close or an item's action.
PageResource_TwanaEntry* gTwanaEntry = nullptr;

namespace {
// The journal's pictures, loaded before the book is drawn after a change and freed when it closes.
struct SJournalArt {
    CAlphaBitmap background, tabs[kMaxNotesSections], pentip, pentipink, xmarker, questionmark, ltarrow,
        rtarrow, exit, underline;
    // Guards freePictures, so the calls made while the book is closed cost nothing once the
    // pictures are gone.
    int loaded = 0;
};
SJournalArt gArt;

// One tooltip exists at a time. Whatever is under the pointer must request it again each frame,
// and drawTooltip consumes that request; a frame without one resets the whole state.
struct STooltip {
    char text[200] = {};
    int hover = 0; // 16.16 seconds
    int left = 0, top = 0, right = 0, bottom = 0, textX = 0, textY = 0;
    int shown = 0, requested = 0;
};
STooltip gTooltip;

constexpr int kLeftArrowX = 74, kLeftArrowY = 430, kRightArrowX = 500, kRightArrowY = 430;
constexpr int kExitX = 610, kExitY = 448;
// Tabs of sections other than the current one show only from x = kTabCut rightwards; their left
// part is neither drawn nor clickable.
constexpr int kTabX = 533, kTabFirstY = 9, kTabCut = 582;

// Adds the journal's image suffix to the name, so only pictures loaded through here, the
// background and the tabs, vary with it.
void loadPicture(CAlphaBitmap& bitmap, const char* name, int width, int height) {
    char full[160];
    std::snprintf(full, sizeof full, "%s%s", name, gFieldNotes.imageSuffix);
    bitmap.load(full, width, height);
}

bool inside(int px, int py, int x, int y, int w, int h) {
    return px >= x && px < x + w && py >= y && py < y + h;
}
} // namespace

// Page items.

PageResource::~PageResource() = default;

// The default item reacts only when it has a tooltip. The result tells draw whether to switch to
// the highlighted pointer.
bool PageResource::interact(int, int, int) {
    if (tooltip.empty()) return false;
    requestTooltip(tooltip.c_str());
    return true;
}

PageResource_Text::PageResource_Text(const char* text, CBitFont* font, int underline)
    : text(text), font(font), underline(underline) {
    width = font ? font->textWidth(text) : 0;
    height = font ? font->charCellHeight('j') : 0;
}

// Draws with the font and underline flag captured when the run was flushed, so later markup does
// not alter it.
void PageResource_Text::draw() {
    if (!font) return;
    font->drawText(text.c_str(), x, y, 0, -1);
    if (!underline) return;
    const int lineY = y + font->charCellHeight('x');
    if (font == gHandFont && gArt.underline.pixels) {
        // Repeats the underline picture along the text and cuts the last piece: a run 300 wide
        // with a 256 wide picture gets pieces of 256 and 44.
        for (int at = 0; at < width; at += gArt.underline.width) {
            const int w = width - at < gArt.underline.width ? width - at : gArt.underline.width;
            gArt.underline.drawRect(x + at, lineY, 0, 0, w, gArt.underline.height, 0xFFFF);
        }
    } else {
        hLine(x, lineY, x + width - 1); // colour 0 is current for the journal's text
    }
}

PageResource_Bitmap::PageResource_Bitmap(const char* pictureName, int w, int h) : name(pictureName) {
    width = w;
    height = h;
}

// The picture is loaded anew on each draw; between draws the item holds only its name and size,
// which is all the layout needs.
void PageResource_Bitmap::draw() {
    CAlphaBitmap picture;
    picture.load(name.c_str(), width, height);
    picture.draw(x, y, 0xFFFF);
}

PageResource_TwanaCharacter::PageResource_TwanaCharacter(const char* l) : letter(l) {
    width = 56;
    height = 75;
}

void PageResource_TwanaCharacter::draw() {
    char name[64];
    std::snprintf(name, sizeof name, "l_%s", letter.c_str());
    CAlphaBitmap picture;
    picture.load(name, width, height);
    picture.draw(x, y, 0xFFFF);
}

// Action 0 is the pointer resting on the item, 1 a click. Without a live entry the letter is inert
// and does not highlight the pointer.
bool PageResource_TwanaCharacter::interact(int action, int, int) {
    if (!gTwanaEntry) return false;
    if (action == 1) gTwanaEntry->addLetter(letter.c_str());
    return true;
}

// Registers itself as the target of the letter items. A second live entry is fatal, so an old one
// must be destroyed before its markup is laid out again.
PageResource_TwanaEntry::PageResource_TwanaEntry() {
    if (gTwanaEntry) FATAL("Can't have more than one twana entry right now");
    gTwanaEntry = this;
    width = 105;
    height = 47;
}

// Releasing the registration lets layoutText drop an entry that did not fit and create it again on
// the next page, and lets a fresh pagination replace it.
PageResource_TwanaEntry::~PageResource_TwanaEntry() {
    if (gTwanaEntry == this) gTwanaEntry = nullptr;
}

// Fills the first empty slot. When none is left, all are cleared and the new letter starts over in
// the first: after A, B, C, adding D leaves D alone.
void PageResource_TwanaEntry::addLetter(const char* letter) {
    for (auto& slot : slots)
        if (!slot[0]) {
            std::snprintf(slot, sizeof slot, "%s", letter);
            return;
        }
    for (auto& slot : slots)
        slot[0] = 0;
    std::snprintf(slots[0], sizeof slots[0], "%s", letter);
}

void PageResource_TwanaEntry::draw() {
    for (int i = 0; i < 3; ++i) {
        if (!slots[i][0]) continue;
        char name[64];
        std::snprintf(name, sizeof name, "sm_%s", slots[i]);
        CAlphaBitmap picture;
        picture.load(name, 35, 47);
        picture.draw(x + 35 * i, y, 0xFFFF);
    }
}

// Keeps a plain pointer, so the map must outlive the page; its size is copied here and later
// changes need a new pagination.
PageResource_Map::PageResource_Map(NotesMap* m) : map(m) {
    width = m->width;
    height = m->height;
}

void PageResource_Map::draw() {
    map->draw(x, y);
}

void TextPage::addResource(std::unique_ptr<PageResource> item) {
    if (items.size() >= static_cast<size_t>(kMaxPageItems))
        FATAL("TextPage::addResource - too many resources!");
    items.push_back(std::move(item));
}

// The layout engine.

TextView::TextView() = default;
TextView::~TextView() = default;

void TextView::setRect(int l, int t, int r, int b) {
    left = l;
    top = t;
    right = r;
    bottom = b;
    reset();
}

// Dropping the pages destroys their items, including any registered letter entry. One empty page
// is always left, so `page` 0 is valid at once. The font is copied from gHandFont here, so that
// must be set before text is laid out.
void TextView::reset() {
    pages.clear();
    lineStart = x = left;
    pageTop = y = top;
    rightLimit = right;
    bottomLimit = bottom;
    font = gHandFont;
    page = 0;
    pageCount = 1;
    underline = 0;
    runLength = 0;
    run[0] = 0;
    pages.push_back(std::make_unique<TextPage>());
}

int TextView::lineHeight() const {
    return font ? font->charCellHeight('j') + font->lineSpacing() : 0;
}

// Turns the pending run of words into one text item on the current page and moves x past it. Code
// that reads x, changes the underline or places an item has to flush first, or it would work from
// the run's start.
void TextView::flush() {
    if (runLength == 0) return;
    auto item = std::make_unique<PageResource_Text>(run, font, underline);
    item->x = runX;
    item->y = runY;
    x = runX + item->width;
    pages[static_cast<size_t>(page)]->addResource(std::move(item));
    runLength = 0;
    run[0] = 0;
}

// The flush comes before the page number changes, so pending words stay on the page they were
// measured for.
void TextView::newPage() {
    flush();
    x = lineStart;
    y = pageTop;
    ++page;
    while (static_cast<int>(pages.size()) <= page)
        pages.push_back(std::make_unique<TextPage>());
    pageCount = static_cast<int>(pages.size());
}

void TextView::newLine() {
    flush();
    x = lineStart;
    y += lineHeight();
    // Breaks the page when a full line would no longer fit, not merely when y has passed the
    // bottom.
    if (y + lineHeight() > bottomLimit) {
        newPage();
        return;
    }
    // Indents the new line past items that still reach down beside it. With a line height of 20, a
    // 32 x 32 picture at the left edge, y = 64, ends at 96, so the line at 84 starts to its right
    // and the one at 104 at the left edge again.
    for (const auto& item : pages[static_cast<size_t>(page)]->items)
        if (item->y + item->height > y && item->x + item->width > x) x = item->x + item->width;
}

// Finds a place for a w x h item, moving down line by line while it is too wide for the rest of
// the line. At the page top any height is accepted and at the line start any width, so an
// oversized item cannot loop forever. False means too little height is left and the caller must
// start a page; the cursor may have moved by then.
bool TextView::fits(int w, int h) {
    const int startPage = page;
    while (y == pageTop || y + h <= bottomLimit) {
        if (x == lineStart || x + w <= rightLimit) return true;
        newLine();
        if (page != startPage) return true; // at the top of a new page
    }
    return false;
}

// The item is destroyed when this returns false, so a retry needs a new one.
bool TextView::placeItem(std::unique_ptr<PageResource> item) {
    flush();
    if (!fits(item->width, item->height)) return false;
    item->x = x;
    item->y = y;
    x += item->width;
    pages[static_cast<size_t>(page)]->addResource(std::move(item));
    return true;
}

// Lays out markup from the cursor and returns the number of characters consumed, or -1 with
// `error` set. It stops early once the page changes, so the caller can put a heading there and
// call again with the rest; 0 means the page changed before anything was consumed. The last run
// stays pending, so words of the next call can join it on the same line.
int TextView::layoutText(const char* text) {
    const int startPage = page;
    int at = 0;
    const int length = static_cast<int>(std::strlen(text));
    while (at < length) {
        // A word that caused the break has not been consumed, as `at` still points to it; a <pg>
        // tag has been, as `at` is already past it.
        if (page != startPage) return at;
        const unsigned char c = static_cast<unsigned char>(text[at]);
        if (std::isspace(c)) {
            ++at;
            continue;
        }
        if (c == '>') {
            char near[32];
            std::snprintf(near, sizeof near, "%.20s", text + at);
            error = std::string("Unexpected '>' found near '") + near + "'";
            return -1;
        }
        if (c != '<') {
            int end = at;
            while (end < length && !std::isspace(static_cast<unsigned char>(text[end])) && text[end] != '<' &&
                   text[end] != '>')
                ++end;
            const std::string word(text + at, static_cast<size_t>(end - at));
            // The run's position is fixed at its first word, since x does not advance until the
            // flush.
            if (runLength == 0) {
                runX = x;
                runY = y;
            }
            // Runs of white space collapse to a single space, because only whole words are joined
            // here.
            std::string joined = runLength ? std::string(run) + " " + word : word;
            // A word alone at the line start is accepted even if wider than the line; otherwise it
            // would be moved to new lines endlessly.
            const bool lineEmpty = runLength == 0 && x == lineStart;
            if (joined.size() < static_cast<size_t>(kMaxRunLength) &&
                (lineEmpty || runX + font->textWidth(joined.c_str()) < rightLimit)) {
                std::snprintf(run, sizeof run, "%s", joined.c_str());
                runLength = static_cast<int>(std::strlen(run));
                at = end;
                continue;
            }
            if (runLength == 0 && joined.size() >= static_cast<size_t>(kMaxRunLength)) {
                // A word longer than a run: cut to the run's size.
                std::snprintf(run, sizeof run, "%s", word.c_str());
                runLength = static_cast<int>(std::strlen(run));
                at = end;
                continue;
            }
            newLine(); // the word is tried again on the next line (or page)
            continue;
        }
        // A tag.
        flush();
        const char* close = std::strchr(text + at, '>');
        if (!close) {
            char begin[32];
            std::snprintf(begin, sizeof begin, "%.20s", text + at);
            error = std::string("Incomplete markup tag beginning with '") + begin + "'";
            return -1;
        }
        // Keeps the tag text within tag[256] with its terminator, which also bounds the %255s
        // fields scanned from it.
        if (close - (text + at) - 1 > 255) {
            char begin[32];
            std::snprintf(begin, sizeof begin, "%.20s", text + at);
            error = std::string("Markup tag beginning with '") + begin + "' - tag text too long";
            return -1;
        }
        char tag[256];
        std::snprintf(tag, sizeof tag, "%.*s", static_cast<int>(close - (text + at) - 1), text + at + 1);
        // Trimmed.
        char* t = tag;
        while (*t == ' ')
            ++t;
        for (size_t n = std::strlen(t); n > 0 && t[n - 1] == ' '; --n)
            t[n - 1] = 0;
        // Remembered so that a tag whose item has to move to another page can be handed back
        // unread.
        const int tagStart = at;
        at = static_cast<int>(close - text) + 1;
        std::unique_ptr<PageResource> item;
        if (strcasecmp(t, "br") == 0) {
            // A break at the very top of a page is dropped, so blank lines between entries do not
            // push down the next page's text. The flush above has moved x past pending words, so a
            // line with text does not count as empty.
            if (!(x == lineStart && y == pageTop)) newLine();
        } else if (strcasecmp(t, "pg") == 0) {
            newPage();
        } else if (strcasecmp(t, "ul") == 0) {
            underline = 1;
        } else if (strcasecmp(t, "/ul") == 0) {
            underline = 0;
        } else if (strncasecmp(t, "twanachar", 9) == 0) {
            char letter[256];
            if (std::sscanf(t + 9, " %255s", letter) != 1) {
                error = std::string("Error parsing 'twanachar' parms: '") + t + "'";
                return -1;
            }
            item = std::make_unique<PageResource_TwanaCharacter>(letter);
        } else if (strcasecmp(t, "twanaentry") == 0) {
            item = std::make_unique<PageResource_TwanaEntry>();
        } else if (strncasecmp(t, "image", 5) == 0) {
            char name[256];
            int w = 0, h = 0;
            if (std::sscanf(t + 5, "%255s %d %d", name, &w, &h) != 3 || w <= 0 || h <= 0 ||
                w > kMaxNotesPictureSide || h > kMaxNotesPictureSide) {
                error = std::string("Error parsing 'image' tag parms: '") + t + "'";
                return -1;
            }
            // Keeps only the name after the last separator: pics\box becomes box.
            const char* part = name;
            for (const char* p = name; *p; ++p)
                if (*p == '\\' || *p == '/' || *p == ':') part = p + 1;
            item = std::make_unique<PageResource_Bitmap>(part, w, h);
        } else {
            error = std::string("Ignoring unknown markup tag: ") + t;
            return -1;
        }
        if (item) {
            const int before = page;
            // The new item is discarded in both cases and the tag read again on the new page, so
            // that the caller's repeated heading comes above it.
            if (!fits(item->width, item->height)) {
                newPage();
                return tagStart;
            }
            if (page != before) return tagStart; // re-read at the top of the new page
            item->x = x;
            item->y = y;
            x += item->width;
            pages[static_cast<size_t>(page)]->addResource(std::move(item));
        }
    }
    return at;
}

void TextView::drawPage(int index) {
    if (index < 0 || index >= static_cast<int>(pages.size())) return;
    for (const auto& item : pages[static_cast<size_t>(index)]->items)
        item->draw();
}

// Journal layout.

namespace {
// Feeds text to layoutText until it is used up, carrying on across page changes. The second return
// of 0 ends it with success and leaves the rest out, so an unplaceable item cannot hang the
// layout; only a markup error gives false.
bool layoutWhole(TextView& view, const char* text) {
    for (int at = 0, stuck = 0; text[at];) {
        const int n = view.layoutText(text + at);
        if (n < 0) return false;
        if (n == 0 && ++stuck >= 2) return true;
        at += n;
    }
    return true;
}
} // namespace

bool NotesEntry::layout(TextView& view) {
    // Set before the state is tested, so hidden entries also get a page number.
    page = view.page;
    if ((state == 0 || state == 2 || state == 5) && !gFieldNotes.showAll) return true;
    // The box or tick is placed first, so the heading starts to its right.
    if (state == 3 && !layoutWhole(view, "<image box 32 32>")) return false;
    if (state == 4 && !layoutWhole(view, "<image check 32 32>")) return false;
    if (map >= 0) gFieldNotes.maps[map].paginate(view);
    int lastPage = -1;
    for (int i = 0; i < lines.getCount(); ++i) {
        const char* line = lines.get(i);
        int at = 0, stuck = 0;
        const int length = static_cast<int>(std::strlen(line));
        while (at < length) {
            // True before the first piece and after each page change. lastPage is still -1 the
            // first time, so only later headings get the "(cont.)" mark.
            if (view.page != lastPage && title[0]) {
                std::string heading = std::string("<ul>") + title;
                if (lastPage >= 0) heading += std::string(" ") + translateMessage("(cont.)");
                heading += "</ul><br>";
                if (!layoutWhole(view, heading.c_str())) return false;
            }
            lastPage = view.page;
            const int n = view.layoutText(line + at);
            if (n < 0) return false;
            // The first 0 means the item wanted a new page, so it is tried again below the
            // repeated heading. A second 0 in a row means it cannot fit even there: the error text
            // replaces it and the rest of this line is skipped.
            if (n == 0) {
                if (++stuck >= 2) {
                    if (!layoutWhole(view, "ERROR: item won't fit<br>")) return false;
                    break;
                }
                continue;
            }
            stuck = 0;
            at += n;
        }
    }
    return layoutWhole(view, "<br>") && layoutWhole(view, "<br>");
}

bool NotesSection::layout(TextView& view) {
    firstPage = view.page;
    for (int e = 0; e < entryCount; ++e)
        if (!entries[e]->layout(view)) return false;
    // Starts the next section on its own page. After the last section this leaves one blank page
    // at the end, which the right arrow's limit allows for.
    if (!layoutWhole(view, "<pg>")) return false;
    pageCount = view.page - firstPage;
    return true;
}

bool CFieldNotes::paginate(std::string* errorOut) {
    // Setting the rectangle also resets the view, so each pagination starts from empty pages.
    view->setRect(96, 64, 491, 440);
    for (int s = 0; s < sectionCount; ++s) {
        if (!sections[s].layout(*view)) {
            if (errorOut) *errorOut = view->error;
            return false;
        }
    }
    // Cleared only on success; after a layout error the flag stays as it was.
    repaginate = 0;
    return true;
}

// Maps.

void NotesMap::clear() {
    bitmap.freeMemory();
    mask.freeMemory();
    opacity.clear();
    // A negative section marks the map as unused, which revealAroundHero tests before indexing the
    // sections.
    section = entry = -1;
    picture[0] = 0;
    width = height = 0;
    hasImage = 0;
    setCount = annotationCount = 0;
    lastX = lastY = -1;
    maskChanged = 1;
}

// Needs the size, picture name and map sets filled in first.
void NotesMap::prepare() {
    if (hasImage) {
        bitmap.load(picture, width, height);
        // draw overwrites the bitmap's opacity with the masked values, so this untouched copy is
        // what each new mask is applied to; without it the map would fade further with each
        // update.
        opacity.assign(bitmap.opacity, bitmap.opacity + static_cast<size_t>(width) * height);
    } else {
        // A map without a picture gets a fully transparent bitmap of at least 1 x 1, so the mask
        // and its divisions still have a valid size.
        bitmap.allocate(width > 0 ? width : 1, height > 0 ? height : 1);
        opacity.assign(static_cast<size_t>(bitmap.width) * bitmap.height, 0);
    }
    mask.allocate(bitmap.width / 2 > 0 ? bitmap.width / 2 : 1, bitmap.height / 2 > 0 ? bitmap.height / 2 : 1);
    std::memset(mask.opacity, 0, static_cast<size_t>(mask.width) * mask.height);
    for (int i = 0; i < setCount; ++i) {
        SNotesMapSet& s = sets[i];
        // The square root of the area ratio, with absolute values so corners may come in either
        // order: 200 x 100 map pixels for 50 x 100 world units gives sqrt(20000 / 5000) = 2 pixels
        // per unit.
        s.scale = std::sqrt(std::fabs(static_cast<float>((s.x0 - s.x1) * (s.y0 - s.y1))) /
                            std::fabs((s.wx0 - s.wx1) * (s.wz0 - s.wz1)));
    }
    lastX = lastY = -1;
    maskChanged = 1;
}

// Matches the hero's current set, without its path and ignoring case, against the map's sets; the
// first match wins. The position is not clamped, so a hero outside the world rectangle yields a
// point outside the picture's.
bool NotesMap::findHero(int& mx, int& my, float& scale) const {
    const CHero* hero = localHero();
    if (!hero) return false;
    const CVantorActor* actor = hero;
    const int index = actor->setIndex;
    if (index < 0 || index >= gMissionActors->setCount) return false;
    char setName[kMissionNameSize];
    std::snprintf(setName, sizeof setName, "%s", gMissionActors->setNames[index]);
    for (int i = 0; i < setCount; ++i) {
        const SNotesMapSet& s = sets[i];
        const char* part = setName;
        for (const char* p = setName; *p; ++p)
            if (*p == '\\' || *p == '/') part = p + 1;
        if (strcasecmp(part, s.name) != 0) continue;
        // Fractions of the way across the world rectangle. With x0 = 100, x1 = 300, u = 0.25 and v
        // = 0.5, mx is 150 normally and 200 when swapped.
        const float u = (actor->position.x - s.wx0) / (s.wx1 - s.wx0);
        const float v = (actor->position.z - s.wz0) / (s.wz1 - s.wz0);
        // As the source's own rule has it: a rectangle whose world area is positive swaps u and v.
        if ((s.wx1 - s.wx0) * (s.wz1 - s.wz0) <= 0) {
            mx = static_cast<int>(s.x0 + (s.x1 - s.x0) * u);
            my = static_cast<int>(s.y0 + (s.y1 - s.y0) * v);
        } else {
            mx = static_cast<int>(s.x0 + (s.x1 - s.x0) * v);
            my = static_cast<int>(s.y0 + (s.y1 - s.y0) * u);
        }
        scale = s.scale;
        return true;
    }
    return false;
}

void NotesMap::revealAroundHero() {
    if (section < 0 || !mask.opacity || !bitmap.width) return;
    // Only a revealed map records where the hero goes; walking while it is hidden leaves no trace.
    if (gFieldNotes.sections[section].entries[entry]->state != 6) return;
    int hx = 0, hy = 0;
    float scale = 0;
    if (!findHero(hx, hy, scale)) return;
    // Counted in mask pixels, which are about two map pixels wide: at scale 2 the radius is 40
    // mask pixels, some 80 map pixels or 40 world units.
    int radius = static_cast<int>(std::floor(20.0f * scale));
    if (radius < 1) radius = 1;
    const int cx = hx * mask.width / bitmap.width, cy = hy * mask.height / bitmap.height;
    // Nothing new can open until the hero reaches another mask pixel, so the loop and the
    // recomposing in draw are skipped.
    if (cx == lastX && cy == lastY) return;
    lastX = cx;
    lastY = cy;
    for (int y = cy - radius; y <= cy + radius; ++y) {
        if (y < 0 || y >= mask.height) continue;
        for (int x = cx - radius; x <= cx + radius; ++x) {
            if (x < 0 || x >= mask.width) continue;
            const int d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
            if (d2 > radius * radius) continue;
            // Fades from 255 at the centre to 0 at the rim by squared distance: with radius 10, d2
            // = 50 gives 255 - 127 = 128.
            const int value = 255 - d2 * 255 / (radius * radius);
            uint8_t& m = mask.opacity[y * mask.width + x];
            // Keeps the larger value, so explored ground never darkens again when the hero passes
            // farther away.
            if (value > m) m = static_cast<uint8_t>(value);
        }
    }
    maskChanged = 1;
}

void NotesMap::openWholeMask() {
    if (!mask.opacity) return;
    std::memset(mask.opacity, 255, static_cast<size_t>(mask.width) * mask.height);
    maskChanged = 1;
}

void NotesMap::draw(int x, int y) {
    if (!bitmap.pixels) return;
    if (maskChanged && mask.opacity && !opacity.empty()) {
        // Each map pixel takes the mask pixel covering it and scales its loaded opacity: 200 under
        // a mask value of 128 becomes 100. Done only after a mask change, as it visits the whole
        // picture.
        for (int row = 0; row < bitmap.height; ++row)
            for (int column = 0; column < bitmap.width; ++column) {
                const int m = mask.opacity[(row * mask.height / bitmap.height) * mask.width +
                                           column * mask.width / bitmap.width];
                const size_t i = static_cast<size_t>(row) * bitmap.width + column;
                bitmap.opacity[i] = static_cast<uint8_t>(opacity[i] * m / 255);
            }
        maskChanged = 0;
    }
    bitmap.draw(x, y, 0xFFFF);
    if (localHero()) {
        int hx = 0, hy = 0;
        float scale = 0;
        // A lost hero gets a question mark from the middle of the map instead of a marker that
        // would give the position away.
        if (gEventList.testCondition("HeroIsLost"))
            gArt.questionmark.draw(x + width / 2, y + height / 2, 0xFFFF);
        else if (findHero(hx, hy, scale))
            gArt.xmarker.draw(x + hx - 15, y + hy - 15, 0xFFFF);
    }
    for (int i = 0; i < annotationCount; ++i)
        if (annotations[i].visible && gMicroFont)
            gMicroFont->drawText(annotations[i].text, x + annotations[i].x, y + annotations[i].y, 1, -1);
}

// Gives the map a second try on a new page when too little height is left. There fits accepts any
// size, so a second failure is fatal. The second item is needed because the first went with the
// failed call.
void NotesMap::paginate(TextView& view) {
    if (view.placeItem(std::make_unique<PageResource_Map>(this))) return;
    view.newPage();
    if (!view.placeItem(std::make_unique<PageResource_Map>(this)))
        FATAL("NotesMap::paginate - unable to add resource?!");
}

// The book.

void CFieldNotes::freePictures() {
    if (!gArt.loaded) return;
    for (CAlphaBitmap* b : {&gArt.background, &gArt.pentip, &gArt.pentipink, &gArt.xmarker,
                            &gArt.questionmark, &gArt.ltarrow, &gArt.rtarrow, &gArt.exit, &gArt.underline})
        b->freeMemory();
    for (CAlphaBitmap& tab : gArt.tabs)
        tab.freeMemory();
    gArt.loaded = 0;
}

namespace {
void loadJournalPictures() {
    CFieldNotes& notes = gFieldNotes;
    notes.freePictures();
    loadPicture(gArt.background, notes.background, 640, 480);
    gArt.background.setOpacity(255);
    for (int s = 0; s < notes.sectionCount; ++s) {
        char name[96];
        // The tab's picture is named after its section, so each section name needs a matching
        // picture.
        std::snprintf(name, sizeof name, "tab_%s", notes.sections[s].name);
        loadPicture(gArt.tabs[s], name, 90, 54);
        notes.sections[s].tabX = kTabX;
        // Stacks the tabs by their loaded heights with gaps of 10, so the order matters: with a
        // first tab 54 high at 9, the second is at 73.
        notes.sections[s].tabY =
            s == 0 ? kTabFirstY : notes.sections[s - 1].tabY + gArt.tabs[s - 1].height + 10;
    }
    gArt.pentip.load("pentip", 32, 32);
    gArt.pentipink.load("pentipink", 32, 32);
    gArt.xmarker.load("xmarker", 32, 32);
    gArt.questionmark.load("questionmark", 33, 63);
    gArt.ltarrow.load("ltarrow", 64, 32);
    gArt.rtarrow.load("rtarrow", 64, 32);
    gArt.exit.load("fieldnotes_exit", 30, 32);
    gArt.exit.setOpacity(255);
    gArt.underline.load("underline", 256, 8);
    gArt.loaded = 1;
}

// Uses half-open page ranges, so it needs a finished pagination; a page in no section, such as the
// blank last one, counts as section 0.
int currentSection() {
    const CFieldNotes& notes = gFieldNotes;
    for (int s = 0; s < notes.sectionCount; ++s)
        if (notes.currentPage >= notes.sections[s].firstPage &&
            notes.currentPage < notes.sections[s].firstPage + notes.sections[s].pageCount)
            return s;
    return 0;
}

// The hit area follows what draw shows: the whole tab for the current section, only the part right
// of the cut for others.
bool overTab(int s) {
    const NotesSection& section = gFieldNotes.sections[s];
    const int x = s == currentSection() ? section.tabX - 2 : kTabCut;
    const int right = section.tabX - 2 + gArt.tabs[s].width;
    return gMouseX >= x && gMouseX < right && gMouseY >= section.tabY - 2 &&
           gMouseY < section.tabY - 2 + gArt.tabs[s].height;
}

int pageCountOfView() {
    return gFieldNotes.view ? gFieldNotes.view->pageCount : 0;
}
} // namespace

void CFieldNotes::draw() {
    // Closing only clears `open`; the pictures are released on the next draw or process, and the
    // reload flag makes the next opening fetch them again.
    if (!open) {
        freePictures();
        artReload = 1;
        clearTooltip();
        return;
    }
    if (artReload) {
        loadJournalPictures();
        artReload = 0;
    }
    if (repaginate) paginate();
    gArt.background.draw(0, 0, 0xFFFF);
    const int current = currentSection();
    for (int s = 0; s < sectionCount; ++s) {
        const NotesSection& section = sections[s];
        if (s == current)
            gArt.tabs[s].draw(section.tabX - 2, section.tabY - 2, 0xFFFF);
        else
            gArt.tabs[s].drawRect(kTabCut, section.tabY - 2, kTabCut - (section.tabX - 2), 0,
                                  gArt.tabs[s].width, gArt.tabs[s].height, 0xFFFF);
    }
    gColor = 0; // the underline of fonts other than the hand font
    view->drawPage(currentPage);
    // In letterbox mode the page is still shown, but without arrows, exit, tooltip or pointer;
    // process ignores clicks then as well.
    if (gGameState->letterboxMode != 0) {
        clearTooltip();
        return;
    }
    bool over = false;
    for (int s = 0; s < sectionCount; ++s)
        if (overTab(s)) {
            requestTooltip(sections[s].title);
            over = true;
        }
    // The last page is the blank one after the final section: with 5 written pages the count is 6,
    // and the arrow disappears at index 4 = 6 - 2.
    const bool leftShown = currentPage > 0, rightShown = currentPage < pageCountOfView() - 2;
    if (leftShown && inside(gMouseX, gMouseY, kLeftArrowX, kLeftArrowY, 64, 32)) over = true;
    if (rightShown && inside(gMouseX, gMouseY, kRightArrowX, kRightArrowY, 64, 32)) over = true;
    if (currentPage >= 0 && currentPage < static_cast<int>(view->pages.size()))
        for (const auto& item : view->pages[static_cast<size_t>(currentPage)]->items)
            if (inside(gMouseX, gMouseY, item->x, item->y, item->width, item->height) &&
                item->interact(0, gMouseX - item->x, gMouseY - item->y))
                over = true;
    if (leftShown) gArt.ltarrow.draw(kLeftArrowX, kLeftArrowY, 0xFFFF);
    if (rightShown) gArt.rtarrow.draw(kRightArrowX, kRightArrowY, 0xFFFF);
    gArt.exit.draw(kExitX, kExitY, 0xFFFF);
    if (inside(gMouseX, gMouseY, kExitX, kExitY, 30, 32)) {
        requestTooltip(translateMessage("Exit"));
        over = true;
    }
    // Comes after the tooltip requests of this frame, and before the pointer so that the pointer
    // stays on top.
    drawTooltip();
    (over ? gArt.pentipink : gArt.pentip).draw(gMouseX - 31, gMouseY - 1, 0xFFFF);
}

// Each click does one thing: tabs, arrows, exit and page items are tested in that order and the
// first hit returns.
void CFieldNotes::process() {
    for (int m = 0; m < mapCount; ++m)
        maps[m].revealAroundHero();
    if (!open) {
        freePictures();
        artReload = 1;
        clearTooltip();
        return;
    }
    if (gGameState->letterboxMode != 0) return;
    if (!gKeyState->wasPressed(kKeyLeftMouse)) return;
    for (int s = 0; s < sectionCount; ++s)
        if (overTab(s)) {
            currentPage = sections[s].firstPage;
            return;
        }
    if (currentPage > 0 && inside(gMouseX, gMouseY, kLeftArrowX, kLeftArrowY, 64, 32)) {
        --currentPage;
        return;
    }
    if (currentPage < pageCountOfView() - 2 && inside(gMouseX, gMouseY, kRightArrowX, kRightArrowY, 64, 32)) {
        ++currentPage;
        return;
    }
    if (inside(gMouseX, gMouseY, kExitX, kExitY, 30, 32)) {
        open = 0;
        return;
    }
    if (currentPage >= 0 && currentPage < static_cast<int>(view->pages.size()))
        for (const auto& item : view->pages[static_cast<size_t>(currentPage)]->items)
            if (inside(gMouseX, gMouseY, item->x, item->y, item->width, item->height)) {
                // The first item under the pointer takes the click, whether or not it reacts.
                item->interact(1, gMouseX - item->x, gMouseY - item->y);
                return;
            }
}

// The tooltip.

void requestTooltip(const char* text) {
    gTooltip.requested = 1;
    // Compares only as many characters as the buffer can hold, so a longer, truncated text still
    // counts as the same one.
    if (std::strncmp(gTooltip.text, text, sizeof gTooltip.text - 1) != 0) {
        std::snprintf(gTooltip.text, sizeof gTooltip.text, "%s", text);
        gTooltip.hover = 0;
        gTooltip.shown = 0;
        return;
    }
    // Once shown, the box keeps its place and does not follow the pointer.
    if (gTooltip.shown) return;
    gTooltip.hover += gFrameTicks;
    if (gTooltip.hover < 65536 || !gTinyFont) return;
    const int w = gTinyFont->textWidth(gTooltip.text) + 8, h = gTinyFont->textHeight(gTooltip.text);
    gTooltip.left = gMouseX;
    if (gTooltip.left + w > FrameBuffer.width) gTooltip.left = FrameBuffer.width - w;
    gTooltip.right = gTooltip.left + w;
    gTooltip.top = gMouseY + 64;
    gTooltip.bottom = gMouseY + 70 + h;
    // Moves the box above the pointer when it would pass the bottom. On a screen 480 high with the
    // mouse at 400 and text 12 high, 464 to 482 becomes 362 to 380 and the text goes to 365.
    if (gTooltip.bottom > FrameBuffer.height) {
        gTooltip.top = gMouseY - 26 - h;
        gTooltip.bottom = gMouseY - 20;
    }
    gTooltip.textX = gTooltip.left + 4;
    gTooltip.textY = (gTooltip.top + gTooltip.bottom - h) / 2;
    gTooltip.shown = 1;
}

void clearTooltip() {
    gTooltip = STooltip{};
}

void drawTooltip() {
    // Nothing asked for the tooltip since the last draw, so the pointer has left; the delay starts
    // from zero next time.
    if (!gTooltip.requested) {
        clearTooltip();
        return;
    }
    gTooltip.requested = 0;
    if (!gTooltip.shown || !gTinyFont) return;
    fillRect(gTooltip.left, gTooltip.top, gTooltip.right - 1, gTooltip.bottom - 1, 0);
    gTinyFont->drawText(gTooltip.text, gTooltip.textX, gTooltip.textY, 255, -1);
}
