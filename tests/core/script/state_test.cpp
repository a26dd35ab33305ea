/*
 * Checks that a script can be saved in the middle of a command and carried on later. A save writes
 * the event list's block and then the script's to one stream, and a restore loads the script text
 * again before reading both blocks in that order. Other tests build an SScriptBlock by hand, turn
 * it into text and give it to loadState alone. The outcome is 1 for a block that was read, 0 for a
 * malformed one, and a fatal error for a version that is too new.
 */
#include "tests/core/script/script_test_base.h"
#include "tests/fixtures/fatal_catch.h"

#include "support/stream/stream.h"

#include <string>

namespace {

class StateTest : public ScriptTest {
  protected:
    // Prepared indexes run from 0 to 5: the gosub is 1, its return point 2, the label 3 and the
    // say 4. The expected positions and call stacks below rest on this order.
    const std::vector<std::string> script = {
        "letterbox(true)", "gosub talk", "end", ":talk", "say(Ann, 2, \"Run,\" she said.)", "return"};
    std::string dialog;

    // The event list's block then the script's, as a saved game holds them.
    std::string save() {
        COutStreamMemory out;
        EXPECT_EQ(gEventList.saveState(&out), 1);
        EXPECT_EQ(gScript.saveState(&out), 1);
        return std::string(reinterpret_cast<const char*>(out.bytes()), static_cast<size_t>(out.written()));
    }
    // A freshly prepared mission: the lists cleared, the script loaded and reset; then both blocks read.
    int restore(const std::string& saved, const std::vector<std::string>& lines) {
        // The counters and the letterbox mode are wiped first, so that the values found later can
        // only come from the saved blocks.
        gEventList.clear();
        gGame.letterboxMode = 0;
        load(lines);
        CInStreamMemory in(saved.data(), static_cast<int>(saved.size()));
        // Both loads read on from the same stream, so their order must match the one in save.
        EXPECT_EQ(gEventList.loadState(&in), 1);
        return gScript.loadState(&in);
    }
    int loadBlock(const SScriptBlock& block) {
        std::string text = scriptBlockText(block);
        CInStreamMemory in(text.data(), static_cast<int>(text.size()));
        return gScript.loadState(&in);
    }
};

// After half a second the script stands in the say at index 4 with return point 2 on the stack.
// cmdTimer holds the 1.5 seconds left of 2, while dialogWavTime keeps the full length. The message
// has quotes and a comma of its own, which must survive the trip.
TEST_F(StateTest, ASavedGameResumesTheSpeechWhereItStood) {
    load(script);
    gEventList.setCounter("kept", 4);
    frame(0.5f);
    // Locked only after the speech has started, since a lock would have kept the focus from moving
    // to Ann.
    gScript.focusActorLocked = 1;
    ASSERT_STREQ(gScript.currentMessage, "\"Run,\" she said.");
    std::string saved = save();

    ASSERT_EQ(restore(saved, script), 1);
    EXPECT_TRUE(context.boxes.empty()) << context.boxText();
    EXPECT_EQ(gEventList.getCounter("kept"), 4);
    EXPECT_EQ(gGame.letterboxMode, 1);
    EXPECT_EQ(gGame.allowDamageFlag, 0);
    EXPECT_EQ(gScript.nextCmd, 4);
    EXPECT_STREQ(gScript.currentMessage, "\"Run,\" she said.");
    EXPECT_FLOAT_EQ(gScript.cmdTimer, 1.5f);
    EXPECT_FLOAT_EQ(gScript.dialogWavTime, 2.0f);
    EXPECT_EQ(gScript.whoIsSpeaking, ann);
    EXPECT_EQ(gScript.focusActor, ann);
    EXPECT_EQ(gScript.focusActorLocked, 1);
    ASSERT_EQ(gScript.callStackCount, 1);
    EXPECT_EQ(gScript.callStack[0], 2);

    frame(1.0f);
    EXPECT_STREQ(gScript.currentMessage, "\"Run,\" she said."); // 0.5 s of the stored 1.5 s left
    // The timer runs out, return goes back to index 2 and the end there halts the script.
    frame(1.0f);
    EXPECT_STREQ(gScript.currentMessage, "");
    EXPECT_EQ(gScript.halted, 1);
    EXPECT_EQ(context.logText(), ""); // the speech did not start again
}

// Compares the whole text with a block built by the fixture, so any change of order, label or
// number format fails here. Fields not set below must match the defaults of SScriptBlock.
TEST_F(StateTest, TheBlockIsWrittenLineByLine) {
    load(script);
    frame(0.5f);
    COutStreamMemory out;
    ASSERT_EQ(gScript.saveState(&out), 1);
    std::string text(reinterpret_cast<const char*>(out.bytes()), static_cast<size_t>(out.written()));
    SScriptBlock block;
    block.letterboxMode = 1;
    block.allowDamageFlag = block.allowEnemyAttackFlag = 0;
    block.nextCmd = 4;
    block.currentMessage = "\"Run,\" she said.";
    block.cmdTimer = 1.5f;
    block.dialogWavTime = 2.0f;
    block.whoIsSpeaking = block.focusActor = "Ann";
    block.callStack = {2};
    block.crc = scriptChecksum(script);
    EXPECT_EQ(text, scriptBlockText(block));
}

// Fields came in with later versions: the damage flag with 2, the attack flag with 3, the call
// stack with 4 and the focus lock with 5. An older block leaves such a field as it was, even when
// its own value differs. Version 3, for example, sets both flags to 0 but keeps one call and the
// lock.
TEST_F(StateTest, OlderVersionsKeepWhatPreparationGave) {
    for (int version = 1; version <= 6; ++version) {
        SCOPED_TRACE(version);
        load(script);
        // These starting values differ from the block's, so a kept field can be told from one that
        // was read.
        gScript.focusActorLocked = 1;
        gScript.callStackCount = 1;
        gScript.callStack[0] = 5;
        gGame.allowDamageFlag = gGame.allowEnemyAttackFlag = 7;
        SScriptBlock block;
        block.version = version;
        block.letterboxMode = 2;
        block.allowDamageFlag = block.allowEnemyAttackFlag = 0;
        block.nextCmd = 3;
        block.focusActor = "Doc";
        block.focusActorLocked = 0;
        block.callStack = {1, 2};
        block.crc = scriptChecksum(script);
        ASSERT_EQ(loadBlock(block), 1);
        EXPECT_EQ(gGame.letterboxMode, 2);
        EXPECT_EQ(gScript.nextCmd, 3);
        EXPECT_EQ(gGame.allowDamageFlag, version >= 2 ? 0 : 7);
        EXPECT_EQ(gGame.allowEnemyAttackFlag, version >= 3 ? 0 : 7);
        EXPECT_EQ(gScript.focusActorLocked, version >= 5 ? 0 : 1);
        EXPECT_EQ(gScript.callStackCount, version >= 4 ? 2 : 1);
        EXPECT_TRUE(context.boxes.empty()) << context.boxText();
    }
}

// One changed character in a line is enough to alter the checksum. The load still succeeds and the
// box is only a warning.
TEST_F(StateTest, AChangedScriptWarnsAndGoesOn) {
    load(script);
    std::string saved = save();
    std::vector<std::string> changed = script;
    changed[4] = "say(Ann, 2, \"Run!\" she said.)";
    ASSERT_EQ(restore(saved, changed), 1);
    EXPECT_EQ(context.boxText(),
              "Warning: The script you were using when this game was\nsaved is different from "
              "the script currently\nin use.  There may be problems running the script.");
}

// A name that finds no actor becomes null without making the load fail. The focus may be any actor
// found, here a door, but the speaker must be a character.
TEST_F(StateTest, MissingActorsLoadAsNone) {
    load(script);
    SScriptBlock block;
    block.whoIsSpeaking = "Ghost";
    block.focusActor = "Door1";
    block.crc = scriptChecksum(script);
    ASSERT_EQ(loadBlock(block), 1);
    EXPECT_EQ(gScript.whoIsSpeaking, nullptr);
    EXPECT_EQ(gScript.focusActor, door);
    block.whoIsSpeaking = "Door1"; // not a character: cannot be the speaker
    ASSERT_EQ(loadBlock(block), 1);
    EXPECT_EQ(gScript.whoIsSpeaking, nullptr);
}

// Refusal is all or nothing: even a block cut off halfway must leave the position and letterbox
// mode alone, so values have to be read and checked before they are applied. It is reported by the
// return value, with no box.
TEST_F(StateTest, MalformedBlocksAreRefusedAndChangeNothing) {
    load(script);
    SScriptBlock good;
    good.crc = scriptChecksum(script);
    const std::string text = scriptBlockText(good);
    SScriptBlock deep = good;
    deep.callStack.assign(9, 1);
    SScriptBlock negative = good;
    negative.callStack = {};
    std::string negativeText = scriptBlockText(negative);
    // The seven characters replaced are the word list, the count 0 and their two line ends, so
    // only the count changes.
    negativeText.replace(negativeText.find("list\n0\n"), 7, "list\n-1\n");
    const struct {
        const char* name;
        std::string text;
    } rows[] = {
        {"empty", ""},
        {"cut short", text.substr(0, text.size() / 2)},
        {"version 0", "// CScript version\n0\n" + text.substr(text.find("// gGame"))},
        {"a word for a number", "// CScript version\nsix\n" + text.substr(text.find("// gGame"))},
        {"nine calls deep", scriptBlockText(deep)},
        {"a negative call count", negativeText},
        {"an unquoted message", std::string(text).replace(text.find("\"\"\n"), 3, "hello\n")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Set again for each row, so that a change made by one row cannot hide in the next.
        gScript.nextCmd = 2;
        gGame.letterboxMode = 1;
        CInStreamMemory in(row.text.data(), static_cast<int>(row.text.size()));
        EXPECT_EQ(gScript.loadState(&in), 0);
        EXPECT_EQ(gScript.nextCmd, 2);
        EXPECT_EQ(gGame.letterboxMode, 1);
    }
    EXPECT_TRUE(context.boxes.empty());
}

// With six lines, index 6 is just past the end and -1 before the start; the third row has a valid
// position but a return point of 99. The block itself is well formed, so loadState answers 1, yet
// the script is stopped with its position and stack cleared.
TEST_F(StateTest, APositionOutsideTheScriptStopsIt) {
    const struct {
        int nextCmd;
        std::vector<int> callStack;
    } rows[] = {{6, {}}, {-1, {}}, {2, {99}}};
    for (const auto& row : rows) {
        load(script);
        context.boxes.clear();
        SScriptBlock block;
        block.nextCmd = row.nextCmd;
        block.callStack = row.callStack;
        block.crc = scriptChecksum(script);
        ASSERT_EQ(loadBlock(block), 1);
        EXPECT_EQ(gScript.runState, 2);
        EXPECT_EQ(gScript.nextCmd, 0);
        EXPECT_EQ(gScript.callStackCount, 0);
        ASSERT_EQ(context.boxes.size(), 1u);
        // Searching backwards from position 0 can only match at the start, so this checks the
        // beginning of the box and leaves the rest open.
        EXPECT_EQ(
            context.boxes[0].rfind("Error: Error processing script.\nThe saved game's script position", 0),
            0u);
        frame(); // stopped, and no fatal error
    }
}

// Version 6 is the newest accepted. No script is loaded, as the error must come from the version
// itself.
TEST_F(StateTest, ANewerBlockIsFatal) {
    SScriptBlock block;
    block.version = 7;
    ScopedFatalThrow fatal;
    try {
        loadBlock(block);
        ADD_FAILURE() << "no fatal error";
    } catch (const FatalErrorException& e) {
        EXPECT_STREQ(e.what(), "CScript::loadState - file version is newer than .EXE");
    }
}

// The sum is taken after preparation, so indentation, blank lines and comments do not count, and
// editing only those brings no warning on an old save. With no script it is 0.
TEST_F(StateTest, TheChecksumIsTheCrcOfThePreparedLines) {
    std::string text = "  letterbox(true) // open\r\n\r\n:a\nend\n";
    ASSERT_EQ(gScript.loadText("t.scr", text.data(), static_cast<int>(text.size())), 1);
    EXPECT_EQ(gScript.checksum(), scriptChecksum({"letterbox(true)", ":a", "end"}));
    gScript.clear();
    EXPECT_EQ(gScript.checksum(), 0u);
}

} // namespace
