// The directory browser, the recursive and path listings, and a list copied to the clipboard.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "engine/toolkit/edittool.h"
#include "engine/toolkit/strlist.h"
#include "engine/toolkit/toolkit_frame.h"
#include "tests/fixtures/toolkit_screen.h"
#include "wincore/input.h"

namespace {

class Browse : public ::testing::Test {
  protected:
    void SetUp() override {
        screen.write("maps/b.txt", "b");
        screen.write("maps/a.txt", "aa");
        screen.write("maps/deep/c.txt", "ccc");
        screen.write("maps/deep/skip.dat", "d");
    }
    static std::string cwd() {
        char here[PATH_MAX];
        return getcwd(here, sizeof here) ? here : "";
    }
    CToolkitScreen screen;
};

TEST_F(Browse, ChoosingAFileGivesItsFullPathAndRestoresTheDirectory) {
    const std::string start = cwd();
    ASSERT_EQ(chdir("maps"), 0);
    const std::string maps = cwd();
    ASSERT_EQ(chdir(start.c_str()), 0);
    // The list starts in the current directory: files (sorted), then "..", "deep", "maps"... Enter on
    // "maps" goes into it; there, B.TXT is the second file.
    screen.then([] { CToolkitScreen::typeChar('m'); });
    screen.thenKey(kKeyEnter, '\r');
    screen.idle(); // the list shows its accepted item for one frame
    screen.thenKey(kKeyDown);
    screen.thenKey(kKeyEnter, '\r');
    char result[kEdPathSize] = "";
    EXPECT_EQ(CEditorTools::browseFiles("Editor", "Pick a map", "*.txt", result, 0), 1);
    EXPECT_EQ(std::string(result), maps + "/b.txt");
    EXPECT_EQ(cwd(), start);
    // The first list's title holds the caption and the directory on its own line.
    ASSERT_GE(toolkitDialogLog().size(), 2u);
    EXPECT_EQ(toolkitDialogLog()[0].title, "Pick a map\n" + start);
    EXPECT_EQ(toolkitDialogLog()[0].answer, "maps\t\t(DIR)");
    EXPECT_EQ(toolkitDialogLog()[1].answer.substr(0, 8), "B\tTXT\t1\t");
    // Escape leaves with 0, also back where it began.
    screen.thenKey(kKeyEsc, 27);
    EXPECT_EQ(CEditorTools::browseFiles("Editor", "Pick", nullptr, result, 0), 0);
    EXPECT_EQ(cwd(), start);
    EXPECT_FALSE(screen.stuck);
}

TEST_F(Browse, RecursiveAndPathListings) {
    CStrList all;
    all.addFilesRecursive("maps", nullptr, "*.txt");
    all.sort();
    ASSERT_EQ(all.getCount(), 3);
    EXPECT_STREQ(all.get(0), "a.txt");
    EXPECT_STREQ(all.get(2), "deep\\c.txt");
    CStrList paths;
    paths.addFilePaths("maps\\*.txt", "maps");
    paths.sort();
    ASSERT_EQ(paths.getCount(), 2);
    EXPECT_STREQ(paths.get(0), "maps\\a.txt");
}

TEST_F(Browse, ListsCopyToTheClipboardOneLineEach) {
    CPickList list;
    list.add("first\tcolumn");
    list.add("second");
    list.copyToClipboard();
    EXPECT_STREQ(CEditorTools::getClipboardText(), "first\tcolumn\nsecond\n");
    CEditorTools::setClipboardText("");
    list.open("Copy", 0, 0);
    gKeyDown[kKeyCtrl] = 1;
    gKeyDown[46] = 1; // Ctrl+C
    EXPECT_EQ(list.process(), -2);
    gKeyDown[kKeyCtrl] = 0;
    EXPECT_STREQ(CEditorTools::getClipboardText(), "first\tcolumn\nsecond\n");
    CEditorTools::closeWindow();
}

TEST_F(Browse, PrintInATextWindow) {
    CEditorTools::pushTextWindow("Hi"); // a title of even height: half above, half below
    const SClipWindow inside = ClipWindow;
    EXPECT_EQ(inside.right - inside.left + 1, 640 * 4 / 5);
    EXPECT_EQ(inside.bottom - inside.top + 1, CEditorTools::lineHeight());
    CEditorTools::printInWindow("Waiting for %s", "host");
    const platform::PresentedFrame frame = screen.frame();
    int ink = 0;
    for (int x = inside.left; x < inside.left + 60; ++x)
        ink += frame.at(x, inside.top + 2) == screen.paletteRgb(gEdColours[kEdPrintText]);
    EXPECT_GT(ink, 0);
    CEditorTools::closeWindow();
}

} // namespace
