/*
 * Feeds script and dialogue text from memory buffers to the shared gScript and checks what loading
 * leaves behind. Script text goes through loadText, which answers 1 or 0 and explains a refusal in
 * a message box; dialogue goes through dbLoadText, where a record that does not parse ends in a
 * fatal error. Both take a pointer and a byte count, so a buffer may hold a zero byte. The
 * recording context answers questions about sound files and collects the boxes.
 */
#include "tests/core/script/script_test_base.h"
#include "tests/fixtures/fatal_catch.h"

#include <string>

namespace {

using LoadTest = ScriptTest;

std::vector<std::string> preparedLines() {
    std::vector<std::string> out;
    for (int i = 0; i < gScript.lineCount(); ++i)
        out.push_back(std::to_string(gScript.line(i).lineNumber) + ":" + gScript.line(i).text);
    return out;
}

// Preparation cuts comments, trims the ends and drops what is then empty, so eight file lines
// leave five. The spaces inside the label stay, and rawLines keeps all eight lines with
// indentation and comments but without line ends. The fixture leaves focusActor null, so the hero
// found there at the end was set by loading.
TEST_F(LoadTest, LinesArePreparedWithTheirFileLineNumbers) {
    std::string text = "  // a comment\r\n"
                       "\tdisplay(a // b)  \r\n"
                       "\n"
                       "   \t\n"
                       ":  start\r\n"
                       "{\n"
                       "wait(1)//x\n"
                       "}";
    ASSERT_EQ(gScript.loadText("t.scr", text.data(), static_cast<int>(text.size())), 1);
    EXPECT_EQ(preparedLines(),
              (std::vector<std::string>{"2:display(a", "5::  start", "6:{", "7:wait(1)", "8:}"}));
    ASSERT_EQ(gScript.rawLines.getCount(), 8);
    EXPECT_STREQ(gScript.rawLines.get(0), "  // a comment");
    EXPECT_STREQ(gScript.rawLines.get(6), "wait(1)//x");
    EXPECT_EQ(gScript.nextCmd, 0);
    EXPECT_EQ(gScript.focusActor, doc);
}

TEST_F(LoadTest, ACommentOnlyScriptHasNoLinesAndDoesNothing) {
    load({"// nothing", "   // here"});
    EXPECT_EQ(gScript.lineCount(), 0);
    frame();
    EXPECT_TRUE(context.log.empty());
    EXPECT_TRUE(context.boxes.empty());
}

TEST_F(LoadTest, AZeroByteRefusesTheFileWithItsBox) {
    std::string text = "display(a)\nwait(1)\nx\0y\nend\n";
    text.insert(text.find('x') + 1, 1, '\0');
    ASSERT_EQ(gScript.loadText("bad.scr", text.data(), static_cast<int>(text.size())), 0);
    EXPECT_EQ(gScript.lineCount(), 0);
    EXPECT_EQ(gScript.rawLines.getCount(), 0);
    EXPECT_EQ(context.boxText(),
              "Error: Probable non-text file bad.scr detected near line 3.  Cannot use script.");
}

TEST_F(LoadTest, LinesOverFiveHundredElevenCharactersRefuseTheScript) {
    std::string fits = "display(" + std::string(502, 'a') + ")"; // 511 characters
    load({fits, "end"});
    EXPECT_EQ(gScript.lineCount(), 2);

    std::string over = "  display(" + std::string(503, 'a') + ")  "; // 512 once trimmed
    std::string text = scriptText({"end", over});
    EXPECT_EQ(gScript.loadText("long.scr", text.data(), static_cast<int>(text.size())), 0);
    // The refused text also drops the script loaded before it: the count falls from 2 to 0.
    EXPECT_EQ(gScript.lineCount(), 0);
    EXPECT_EQ(context.boxText(),
              "Error: Line 2 of script long.scr is longer than 511 characters.  Cannot use script.");
}

struct DialogRow {
    const char* record;
    const char* key;
    const char* speaker;
    const char* text;
    const char* sound;
};

// Only the first two commas separate fields, so the text may hold more of them. The key loses its
// folder and extension, and the sound is looked up from it: .wav is preferred when both files
// exist, then .mp3, and with neither the bare key stays. These answers must be set before the
// records are read.
TEST_F(LoadTest, DialogueRecordsReadKeySpeakerTextAndSoundFile) {
    context.answers["file sound\\hello.wav"] = 100;
    context.answers["file sound\\hello.mp3"] = 100;
    context.answers["file sound\\bye.mp3"] = 100;
    const DialogRow rows[] = {
        {"hello, Ann, Good morning, Doc.", "hello", "Ann", "Good morning, Doc.", "hello.wav"},
        {"  speech\\bye.wav ,  Doc  ,   See you.  ", "bye", "Doc", "See you.", "bye.mp3"},
        {"note,, Nobody says this", "note", "", "Nobody says this", "note"},
        {"empty, Ann,", "empty", "Ann", "", "empty"},
    };
    for (const DialogRow& row : rows) {
        SCOPED_TRACE(row.record);
        std::string text = std::string("\n\n") + row.record + "\r\n";
        gScript.dbLoadText("d.txt", text.data(), static_cast<int>(text.size()));
        // A size of 1 in every round shows that a load replaces the earlier records and that blank
        // lines make none.
        ASSERT_EQ(gScript.dialog.size(), 1u);
        const SDialogRecord& record = gScript.dialog[0];
        EXPECT_STREQ(record.key, row.key);
        EXPECT_STREQ(record.speaker, row.speaker);
        EXPECT_STREQ(record.text, row.text);
        EXPECT_STREQ(record.soundFile, row.sound);
    }
}

// 59 characters is the longest key accepted, 60 being fatal; with the extension that makes 63
// characters plus the terminator.
TEST_F(LoadTest, ASoundFileFieldHoldsTheLongestKeyAndItsExtension) {
    std::string key(59, 'k');
    context.answers["file sound\\" + key + ".wav"] = 1;
    std::string text = key + ", Ann, hi\n";
    gScript.dbLoadText("d.txt", text.data(), static_cast<int>(text.size()));
    ASSERT_EQ(gScript.dialog.size(), 1u);
    EXPECT_EQ(std::string(gScript.dialog[0].soundFile), key + ".wav");
}

// A duplicate only warns and stays in the list, so indexes still follow the file. Keys compare
// without case, and dbFind strips folder and extension as loading does, so dir\B.wav finds record
// 1.
TEST_F(LoadTest, DuplicateKeysWarnAndTheFirstWins) {
    std::string text = dialogText({{"a", "Ann", "one"}, {"b", "Doc", "two"}, {"A", "Doc", "three"}});
    gScript.dbLoadText("dup.txt", text.data(), static_cast<int>(text.size()));
    EXPECT_EQ(gScript.dialog.size(), 3u);
    EXPECT_EQ(context.boxText(), "Error: Warning! Duplicate wav string A detected in dup.txt");
    EXPECT_EQ(gScript.dbFind("a"), 0);
    EXPECT_EQ(gScript.dbFind("dir\\B.wav"), 1);
    EXPECT_EQ(gScript.dbFind("c"), -1);
}

// Records count from 0 in the message. The text rows mark the limit: 400 characters fail as record
// 0, while 399 pass and the failure moves on to the z in record 1. The last row gives its length
// explicitly because the string would otherwise end at the zero byte.
TEST_F(LoadTest, RecordsThatDoNotParseAreFatal) {
    const struct {
        std::string text;
        const char* message;
    } rows[] = {
        {"a, Ann, fine\nno commas here\n", "SCScipt::dbLoad - error parsing d.txt record 1"},
        {"key only, speaker\n", "SCScipt::dbLoad - error parsing d.txt record 0"},
        {std::string(60, 'k') + ", Ann, key too long\n", "SCScipt::dbLoad - error parsing d.txt record 0"},
        {"k, " + std::string(30, 's') + ", speaker too long\n",
         "SCScipt::dbLoad - error parsing d.txt record 0"},
        {"k, Ann, " + std::string(400, 't') + "\n", "SCScipt::dbLoad - error parsing d.txt record 0"},
        {"k, Ann, " + std::string(399, 't') + "\nz", "SCScipt::dbLoad - error parsing d.txt record 1"},
        {std::string("a, Ann, x\n\0, b, c\n", 19), "SCScipt::dbLoad - error parsing d.txt record 1"},
    };
    ScopedFatalThrow fatal;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.message);
        try {
            gScript.dbLoadText("d.txt", row.text.data(), static_cast<int>(row.text.size()));
            ADD_FAILURE() << "no fatal error";
        } catch (const FatalErrorException& e) {
            EXPECT_STREQ(e.what(), row.message);
        }
    }
}

} // namespace
