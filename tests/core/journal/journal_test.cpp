/*
 * Exercises the field notes from source text to screen: parsing and its error texts, entry states,
 * saving and loading, page layout, map exploration, and the book's drawing and mouse input. The
 * cases share the global gFieldNotes, so the fixture resets it before and after each one. Most
 * cases write a small source into a temporary tree, load it through check(), reveal entries and
 * then read the journal's fields or the screen's pixels. Entries have to be revealed before
 * pagination or map exploration has anything to show. Mistakes in a source come back as text,
 * while broken limits and invalid states end in a fatal error that the tests catch.
 */
#include <gtest/gtest.h>

#include "core/font/font_set.h"
#include "core/journal/field_notes.h"
#include "core/journal/pages.h"
#include "core/mission/mission.h"
#include "engine/toolkit/toolkit_frame.h"
#include "support/stream/stream.h"
#include "tests/fixtures/fatal_catch.h"
#include "tests/fixtures/frontend_art.h"
#include "tests/fixtures/journal_writer.h"
#include "tests/fixtures/stand_in_hero.h"
#include "tests/fixtures/toolkit_screen.h"
#include "wincore/display/frame_buffer.h"
#include "wincore/input.h"

#include <cstdlib>

#include <cstring>
#include <string>
#include <vector>

namespace {

// A test screen whose font serves as the hand, micro and tiny fonts; the journal is emptied after
// each case.
class Journal : public ::testing::Test {
  protected:
    // The font pointers are globals, so the old ones are kept for TearDown. They must point at the
    // screen's font before any load, because check mode also lays the text out.
    void SetUp() override {
        saved_[0] = gHandFont;
        saved_[1] = gMicroFont;
        saved_[2] = gTinyFont;
        gHandFont = gMicroFont = gTinyFont = &screen.font;
        gFieldNotes.reset();
    }
    // The screen's font is destroyed with the fixture, so the globals have to let go of it here.
    // The open flag and current page are set back by hand as well as through the reset.
    void TearDown() override {
        gFieldNotes.reset();
        gFieldNotes.open = 0;
        gFieldNotes.currentPage = 0;
        gHandFont = saved_[0];
        gMicroFont = saved_[1];
        gTinyFont = saved_[2];
    }
    // Loads the text as world/n.txt in check mode; the error text, empty on success.
    std::string check(const std::string& text) {
        EXPECT_TRUE(writeJournalSource(screen.root(), "n.txt", text));
        std::string error;
        const bool ok = gFieldNotes.load("n.txt", &error);
        // Ties the two results together: load must return true exactly when it leaves the error
        // text empty, so callers of check() need to compare only the text.
        EXPECT_EQ(ok, error.empty()) << error;
        return error;
    }
    // The step from one line of text to the next, built from the cell height of 'j' plus the line
    // spacing. Layout cases express their expected y values in it.
    int lineHeight() const { return screen.font.charCellHeight('j') + screen.font.lineSpacing(); }
    CToolkitScreen screen{32};
    CBitFont* saved_[3] = {};
};

std::string repeat(const std::string& text, int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
        out += text;
    return out;
}

TEST_F(Journal, EverySourceErrorNamesItsLine) {
    const std::string map = "\\section s\n\\map M\n";
    std::string fiveMaps = "\\section s\n";
    for (int i = 0; i < 5; ++i)
        fiveMaps += "\\map m" + std::to_string(i) + "\n";
    std::string sevenSections;
    for (int i = 0; i < 7; ++i)
        sevenSections += "\\section s" + std::to_string(i) + "\n";
    std::string fiveSets = map;
    for (int i = 0; i < 5; ++i)
        fiveSets += "\\set a.set 0 , 0 , 10 , 10 , 0 , 0 , 1 , 1\n";
    std::string nineNotes = map;
    for (int i = 0; i < 9; ++i)
        nineNotes += "\\annotation a" + std::to_string(i) + ", 1, 2, \"t\"\n";
    const struct {
        std::string text, error;
    } cases[] = {
        {sevenSections, "Too many field notes sections in n.txt, line 7"},
        {"// notes\n\n\\title T\n", "Didn't expect '\\title' in n.txt, line 3"},
        {"\\entry E\n", "Didn't expect '\\entry' in n.txt, line 1"},
        {"\\task T\n", "Didn't expect '\\task' in n.txt, line 1"},
        {"\\map M\n", "Didn't expect '\\map' in n.txt, line 1"},
        {"\\section a\n\\entry Door\n\\section b\n\\task door\n", "Duplicate entry 'door' in n.txt"},
        {fiveMaps, "Too many maps!  (max is 4)"},
        {"\\section s\n\\entry e\n\\image p 10 10\n",
         "Can only use \\image in a \\map entry on line 3.  (Did you mean to use <image>?)"},
        {map + "\\image p 10\n", "Syntax error in \\image parms on line 3"},
        {map + "\\image p 5000 10\n", "Syntax error in \\image parms on line 3"},
        {map + "\\image p 10 0\n", "Syntax error in \\image parms on line 3"},
        {map + "\\image p 10 10\n\\image q 10 10\n", "Multiple \\image tags found in map M at line 4"},
        {"\\section s\n\\entry e\n\\set a 0 , 0 , 1 , 1 , 0 , 0 , 1 , 1\n",
         "Can only use \\set in a \\map entry on line 3."},
        {fiveSets, "Too many \\sets in map M at line 7."},
        {map + "\\set a.set 0 , 0 , 10 , 10 , 0 , 0 , 1\n", "Syntax error in \\set parms on line 3"},
        {map + "\\set a.set 5 , 0 , 5 , 10 , 0 , 0 , 1 , 1\n", "Syntax error in \\set parms on line 3"},
        {map + "\\set a.set 0 , 0 , 10 , 10 , 0 , 2 , 1 , 2\n", "Syntax error in \\set parms on line 3"},
        {"\\section s\n\\entry e\n\\annotation a, 1, 2, \"t\"\n",
         "Can only use \\annotation in a \\map entry on line 3."},
        {nineNotes, "Too many \\annotations in map M at line 11."},
        {map + "\\annotation a, 1, 2\n", "Syntax error in \\annotation parms on line 3"},
        {map + "\\annotation a, 1, 2, no quotes\n", "Syntax error in \\annotation parms on line 3"},
        {"\\section s\n\\frobnicate x\n", "Unknown tag: '\\frobnicate' in n.txt, line 2"},
        {"\\section s\nSome text\n", "No entry started in n.txt, line 2"},
        // Markup errors come from the layout of the check.
        {"\\section s\n\\entry e\na > b\n", "Unexpected '>' found near '> b'"},
        {"\\section s\n\\entry e\na <ul\n", "Incomplete markup tag beginning with '<ul'"},
        {"\\section s\n\\entry e\n<" + std::string(300, 'x') + ">\n",
         "Markup tag beginning with '<xxxxxxxxxxxxxxxxxxx' - tag text too long"},
        {"\\section s\n\\entry e\n<blink>\n", "Ignoring unknown markup tag: blink"},
        {"\\section s\n\\entry e\n<image pic 10>\n", "Error parsing 'image' tag parms: 'image pic 10'"},
        {"\\section s\n\\entry e\n<image pic 10 5000>\n",
         "Error parsing 'image' tag parms: 'image pic 10 5000'"},
        {"\\section s\n\\entry e\n<twanachar>\n", "Error parsing 'twanachar' parms: 'twanachar'"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(check(c.text), c.error) << c.text;
        // A failed load must not leave the sections parsed before the error, even when the mistake
        // shows up late, in the layout.
        EXPECT_EQ(gFieldNotes.sectionCount, 0) << "the journal is left empty";
    }
    std::string error;
    EXPECT_FALSE(gFieldNotes.load("missing.txt", &error));
    EXPECT_EQ(error, "Can't open field notes file missing.txt");
    // The file is really written outside the world folder, so the refusal comes from its name and
    // not from a missing file.
    ASSERT_TRUE(writeJournalSource(screen.root(), "../outside.txt", "\\section s\n"));
    EXPECT_FALSE(gFieldNotes.load("../outside.txt", &error)) << "a name leaving world";
    EXPECT_EQ(error, "Can't open field notes file ../outside.txt");
}

TEST_F(Journal, TooLongNamesAndTooManyEntriesAreFatal) {
    // A name of 64 letters is already too long. Unlike the source errors above, this one doesn't
    // come back through the error text but stops the program, which fatalTextOf turns into a
    // string.
    EXPECT_EQ(fatalTextOf([&] { check("\\section s\n\\entry " + std::string(64, 'n') + "\n"); }),
              "Entry name '" + std::string(64, 'n') + "' is too long");
    std::string many = "\\section s\n";
    // Names run from e0 to e100, which makes 101 entries. The first 100 fit, and the message names
    // the one that did not.
    for (int i = 0; i < 101; ++i)
        many += "\\entry e" + std::to_string(i) + "\n";
    EXPECT_EQ(fatalTextOf([&] { check(many); }),
              "Too many field note entries in section s, adding entry e100");
}

TEST_F(Journal, TitlesCommentsAndKeywordArguments) {
    // Keywords match in any case, remarks are cut off, and reading stops at the end tag, so the
    // unknown tag after it raises no error.
    ASSERT_EQ(check("\\SECTION Story   // the first tab\n"
                    "\\title\tThe story\n"
                    "\\entry Door // the front door\n"
                    "\\Title A door\n"
                    "\\entryHall\n"
                    "\\task key\n"
                    "text with  tabs\tinside // and a remark\n"
                    "\\end\n"
                    "\\bogus after the end\n"),
              "");
    const NotesSection& s = gFieldNotes.sections[0];
    EXPECT_STREQ(s.name, "Story");
    EXPECT_STREQ(s.title, "The story");
    ASSERT_EQ(s.entryCount, 3);
    EXPECT_STREQ(s.entries[0]->name, "Door");
    EXPECT_STREQ(s.entries[0]->title, "A door");
    EXPECT_STREQ(s.entries[1]->name, "Hall"); // the letters after the keyword already are the argument
    // A task starts in state 2, hidden. Its one line of text keeps the double space, has the inner
    // tab turned into a single space, and loses the blank before the remark.
    EXPECT_EQ(s.entries[2]->state, 2);
    ASSERT_EQ(s.entries[2]->lines.getCount(), 1);
    EXPECT_STREQ(s.entries[2]->lines.get(0), "text with  tabs inside");
}

TEST_F(Journal, StateChangesOfTheScriptOperations) {
    ASSERT_EQ(check("\\section s\n\\entry e\n\\task t\n\\task u\n\\map m\n"), "");
    // The flag is cleared before both calls so that the check below proves the second reveal
    // raised it again, not that it was left over from the first.
    gFieldNotes.repaginate = 0;
    gFieldNotes.enableEntry("E");
    EXPECT_EQ(gFieldNotes.getEntryState("e"), 1);
    gFieldNotes.repaginate = 0;
    gFieldNotes.enableEntry("e"); // revealed again: kept, still repaginates
    EXPECT_EQ(gFieldNotes.getEntryState("e"), 1);
    EXPECT_EQ(gFieldNotes.repaginate, 1);
    // The same call gives a different state for each kind: 1 for an entry, 3 for a task, 6 for a
    // map.
    gFieldNotes.enableEntry("t");
    EXPECT_EQ(gFieldNotes.getEntryState("t"), 3);
    gFieldNotes.completeTask("t");
    EXPECT_EQ(gFieldNotes.getEntryState("t"), 4);
    gFieldNotes.completeTask("u"); // still hidden: completed and shown
    EXPECT_EQ(gFieldNotes.getEntryState("u"), 4);
    gFieldNotes.enableEntry("m");
    EXPECT_EQ(gFieldNotes.getEntryState("m"), 6);
    EXPECT_EQ(gFieldNotes.getEntryState("nothing"), -1);

    // Unknown names and a wrong kind are reported through the toolkit's dialog log and change
    // nothing. Clearing the log first lets the count be compared exactly.
    clearToolkitDialogLog();
    gFieldNotes.enableEntry("nothing");
    gFieldNotes.completeTask("e");
    gFieldNotes.completeTask("nothing");
    gFieldNotes.turnToEntry("nothing");
    const std::vector<std::string> expected = {"CFieldNotes::enableEntry - entry 'nothing' not found",
                                               "CFieldNotes::completeTask - entry 'e' was not a task",
                                               "CFieldNotes::completeTask - entry 'nothing' not found",
                                               "CFieldNotes::turnToEntry - entry 'nothing' not found"};
    ASSERT_EQ(toolkitDialogLog().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(toolkitDialogLog()[i].text, expected[i]);
    EXPECT_EQ(gFieldNotes.getEntryState("e"), 1);

    // No operation leads to state 9, so it is written in directly. A state outside the known ones
    // is fatal, unlike an unknown name, which is merely logged.
    gFieldNotes.sections[0].entries[0]->state = 9;
    EXPECT_EQ(fatalTextOf([] { gFieldNotes.enableEntry("e"); }), "Field note e has invalid type 9");
}

TEST_F(Journal, AnnotationsShowByNameOnMapsOnly) {
    ASSERT_TRUE(writeJournalArt(screen.root(), {"s"}, "plan", 40, 20));
    // The blanks around the name and inside the quotes are there to be trimmed. The picture is
    // given with a folder, of which the map keeps just the last part, "plan".
    ASSERT_EQ(check("\\section s\n\\entry e\n\\map m\n\\image art\\plan 40 20\n"
                    "\\annotation  Gate , 3, 4, \"  The gate \"\n"),
              "");
    const NotesMap& map = gFieldNotes.maps[0];
    EXPECT_STREQ(map.picture, "plan");
    ASSERT_EQ(map.annotationCount, 1);
    EXPECT_STREQ(map.annotations[0].name, "Gate");
    EXPECT_STREQ(map.annotations[0].text, "The gate");
    EXPECT_EQ(map.annotations[0].visible, 0);
    struct {
        const char *map, *annotation, *error;
    } cases[] = {{"x", "gate", "No such entry 'x'"},
                 {"e", "gate", "'e' is not a map"},
                 {"m", "door", "No such annotion 'door' found on map 'm'"},
                 {"M", "GATE", ""}};
    for (const auto& c : cases) {
        std::string error;
        // An empty expected text stands for success, so the negated first character gives the
        // expected return value. The last row also shows that map and annotation names match in
        // any case.
        EXPECT_EQ(gFieldNotes.enableAnnotation(c.map, c.annotation, error), !*c.error) << c.map;
        EXPECT_EQ(error, c.error);
    }
    EXPECT_EQ(map.annotations[0].visible, 1);
}

// Shared by the two cases on saved blocks. It has one entry of each kind plus Hidden, which stays
// unrevealed and so must be absent from the block.
constexpr char kSource[] =
    "\\section a\n\\entry Door\n\\task Key\n\\section b\n\\map Plan\n"
    "\\image plan 40 20\n\\set demo.set 0 , 0 , 40 , 20 , 0 , 0 , 10 , 10\n\\entry Hidden\n";

TEST_F(Journal, SavedBlockByteForByteAndBack) {
    ASSERT_TRUE(writeJournalArt(screen.root(), {"a", "b"}, "plan", 40, 20));
    ASSERT_TRUE(writeJournalSource(screen.root(), "notes.txt", kSource));
    ASSERT_TRUE(gFieldNotes.load("notes.txt"));
    gFieldNotes.enableEntry("Door");
    gFieldNotes.enableEntry("Key");
    gFieldNotes.enableEntry("Plan");
    COutStreamMemory out;
    ASSERT_EQ(gFieldNotes.saveState(&out), 1);
    int length = 0;
    // The buffer passes to the caller, who releases it with std::free. It is copied by its length,
    // so no terminator is needed.
    unsigned char* data = takeMemoryStreamData(out, &length);
    const std::string block(reinterpret_cast<char*>(data), static_cast<size_t>(length));
    std::free(data);
    // Three of the four entries were revealed, so the count is 3 and Hidden has no row. The
    // numbers are the revealed states 1, 3 and 6.
    EXPECT_EQ(block, "//-- BEGIN FIELD NOTES ------------------------------\n"
                     "// field notes file version\n"
                     "1\n"
                     "// filename\n"
                     "\"notes.txt\"\n"
                     "// entry count, list(\"name\", type)\n"
                     "3\n"
                     "\"Door\", 1\n"
                     "\"Key\", 3\n"
                     "\"Plan\", 6\n"
                     "//-- END FIELD NOTES --------------------------------\n");

    // Read back after a reset; the block is followed by a line that must stay unread.
    gFieldNotes.reset();
    // The extra line proves that loading stops right behind the end line: the next read must
    // return its 5 characters. Otherwise whatever follows the journal in a saved game would be
    // misread.
    const std::string saved = block + "after\n";
    CInStreamMemory in(saved.data(), static_cast<int>(saved.size()));
    gFieldNotes.loadState(&in);
    EXPECT_EQ(gFieldNotes.getEntryState("Door"), 1);
    EXPECT_EQ(gFieldNotes.getEntryState("Key"), 3);
    EXPECT_EQ(gFieldNotes.getEntryState("Hidden"), 0);
    char rest[16];
    EXPECT_EQ(readStreamLine(&in, rest, sizeof rest), 5);
    EXPECT_STREQ(rest, "after");
    // A revealed map is fully open after loading: exploration is not saved.
    const NotesMap& map = gFieldNotes.maps[0];
    // The mask has one cell for 2 x 2 picture pixels: a 40 x 20 picture gives 20 x 10, or 200
    // cells.
    ASSERT_EQ(map.mask.width * map.mask.height, 20 * 10);
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(map.mask.opacity[i], 255) << i;
}

TEST_F(Journal, SavedBlockWithAnEntryTheSourceLostWarnsAndLoadsTheRest) {
    ASSERT_TRUE(writeJournalArt(screen.root(), {"a", "b"}, "plan", 40, 20));
    ASSERT_TRUE(writeJournalSource(screen.root(), "notes.txt", kSource));
    // The remark lines are shorter than those the writer produces and still load, so their wording
    // isn't checked. Gone is listed first to show that the rows after an unknown name are still
    // applied.
    const std::string block =
        "//-- BEGIN FIELD NOTES ------------------------------\n// v\n1\n// f\n\"notes.txt\"\n"
        "// c\n3\n\"Gone\", 1\n\"Key\", 4\n\"Door\", 77\n//-- END\n";
    CInStreamMemory in(block.data(), static_cast<int>(block.size()));
    clearToolkitDialogLog();
    gFieldNotes.loadState(&in);
    ASSERT_EQ(toolkitDialogLog().size(), 1u);
    EXPECT_EQ(toolkitDialogLog()[0].text,
              "Ignoring saved game reference to field notes entry Gone which doesn't exist in notes.txt");
    EXPECT_EQ(gFieldNotes.getEntryState("Key"), 4);
    EXPECT_EQ(gFieldNotes.getEntryState("Door"), 0); // a state outside the table is not taken
    // The first two lines stand where the block's heading and remark would be; the third is read
    // as the version. A version above 1 is fatal.
    const std::string wrong = "a\nb\n2\n";
    CInStreamMemory bad(wrong.data(), static_cast<int>(wrong.size()));
    EXPECT_EQ(fatalTextOf([&] { gFieldNotes.loadState(&bad); }),
              "Invalid field notes file version: 2, latest this .exe supports is 1");
}

TEST_F(Journal, LayoutOfWordsBreaksAndPictures) {
    TextView view;
    const int lh = lineHeight();
    // A word wider than the whole line stands on a line of its own.
    view.setRect(0, 0, 60, 200);
    const std::string wide(30, 'W');
    // The return value is the number of characters taken: 2 for "a ", 30 for the wide word and 2
    // for " b" make 34, the whole text.
    EXPECT_EQ(view.layoutText(("a " + wide + " b").c_str()), 34);
    view.flush();
    ASSERT_EQ(view.pages[0]->items.size(), 3u);
    const auto& items = view.pages[0]->items;
    EXPECT_EQ(items[0]->y, 0);
    EXPECT_EQ(items[1]->x, 0);
    EXPECT_EQ(items[1]->y, lh);
    // The word keeps its full width beyond the 60 of the rectangle; it is neither split nor
    // narrowed.
    EXPECT_GT(items[1]->width, 60);
    EXPECT_EQ(items[2]->y, 2 * lh);

    // "<br>" at the very top of a page adds no line.
    view.setRect(0, 0, 60, 200);
    view.layoutText("<br>word");
    view.flush();
    EXPECT_EQ(view.pages[0]->items[0]->y, 0);

    // A picture taller than the room left moves to the next page; one taller than a page is taken at the
    // top of one.
    view.setRect(0, 0, 200, 40);
    const char* text = "abc<br><image pic 10 35><br><image big 10 100>";
    // When a page fills up, layoutText stops and returns how far it got, and the caller goes on
    // from there. After "abc" and its break, less than 35 of the 40 units are left, so the picture
    // is not taken and the view has already moved to page 1.
    const int first = view.layoutText(text);
    EXPECT_EQ(std::string(text + first), "<image pic 10 35><br><image big 10 100>");
    EXPECT_EQ(view.page, 1);
    const int second = view.layoutText(text + first);
    EXPECT_EQ(std::string(text + first + second), "<image big 10 100>");
    EXPECT_EQ(view.pages[1]->items[0]->y, 0);
    ASSERT_EQ(view.page, 2);
    // All 18 characters of the last tag are taken although the picture is 100 high on a page of
    // 40. Refusing it would leave a caller looping on the same text forever.
    EXPECT_EQ(view.layoutText(text + first + second), 18);
    ASSERT_EQ(view.pages.size(), 3u);
    EXPECT_EQ(view.pages[2]->items[0]->height, 100);
    EXPECT_EQ(view.pages[2]->items[0]->y, 0);
}

TEST_F(Journal, PagesHoldEightyItems) {
    TextView view;
    // The rectangle is far larger than 80 tiny pictures need, so the number of items is the limit
    // reached and not the space.
    view.setRect(0, 0, 10000, 10000);
    std::string text;
    for (int i = 0; i < 80; ++i)
        text += "<image p 1 1>";
    EXPECT_EQ(view.layoutText(text.c_str()), static_cast<int>(text.size()));
    EXPECT_EQ(fatalTextOf([&] { view.layoutText("<image p 1 1>"); }),
              "TextPage::addResource - too many resources!");
}

TEST_F(Journal, AnEntryAcrossTwoPagesRepeatsItsTitleContinued) {
    // Twenty lines of 50 words make 1000 words, enough to run over at least one page end.
    ASSERT_EQ(check("\\section s\n\\entry e\n\\title Diary\n" + repeat(repeat("word ", 50) + "\n", 20)), "");
    gFieldNotes.enableEntry("e");
    ASSERT_TRUE(gFieldNotes.paginate());
    const TextView& view = *gFieldNotes.view;
    ASSERT_GE(view.pages.size(), 3u);
    // Gives the first item of a page as text, or null if it is some other kind of item. Callers
    // check for null before reading it.
    auto firstText = [&](int page) {
        const auto* text =
            dynamic_cast<const PageResource_Text*>(view.pages[static_cast<size_t>(page)]->items[0].get());
        return text ? text : nullptr;
    };
    ASSERT_NE(firstText(0), nullptr);
    EXPECT_EQ(firstText(0)->text, "Diary");
    EXPECT_EQ(firstText(0)->underline, 1);
    ASSERT_NE(firstText(1), nullptr);
    EXPECT_EQ(firstText(1)->text, "Diary (cont.)");
    EXPECT_EQ(firstText(1)->underline, 1);
    EXPECT_EQ(firstText(1)->y, 64);
    EXPECT_EQ(gFieldNotes.sections[0].firstPage, 0);
    // The layout ends with an empty page, which the section does not count. With 3 pages in the
    // view the section has 2.
    EXPECT_EQ(gFieldNotes.sections[0].pageCount, static_cast<int>(view.pages.size()) - 1);
}

TEST_F(Journal, TheLetterEntryTakesThreeLettersThenStartsAgain) {
    // The letters below are not handed this entry, yet they fill its slots, so a letter finds the
    // one existing entry by itself. That is why a second one at the same time is fatal.
    PageResource_TwanaEntry entry;
    EXPECT_EQ(fatalTextOf([] { PageResource_TwanaEntry second; }),
              "Can't have more than one twana entry right now");
    PageResource_TwanaCharacter a("a"), b("b"), c("c"), d("d");
    for (PageResource_TwanaCharacter* letter : {&a, &b, &c})
        EXPECT_TRUE(letter->interact(1, 0, 0));
    EXPECT_STREQ(entry.slots[2], "c"); // the third fills the last slot
    d.interact(1, 0, 0);
    EXPECT_STREQ(entry.slots[0], "d"); // the fourth empties the entry and becomes its first letter
    EXPECT_STREQ(entry.slots[1], "");
    EXPECT_STREQ(entry.slots[2], "");
}

// The local hero stands in a set of the mission; everything is put back.
class JournalMap : public Journal {
  protected:
    void SetUp() override {
        Journal::SetUp();
        savedSetCount_ = gSit.setCount;
        std::memcpy(savedName_, gSit.setNames[0], sizeof savedName_);
        savedHero_ = heroes[0];
        savedIndex_ = localHeroIndex;
        gSit.setCount = 1;
        std::snprintf(gSit.setNames[0], sizeof gSit.setNames[0], "%s", "models\\DEMO.SET");
        hero_.setIndex = 0;
        heroes[0] = &hero_;
        localHeroIndex = 0;
    }
    // The hero is a member of the fixture, so the global array must not keep pointing at him. The
    // base fixture is taken down last, in reverse of the set-up.
    void TearDown() override {
        heroes[0] = savedHero_;
        localHeroIndex = savedIndex_;
        gSit.setCount = savedSetCount_;
        std::memcpy(gSit.setNames[0], savedName_, sizeof savedName_);
        Journal::TearDown();
    }
    CStandInHero hero_;
    int savedSetCount_ = 0, savedIndex_ = 0;
    char savedName_[kMissionNameSize] = {};
    CHero* savedHero_ = nullptr;
};

TEST_F(JournalMap, RevealAroundTheHeroRaisesTheMaskOnceWhileHeStands) {
    ASSERT_TRUE(writeJournalArt(screen.root(), {"s"}, "plan", 100, 100));
    ASSERT_EQ(check("\\section s\n\\map m\n\\image plan 100 100\n"
                    "\\set demo.wld 0 , 0 , 100 , 100 , 0 , 0 , 100 , 100\n"),
              "");
    NotesMap& map = gFieldNotes.maps[0];
    EXPECT_FLOAT_EQ(map.sets[0].scale, 1.0f); // 100 map pixels over 100 world units: radius 20
    // The source says demo.wld, but the name is kept as demo.set. That is how it can match the
    // mission's models\DEMO.SET, whose folder and case differ.
    EXPECT_STREQ(map.sets[0].name, "demo.set");
    hero_.position.x = 20;
    hero_.position.z = 60;
    map.revealAroundHero(); // hidden map: nothing
    // A value of -1 means that nothing has been revealed around the hero yet.
    EXPECT_EQ(map.lastX, -1);
    gFieldNotes.enableEntry("m");
    map.revealAroundHero();
    // u = 0.2 and v = 0.6; the rectangle's positive area swaps them: map (60, 20), mask (30, 10).
    EXPECT_EQ(map.lastX, 30);
    EXPECT_EQ(map.lastY, 10);
    auto mask = [&](int x, int y) { return static_cast<int>(map.mask.opacity[y * map.mask.width + x]); };
    // Opacity falls with the squared distance in mask cells: 255 - d² * 255 / 400, in whole
    // numbers, down to 0 from 20 cells on. At (40, 10) d² is 100, which takes off 63 and leaves
    // 192; (36, 18) is 6 and 8 away and gives the same. At (30, 31) d² is 441, so it stays 0.
    const struct {
        int x, y, value;
    } values[] = {{30, 10, 255}, {40, 10, 192}, {30, 20, 192}, {50, 10, 0},
                  {30, 31, 0},   {10, 30, 0},   {36, 18, 192}, {48, 22, 0}};
    for (const auto& v : values)
        EXPECT_EQ(mask(v.x, v.y), v.value) << v.x << "," << v.y;
    EXPECT_EQ(mask(34, 13), 255 - 25 * 255 / 400);
    map.maskChanged = 0;
    map.revealAroundHero(); // standing still: no repaint
    EXPECT_EQ(map.maskChanged, 0);
    // With z at 62 the map point becomes (62, 20) and the mask centre moves from (30, 10) to (31,
    // 10), which is enough to redo the mask.
    hero_.position.z = 62; // a step that moves the mask centre
    map.revealAroundHero();
    EXPECT_EQ(map.maskChanged, 1);
    EXPECT_EQ(mask(30, 10), 255); // raised, never lowered
    EXPECT_EQ(mask(31, 10), 255);
}

TEST_F(Journal, ArrowsTurnPagesAndTheRightOneStopsAtTheLastPageWithText) {
    ASSERT_TRUE(writeJournalArt(screen.root(), {"s"}));
    ASSERT_EQ(check("\\section s\n\\entry e\n" + repeat(repeat("word ", 50) + "\n", 20)), "");
    gFieldNotes.enableEntry("e");
    gFieldNotes.open = 1;
    gFieldNotes.draw(); // loads the pictures and lays the pages out
    // The count includes the empty page at the end, so the last page with text has index pages -
    // 2. With 3 pages the right arrow leads from page 0 to page 1 and no further.
    const int pages = gFieldNotes.view->pageCount;
    ASSERT_GE(pages, 3) << "pages of text and the empty one the layout ends with";
    // A click is the pointer's position together with the left button's flag, both set before
    // process() looks at them.
    auto click = [](int x, int y) {
        gMouseX = x;
        gMouseY = y;
        gKeyDown[kKeyLeftMouse] = 1;
        gFieldNotes.process();
    };
    for (int page = 1; page <= pages - 2; ++page) {
        click(510, 440); // right arrow
        EXPECT_EQ(gFieldNotes.currentPage, page);
    }
    click(510, 440); // the last page with text: no right arrow
    EXPECT_EQ(gFieldNotes.currentPage, pages - 2);
    gFieldNotes.currentPage = 1;
    click(80, 440); // left arrow
    EXPECT_EQ(gFieldNotes.currentPage, 0);
    click(80, 440); // none on the first page
    EXPECT_EQ(gFieldNotes.currentPage, 0);
    click(615, 450); // the exit button closes the book
    EXPECT_EQ(gFieldNotes.open, 0);
    // The pointer is global and the fixture does not restore it, so it goes back to the corner
    // here.
    gMouseX = gMouseY = 0;
}

TEST_F(Journal, TheBookDrawsBackgroundTabsArrowsExitAndPointer) {
    // The art is written for both section names, since each section has its own tab. The first
    // section is long, and the book opens on its first page, which makes its tab the current one.
    ASSERT_TRUE(writeJournalArt(screen.root(), {"one", "two"}));
    ASSERT_EQ(check("\\section one\n\\entry e\n" + repeat(repeat("word ", 50) + "\n", 20) +
                    "\\section two\n\\entry f\nshort\n"),
              "");
    gFieldNotes.enableEntry("e");
    gFieldNotes.enableEntry("f");
    gFieldNotes.open = 1;
    gMouseX = 50;
    gMouseY = 300;
    gFieldNotes.draw();
    flipScreen();
    // Allows a difference of up to 3 in each colour channel: against white, 0xFCFFFF still passes
    // and 0xFBFFFF does not.
    const auto near = [](uint32_t a, uint32_t b) {
        for (int shift : {0, 8, 16})
            if (std::abs(static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF)) > 3)
                return false;
        return true;
    };
    const uint32_t background = kMoonSkyRgb, tab = kMoonDiscRgb, white = 0xFFFFFF;
    // Each point lies inside the part it tests. For the pointer at x = 50, the picture starts 31
    // pixels to the left, at 19, so a point at x = 25 falls on the pen.
    const struct {
        int x, y;
        uint32_t colour;
        const char* what;
    } points[] = {
        {300, 30, background, "the background"},
        {535, 10, tab, "the current section's tab, whole, 2 pixels up and left"},
        {560, 90, background, "the other tab hides left of x = 582"},
        {600, 90, tab, "and sticks out right of it"},
        {510, 440, white, "the right arrow"},
        {80, 440, background, "no left arrow on the first page"},
        {615, 455, white, "the exit button"},
        {25, 305, white, "the pen pointer, its hot spot 31 pixels right"},
    };
    for (const auto& p : points)
        EXPECT_TRUE(near(screen.pixel(p.x, p.y), p.colour))
            << p.what << ": " << std::hex << screen.pixel(p.x, p.y);
    gMouseX = gMouseY = 0;
}

} // namespace
