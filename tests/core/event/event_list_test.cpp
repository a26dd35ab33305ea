/*
 * Checks the named state kept in gEventList: timers, counters, flags, actor variables and sound
 * handles, then its debug display and its text form. Small helpers drive the list: one turns a
 * fatal error into a string, two pass a block through memory streams, and the fixture's frame
 * method sets the global frame time and runs one process step. The tests read the list's public
 * arrays and counts directly, so they also fix the order of entries. The loading tests build their
 * input with writeEventBlock and then damage or shorten the text.
 */
#include "core/event/event_list.h"
#include "core/game/game.h"
#include "engine/2d/draw2d.h"
#include "engine/2d/font2d.h"
#include "support/stream/stream.h"
#include "tests/fixtures/event_context.h"
#include "tests/fixtures/event_writer.h"
#include "tests/fixtures/fatal_catch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

// Runs the action with fatal errors turned into exceptions and returns the message. The hook has
// to exist before the action starts. What the action changed before the error stays changed, which
// later checks in the same test rely on.
std::string fatalText(const std::function<void()>& action) {
    ScopedFatalThrow hook;
    try {
        action();
    } catch (const FatalErrorException& e) {
        return e.what();
    }
    // Matches none of the expected messages, so an action that fails to raise its error shows up
    // in the comparison.
    return "(no fatal error)";
}

// Copies the bytes by their written length, so the comparison covers the whole output and the
// string outlives the stream.
std::string saveText(const CEventList& list) {
    COutStreamMemory out;
    EXPECT_EQ(list.saveState(&out), 1);
    return std::string(reinterpret_cast<const char*>(out.bytes()), static_cast<size_t>(out.written()));
}

// Passes the length explicitly, so a zero byte inside the text reaches the loader instead of
// ending the input. Returns 1 for a loaded block and 0 for a refused one.
int loadText(CEventList& list, const std::string& text) {
    CInStreamMemory in(text.data(), static_cast<int>(text.size()));
    return list.loadState(&in);
}

class EventListTest : public ::testing::Test, protected EventTestBase {
  protected:
    // The frame time is a global that frame overwrites; later tests must find the old value.
    ~EventListTest() override { gGame.frameTime = savedFrameTime; }
    // The time has to be set before process, which takes it off the running timers.
    void frame(float seconds) {
        gGame.frameTime = seconds;
        gEventList.process();
    }
    CRecordingContext context;
    // Initialised while the fixture is built, before a test body can call frame.
    float savedFrameTime = gGame.frameTime;
};

TEST_F(EventListTest, TimersStayTrueWhileTimeRemainsOverFramesOfATenthAndAFifth) {
    // Three frames of 0.2 take this timer through 0.3 and 0.1 to below zero, so it is true after
    // the second frame and gone after the third.
    gEventList.setTimerEvent("Alarm", 0.5f);
    gEventList.setTimerEvent("short1", 0.2f);
    gEventList.setTimerEvent("long", 1.0f);
    // The two short timers sit at places 1 and 3 with a longer one between them. Removing one
    // moves the next entry into its place, and a pass that then stepped on would skip an entry.
    gEventList.setTimerEvent("short2", 0.2f);
    EXPECT_TRUE(gEventList.isEventTrue("ALARM"));
    frame(0.2f); // both short timers reach 0 in the same pass; the later ones move down
    EXPECT_EQ(gEventList.timerCount, 2);
    EXPECT_STREQ(gEventList.timerNames[0], "Alarm");
    EXPECT_STREQ(gEventList.timerNames[1], "long");
    EXPECT_FALSE(gEventList.isEventTrue("short2"));
    frame(0.2f); // 0.1 left
    EXPECT_TRUE(gEventList.isEventTrue("alarm"));
    // Repeated subtraction of 0.2 leaves a rounding error, hence the tolerance.
    EXPECT_NEAR(gEventList.getTimerRemaining(gEventList.findTimer("ALARM")), 0.1f, 1e-5f);
    frame(0.2f);
    EXPECT_FALSE(gEventList.isEventTrue("alarm"));
    EXPECT_EQ(gEventList.findTimer("alarm"), -1);
    // The remaining time accepts the -1 that findTimer returns for an unknown name and answers -1,
    // so the two calls can be nested without a test between them.
    EXPECT_FLOAT_EQ(gEventList.getTimerRemaining(-1), -1.0f);
    gEventList.setTimerEvent("long", 0.0f); // stops at once
    EXPECT_FALSE(gEventList.isEventTrue("long"));
    gEventList.setTimerEvent("never", 0.0f); // a stopped timer that did not exist does nothing
    EXPECT_EQ(gEventList.timerCount, 0);
}

TEST_F(EventListTest, CountersAndFlags) {
    gEventList.setCounter("Keys", 3);
    EXPECT_EQ(gEventList.getCounter("KEYS"), 3);
    // Setting 0 removes the entry and frees its place. A missing counter also reads as 0, so a
    // caller cannot tell the two apart.
    gEventList.setCounter("keys", 0);
    EXPECT_EQ(gEventList.counterCount, 0);
    EXPECT_EQ(gEventList.getCounter("keys"), 0);

    gEventList.setPersistentEvent("gotKey", 1);
    // Names are compared without case and stored in capitals, so the second call finds the first
    // entry instead of adding another.
    gEventList.setPersistentEvent("GOTKEY", 1);
    EXPECT_EQ(gEventList.persistentEventCount, 1);
    EXPECT_STREQ(gEventList.persistentEvents[0], "GOTKEY");
    EXPECT_TRUE(gEventList.isEventTrue("gotkey"));
    gEventList.setPersistentEvent("gotkey", 0);
    // Empty and null names are ignored without an error.
    gEventList.setPersistentEvent("", 1);
    gEventList.setPersistentEvent(nullptr, 1);
    EXPECT_EQ(gEventList.persistentEventCount, 0);
    // TRUE holds without having been set.
    EXPECT_TRUE(gEventList.isEventTrue("True"));
    EXPECT_FALSE(gEventList.isEventTrue("false"));
}

TEST_F(EventListTest, GameFlagsFollowTheDifficulty) {
    // Both modes are put back before the first ASSERT, because a failed ASSERT leaves the test at
    // once and would keep the changed difficulty for later tests.
    int puzzle = gGame.puzzleDifficultyMode, combat = gGame.combatDifficultyMode;
    gGame.puzzleDifficultyMode = 1;
    gGame.combatDifficultyMode = 1;
    // Reads the modes during this call; restoring them afterwards does not alter the flags already
    // made.
    gEventList.resetGameFlags();
    gGame.puzzleDifficultyMode = puzzle;
    gGame.combatDifficultyMode = combat;
    ASSERT_EQ(gEventList.gameFlagCount, 2);
    EXPECT_STREQ(gEventList.gameFlags[0], "PUZZLEMODEHARD");
    EXPECT_STREQ(gEventList.gameFlags[1], "COMBATMODEHARD");
    gEventList.clear(); // keeps the game flags
    EXPECT_TRUE(gEventList.isEventTrue("combatModeHard"));
}

TEST_F(EventListTest, FatalLimitsAndNames) {
    // One character more than the 31 a name may have.
    std::string longName(32, 'x');
    EXPECT_EQ(fatalText([] {
                  for (int i = 0; i < 11; ++i)
                      gEventList.setGameFlag(("flag" + std::to_string(i)).c_str(), 1);
              }),
              "Too many game flags!");
    EXPECT_EQ(gEventList.gameFlagCount, 10); // room for 100 names, but 10 flags at most
    // The limit is 100, so the call for p100 is the one that fails.
    EXPECT_EQ(fatalText([] {
                  for (int i = 0; i < 101; ++i)
                      gEventList.setPersistentEvent(("p" + std::to_string(i)).c_str(), 1);
              }),
              "Too many persistent events!");
    // Empties the full list, so that the next error concerns the length of the name and not the
    // number of events.
    gEventList.clear();
    EXPECT_EQ(fatalText([&] { gEventList.setPersistentEvent(longName.c_str(), 1); }),
              "Event name " + longName + " too long!");
    EXPECT_EQ(fatalText([&] { gEventList.setCounter(longName.c_str(), 1); }),
              "Event name " + longName + " too long!");
    EXPECT_EQ(fatalText([&] { gEventList.setTimerEvent(longName.c_str(), 1.0f); }),
              "Event name " + longName + " too long!");
    EXPECT_EQ(fatalText([] { gEventList.setTimerEvent("t", -1.0f); }),
              "CEventList::setTimerEvent - invalid duration for t: -1.000000");
    // Ten timers fit and the eleventh name, t10, raises the error; the counters below have the
    // same limit.
    EXPECT_EQ(fatalText([] {
                  for (int i = 0; i < 11; ++i)
                      gEventList.setTimerEvent(("t" + std::to_string(i)).c_str(), 1.0f);
              }),
              "CEventList::setTimerEvent - too many timers!");
    EXPECT_EQ(fatalText([] {
                  for (int i = 0; i < 11; ++i)
                      gEventList.setCounter(("c" + std::to_string(i)).c_str(), 1);
              }),
              "CEventList::setCounter - too many counters!");
    longName.resize(31);
    // The ten counters from the step above still fill the list, and one more would be fatal.
    gEventList.clear();
    gEventList.setCounter(longName.c_str(), 7); // 31 characters fit
    EXPECT_EQ(gEventList.getCounter(longName.c_str()), 7);
}

TEST_F(EventListTest, ActorVariablesResolveByNameInTheCurrentSet) {
    CTestActor* guard = context.addActor("Guard", {"CNPC", "CCharacter"});
    // The last argument keeps this actor out of the current set: a variable can be bound to it,
    // but looking the actor up gives null.
    CTestActor* away = context.addActor("Elsewhere", {"CNPC", "CCharacter"}, false);
    std::string longName(31, 'n');
    CTestActor* longActor = context.addActor(longName.c_str(), {"CDoor"});
    gEventList.setActorVariable("who", guard);
    EXPECT_EQ(gEventList.getActorVariable("WHO"), guard);
    gEventList.setActorVariable("who", away); // rebinds; not in the current set: none
    EXPECT_STREQ(gEventList.getActorVariableName("who"), "Elsewhere");
    EXPECT_EQ(gEventList.getActorVariable("who"), nullptr);
    gEventList.setActorVariable("door", longActor); // the whole 31-character name is kept
    EXPECT_EQ(gEventList.getActorVariable("door"), longActor);
    // Binding to null removes the entry, so the count falls to the one left for door.
    gEventList.setActorVariable("who", nullptr);
    EXPECT_EQ(gEventList.actorVarCount, 1);
    EXPECT_EQ(gEventList.getActorVariable("who"), nullptr);

    // A variable keeps the actor's name and finds the actor through it later, so an actor without
    // a name cannot be bound.
    CTestActor* nameless = context.addActor("", {"CDoor"});
    EXPECT_EQ(fatalText([&] { gEventList.setActorVariable("x", nameless); }),
              "Tried to assign actor var x an actor of type CDoor with no name");
    // The variable door still takes one of the 25 places, so at most 24 of these 25 new names fit.
    EXPECT_EQ(fatalText([&] {
                  for (int i = 0; i < 25; ++i)
                      gEventList.setActorVariable(("v" + std::to_string(i)).c_str(), guard);
              }),
              "CEventList::setActorVariable - already too many actor variables.  Max is 25.");
}

TEST_F(EventListTest, EndedSoundsAreDropped) {
    // In the recording context a handle with an entry in sounds is still playing, and the number
    // is the position it has reached.
    context.sounds[7] = 1.25;
    context.samples[7] = "rain.wav";
    context.sounds[9] = 0.5;
    context.samples[9] = "bell.wav";
    gEventList.setSfxHandle("rain", 7);
    gEventList.setSfxHandle("bell", 9);
    // The sample name is fetched when the handle is stored, so it is known later when the sound
    // has to be started again.
    EXPECT_STREQ(gEventList.sfx[0].sampleName, "rain.wav");
    EXPECT_EQ(gEventList.getSfxHandle("RAIN"), 7);
    context.sounds.erase(7); // the rain has ended
    // The lookup itself notices that the sound has ended: it returns 0 and removes the entry,
    // without a process step in between.
    EXPECT_EQ(gEventList.getSfxHandle("rain"), 0);
    EXPECT_EQ(gEventList.sfxCount, 1);
    gEventList.setSfxHandle("gone", 99); // already ended: dropped at once
    EXPECT_EQ(gEventList.sfxCount, 1);

    // Starts the remaining sample from its stored position of 0.50. The new sound has another
    // handle, and the list must replace the old 9 with it.
    gEventList.restartSfx();
    EXPECT_EQ(context.logText(), "restartSample bell.wav 0.50");
    EXPECT_EQ(gEventList.getSfxHandle("bell"), 0x41);

    EXPECT_EQ(
        fatalText([] { gEventList.setSfxHandle("twenty-characters!!!", 9); }),
        "CEventList::setSfxHandle - sfx handle name twenty-characters!!! is too long - max 19 characters");
}

// The debug display writes one 11-pixel line per entry from y = 44 down.
TEST_F(EventListTest, TheDebugDisplayListsWhatExists) {
    // Tall enough for the 14 bands counted below: 44 + 14 * 11 = 198.
    constexpr int W = 320, H = 200;
    std::vector<uint8_t> pixels(W * H);
    // Saved because the drawing code shares this global with other users of the font.
    int wrap = gTextWrap;
    mapFrameBuffer(pixels.data(), W, H, 8, 0);
    setClipWindow(0, 0, W - 1, H - 1);
    // Draws into a blank picture and counts the bands of 11 rows that hold ink. Counting ends at
    // the first blank band, so a gap between entries makes the result too small.
    auto lines = [&] {
        std::fill(pixels.begin(), pixels.end(), 0);
        gEventList.drawDebugInfo();
        int count = 0;
        for (int band = 0; band < 14; ++band) {
            bool ink = false;
            for (int y = 44 + band * 11; y < 55 + band * 11; ++y)
                for (int x = 0; x < W; ++x)
                    ink |= pixels[static_cast<size_t>(y * W + x)] != 0;
            if (!ink) break;
            ++count;
        }
        // Nothing may be drawn above the first line.
        for (int y = 0; y < 44; ++y)
            for (int x = 0; x < W; ++x)
                EXPECT_EQ(pixels[static_cast<size_t>(y * W + x)], 0);
        return count;
    };
    // One entry of each of five kinds, giving five lines; the steps after this take entries away
    // again.
    gEventList.setGameFlag("hard", 1);
    gEventList.setPersistentEvent("gotKey", 1);
    gEventList.setTimerEvent("alarm", 2.0f);
    gEventList.setCounter("keys", 2);
    context.sounds[5] = 1.0;
    context.samples[5] = "rain.wav";
    gEventList.setSfxHandle("rain", 5);
    EXPECT_EQ(lines(), 5);
    gEventList.setCounter("keys", 0);
    EXPECT_EQ(lines(), 4);
    context.sounds.erase(5); // an ended sound leaves the display too
    EXPECT_EQ(lines(), 3);
    // The frame buffer is the local vector, so it has to be released before the vector goes away.
    unmapFrameBuffer();
    gTextWrap = wrap;
}

TEST_F(EventListTest, TheBlockRoundTrips) {
    // The values probe the edges of the format: names with blanks, a negative counter, the largest
    // 32-bit integer and an actor name of the full 31 characters.
    SEventBlock block;
    block.events = {"OPENED", "signal3"};
    block.currentEvents = {"DOOR1"};
    block.persistentEvents = {"GOTKEY", "HAS A SPACE"};
    block.timers = {{2.5f, "Alarm"}, {0.1f, "bomb timer"}};
    block.counters = {{-4, "Keys"}, {2147483647, "max"}};
    block.actorVars = {{"boss", "Bishop Hale"}, {"door", std::string(31, 'd')}};
    block.gameFlags = {"COMBATMODEHARD"};
    std::string text = writeEventBlock(block);
    ASSERT_EQ(loadText(gEventList, text), 1) << gEventList.loadError();
    // Equal text means that order, number format and comment lines survive a load followed by a
    // save.
    EXPECT_EQ(saveText(gEventList), text);
    EXPECT_EQ(gEventList.getCounter("keys"), -4);
    EXPECT_NEAR(gEventList.getTimerRemaining(gEventList.findTimer("bomb timer")), 0.1f, 1e-6f);
    EXPECT_STREQ(gEventList.getActorVariableName("door"), std::string(31, 'd').c_str());
    EXPECT_TRUE(gEventList.isEventTrue("door1"));
    EXPECT_FALSE(gEventList.isEventTrue("opened")); // raised, not yet current

    std::string crlf; // the same block with Windows line ends reads the same
    for (char c : text)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    // Loads over a list that is already full. The saved text is the same again, so loading
    // replaces the entries instead of adding to them, and line ends return to a single newline.
    ASSERT_EQ(loadText(gEventList, crlf), 1) << gEventList.loadError();
    EXPECT_EQ(saveText(gEventList), text);
}

// The format grew by one section at a time: timers came with version 2, counters with 3, actor
// variables with 4 and game flags with 5. A section the version does not have is left empty,
// except that the present game flags then stay in place.
TEST_F(EventListTest, OlderVersionsLoadWhatTheyHave) {
    SEventBlock block;
    block.events = {"A"};
    block.persistentEvents = {"P"};
    block.timers = {{1.0f, "t"}};
    block.counters = {{5, "c"}};
    block.actorVars = {{"v", "Guard"}};
    block.gameFlags = {"LOADED"};
    for (int version = 1; version <= 5; ++version) {
        SCOPED_TRACE(version);
        gEventList.clear();
        // Game flags survive clear, so the count is reset by hand.
        gEventList.gameFlagCount = 0;
        gEventList.setGameFlag("before", 1);
        // Must be gone after each load, even with version 1, which has no timers to put in its
        // place.
        gEventList.setTimerEvent("stale", 9.0f);
        block.version = version;
        ASSERT_EQ(loadText(gEventList, writeEventBlock(block)), 1) << gEventList.loadError();
        EXPECT_EQ(gEventList.eventCount, 1);
        EXPECT_EQ(gEventList.persistentEventCount, 1);
        EXPECT_EQ(gEventList.timerCount, version >= 2 ? 1 : 0);
        EXPECT_EQ(gEventList.counterCount, version >= 3 ? 1 : 0);
        EXPECT_EQ(gEventList.actorVarCount, version >= 4 ? 1 : 0);
        EXPECT_EQ(gEventList.isGameFlag("before"), version < 5);
        EXPECT_EQ(gEventList.isGameFlag("loaded"), version >= 5);
        EXPECT_EQ(gEventList.findTimer("stale"), -1);
    }
    // A version above 5 is a fatal error, unlike the malformed blocks below, which make loadState
    // return 0.
    block.version = 6;
    EXPECT_EQ(
        fatalText([&] { loadText(gEventList, writeEventBlock(block)); }),
        "CEventList::loadState - file version 6 is newer than .EXE, which can only handle up to version 5");
}

TEST_F(EventListTest, MalformedBlocksAreRefusedAndLeaveTheListCleared) {
    SEventBlock good;
    good.events = {"A"};
    good.timers = {{1.0f, "t"}};
    good.counters = {{5, "c"}};
    good.actorVars = {{"v", "Guard"}};
    good.gameFlags = {"F"};
    const std::string text = writeEventBlock(good);
    // Changes the first match in a copy and leaves the good text as it is. If the pattern is not
    // found, the check names it and replace then throws, so a change of format cannot turn a case
    // into a test of the good block.
    auto replace = [&text](const std::string& from, const std::string& to) {
        std::string changed = text;
        size_t at = changed.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return changed.replace(at, from.size(), to);
    };
    // Each row spoils one place of the good block. With a count of 3 and a single name, later
    // lines are read as names, and the error appears only at a counter line. 4294967296 is 2^32,
    // which would wrap to 0 in 32 bits. The zero-byte text gives its length of 5, or the string
    // would end at the zero.
    struct Case {
        const char* what;
        std::string block;
        // Part of the expected message, searched for and not compared whole.
        const char* error;
    } cases[] = {
        {"empty", "", "missing version comment line"},
        {"bad version", replace("version\n5", "version\nfive"), "bad version line"},
        {"version 0", replace("version\n5", "version\n0"), "bad version 0"},
        {"too many events", replace("eventCount, list\n1", "eventCount, list\n101"),
         "event count 101 is outside 0..100"},
        {"negative count", replace("eventCount, list\n1", "eventCount, list\n-1"),
         "event count -1 is outside 0..100"},
        {"huge count", replace("eventCount, list\n1", "eventCount, list\n99999999999999999999"),
         "bad event count"},
        {"long event", replace("\nA\n", "\n" + std::string(32, 'A') + "\n"),
         "event name is longer than 31 characters"},
        {"zero byte", replace("\nA\n", std::string("\nA\0B\n", 5)), "or holds a zero byte"},
        {"names run on", replace("eventCount, list\n1", "eventCount, list\n3"), "bad counter line"},
        {"cut short", text.substr(0, text.find("// counterCount")), "missing counter comment line"},
        {"bad timer", replace("1.000000, t", "soon, t"), "bad timer line \"soon, t\""},
        {"nan timer", replace("1.000000, t", "nan, t"), "bad timer line"},
        {"long timer", replace("1.000000, t", "1.0, " + std::string(32, 't')), "timer name is longer"},
        {"eleven timers", replace("duration, name)\n1", "duration, name)\n11"),
         "timer count 11 is outside 0..10"},
        {"bad counter", replace("5, c", "5 c"), "bad counter line"},
        {"counter overflow", replace("5, c", "4294967296, c"), "bad counter line"},
        {"bad actor var", replace("\"v\", \"Guard\"", "v, Guard"), "bad actor variable line"},
        {"long actor var", replace("\"v\", \"Guard\"", "\"" + std::string(30, 'v') + "\", \"Guard\""),
         "bad actor variable line"},
        {"eleven flags", replace("gameFlagCount, list\n1", "gameFlagCount, list\n11"),
         "game flag count 11 is outside 0..10"},
        {"missing flag", text.substr(0, text.size() - 2), "missing game flag name line"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts with exactly one flag, whatever the case before it left.
        gEventList.gameFlagCount = 0;
        gEventList.setGameFlag("kept", 1);
        EXPECT_EQ(loadText(gEventList, c.block), 0);
        EXPECT_NE(std::string(gEventList.loadError()).find(c.error), std::string::npos)
            << gEventList.loadError();
        // Counts are not negative, so a sum of 0 means that each of these lists is empty.
        EXPECT_EQ(gEventList.eventCount + gEventList.currentEventCount + gEventList.timerCount +
                      gEventList.counterCount + gEventList.actorVarCount,
                  0);
        // Holds even for the cases that fail inside the flag section, so the old flags may be
        // replaced only after the new ones have been read completely.
        EXPECT_TRUE(gEventList.isGameFlag("kept"));
    }
    // A good block still loads after the refusals, and it clears the error text.
    EXPECT_EQ(loadText(gEventList, text), 1);
    EXPECT_STREQ(gEventList.loadError(), "");
}

} // namespace
