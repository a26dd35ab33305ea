// The demo tree's mission: loaded through the file layer, started, saved and loaded again.
#include "core/actor/property_io.h"
#include "core/character/hero.h"
#include "core/event/event_list.h"
#include "core/game/game.h"
#include "core/game/game_loop_local.h"
#include "core/mission/hero_placeholder.h"
#include "core/mission/mission.h"
#include "core/mission/saved_game.h"
#include "core/script/script.h"
#include "engine/raster/texture_cache.h"
#include "platform/input_script.h"
#include "support/stream/stream.h"
#include "tests/fixtures/demo_saved_game.h"
#include "tests/fixtures/fatal_catch.h"
#include "tests/fixtures/file_hooks.h"
#include "tests/fixtures/program_tree.h"
#include "tests/fixtures/temp_tree.h"
#include "tests/fixtures/toolkit_screen.h"
#include "wincore/input.h"

#include "tests/fixtures/demo_tree_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(DemoMission, StartsSavesAndLoadsBack) {
    SQuietDemoTree demo;
    ASSERT_TRUE(demo.write()) << demo.error;
    CTempTree& tree = demo.tree;

    gSit.load("AWAKENING.msn", 0);
    EXPECT_STREQ(gSit.rootName, "AWAKENING");
    ASSERT_EQ(gSit.createHeros(nullptr), 1);
    ASSERT_EQ(gSit.prepareRun(), 1);
    EXPECT_GT(gScript.lineCount(), 0);
    gGame.missionTime = 3.25f;
    ASSERT_EQ(saveGame("quicksavedgame.mor"), 1);
    const std::string file = tree.read("save/quicksavedgame.mor");
    ASSERT_EQ(file.compare(0, 4, std::string("EFD\0", 4)), 0);
    std::string text, refusal;
    ASSERT_EQ(expandSavedGameFile(file, text, refusal), 1);
    EXPECT_EQ(text.compare(0, 24, "// .MOR file version\n10\n"), 0);

    gSit.clear();
    gGame.missionTime = 0;
    ASSERT_EQ(loadGame("quicksavedgame.mor", 0), 1);
    EXPECT_FLOAT_EQ(gGame.missionTime, 3.25f);
    ASSERT_NE(localHero(), nullptr);
    EXPECT_STREQ(localHero()->name, "Rook0");
    gGame.loadingGame = 0;
    gGame.missionTime = 0;
    lastFileName[0] = 0;
    gSit.clear();
    gScript.clear();
    gSavedLightStates = SSavedLightStates{};
}

TEST(DemoMission, TheDemoTreesSavedGameLoads) {
    SQuietDemoTree demo;
    ASSERT_TRUE(demo.write()) << demo.error;
    CTempTree& tree = demo.tree;
    ASSERT_TRUE(writeDemoSavedGame(tree.root(), &demo.error)) << demo.error;
    EXPECT_EQ(tree.read("art/title_cv.raw").size(), 640u * 480u);
    ASSERT_EQ(tree.read("save/demo.mor").compare(0, 4, std::string("EFD\0", 4)), 0);

    ASSERT_EQ(loadGame("demo.mor", 0), 1);
    EXPECT_STREQ(gSit.rootName, "AWAKENING");
    ASSERT_NE(localHero(), nullptr);
    // The placeholder made way for the hero; four starting items, the floor key, a bag, a tonic, goggles.
    EXPECT_EQ(gSit.countActors(), 9);
    gGame.loadingGame = 0;
    lastFileName[0] = 0;
    gSit.clear();
    gScript.clear();
    gSavedLightStates = SSavedLightStates{};
}

std::string savedGameText() {
    setPropertyCommentsOff(1);
    COutStreamMemory out;
    writeSavedGameText(&out);
    setPropertyCommentsOff(0);
    return std::string(reinterpret_cast<const char*>(out.bytes()), static_cast<size_t>(out.written()));
}

// A quick save of the demo mission cut short is refused with the reason for its box, never the fatal
// error that would end the game: anywhere in the mission (its actors' blocks with the hero's inventory),
// the heroes, the event list, the script, the effects, the lights, the statistics, the set's block and
// the field notes' head. Behind the field notes' version the notes' reader takes what is there, which may
// load. The whole save loads.
TEST(DemoMission, AQuickSaveCutShortIsRefused) {
    SQuietDemoTree demo;
    ASSERT_TRUE(demo.write()) << demo.error;
    gSit.load("AWAKENING.msn", 0);
    ASSERT_EQ(gSit.createHeros(nullptr), 1);
    ASSERT_EQ(gSit.prepareRun(), 1);
    const std::string text = savedGameText();
    gSit.clear();
    const size_t missionEnd = text.find("--- Gore ---");
    const size_t notesVersion = text.find("// field notes file version\n");
    ASSERT_NE(missionEnd, std::string::npos);
    ASSERT_NE(notesVersion, std::string::npos);
    const size_t mayLoadFrom = text.find('\n', notesVersion + 28); // the version read whole
    // The mission's lines cut at their start, middle and line feed; behind it (where every try also starts
    // the mission) the middle of every fourth line, and all three of each line of the last blocks.
    const size_t lastBlocks = text.find("Game stats\n");
    std::vector<size_t> cuts;
    int line = 0;
    for (size_t start = 0; start < text.size(); ++line) {
        const size_t end = text.find('\n', start);
        if (start < missionEnd || start >= lastBlocks)
            cuts.insert(cuts.end(), {start, start + (end - start) / 2, end});
        else if (line % 4 == 0)
            cuts.push_back(start + (end - start) / 2);
        start = end + 1;
    }
    ScopedFatalThrow fatalThrows; // a fatal error left on the way fails the test instead of ending it
    std::string loaded;
    for (size_t cut : cuts) {
        std::string refusal;
        CInStreamMemory in(text.data(), static_cast<int>(cut));
        int result = -1;
        try {
            result = readSavedGameText(&in, 1, refusal);
        } catch (const FatalErrorException& e) {
            ADD_FAILURE() << "cut at " << cut << " of " << text.size() << ": " << e.what();
            resetPropertyIo();
        }
        if (cut < mayLoadFrom && (result != 0 || refusal.empty())) loaded += " " + std::to_string(cut);
        gSit.clear();
    }
    EXPECT_EQ(loaded, "") << "cuts of " << text.size() << " bytes that were not refused";
    std::string refusal;
    CInStreamMemory in(text.data(), static_cast<int>(text.size()));
    EXPECT_EQ(readSavedGameText(&in, 1, refusal), 1) << refusal;
    gSit.clear();
    gScript.clear();
    gSavedLightStates = SSavedLightStates{};
}

// The demo mission played through the game loop at a fixed step: passes raise a flag and a counter,
// add and delete actors and warp the hero; F6 saves in the middle. The save, loaded into a fresh
// mission, gives back the running mission's text byte for byte.
TEST(DemoMission, AGameQuickSavedInTheLoopLoadsBackAsItRan) {
    SQuietDemoTree demo;
    ASSERT_TRUE(demo.write()) << demo.error;
    CTempTree& tree = demo.tree;
    tree.write("world/AWAKENING.scr", "fadeIn\n:play\nwait(1.0)\ngoto play\n");
    platform::setFixedStep(1.0 / 16);
    static int passes;
    static std::string atSave;
    static float timeAtSave;
    passes = 0;
    timeAtSave = 0;
    atSave.clear();
    gSimulateStepHook = [] {
        switch (++passes) {
        case 2: {
            gEventList.setGameFlag("awakened", 1);
            gEventList.setCounter("steps", 4);
            auto* marker = static_cast<CHeroPlaceholder*>(createActor("CHeroPlaceholder"));
            marker->index = 3;
            gSit.addActor(marker);                          // HeroPlaceholder0
            gSit.addActor(createActor("CHeroPlaceholder")); // HeroPlaceholder1
            break;
        }
        case 3:
            gSit.markActorToDelete(gSit.findActor("HeroPlaceholder1"), 1);
            gSit.queueHeroWarp(CVector(5, 0, 5), 0);
            break;
        case 5:
            gKeyState->pressKey(64); // F6
            break;
        case 6:
            gKeyState->releaseKey(64);
            atSave = savedGameText(); // the state the pass's hot keys saved
            timeAtSave = gGame.missionTime;
            break;
        case 9:
            gScript.halted = 1;
            break;
        default:
            break;
        }
    };
    // The set's frames draw textured (the rain among them) through a texture cache.
    const bool ownsTextures = gTextureCache == nullptr;
    if (ownsTextures) initTexture();
    // The first pass steps by the frame time before it, as a program starts: none (not an earlier test's).
    const float savedFrameTime = gGame.frameTime;
    const int savedFrameTicks = gGame.frameTicks;
    gGame.frameTime = 0;
    gGame.frameTicks = 0;
    gGame.playMission(0);
    if (ownsTextures) close3DTextures();
    gSimulateStepHook = nullptr;
    platform::setFixedStep(0);
    ASSERT_EQ(passes, 9);
    ASSERT_FALSE(atSave.empty());

    gSit.clear();
    gEventList.resetGameFlags();
    gEventList.setCounter("steps", 0);
    gGame.missionTime = 0;
    ASSERT_EQ(loadGame("quicksavedgame.mor", 0), 1);
    EXPECT_EQ(savedGameText(), atSave);
    ASSERT_NE(localHero(), nullptr);
    EXPECT_FLOAT_EQ(localHero()->position.x, 5.0f);
    EXPECT_NE(gSit.findActor("HeroPlaceholder0"), nullptr);
    EXPECT_EQ(gSit.findActor("HeroPlaceholder1"), nullptr);
    EXPECT_EQ(gEventList.isGameFlag("awakened"), 1);
    EXPECT_EQ(gEventList.getCounter("steps"), 4);
    // Steps of 1/16 s (the first ones after the timer reset take none) ran before the save.
    EXPECT_GT(timeAtSave, 0.0f);
    EXPECT_FLOAT_EQ(gGame.missionTime, timeAtSave);
    gGame.frameTime = savedFrameTime;
    gGame.frameTicks = savedFrameTicks;
    gGame.loadingGame = 0;
    gGame.missionTime = 0;
    lastFileName[0] = 0;
    gSit.clear();
    gScript.clear();
    gSavedLightStates = SSavedLightStates{};
    gScript.halted = 0;
    gEventList.resetGameFlags();
}

} // namespace
