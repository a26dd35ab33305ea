/*
 * Tests the message table, which maps tags to translated texts, and the in-place decoding of
 * scrambled messages. The table tests write a message file to a temporary tree or an archive, load
 * it into global state and look tags up; the fixture clears that state after each test. Broken
 * input must end in a fatal error, caught as a process exit for the table and as an exception for
 * the decoder.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/pod/pod.h"
#include "support/message/message.h"
#include "tests/fixtures/fatal_catch.h"
#include "tests/fixtures/file_hooks.h"
#include "tests/fixtures/pod_writer.h"
#include "tests/fixtures/temp_tree.h"
#include "tests/fixtures/text_writers.h"

namespace {

class Messages : public ::testing::Test {
  protected:
    void SetUp() override { installFileHooks(); }
    // Runs before tree is destroyed, so the archives are dismounted while their files still exist.
    void TearDown() override {
        freeMessages();
        gPod.dismountAll();
    }
    CTempTree tree;
};

TEST_F(Messages, SortedCaseSensitiveLookup) {
    // The tags are given out of order, so lookup must not depend on the caller sorting them.
    tree.write("msglist.txt", msglistText({{"B", "bee"}, {"A", "ay"}, {"Quit", "Beenden"}}, 0, 1, "Tahoma"));
    loadMessages("msglist.txt");
    ASSERT_EQ(gMessagesLoaded, 1);
    EXPECT_EQ(gMessageCount, 3);
    EXPECT_STREQ(translateMessage("A"), "ay");
    EXPECT_STREQ(translateMessage("B"), "bee");
    EXPECT_STREQ(translateMessage("Quit"), "Beenden");
    const char* tag = "quit";
    // Compares pointers, not text: the caller gets back the very pointer it passed in.
    EXPECT_EQ(translateMessage(tag), tag); // a miss answers the tag itself
    EXPECT_EQ(gUseOSFonts, 1);
    EXPECT_STREQ(gOSFontName, "Tahoma");
    freeMessages();
    EXPECT_EQ(translateMessage("A"), std::string("A"));
}

TEST_F(Messages, NoFileOrEmptyFileMeansNoTable) {
    loadMessages("msglist.txt");
    EXPECT_EQ(gMessagesLoaded, 0);
    // An empty file counts as no file, whereas one line without a valid version is fatal.
    tree.write("msglist.txt", "");
    loadMessages("msglist.txt");
    EXPECT_EQ(gMessagesLoaded, 0);
    EXPECT_STREQ(translateMessage("A"), "A");
}

TEST_F(Messages, ReadsAMemberOfAnArchiveUpToItsEnd) {
    // A second member follows the table inside the archive; it must not be read as messages.
    writePod(tree.root() + "/a.pod", PodLayout::Pod2,
             {{"msglist.txt", msglistText({{"Yes", "Ja"}})}, {"zz.txt", "\"Bad\" line"}});
    gPod.mountPod("a.pod");
    // The archive member is found although the case differs, while the tags themselves are
    // case-sensitive.
    loadMessages("MSGLIST.TXT");
    EXPECT_EQ(gMessageCount, 1);
    EXPECT_STREQ(translateMessage("Yes"), "Ja");
}

TEST_F(Messages, ExactlyTheCapacityLoads) {
    std::vector<std::pair<std::string, std::string>> many;
    // Counting order is not text order, since "tag10" sorts before "tag2", so this also exercises
    // sorting at full size.
    for (int i = 0; i < kMaxMessages; ++i)
        many.emplace_back("tag" + std::to_string(i), "text" + std::to_string(i));
    tree.write("msglist.txt", msglistText(many));
    loadMessages("msglist.txt");
    EXPECT_EQ(gMessageCount, kMaxMessages);
    EXPECT_STREQ(translateMessage("tag499"), "text499");
    EXPECT_STREQ(translateMessage("tag0"), "text0");
}

TEST_F(Messages, MalformedFilesAreFatal) {
    std::vector<std::pair<std::string, std::string>> tooMany;
    // The <= makes one entry more than the table holds.
    for (int i = 0; i <= kMaxMessages; ++i)
        tooMany.emplace_back("t" + std::to_string(i), "x");
    const struct {
        std::string text;
        const char* fatal;
    } cases[] = {
        {msglistText({{"A", "a"}}, 1), "Unknown message file version"},
        {"just one line\n", "Unknown message file version"},
        {msglistText(tooMany), "Too many messages in msglist.txt"},
        {msglistText({{"A", "a"}}) + "\"B\" \"missing comma\"\n", "Error reading msglist.txt"},
        {msglistText({{"A", "a"}}) + "\"unterminated", "Error reading msglist.txt"},
        {msglistText({{std::string(300, 'x'), "over-long tag"}}), "Error reading msglist.txt"},
        {msglistText({{"", "empty tag"}}), "Error reading msglist.txt"},
    };
    for (const auto& c : cases) {
        tree.write("msglist.txt", c.text);
        // The load runs in a child process, so its exit leaves the test running and the parent's
        // table untouched. The expected text is matched against the child's stderr.
        EXPECT_EXIT(loadMessages("msglist.txt"), ::testing::ExitedWithCode(1), c.fatal);
    }
}

// The buffers are exactly as long as their bytes, so a read past the end is caught.
TEST(Descramble, InPlaceOnceAndStableAfter) {
    const std::string bytes = scrambleMessage("open sesame"); // ends in its terminating mask value
    std::vector<char> scrambled(bytes.begin(), bytes.end());
    EXPECT_STREQ(decryptMessage(scrambled.data(), static_cast<int>(scrambled.size())), "open sesame");
    // The buffer now holds plain text, and a second call must leave it alone instead of scrambling
    // it again.
    EXPECT_STREQ(decryptMessage(scrambled.data(), static_cast<int>(scrambled.size())), "open sesame");
}

TEST(Descramble, BrokenTextsAreFatalAndStayInsideTheBuffer) {
    std::string badMask = scrambleMessage("x");
    // Flipping one bit is enough to make the initial mask invalid.
    badMask[0] = static_cast<char>(badMask[0] ^ 1);
    std::string early = scrambleMessage("").substr(0, 10);
    // The terminating mask value at offset 10: the mask after eight steps.
    unsigned char mask = static_cast<unsigned char>(early[0]);
    // The byte at offset 2 uses the starting mask and each later offset takes one more step, so
    // offset 10 needs the steps for i = 2 to 9. The casts keep the mask to 8 bits, as the
    // multiplication overflows a byte.
    for (int i = 2; i < 10; ++i)
        mask = static_cast<unsigned char>(mask * kScrambleMultiplier + kScrambleAddend);
    early.push_back(static_cast<char>(mask));
    const std::string whole = scrambleMessage("no terminator follows");
    // The last three rows cut a valid text ever shorter: without its terminator, down to the head
    // alone, and down to two bytes. All must stop with the same error at the end of the buffer.
    const struct {
        const char* name;
        std::string bytes;
        const char* fatal;
    } cases[] = {
        {"wrong mask", badMask, "decryptMessage - invalid initial mask value!"},
        {"terminator inside the head", early, "decryptMessage - premature null terminator!"},
        {"terminator cut off", whole.substr(0, whole.size() - 1), "decryptMessage - error decrypting text!"},
        {"only the head", whole.substr(0, kScrambleHead), "decryptMessage - error decrypting text!"},
        {"two bytes", whole.substr(0, 2), "decryptMessage - error decrypting text!"},
    };
    // Fatal errors are thrown as exceptions while this object lives, so all rows run in one
    // process and the message can be compared exactly.
    ScopedFatalThrow fatal;
    for (const auto& c : cases) {
        std::vector<char> buffer(c.bytes.begin(), c.bytes.end());
        try {
            decryptMessage(buffer.data(), static_cast<int>(buffer.size()));
            // Reached only if decryptMessage returns, which would mean that the broken text was
            // accepted.
            ADD_FAILURE() << c.name << ": no fatal error";
        } catch (const FatalErrorException& e) {
            EXPECT_STREQ(e.what(), c.fatal) << c.name;
        }
    }
}

} // namespace
