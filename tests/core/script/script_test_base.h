// Shared set-up of the script tests: a recording context installed as both contexts, a hero "Doc", a
// few actors, the game object and gScript restored afterwards, and helpers that load and run text.
#pragma once

#include "core/event/event_list.h"
#include "core/game/game.h"
#include "core/script/script.h"
#include "tests/fixtures/script_context.h"
#include "tests/fixtures/script_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class ScriptTest : public ::testing::Test, protected EventTestBase {
  protected:
    ScriptTest() : savedGame(gGame) {
        doc = context.addHero("Doc");
        ann = context.addActor("Ann", {"CNPC", "CCharacter"});
        door = context.addActor("Door1", {"CDoor"});
        context.addActor("Crate", {"CBoxActor"});
        resetScript();
    }
    ~ScriptTest() override {
        resetScript();
        gGame = savedGame;
    }
    static void resetScript() {
        gScript.clear();
        gScript.whoIsSpeaking = gScript.focusActor = gScript.monsterVisionActor = nullptr;
        gScript.letterBoxBlackT = 0.0f;
        gScript.lastLetterboxMode = 0;
        gScript.runState = 0;
        gScript.halted = 0;
        gScript.nextCmd = 0;
        gScript.callStackCount = 0;
        gScript.focusActorLocked = 0;
        gScript.sayTimeOverride = -1.0f;
        gScript.currentMessage[0] = 0;
        gScript.dialog.clear();
    }
    // Loads the lines as a script (and the dialogue text when given); expects success.
    void load(const std::vector<std::string>& lines, const std::string& dialog = "") {
        if (!dialog.empty()) gScript.dbLoadText("test.txt", dialog.data(), static_cast<int>(dialog.size()));
        std::string text = scriptText(lines);
        ASSERT_EQ(gScript.loadText("test.scr", text.data(), static_cast<int>(text.size())), 1);
        context.log.clear();
    }
    // One frame of the given length.
    void frame(float seconds = 0.2f) {
        gGame.frameTime = seconds;
        gScript.process();
    }

    CGame savedGame;
    CScriptRecordingContext context;
    CTestActor* doc = nullptr;
    CTestActor* ann = nullptr;
    CTestActor* door = nullptr;
};
