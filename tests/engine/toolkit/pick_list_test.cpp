// String lists and pick lists: storage and its fatal texts, file listings from archive and disk,
// layouts for the test font, type-ahead, disabled items, double clicks, focus, and pickFile.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/pod/pod.h"
#include "engine/toolkit/edittool.h"
#include "engine/toolkit/strlist.h"
#include "engine/toolkit/toolkit_frame.h"
#include "tests/fixtures/fatal_catch.h"
#include "tests/fixtures/pod_writer.h"
#include "tests/fixtures/toolkit_screen.h"
#include "wincore/input.h"
#include "wincore/timer.h"

namespace {

// Fatal errors arrive as exceptions while the ScopedFatalThrow is alive, so a bad call can be made
// here and its text returned. A call that raises nothing gives "", which no expected message
// equals, so a missing fatal fails the comparison.
std::string fatalOf(const std::function<void()>& call) {
    ScopedFatalThrow fatal;
    try {
        call();
    } catch (const FatalErrorException& e) {
        return e.what();
    }
    return "";
}

// Each character counts its own width plus one pixel of gap, and the start at -1 takes off the gap
// after the last one: two spaces give -1 + 5 + 5 = 9. Empty text is answered separately, or it
// would come out as -1.
int textWidth(const std::string& text) {
    int width = -1;
    for (char c : text)
        width += (c == ' ' ? 4 : toolkitFontGlyphWidth(c)) + 1;
    return text.empty() ? 0 : width;
}

TEST(StrList, StorageGrowthAndItsFatalTexts) {
    CStrList list;
    list.add("b");
    EXPECT_EQ(list.getCapacity(), 21); // count + 20
    // These bring the count to 21, which exactly fills the list; the next add needs room for 22
    // and gets 22 + 20 = 42.
    for (int i = 0; i < 20; ++i)
        list.add("x");
    EXPECT_EQ(list.getCapacity(), 21);
    list.add("y");
    EXPECT_EQ(list.getCapacity(), 42);
    // Both ends of the range are included: items 1 to 21 go and only "b" stays.
    list.remove(1, 21);
    list.insert(0, "a");
    // An index equal to the count appends, and a null text is stored as an empty string.
    list.insert(2, nullptr);
    EXPECT_STREQ(list.get(0), "a");
    EXPECT_STREQ(list.get(2), "");
    list.set(2, "C\tthird");
    list.sort(2, 2);   // first equal to last does nothing
    list.sort(99, 99); // even out of range
    // find compares whole items without regard to case, while findKey looks at the first column
    // alone, so "c\tother" matches item 2 and plain "c" matches nothing.
    EXPECT_EQ(list.find("A"), 0);
    EXPECT_EQ(list.findKey("c\tother"), 2);
    EXPECT_EQ(list.find("c"), -1);
    char buffer[4];
    // The 7 is neither the length of the column, 5, nor that of the cut copy, 3; it equals the
    // offset just past "third" in "C\tthird".
    EXPECT_EQ(list.getColumn(2, buffer, sizeof buffer, 1), 7);
    EXPECT_STREQ(buffer, "thi"); // cut to the buffer
    // A column the item lacks gives 0 and clears what the buffer held before.
    EXPECT_EQ(list.getColumn(7, buffer, sizeof buffer, 0), 0);
    EXPECT_STREQ(buffer, "");
    CStrList copy(list);
    copy.swap(0, 2);
    EXPECT_STREQ(copy.get(0), "C\tthird");
    EXPECT_STREQ(list.get(0), "a");

    // The list holds three items here, so 3 is the first invalid index for set, get and swap,
    // whereas insert would still take it as an append.
    EXPECT_EQ(fatalOf([&] { list.insert(5, "z"); }), "CStrList::insert - invalid index");
    EXPECT_EQ(fatalOf([&] { list.allocate(1); }), "CStrList::allocate - Can't shrink list!");
    EXPECT_EQ(fatalOf([&] { CStrList().allocate(0); }), "CStrList::allocate - invalid count: 0");
    EXPECT_EQ(fatalOf([&] { list.remove(2, 1); }), "CStrList::remove - invalid range");
    EXPECT_EQ(fatalOf([&] { list.sort(0, 3); }), "CStrList::sort - invalid range!");
    EXPECT_EQ(fatalOf([&] { list.set(3, "x"); }), "CStrList::set - invalid index");
    EXPECT_EQ(fatalOf([&] { list.get(3); }), "CStrList::get - invalid index");
    EXPECT_EQ(fatalOf([&] { list.get(-1); }), "CStrList::get - invalid index");
    EXPECT_EQ(fatalOf([&] { list.swap(0, 3); }), "CStrList::swap - invalid indices");
}

class PickList : public ::testing::Test {
  protected:
    CToolkitScreen screen;
    static CPickList* make(CPickList& list, const std::vector<std::string>& items) {
        for (const std::string& item : items)
            list.add(item.c_str());
        return &list;
    }
    static std::vector<std::string> numbered(const char* prefix, int count) {
        std::vector<std::string> items;
        for (int i = 1; i <= count; ++i) {
            char text[64];
            // The buffer just fits the longest use: 60 letters of prefix, three digits and the
            // terminator make 64.
            std::snprintf(text, sizeof text, "%s%03d", prefix, i);
            items.push_back(text);
        }
        return items;
    }
    // Screen position of an item's cell (its left margin, a row's middle).
    static void pointAt(const CPickList& list, int index, int& x, int& y) {
        // Items run down one column before starting the next, so the quotient by rows() is the
        // column and the remainder the row. With 48 rows, the item 50 places after the first
        // visible one is in column 1, row 2. The list must be open, so that rows() is set and
        // ClipWindow is its window.
        const int visible = index - list.firstVisible();
        x = ClipWindow.left + (visible / list.rows()) * list.columnWidth() + 10;
        y = ClipWindow.top + (visible % list.rows()) * list.rowHeight() + 4;
    }
    // Only sets the mouse state; the list reacts at its next process().
    static void click(int x, int y) {
        gMouseX = x;
        gMouseY = y;
        gMouseButtons = 1;
    }
};

TEST_F(PickList, LayoutsForTheTestFont) {
    // Line height 8, rows of 9 pixels: (480 - 32) / 9 = 49 rows are planned. A window that tall is cut at
    // the screen's top and bottom (its inside then runs from 5 + 16 = 21 to 474, the list to 454 above the
    // button row), so 434 / 9 = 48 rows remain, or (434 - 12) / 9 = 46 above a horizontal bar.
    struct Case {
        const char* name;
        std::vector<std::string> items;
        // Passed to setColumns; -1 leaves the number of columns to the list.
        int forced;
        int mode, rows, columns;
    };
    const std::string wide(60, 'W'); // 60 x 7 = 420 pixels wide: one column only
    // Thirty items need only 30 of the 48 rows. For 120, three columns of 48 hold 144, so nothing
    // scrolls; two forced columns of 46 hold 92, so a horizontal bar is needed; one wide column
    // shows 48 and gets a vertical bar.
    const Case cases[] = {
        {"30 short items", numbered("Item", 30), -1, 0, 30, 1},
        {"120 short items in columns", numbered("Item", 120), -1, 0, 48, 3},
        {"120 forced into 2 columns", numbered("Item", 120), 2, 2, 46, 2},
        {"120 wide items scroll by rows", numbered(wide.c_str(), 120), -1, 1, 48, 1},
    };
    for (const Case& c : cases) {
        CPickList list;
        make(list, c.items);
        list.setColumns(c.forced);
        list.open("Choose", 0, 0);
        EXPECT_EQ(list.scrollMode(), c.mode) << c.name;
        EXPECT_EQ(list.rows(), c.rows) << c.name;
        EXPECT_EQ(list.visibleColumns(), c.columns) << c.name;
        EXPECT_EQ(list.rowHeight(), 9);
        if (c.mode == 1) {
            EXPECT_EQ(list.scrollBar().right - list.scrollBar().left, 13) << c.name;
            EXPECT_EQ(list.scrollBar().orientation, 0);
        }
        if (c.mode == 2) {
            EXPECT_EQ(list.scrollBar().bottom - list.scrollBar().top, 12) << c.name;
            EXPECT_EQ(list.scrollBar().orientation, 1);
        }
        // The Cancel button ends at the inside's right edge; OK sits left of it, 5 pixels apart.
        EXPECT_EQ(list.cancelButton().right - 1, ClipWindow.right) << c.name;
        EXPECT_EQ(list.cancelButton().left - list.okButton().right, 5) << c.name;
        CEditorTools::closeWindow();
    }
    // An item's width: its text, + 640 / 40 per column but the last, + 2 x 8 of margin.
    CPickList list;
    list.add("Name\tSize");
    list.setOkButtonText(nullptr);
    list.setCancelButtonText(nullptr);
    list.open(nullptr, 0, 0);
    const int itemWidth = textWidth("Name") + 16 + textWidth("Size") + 16;
    // Both edges of ClipWindow belong to the window, hence the + 1. The inside is 8 pixels wider
    // than the item.
    EXPECT_EQ(ClipWindow.right - ClipWindow.left + 1, itemWidth + 8);
    CEditorTools::closeWindow();
    EXPECT_EQ(fatalOf([] {
                  CPickList tooMany;
                  tooMany.add("1\t2\t3\t4\t5\t6\t7\t8\t9\t10\t11\t12\t13\t14\t15\t16\t17");
                  tooMany.open("x", 0, 0);
              }),
              "Too many picklist columns!");
    // The exception leaves the call midway, so a window opened before it would stay on the stack.
    // This empties the stack whether or not one was left.
    while (CEditorTools::windowCount())
        CEditorTools::popWindow();
}

TEST_F(PickList, TypeAheadFindsTheFirstItemNotBelow) {
    CPickList list;
    make(list, {"Apple", "Banana", "Mango", "Melon", "Zebra"});
    // Starting on the last item shows that type-ahead searches from the top: "M" moves the choice
    // up to Mango.
    list.open("Fruit", 4, 0);
    pushTypedKey('m');
    // process() handles one pass and returns -2 while nothing is decided; an accepted item returns
    // its index.
    EXPECT_EQ(list.process(), -2);
    EXPECT_EQ(list.current(), 2);
    EXPECT_STREQ(list.typeAhead(), "M");
    pushTypedKey('e');
    list.process();
    EXPECT_EQ(list.current(), 3);
    // One backspace drops the whole typed text, not just its last letter, and leaves the current
    // item where it was. The "q" that follows therefore starts a new text.
    pushTypedKey(8);
    list.process();
    EXPECT_STREQ(list.typeAhead(), "");
    EXPECT_EQ(list.current(), 3);
    pushTypedKey('q');
    list.process();
    EXPECT_EQ(list.current(), 4); // Zebra, the first not below "Q"
    gKeyState->pressKey(kKeyHome);
    list.process();
    EXPECT_EQ(list.current(), 0);
    EXPECT_STREQ(list.typeAhead(), ""); // a move forgets the typed text
    gKeyState->pressKey(kKeyEnd);
    list.process();
    EXPECT_EQ(list.current(), 4);
    CEditorTools::closeWindow();

    // Modal, with typed keys: "me" then Enter chooses Melon.
    screen.thenType("me");
    screen.thenKey(kKeyEnter, '\r');
    // run() opens the window, processes input until a choice is made and closes the window again,
    // which the window count below confirms.
    EXPECT_EQ(list.run("Fruit", 0, 0), 3);
    EXPECT_EQ(toolkitDialogLog().back().answer, "Melon");
    EXPECT_EQ(CEditorTools::windowCount(), 0);
}

TEST_F(PickList, DisabledItemsRefuseEnterAndDoubleClicks) {
    CPickList list;
    make(list, {"New game", "Continue", "Quit"});
    list.enableItem(1, 0);
    EXPECT_EQ(list.isItemEnabled(1), 0);
    EXPECT_EQ(list.isItemEnabled(2), 1);
    list.open("Menu", 1, 0);
    // The list was opened on item 1, the disabled one, so Enter must leave it undecided on this
    // pass and the next.
    gKeyState->pressKey(kKeyEnter);
    EXPECT_EQ(list.process(), -2);
    EXPECT_EQ(list.process(), -2);
    int x = 0, y = 0;
    pointAt(list, 1, x, y);
    click(x, y);
    EXPECT_EQ(list.process(), -2);
    gMouseButtons = 0;
    click(x, y);
    EXPECT_EQ(list.process(), -2);
    EXPECT_EQ(list.process(), -2); // the double click found a disabled item
    // The same on an enabled item accepts it; a slow second click does not.
    pointAt(list, 2, x, y);
    click(x, y);
    list.process();
    EXPECT_EQ(list.current(), 2);
    // This wait is too long for the next click to pair with the previous one. That click starts a
    // new pair instead, and the one after the shorter wait below completes it.
    CToolkitScreen::stepTicks(294912);
    click(x, y);
    EXPECT_EQ(list.process(), -2);
    EXPECT_EQ(list.process(), -2);
    CToolkitScreen::stepTicks(100000);
    click(x, y);
    list.process();
    // The accepted index comes back on the second pass after the click, so one process() is not
    // enough to see it.
    EXPECT_EQ(list.process(), 2);
    CEditorTools::closeWindow();
    EXPECT_EQ(fatalOf([&] { list.enableItem(3, 1); }), "CPickList::enableItem - invalid index");
    EXPECT_EQ(fatalOf([&] { list.isItemEnabled(-1); }), "CPickList::isItemEnabled - invalid index");
    EXPECT_EQ(fatalOf([&] { list.setItemHotKey(3, 'a'); }), "CPickList::setItemHotKey - invalid index");
    EXPECT_EQ(fatalOf([&] { list.getItemHotKey(3); }), "CPickList::getItemHotKey - invalid index");
    EXPECT_EQ(fatalOf([&] { list.setOkButtonText(std::string(100, 'x').c_str()); }),
              "CPickList::setOkButtonText - too long!");
}

TEST_F(PickList, PerItemDataFollowsInsertRemoveAndSort) {
    CPickList list;
    make(list, {"c", "a", "b"});
    list.enableItem(0, 0);      // c disabled
    list.setItemHotKey(2, 'B'); // b's hot key
    // The insertion moves c to 1, a to 2 and b to 3, and their states must move with them; the new
    // item starts enabled.
    list.insert(0, "d");
    EXPECT_EQ(list.isItemEnabled(0), 1);
    EXPECT_EQ(list.isItemEnabled(1), 0);
    EXPECT_EQ(list.getItemHotKey(3), 'B');
    // Sorting reorders the texts and their data together: c, still disabled, lands at 2 and b,
    // with its hot key, at 1.
    list.sort();
    const char* order[] = {"a", "b", "c", "d"};
    for (int i = 0; i < 4; ++i)
        EXPECT_STREQ(list.get(i), order[i]);
    EXPECT_EQ(list.isItemEnabled(2), 0);
    EXPECT_EQ(list.getItemHotKey(1), 'B');
    list.remove(0);
    EXPECT_EQ(list.getItemHotKey(0), 'B');
    EXPECT_EQ(list.isItemEnabled(1), 0);
}

TEST_F(PickList, FocusOnTheButtons) {
    CPickList list;
    make(list, {"One", "Two", "Three"});
    // Enter with Cancel focused: -1.
    screen.thenKey(kKeyTab, '\t');
    // Tab goes from the list to OK and then to Cancel, so two are needed here and one in the next
    // run.
    screen.thenKey(kKeyTab, '\t');
    screen.thenKey(kKeyEnter, '\r');
    EXPECT_EQ(list.run("Pick", 0, 0), -1);
    // OK focused: Down and letters do nothing, Enter accepts the current item.
    screen.thenKey(kKeyTab, '\t');
    screen.thenKey(kKeyDown);
    screen.thenType("t");
    screen.thenKey(kKeyEnter, '\r');
    EXPECT_EQ(list.run("Pick", 1, 0), 1);
    // Escape, and an empty list that opens nothing.
    screen.thenKey(kKeyEsc, 27);
    EXPECT_EQ(list.run("Pick", 0, 0), -1);
    CPickList empty;
    // An equal count afterwards proves that the empty list did not present a single frame.
    const int presents = screen.presents();
    EXPECT_EQ(empty.run("Nothing", 0, 0), -1);
    EXPECT_EQ(screen.presents(), presents);
    EXPECT_FALSE(screen.stuck);
}

class FileLists : public PickList {
  protected:
    void SetUp() override {
        // a.msn is in the archive with 8 bytes and on disk with 11, so the listed size tells which
        // copy won. b.msn is on disk only, and notes.txt must be kept out by the pattern.
        writePod(screen.root() + "/data.pod", PodLayout::Pod2,
                 {{"world\\a.msn", "archived"}, {"world\\c.msn", "c"}, {"world\\notes.txt", "n"}});
        gPod.mountPod("data.pod");
        screen.write("world/a.msn", "on disk too");
        screen.write("world/b.msn", "bb");
    }
    // gPod is global, so a mounted archive would otherwise reach later tests.
    void TearDown() override { gPod.dismountAll(); }
};

TEST_F(FileLists, ArchiveFirstNoRepeatsSortedUpperCase) {
    CStrList list;
    // Each item holds tab-separated columns: name, extension, size, date and time, and archive,
    // which is empty for a file on disk.
    list.addFileList("world", "*.msn");
    ASSERT_EQ(list.getCount(), 3);
    char column[64];
    const char* names[] = {"A", "B", "C"};
    const char* archives[] = {"DATA.POD", "", "DATA.POD"};
    const char* sizes[] = {"8", "2", "1"};
    for (int i = 0; i < 3; ++i) {
        list.getColumn(i, column, sizeof column, 0);
        EXPECT_STREQ(column, names[i]);
        list.getColumn(i, column, sizeof column, 1);
        EXPECT_STREQ(column, "MSN");
        list.getColumn(i, column, sizeof column, 2);
        EXPECT_STREQ(column, sizes[i]) << i;
        list.getColumn(i, column, sizeof column, 4);
        EXPECT_STREQ(column, archives[i]) << i;
        list.getColumn(i, column, sizeof column, 3);
        // Only the shape is checked, not the time itself: 8 characters of date, a space, 8 of
        // time, a space and AM or PM make 20, so the A or P is at 18.
        EXPECT_EQ(std::strlen(column), 20u) << column; // "%m/%d/%y %I:%M:%S %p"
        EXPECT_TRUE(column[18] == 'A' || column[18] == 'P') << column;
    }
    CStrList names2;
    names2.addFileNames("world", "*.msn");
    ASSERT_EQ(names2.getCount(), 3);
    // The archive gives a.msn and c.msn, then the disk adds b.msn, its a.msn being a repeat. The
    // names keep their case here.
    EXPECT_STREQ(names2.get(0), "a.msn"); // as found, archives first, not sorted
    EXPECT_STREQ(names2.get(2), "b.msn");
}

TEST_F(FileLists, PickFileChoosesOrReportsNoMatch) {
    // With the last argument 1, this name selects the starting item whatever its case, so Enter
    // alone returns it.
    char result[kEdFileNameSize] = "c.msn";
    screen.thenKey(kKeyEnter, '\r');
    EXPECT_EQ(CEditorTools::pickFile("Select mission to play", "world", "*.msn", result, 1), 1);
    EXPECT_STREQ(result, "C.MSN"); // preselected, then chosen
    const size_t logged = toolkitDialogLog().size();
    // This Enter closes the error box; no list opens that could use it.
    screen.thenKey(kKeyEnter, '\r');
    EXPECT_EQ(CEditorTools::pickFile("Select file to load", "save", "*.mor", result, 0), 0);
    ASSERT_EQ(toolkitDialogLog().size(), logged + 1); // the error box only, no list
    EXPECT_EQ(toolkitDialogLog().back().title, "Error");
    EXPECT_EQ(toolkitDialogLog().back().text, "No files found");
    EXPECT_FALSE(screen.stuck);
}

} // namespace
