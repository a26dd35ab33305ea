/*
 * Prints to consoles of various sizes and compares their character buffer, cursor and log file
 * with what should result. Rows are read only as far as they are visible, up to the first zero or
 * the console's width, so characters left behind a zero have to be checked in the buffer directly.
 */
#include "core/base/console.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {
// Rows lie kConsoleMaxColumns apart in the buffer, however narrow the console is. A full row need
// not hold a zero within its width, so the length is bounded by c.columns.
std::string row(const CConsole& c, int r) {
    return std::string(c.text + r * kConsoleMaxColumns, strnlen(c.text + r * kConsoleMaxColumns, c.columns));
}

// Each test works in its own folder, since the console writes "console.txt" in the current one.
class ConsoleTest : public ::testing::Test {
  protected:
    void SetUp() override {
        old_ = std::filesystem::current_path();
        // The test's name and the process id keep the folders of tests running at the same time
        // apart.
        dir_ = std::filesystem::path(testing::TempDir()) /
               ("console_" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) +
                "_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir_);
        std::filesystem::current_path(dir_);
    }
    void TearDown() override {
        // The process has to leave the folder before it is removed, or it would stand in one that
        // no longer exists.
        std::filesystem::current_path(old_);
        std::filesystem::remove_all(dir_);
    }
    std::filesystem::path old_, dir_;
};
} // namespace

TEST_F(ConsoleTest, GlobalConsoleStartsAt40By32) {
    EXPECT_EQ(gConsole->columns, 40);
    EXPECT_EQ(gConsole->rows, 32);
    EXPECT_EQ(gConsole->x, 1);
    EXPECT_EQ(gConsole->y, 1);
}

TEST_F(ConsoleTest, NewlineMovesToNextRow) {
    CConsole c(40, 32, 1, 1);
    c.printf("abc\n");
    EXPECT_EQ(row(c, 0), "abc");
    EXPECT_EQ(c.cursorRow, 1);
    EXPECT_EQ(c.cursorColumn, 0);
}

TEST_F(ConsoleTest, WrapsAtTheColumnCount) {
    CConsole c(40, 32, 1, 1);
    c.printf("%s", std::string(41, 'x').c_str());
    EXPECT_EQ(row(c, 0), std::string(40, 'x'));
    EXPECT_EQ(row(c, 1), "x");
    EXPECT_EQ(c.cursorRow, 1);
    EXPECT_EQ(c.cursorColumn, 1);
}

TEST_F(ConsoleTest, NewlineInLastRowScrolls) {
    CConsole c(10, 3, 1, 1);
    // The text ends in the last row without a newline. The newline printed next has no row to move
    // to, so the rows shift up, r0 is lost and the last row is blank.
    c.printf("r0\nr1\nr2");
    c.printf("\n");
    EXPECT_EQ(row(c, 0), "r1");
    EXPECT_EQ(row(c, 1), "r2");
    EXPECT_EQ(row(c, 2), "");
    EXPECT_EQ(c.cursorRow, 2);
    EXPECT_EQ(c.cursorColumn, 0);
}

TEST_F(ConsoleTest, ZeroEndsTheVisibleRowWithoutMoving) {
    CConsole c(10, 3, 1, 1);
    c.printf("abcdef");
    // Back over printed text: X replaces "c" at 2, the zero replaces "d" at 3, and "e" at 4
    // survives unseen.
    c.cursorColumn = 2;
    c.printf("X");
    EXPECT_EQ(row(c, 0), "abX"); // the terminator after X hides "ef"
    EXPECT_EQ(c.text[4], 'e');
    EXPECT_EQ(c.cursorColumn, 3);
}

TEST_F(ConsoleTest, LogAppendsAndClearDeletes) {
    CConsole c(40, 32, 1, 1);
    c.logToFile = 1;
    c.printf("first %d\n", 1);
    c.printf("second");
    // The console is still alive here, so the text must have reached the file by the time printf()
    // returned.
    std::ifstream in("console.txt");
    std::stringstream s;
    s << in.rdbuf();
    EXPECT_EQ(s.str(), "first 1\nsecond");
    c.clear();
    EXPECT_FALSE(std::filesystem::exists("console.txt"));
    EXPECT_EQ(row(c, 0), "");
    EXPECT_EQ(c.cursorRow, 0);
    c.clear(); // a missing file is no error
}

// A console is built before the program is in its own folder (the global one, at static
// initialisation): building one leaves the current folder's files alone.
TEST_F(ConsoleTest, BuildingAConsoleTouchesNoFile) {
    std::ofstream("console.txt") << "someone else's";
    CConsole c(40, 32, 1, 1);
    EXPECT_EQ(row(c, 0), "");
    std::ifstream in("console.txt");
    std::stringstream s;
    s << in.rdbuf();
    EXPECT_EQ(s.str(), "someone else's");
}

TEST_F(ConsoleTest, UnwritableLogIsSkipped) {
    std::filesystem::create_directory("console.txt"); // cannot be opened as a file
    CConsole c(40, 32, 1, 1);
    c.logToFile = 1;
    c.printf("still printed");
    EXPECT_EQ(row(c, 0), "still printed");
}

TEST_F(ConsoleTest, OverlongTextIsCutAndSizesAreKept) {
    // Sizes are held to the maxima and the position to at least 1, so -3 and 0 both become 1.
    CConsole c(500, 500, -3, 0);
    EXPECT_EQ(c.columns, kConsoleMaxColumns);
    EXPECT_EQ(c.rows, kConsoleMaxRows);
    EXPECT_EQ(c.x, 1);
    EXPECT_EQ(c.y, 1);
    c.logToFile = 1;
    std::string huge(10000, 'q');
    c.printf("%s", huge.c_str());
    // The log receives the text already cut to the print buffer, less its terminator.
    EXPECT_EQ(std::filesystem::file_size("console.txt"), static_cast<uintmax_t>(kConsolePrintBufferSize - 1));
    EXPECT_EQ(c.cursorRow, kConsoleMaxRows - 1);
}
