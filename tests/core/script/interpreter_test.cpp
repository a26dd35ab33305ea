/*
 * Drives the interpreter's core through gScript: how time is spent over frames, how control moves
 * through labels, gosub, if and else, and how a script stops. A test loads lines, calls frame()
 * with a time step and then reads nextCmd, counters, events, boxes and the log. Two kinds of stop
 * are told apart throughout: halted is 1 after an "end", while runState is 2 after an error, a
 * breakpoint or a single step. Faults in the init section, in a cinematic skip or in a negative
 * wait are fatal instead, and are caught as exceptions or in a child process.
 */
#include "tests/core/script/script_test_base.h"
#include "tests/fixtures/fatal_catch.h"

#include <string>

namespace {

using InterpreterTest = ScriptTest;

TEST_F(InterpreterTest, ResetTakesTheAmbienceFromTheSetsFileName) {
    const struct {
        const char* set;
        const char* log;
    } rows[] = {
        {"models\\Cellar.set", "setAmbientSound Cellar.wav"},
        {"TOWN.SET", "setAmbientSound TOWN.wav@0.85"},
        {"models\\smill", "setAmbientSound smill.wav@0.85"},
        {"models\\smill2.set", "setAmbientSound smill2.wav"},
    };
    for (const auto& row : rows) {
        context.log.clear();
        context.texts["currentSet"] = row.set;
        gScript.reset();
        EXPECT_EQ(context.logText(), row.log);
    }
    // With no current set there is no name to build from, so reset() must make no call, yet it
    // still puts the focus on the hero and marks it as changed.
    context.texts.erase("currentSet");
    context.log.clear();
    gScript.reset();
    EXPECT_EQ(context.logText(), "");
    EXPECT_EQ(gScript.focusActor, doc);
    EXPECT_EQ(gScript.focusChanged, 1);
    EXPECT_FLOAT_EQ(gScript.sayTimeOverride, -1.0f);
}

TEST_F(InterpreterTest, AWaitCarriesItsRemainderIntoTheFrameThatEndsIt) {
    // The timer counts 0.5, 0.3, 0.1; the third frame of 0.2 s needs only 0.1 of its time, and the
    // rest lets display and end run in that same frame.
    load({"wait(0.5)", "display(now)", "end"});
    frame(0.2f);
    EXPECT_STREQ(gScript.currentMessage, "");
    EXPECT_FLOAT_EQ(gScript.cmdTimer, 0.3f);
    frame(0.2f);
    EXPECT_STREQ(gScript.currentMessage, "");
    frame(0.2f);
    EXPECT_STREQ(gScript.currentMessage, "now");
    EXPECT_EQ(gScript.halted, 1);
    // The position stays on the end line at index 2 and does not move past it.
    EXPECT_EQ(gScript.nextCmd, 2); // end waits on its own line
}

TEST_F(InterpreterTest, WaitsAddUpExactlyWithinOneFrame) {
    // 0.1 + 0.1 + 0.05 of a 0.3 second frame: all three finish and the display runs in the same pass.
    load({"wait(0.1)", "wait(0.1)", "wait(0.05)", "display(done)", "end"});
    // step() takes the budget by reference and subtracts what a wait uses: 0.3 - 0.25 leaves 0.05.
    // Calling it by hand stops before the display, which then stays the next command at index 3.
    float budget = 0.3f;
    EXPECT_EQ(gScript.step(budget), 1);
    EXPECT_EQ(gScript.step(budget), 1);
    EXPECT_EQ(gScript.step(budget), 1);
    EXPECT_NEAR(budget, 0.05f, 1e-6f);
    frame(0.0f); // no budget: nothing runs
    EXPECT_EQ(gScript.nextCmd, 3);
}

TEST_F(InterpreterTest, ALoopOfInstantCommandsRuns201PerPassAndWarnsOnce) {
    load({":top", "incCounter(n)", "goto top"});
    frame();
    // 201 steps: label, incCounter, goto, ... the 67th incCounter is the 200th step, the 201st a goto.
    EXPECT_EQ(gEventList.getCounter("n"), 67);
    EXPECT_EQ(context.boxText(), "Error: !WARNING!  Infinite loop detected in script at line 3");
    // The first pass ended on a goto, so the second starts at the label again and adds another 67.
    // The script is not stopped by the warning, and the warning isn't repeated.
    frame();
    EXPECT_EQ(gEventList.getCounter("n"), 134);
    EXPECT_EQ(context.boxes.size(), 1u);
}

TEST_F(InterpreterTest, ALineOfEventStatementsGoesWholeToTheEventList) {
    // The third line starts with a faulty statement, as x is no number, and the flagOn after it
    // must still run. Flags set in lower case are found in upper case.
    load({"flagOn(a); flagOn(b)", "setCounter(c, 3) ; incCounter(c)", "setCounter(e, x); flagOn(d)", "end"});
    frame();
    EXPECT_TRUE(gEventList.isPersistentEvent("A"));
    EXPECT_TRUE(gEventList.isPersistentEvent("B"));
    EXPECT_TRUE(gEventList.isPersistentEvent("D"));
    EXPECT_EQ(gEventList.getCounter("c"), 4);
    EXPECT_EQ(context.console.size(), 1u); // the statement's error goes to the console...
    EXPECT_TRUE(context.boxes.empty());    // ...and the script goes on
    EXPECT_EQ(gScript.halted, 1);
}

TEST_F(InterpreterTest, SwitchCameraIsTheScriptsOwnAndHoldsForever) {
    // Without a hold time the camera is held for 1e+10 seconds, in effect for good. The third
    // line's 100000 is refused, and the two switches before it have already been made.
    load({"switchCamera(cam1)", "switchCamera( cam2 , 2.5 )", "switchCamera(cam3, 100000)", "end"});
    frame();
    EXPECT_EQ(context.logText(), "switchCamera cam1 1e+10; switchCamera cam2 2.5");
    EXPECT_EQ(context.boxText(),
              "Error: Error processing script.\nLine: 3\nText: switchCamera(cam3, 100000)\n"
              "What's wrong: Invalid hold time value\n");
}

TEST_F(InterpreterTest, EndHaltsButEndWithParenthesesIsExtraCharacters) {
    load({"end()"});
    frame();
    // An error leaves halted at 0 and sets runState to 2, so the two kinds of stop can be told
    // apart.
    EXPECT_EQ(gScript.halted, 0);
    EXPECT_EQ(gScript.runState, 2);
    EXPECT_EQ(context.boxText(), "Error: Error processing script.\nLine: 1\nText: end()\nWhat's wrong: Extra "
                                 "characters \"()\" on line 1\n");
    load({"end"});
    frame();
    // A second frame on a halted script must leave the position on the end line.
    frame();
    EXPECT_EQ(gScript.halted, 1);
    EXPECT_EQ(gScript.nextCmd, 0);
}

// The box text leaves out the heading and the last newline, which are the same for each row and
// are added in the comparison.
struct ErrorRow {
    std::vector<std::string> lines;
    const char* box; // the error box after one frame
};

// Most rows hold one faulty line and no end, since the error stops the script before its last line
// is passed; display(a) depends on the missing end for its overrun. Some rows mark limits:
// setTimeFactor refuses both 0 and 5, a 29-letter actor variable and a 33-character counter name
// are too long, and set index 2 is refused where 1 is accepted elsewhere.
TEST_F(InterpreterTest, ErrorsStopTheScriptWithTheLineAndTheMessage) {
    const ErrorRow rows[] = {
        {{"// one", "frobnicate(1)"},
         "Line: 2\nText: frobnicate(1)\nWhat's wrong: Unknown command on line 2: frobnicate(1)"},
        {{"display(a)"}, "Line: 1\nText: display(a)\nWhat's wrong: Overrun past the end of the script."},
        {{"goto nowhere"},
         "Line: 1\nText: goto nowhere\nWhat's wrong: Undefined label nowhere used in goto statement on line "
         "1"},
        {{"gosub nowhere"},
         "Line: 1\nText: gosub nowhere\nWhat's wrong: Undefined label nowhere used in gosub statement on "
         "line 1"},
        {{"return"}, "Line: 1\nText: return\nWhat's wrong: Return without gosub detected on script line 1."},
        {{"wait(soon)"},
         "Line: 1\nText: wait(soon)\nWhat's wrong: Error parsing time value on wait statament"},
        {{"wait(1) x"}, "Line: 1\nText: wait(1) x\nWhat's wrong: Extra characters \"x\" on line 1"},
        {{"display"},
         "Line: 1\nText: display\nWhat's wrong: Error parsing message text on display statament: No opening "
         "parenthesis"},
        {{"display(a(b)"},
         "Line: 1\nText: display(a(b)\nWhat's wrong: Error parsing message text on display statament: Can't "
         "find closing parenthesis"},
        {{"raise(a b)"},
         "Line: 1\nText: raise(a b)\nWhat's wrong: Error parsing event expression on raise statament: Event "
         "name a b is not valid"},
        {{"setSkipLabel(gone)"}, "Line: 1\nText: setSkipLabel(gone)\nWhat's wrong: Undefined label 'gone'"},
        {{"letterbox(sideways)"},
         "Line: 1\nText: letterbox(sideways)\nWhat's wrong: Invalid letterBox mode: sideways"},
        {{"setTimeFactor(5)"}, "Line: 1\nText: setTimeFactor(5)\nWhat's wrong: Invalid time factor 5"},
        {{"setTimeFactor(0)"}, "Line: 1\nText: setTimeFactor(0)\nWhat's wrong: Invalid time factor 0"},
        {{"walkTo(Nobody, Doc)"},
         "Line: 1\nText: walkTo(Nobody, Doc)\nWhat's wrong: Actor \"Nobody\" does not exist."},
        {{"walkTo(Door1, Doc)"},
         "Line: 1\nText: walkTo(Door1, Doc)\nWhat's wrong: Actor \"Door1\" is of type CDoor, this command "
         "requires an actor of type CCharacter."},
        {{"walkTo(Ann, Doc"},
         "Line: 1\nText: walkTo(Ann, Doc\nWhat's wrong: Missing closing parenthesis on walkTo parms"},
        {{"walkTo(Ann)"}, "Line: 1\nText: walkTo(Ann)\nWhat's wrong: Error parsing walkTo command parms"},
        {{"setSpeaker(@bad-name)"},
         "Line: 1\nText: setSpeaker(@bad-name)\nWhat's wrong: Actor variable name \"@bad-name\" is not "
         "valid"},
        {{"setSpeaker(@abcdefghijklmnopqrstuvwxyz012)"},
         "Line: 1\nText: setSpeaker(@abcdefghijklmnopqrstuvwxyz012)\nWhat's wrong: Actor variable name "
         "\"@abcdefghijklmnopqrstuvwxyz012\" is too long"},
        {{"setIniInt(bad key, 1)"},
         "Line: 1\nText: setIniInt(bad key, 1)\nWhat's wrong: Error parsing setIniInt command parms"},
        {{"setIniInt(Key]\\n[Other, 1)"},
         "Line: 1\nText: setIniInt(Key]\\n[Other, 1)\nWhat's wrong: Error parsing setIniInt command parms"},
        {{"getIniInt(Key, abcdefghijklmnopqrstuvwxyz0123456)"},
         "Line: 1\nText: getIniInt(Key, abcdefghijklmnopqrstuvwxyz0123456)\nWhat's wrong: Error parsing "
         "getIniInt command parms"},
        {{"chainToMission(..\\secret)"},
         "Line: 1\nText: chainToMission(..\\secret)\nWhat's wrong: Mission ..\\secret doesn't exist"},
        {{"changeSetFilename(0, ..\\x)"},
         "Line: 1\nText: changeSetFilename(0, ..\\x)\nWhat's wrong: File models\\..\\x.set doesn't exist"},
        {{"changeSetFilename(2, x)"},
         "Line: 1\nText: changeSetFilename(2, x)\nWhat's wrong: Invalid set index"},
        {{"dismember(Ann, head tail)"},
         "Line: 1\nText: dismember(Ann, head tail)\nWhat's wrong: Character Ann model ann.mod does not have "
         "a part 'tail'"},
        {{"dismember(Ann, big)"},
         "Line: 1\nText: dismember(Ann, big)\nWhat's wrong: Character Ann model ann.mod does not have a part "
         "'big'"},
        {{"movePlatform(Door1, 0.5, 1)"},
         "Line: 1\nText: movePlatform(Door1, 0.5, 1)\nWhat's wrong: Actor \"Door1\" is of type CDoor, this "
         "command requires an actor of type CPlatform."},
        {{"pressButton($, sing)"},
         "Line: 1\nText: pressButton($, sing)\nWhat's wrong: Invalid button name: sing"},
        {{"setHeroTask($, dance)"},
         "Line: 1\nText: setHeroTask($, dance)\nWhat's wrong: Invalid Task: dance"},
        {{"enableHealthBar(Ann, sometimes)"},
         "Line: 1\nText: enableHealthBar(Ann, sometimes)\nWhat's wrong: Invalid health bar mode 'sometimes'"},
        {{"finishedAct"}, "Line: 1\nText: finishedAct\nWhat's wrong: Error parsing finishedAct command"},
        {{"enableCamera(camX, true)"},
         "Line: 1\nText: enableCamera(camX, true)\nWhat's wrong: Camera \"camX\" does not exist."},
        {{"setCameraGroup(z*, 2)"},
         "Line: 1\nText: setCameraGroup(z*, 2)\nWhat's wrong: No cameras found matching \"z*\""},
    };
    // big is a known part, but its bit number 30 is refused with the same message as a part that
    // doesn't exist. head is accepted at bit 0, so the row with head and tail fails on tail.
    context.parts = {{"head", 0}, {"big", 30}};
    context.texts["modelName Ann"] = "ann.mod";
    for (const ErrorRow& row : rows) {
        // The faulty line is the last one in each row, which makes it a fitting label.
        SCOPED_TRACE(row.lines.back());
        // Only one box per row is expected, and the check after the second frame counts them.
        context.boxes.clear();
        load(row.lines);
        frame();
        EXPECT_EQ(gScript.runState, 2);
        EXPECT_EQ(context.boxText(), std::string("Error: Error processing script.\n") + row.box + "\n");
        frame(); // stopped: nothing more runs
        EXPECT_EQ(context.boxes.size(), 1u);
    }
}

TEST_F(InterpreterTest, GosubNestsEightDeepAndTheNinthOverflows) {
    std::vector<std::string> lines = {"gosub l1", "end"};
    for (int i = 1; i <= 9; ++i) {
        lines.push_back(":l" + std::to_string(i));
        lines.push_back(i < 9 ? "gosub l" + std::to_string(i + 1) : "incCounter(deep)");
        lines.push_back("return");
    }
    load(lines);
    frame();
    EXPECT_EQ(gEventList.getCounter("deep"), 0);
    EXPECT_EQ(gScript.callStackCount, 8);
    EXPECT_EQ(context.boxText(), "Error: Error processing script.\nLine: 25\nText: gosub l9\n"
                                 "What's wrong: Call stack overflow detected on script line 25.\n");

    // The script has 2 + 9 x 3 = 29 lines, so index 24 is the gosub in l8. With it replaced, eight
    // calls nest and unwind.
    lines[lines.size() - 5] = "incCounter(deep)"; // level 8 no longer calls level 9
    context.boxes.clear();
    load(lines);
    frame();
    EXPECT_EQ(gEventList.getCounter("deep"), 1);
    EXPECT_TRUE(context.boxes.empty());
    EXPECT_EQ(gScript.halted, 1);
    // The last return leads back to the line after the first gosub, which is the end at index 1.
    EXPECT_EQ(gScript.nextCmd, 1);
}

TEST_F(InterpreterTest, TheFirstOfDuplicateLabelsWins) {
    // Case and the space after the colon are ignored, so Here, :here and : HERE are one label.
    // Were the later one to win, second would be counted.
    load({"goto Here", ":here", "incCounter(first)", "end", ": HERE", "incCounter(second)", "end"});
    frame();
    EXPECT_EQ(gEventList.getCounter("first"), 1);
    EXPECT_EQ(gEventList.getCounter("second"), 0);
}

// The expected events are in upper case, because that is how the event list stores them.
struct IfRow {
    const char* name;
    std::vector<std::string> lines;
    const char* ran; // the events raised, in order
};

TEST_F(InterpreterTest, IfElseAndBlocksSkipWholeStatements) {
    // An if or else governs one statement, and a block or a nested if with its own statement
    // counts as one. In the row with two ifs and an else, the else belongs to the inner if: the
    // inner one is false, so a is skipped and b runs, and c follows in either case.
    const IfRow rows[] = {
        {"true runs the next line", {"if(TRUE)", "flagOn(a)", "flagOn(b)"}, "A B"},
        {"false skips one line", {"if(FALSE)", "flagOn(a)", "flagOn(b)"}, "B"},
        {"false skips a block and runs the else",
         {"if(FALSE)", "{", "flagOn(a)", "{", "flagOn(x)", "}", "}", "else", "flagOn(b)", "flagOn(c)"},
         "B C"},
        {"true runs the block and skips the else",
         {"if(TRUE)", "{", "flagOn(a)", "}", "else", "{", "flagOn(b)", "}", "flagOn(c)"},
         "A C"},
        {"a false if skips a nested if with its statement",
         {"if(FALSE)", "if(TRUE)", "flagOn(a)", "flagOn(b)"},
         "B"},
        {"else after a true nested if",
         {"if(TRUE)", "if(FALSE)", "flagOn(a)", "else", "flagOn(b)", "flagOn(c)"},
         "B C"},
        {"a condition of several terms", {"if(TRUE & !FALSE)", "flagOn(a)", "flagOn(b)"}, "A B"},
    };
    for (const IfRow& row : rows) {
        SCOPED_TRACE(row.name);
        // The list keeps its flags in the order they were set, so starting empty lets it serve as
        // a record of which lines ran.
        gEventList.clear();
        std::vector<std::string> lines = row.lines;
        lines.push_back("end");
        load(lines);
        frame();
        std::string ran;
        for (int i = 0; i < gEventList.persistentEventCount; ++i)
            ran += (ran.empty() ? "" : " ") + std::string(gEventList.persistentEvents[i]);
        EXPECT_EQ(ran, row.ran);
        EXPECT_TRUE(context.boxes.empty()) << context.boxText();
    }
}

TEST_F(InterpreterTest, IfAndElseThatCannotSkipAreErrors) {
    // The block is never closed, so there is no line to jump to after it. The error names the if
    // and not the end of the script.
    load({"if(FALSE)", "{", "flagOn(a)"});
    frame();
    EXPECT_EQ(context.boxText(), "Error: Error processing script.\nLine: 1\nText: if(FALSE)\n"
                                 "What's wrong: Can't skip next command after if statement on line 1\n");
    context.boxes.clear();
    load({"flagOn(a)", "else"});
    // Starts on the else directly, as if the branch before it had just run. An else reached that
    // way has to skip its statement, and here nothing follows it.
    gScript.nextCmd = 1;
    frame();
    EXPECT_EQ(context.boxText(), "Error: Error processing script.\nLine: 2\nText: else\n"
                                 "What's wrong: Can't skip next command after else statement on line 2\n");
}

TEST_F(InterpreterTest, IdleYieldsToTheNextLineInTheNextFrame) {
    load({"incCounter(n)", "idle", "incCounter(n)", "end"});
    frame();
    EXPECT_EQ(gEventList.getCounter("n"), 1);
    // The position has already moved past the idle, so the next frame goes on with the second
    // incCounter and doesn't idle again.
    EXPECT_EQ(gScript.nextCmd, 2);
    frame();
    EXPECT_EQ(gEventList.getCounter("n"), 2);
}

TEST_F(InterpreterTest, WaitForRetestsEveryFrame) {
    load({"waitFor(go)", "incCounter(n)", "end"});
    // Two frames without the event leave the script on the same line, with no error and no time
    // limit.
    frame();
    frame();
    EXPECT_EQ(gEventList.getCounter("n"), 0);
    // The event comes from outside the script, as game code would raise it; the test is made again
    // in the next frame and passes.
    gEventList.setPersistentEvent("go", 1);
    frame();
    EXPECT_EQ(gEventList.getCounter("n"), 1);
}

TEST_F(InterpreterTest, SingleStepRunsOneCommandThenStops) {
    load({"incCounter(n)", "incCounter(n)", "end"});
    // State 1 asks for a single command, after which the script puts itself in state 2.
    gScript.runState = 1;
    frame();
    EXPECT_EQ(gEventList.getCounter("n"), 1);
    EXPECT_EQ(gScript.runState, 2);
    gGame.skipCinematic = 1; // skipping runs the script freely
    // runState is still 2 here, which would otherwise keep the script from running.
    frame();
    EXPECT_EQ(gEventList.getCounter("n"), 2);
}

TEST_F(InterpreterTest, BreakPointShowsItsMessageAndStops) {
    load({"breakPoint", "incCounter(n)", "end"});
    frame();
    // The 5 at the end is passed along with the text, and the line number counts from 1.
    EXPECT_EQ(context.logText(), "screenMessage Script breakpoint reached at line 1 5");
    EXPECT_EQ(gScript.runState, 2);
    EXPECT_EQ(gEventList.getCounter("n"), 0);
}

TEST_F(InterpreterTest, TheInitSectionRunsWholeBeforeTheFirstFrame) {
    // The section sits after the main script's end, so normal play doesn't reach it. Its wait(1)
    // must not hold it up: the whole section finishes inside one call.
    load({"incCounter(main)", "end", ":initSection", "wait(1)", "incCounter(init)", "letterbox(true)",
          ":initSectionEnd", "end"});
    gScript.runInitSection();
    EXPECT_EQ(gEventList.getCounter("init"), 1);
    EXPECT_EQ(gEventList.getCounter("main"), 0);
    // Afterwards the script stands at its first line again, ready for the first frame.
    EXPECT_EQ(gScript.nextCmd, 0);
    EXPECT_EQ(context.logText(), "setFieldNotesOpen 0; clearPlayerControls");
}

TEST_F(InterpreterTest, InitSectionFaultsAreFatal) {
    // The three faults are a start label without its end label, a loop that never reaches the end
    // label, and a command error. The last would only open a box in a normal frame, but is fatal
    // here with the same text.
    const struct {
        std::vector<std::string> lines;
        const char* message;
    } rows[] = {
        {{":initSection", "end"}, "Script has \"initSection\" label, but no \"initSectionEnd\" label."},
        {{":initSection", ":again", "goto again", ":initSectionEnd", "end"},
         "Infinite loop detected in initSection.\n"},
        {{":initSection", "bogus", ":initSectionEnd", "end"},
         "Error processing script.\nLine: 2\nText: bogus\nWhat's wrong: Unknown command on line 2: bogus\n"},
    };
    // Turns a fatal error into an exception while it is in scope; without it the first row would
    // end the whole test program.
    ScopedFatalThrow fatal;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.message);
        load(row.lines);
        try {
            gScript.runInitSection();
            // Reached only when runInitSection() returns normally, which would mean the fault went
            // unnoticed.
            ADD_FAILURE() << "no fatal error";
        } catch (const FatalErrorException& e) {
            EXPECT_STREQ(e.what(), row.message);
        }
    }
}

TEST_F(InterpreterTest, ANegativeWaitIsFatal) {
    // The exit happens in a child process, so the other tests go on. The value -1 parses as a
    // number and is refused only when the timer handles it, hence the message from processTimer.
    EXPECT_EXIT(
        {
            load({"wait(-1)", "end"});
            frame();
        },
        ::testing::ExitedWithCode(1), "CScript::processTimer - invalidTimeToWait");
}

TEST_F(InterpreterTest, SkippingACinematicRunsToTheLetterboxClosing) {
    // setSkipLabel comes after letterbox(true) because opening the letterbox clears the label. The
    // 3 second speech then holds the script so that the skip has something to interrupt.
    load({"letterbox(true)", "setSkipLabel(skip)", "say(Ann, 3, A long speech)", "incCounter(unseen)",
          ":skip", "flagOn(skipped)", "letterbox(false)", "end"});
    EXPECT_EQ(gScript.skipCinematic(), 0); // no skip label yet
    frame();
    EXPECT_STREQ(gScript.currentMessage, "A long speech");
    // One call jumps to the label and runs on to letterbox(false). The flag after the label is
    // set, while incCounter between the speech and the label must not run.
    EXPECT_EQ(gScript.skipCinematic(), 1);
    EXPECT_EQ(gGame.letterboxMode, 0);
    EXPECT_TRUE(gEventList.isPersistentEvent("SKIPPED"));
    EXPECT_EQ(gEventList.getCounter("unseen"), 0);
    // The interrupted speech leaves nothing behind: the text, the speaker and the used label are
    // all cleared, so the same skip can't be made twice.
    EXPECT_STREQ(gScript.currentMessage, "");
    EXPECT_EQ(gScript.whoIsSpeaking, nullptr);
    EXPECT_EQ(gScript.skipLabel, -1);
}

TEST_F(InterpreterTest, ACinematicSkipThatNeverEndsIsFatal) {
    load({"letterbox(true)", "setSkipLabel(skip)", "wait(100)", ":skip", "idle", "goto skip"});
    frame();
    // Made after the first frame, so that only the skip is expected to be fatal.
    ScopedFatalThrow fatal;
    try {
        gScript.skipCinematic();
        ADD_FAILURE() << "no fatal error";
    } catch (const FatalErrorException& e) {
        EXPECT_STREQ(e.what(), "Infinite loop detected trying to skip cinematic, at script line 5");
    }
}

} // namespace
