// The start-up's memory warnings and its fatal refusals, run in child processes where the start-up
// would redirect standard error or end the process.
#include "core/startup/startup.h"
#include "platform/display.h"
#include "platform/message_box.h"
#include "support/message/message.h"
#include "tests/fixtures/program_tree.h"
#include "tests/fixtures/temp_tree.h"
#include "tests/fixtures/text_writers.h"

#include <gtest/gtest.h>

#include "engine/toolkit/toolkit_frame.h"
#include "tests/fixtures/toolkit_screen.h"
#include <string>
#include <sys/stat.h>

namespace {
// Sixty-four bits wide, because 4096 of these are already 2 to the power of 32 and would wrap to 0
// in 32 bits.
constexpr uint64_t kMiB = 1048576;

const char kRamTail[] =
    "\nMorvale requires at least 64MB of system RAM.\nIf you think you have at least 64MB of system "
    "RAM\nthen ignore this message.\nSee README.TXT for more information.";
const char kSwapTail[] =
    "\nMorvale runs best with at least 200MB free.\nSee README.TXT for more information.";
} // namespace

// Warnings start below 60 MiB of memory, although the text speaks of 64, and below 200 MiB of
// swap. One byte under 60 MiB warns and still prints 60.0, because the figure is rounded to one
// decimal. Messages are freed first so that a translation loaded earlier cannot change the
// expected English.
TEST(MemoryWarnings, TextsAndThresholds) {
    freeMessages();
    struct Case {
        uint64_t physical, swap;
        std::string physicalText, swapText;
    };
    const Case cases[] = {
        {48 * kMiB, 1024 * kMiB, std::string("Windows is reporting 48.0MB of system RAM.") + kRamTail, ""},
        {60 * kMiB, 200 * kMiB, "", ""}, // exactly at both thresholds: no warning
        {60 * kMiB - 1, 4096 * kMiB, std::string("Windows is reporting 60.0MB of system RAM.") + kRamTail,
         ""},
        {512 * kMiB, 100 * kMiB + kMiB / 2, "",
         std::string("Windows is reporting 100.5MB of free swap disk space.") + kSwapTail},
        {0, 0, std::string("Windows is reporting 0.0MB of system RAM.") + kRamTail,
         std::string("Windows is reporting 0.0MB of free swap disk space.") + kSwapTail},
    };
    for (const Case& c : cases) {
        char physical[1024], swap[1024];
        // One size is passed for both buffers, so they must stay equally large.
        memoryWarningTexts(c.physical, c.swap, physical, swap, sizeof physical);
        // A case without a warning expects an empty string, so the call has to write to both
        // buffers even when there is nothing to say.
        EXPECT_EQ(physical, c.physicalText) << c.physical;
        EXPECT_EQ(swap, c.swapText) << c.swap;
    }
}

TEST(MemoryWarnings, TranslatedPiecesAndTheBoxes) {
    CTempTree tree;
    tree.write("msglist.txt",
               msglistText({{"MB of system RAM.", " Mo de RAM."}, {"Windows is reporting ", "RAM: "}}));
    loadMessages("msglist.txt");
    CToolkitScreen screen; // the warnings are toolkit boxes, each answered with Enter
    screen.thenKey(kKeyEnter, '\r');
    screen.thenKey(kKeyEnter, '\r');
    // 48 is below 60 and 100 is below 200, so both warnings are due and each uses up one of the
    // queued keys.
    gPhysicalMemory = 48 * kMiB;
    gFreePageFile = 100 * kMiB;
    showMemoryWarnings();
    // Message texts are shared by the whole process; left loaded, they would translate the texts
    // of later tests.
    freeMessages();
    const auto boxes = toolkitDialogLog();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].title, "Warning");
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // text begins with the line.
    EXPECT_EQ(boxes[0].text.rfind("RAM: 48.0 Mo de RAM.\n", 0), 0u) << boxes[0].text;
    EXPECT_EQ(boxes[1].title, "Warning");
    EXPECT_NE(boxes[1].text.find("100.0MB of free swap disk space."), std::string::npos);
}

using StartUpDeathTest = ::testing::Test;

// The child process ends with code 1, and the parent then reads the log it left in the tree. The
// output pattern is empty because the refusal is looked for in stderr.txt.
TEST_F(StartUpDeathTest, MissingSettingsFileAsksForACopyOnTheHardDrive) {
    CTempTree tree;
    SProgramTreeOptions options;
    options.settings = false;
    ASSERT_TRUE(writeProgramTree(tree.root(), options));
    EXPECT_EXIT(startUp(), ::testing::ExitedWithCode(1), "");
    EXPECT_NE(tree.read("stderr.txt").find("Please copy Morvale to your hard drive"), std::string::npos);
}

// Leaving out the settings file gives the start-up a sure reason to write to the log, which here
// begins read-only and with old text in it.
TEST_F(StartUpDeathTest, ReadOnlyErrorLogIsMadeWritableAndTruncated) {
    CTempTree tree;
    SProgramTreeOptions options;
    options.settings = false;
    ASSERT_TRUE(writeProgramTree(tree.root(), options));
    tree.write("stderr.txt", "left over from the last run\n");
    // Owner read only, so opening the log for writing needs its mode changed first; the mode
    // expected afterwards is 0700.
    ASSERT_EQ(chmod((tree.root() + "/stderr.txt").c_str(), S_IRUSR), 0);
    EXPECT_EXIT(startUp(), ::testing::ExitedWithCode(1), "");
    const std::string log = tree.read("stderr.txt");
    // The old line must be gone as well: finding only the new message would also be true of a log
    // that was appended to.
    EXPECT_EQ(log.find("left over"), std::string::npos);
    EXPECT_NE(log.find("Please copy Morvale to your hard drive"), std::string::npos);
    struct stat st {};
    ASSERT_EQ(stat((tree.root() + "/stderr.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, static_cast<unsigned>(S_IRWXU));
}

TEST_F(StartUpDeathTest, NoThirtyTwoBitModeIsFatal) {
    CTempTree tree;
    ASSERT_TRUE(writeProgramTree(tree.root(), SProgramTreeOptions{}));
    // The refusals are made inside the block, so they take effect in the child process only and
    // later tests keep their display depths.
    EXPECT_EXIT(
        {
            platform::refuseDisplayDepth(32, true); // and its 24-bit stand-in
            platform::refuseDisplayDepth(24, true);
            startUp();
        },
        ::testing::ExitedWithCode(1), "");
    EXPECT_NE(tree.read("stderr.txt")
                  .find("Unable to set 640x480x32bpp.  Please make sure that you have a video "
                        "card with a minimum of 2MB of RAM, and the latest DirectDraw video "
                        "drivers."),
              std::string::npos)
        << tree.read("stderr.txt");
}
