#include <gtest/gtest.h>

#include "core/actor/actor_type.h"
#include "core/actor/inventory.h"
#include "core/actor/weapon.h"
#include "core/base/console.h"
#include "core/camera/camera.h"
#include "core/camera/compose.h"
#include "core/character/hero.h"
#include "core/event/event_list.h"
#include "core/game/game.h"
#include "core/game/game_loop.h"
#include "core/game/game_loop_local.h"
#include "core/mission/mission.h"
#include "core/net/net_game.h"
#include "core/particle/simple_particle_system.h"
#include "core/puzzle/audio_rec_puzzle.h"
#include "core/puzzle/puzzle.h"
#include "core/script/script.h"
#include "core/set/render_trace.h"
#include "core/set/set.h"
#include "engine/file/file.h"
#include "engine/ini/settings.h"
#include "engine/plugin/renderer_plugin.h"
#include "engine/toolkit/toolkit_frame.h"
#include "platform/input_script.h"
#include "sound/sndmain.h"
#include "sound/sound_local.h"
#include "tests/fixtures/fire_fixtures.h"
#include "tests/fixtures/golden_frame.h"
#include "tests/fixtures/inventory_art.h"
#include "tests/fixtures/item_models.h"
#include "tests/fixtures/puzzle_art.h"
#include "tests/fixtures/sound_devices.h"
#include "tests/fixtures/toolkit_screen.h"
#include "tests/fixtures/wav_writer.h"
#include "wincore/input.h"
#include "wincore/window.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <strings.h>
#include <vector>

namespace {

// The stand-in hero as the local hero while it lives, with the inventory art its display draws.
struct SLocalHero {
    CHero* hero = static_cast<CHero*>(createActor("CStandInHero"));
    explicit SLocalHero(const std::string& root) {
        EXPECT_TRUE(writeInventoryArt(root));
        heroes[0] = hero;
        heroCount = 1;
        localHeroIndex = 0;
    }
    ~SLocalHero() {
        destroyActor(hero);
        heroCount = 0;
    }
};

// Whole loops on the headless test screen at a fixed step of 1/16 s, recording the set's render steps
// and the start of each simulation step ("simulate") in order. `onPass` runs at the start of each
// simulation step (both paths of doFrame), with the pass number from 1.
class GameLoop : public ::testing::Test {
  protected:
    void SetUp() override {
        screen_ = std::make_unique<CToolkitScreen>(32);
        // A sound device, so the game sound's start and stop show in isSoundActive.
        resetSoundForTests();
        openPullDevice(soundDriver_, 16, 2, 22050);
        stopSound();
        soundByPass_.clear();
        screen_->write("art/test_logo.raw", std::string(640 * 480, '\0'));
        screen_->write("art/test_logo.act", std::string(768, '\0'));
        ASSERT_TRUE(writeFireArt(screen_->root())); // the effect models the loop's start loads
        platform::setFixedStep(1.0 / 16);
        trace_.clear();
        passes_ = 0;
        onPass_ = nullptr;
        gSimulateStepHook = [] {
            trace_.emplace_back("simulate");
            ++passes_;
            soundByPass_.push_back(isSoundActive());
            steps_.push_back(gGame.frameTime);
            if (onPass_) onPass_(passes_);
        };
        // The set records its own steps in the same list; one camera, so every pass draws the scene.
        gSetRenderTrace = [](const char* name) { trace_.emplace_back(name); };
        gSet->cameraCount = 1;
        std::snprintf(gSet->cameras[0].name, sizeof gSet->cameras[0].name, "hall");
        gSet->cameras[0].enabled = 1;
        // A still scene, as a program starts: no fog drifting through the view (a set an earlier test
        // loaded keeps its fog block) and no screen shake left by an earlier explosion.
        savedFog_ = gSet->fog;
        gSet->fog = SFogBlock{};
        savedShake_ = gScreenShake;
        gScreenShake = SScreenShake();
        // No lights either: an earlier test's set leaves its own, whose filters this tree does not hold.
        savedLightCount_ = gSet->lightCount;
        gSet->lightCount = 0;
        steps_.clear();
        gSavedLightStates = SSavedLightStates{}; // no saved game's lights wait to be applied
        gScript.halted = 0;
        gGame.restorePending = 0;
        gGame.letterboxMode = 0;
    }
    void TearDown() override {
        gSimulateStepHook = nullptr;
        gSetRenderTrace = nullptr;
        gSet->cameraCount = 0;
        gSet->cameras[0].reset();
        gSet->currentCamera = gSet->previousCamera = -1;
        gSet->fog = savedFog_;
        gScreenShake = savedShake_;
        gSet->lightCount = savedLightCount_;
        gLastControlCamera = nullptr; // the loop's controls saw the set's camera
        gScript.halted = 0;
        gGame.restorePending = 0;
        gGame.letterboxMode = 0;
        gScript.letterBoxBlackT = 0.0f; // the bars a cinematic slid in go with it
        gGame.skipCinematic = 0;
        platform::setFixedStep(0);
        resetSoundForTests();
        setSoundDeviceDriver(nullptr);
        unloadFireModels(); // the loop's start loaded them from the screen's tree
        screen_.reset();
    }
    static int count(const char* name) {
        return static_cast<int>(std::count(trace_.begin(), trace_.end(), name));
    }
    // The index of `name`'s first entry at or after `from`; -1 when none.
    static int find(const char* name, int from = 0) {
        for (int i = from; i < static_cast<int>(trace_.size()); ++i)
            if (trace_[static_cast<size_t>(i)] == name) return i;
        return -1;
    }
    std::unique_ptr<CToolkitScreen> screen_;
    SFogBlock savedFog_{};
    SScreenShake savedShake_{};
    int32_t savedLightCount_ = 0;
    static inline std::vector<std::string> trace_;
    static inline int passes_ = 0;
    static inline std::function<void(int)> onPass_;
    static inline std::vector<float> steps_;
    static inline std::vector<int> soundByPass_; // the game sound at each pass's frame
    CTestSoundDriver soundDriver_;
};

TEST_F(GameLoop, APassRunsItsStepsInOrderAndAScriptHaltEndsItWithOne) {
    onPass_ = [](int pass) {
        if (pass == 3) gScript.halted = 1;
    };
    const int savedGamma = gGame.gamma;
    gGame.gamma = 0x4000; // below the range: the set gets 0x8000
    EXPECT_EQ(gGame.run(), 1);
    EXPECT_EQ(passes_, 3);
    EXPECT_EQ(gGame.gamma, 0x8000);
    EXPECT_EQ(gIntensityTable[128], 180u * 0x01010101u) << "255 x (128 / 255)^0.5";
    gGame.gamma = savedGamma;
    // The start, in order; then the second pass from its camera choice to its static lights.
    const char* start[] = {"initScene", "render: camera check"};
    int at = 0;
    for (const char* name : start) {
        at = find(name, at);
        EXPECT_GE(at, 0) << name;
    }
    const char* pass[] = {"render: camera check", "simulate", "process", "renderStaticLights"};
    at = find("render: camera check", find("renderStaticLights"));
    for (const char* name : pass) {
        const int next = find(name, at);
        ASSERT_GE(next, at) << name;
        at = next;
    }
    // The game sound starts once, after the first complete pass; the end stops it and frees the art.
    EXPECT_EQ(soundByPass_, (std::vector<int>{0, 1, 1}));
    EXPECT_EQ(isSoundActive(), 0);
    // Each step uses the time measured at the end of the frame before: nothing at first (the timer was
    // just reset), then the fixed 1/16 s (4096 ticks) of each presented frame.
    ASSERT_EQ(steps_.size(), 3u);
    EXPECT_FLOAT_EQ(steps_[1], 0.0f);
    EXPECT_FLOAT_EQ(steps_[2], 4096 / 65536.0f);
    EXPECT_EQ(gGame.frameTicks, 4096);
}

TEST_F(GameLoop, APendingRestoreEndsTheLoopWithZero) {
    onPass_ = [](int pass) {
        if (pass == 2) gGame.restorePending = 1;
    };
    EXPECT_EQ(gGame.run(), 0);
    EXPECT_EQ(passes_, 2);
}

// A pick-up's sparkle still alive when a run ends (a mission left, a game loaded) does not live on into the
// next run.
TEST_F(GameLoop, TheStartClearsTheSparklesOfAnEarlierRun) {
    const CVector rise(0, 1, 0);
    const int slot = gParticleSystem.nextSlot;
    gParticleSystem.emit(100.0f, 1.0f, 0.0f, 0.1f, 0.1f, 1, 1, 1, nullptr, &rise, nullptr, 0);
    ASSERT_EQ(gParticleSystem.particles[slot].alive, 1);
    static int aliveAtFirstPass = -1;
    onPass_ = [](int pass) {
        if (pass != 1) return;
        aliveAtFirstPass = static_cast<int>(
            std::count_if(gParticleSystem.particles, gParticleSystem.particles + gParticleSystem.capacity,
                          [](const SSimpleParticle& p) { return p.alive != 0; }));
        gScript.halted = 1;
    };
    EXPECT_EQ(gGame.run(), 1);
    EXPECT_EQ(aliveAtFirstPass, 0);
    EXPECT_EQ(gParticleSystem.nextSlot, 0) << "the ring starts again at its first slot";
}

// A network game whose start-up synchronisation the player gives up (a client whose server never
// answers): the loop is skipped.
TEST_F(GameLoop, AFailedNetworkSyncSkipsTheLoop) {
    gNetGame.localPort = 0;
    gNetGame.serverPort = 9; // nobody answers there
    IpAddr loopback;
    loopback.setOrDie(127, 0, 0, 1);
    ASSERT_TRUE(gNetGame.beginJoin(loopback));
    gNetGame.pump = [] { return false; }; // Esc at the first wait
    EXPECT_EQ(gGame.run(), 0);
    EXPECT_EQ(passes_, 0);
    EXPECT_GE(find("releaseScene"), 0);
    gNetGame.pump = nullptr;
    gNetGame.shutdown(); // the socket too: a game played after this one is no network game
    gNetGame.localPort = kNetPort;
    gNetGame.serverPort = kNetPort;
}

TEST_F(GameLoop, ASkippedCinematicRunsUndrawnQuarterSecondStepsUntilTheLetterboxCloses) {
    onPass_ = [](int pass) {
        if (pass == 2) {
            gGame.letterboxMode = 1;
            gGame.skipCinematic = 1;
        }
        if (pass == 6) gGame.letterboxMode = 0; // the script leaves letterbox mode in this step
        if (pass == 8) gScript.halted = 1;
    };
    const int framesBefore = gGame.frameCount;
    EXPECT_EQ(gGame.run(), 1);
    // Passes 3..6 take the fast path (the step after 2 is the first forced one); nothing is drawn there.
    ASSERT_EQ(steps_.size(), 8u);
    for (int i = 3; i <= 5; ++i)
        EXPECT_FLOAT_EQ(steps_[static_cast<size_t>(i)], 0.25f) << "step " << i + 1;
    EXPECT_EQ(count("render: camera check"), 4); // passes 1, 2, 7 and 8 draw; 3..6 do not
    EXPECT_EQ(gGame.frameCount - framesBefore, 4);
    EXPECT_EQ(gGame.skipCinematic, 0);
    // The step in which the letterbox closed restarted the timer: the next step counts from there (no
    // time), and then plain frames follow.
    EXPECT_FLOAT_EQ(steps_[6], 0.0f);
    EXPECT_FLOAT_EQ(steps_[7], 4096 / 65536.0f);
}

TEST_F(GameLoop, AScriptHaltInTheMiddleOfASkipStillGivesOne) {
    onPass_ = [](int pass) {
        if (pass == 2) {
            gGame.letterboxMode = 1;
            gGame.skipCinematic = 1;
        }
        if (pass == 4) gScript.halted = 1;
    };
    EXPECT_EQ(gGame.run(), 1);
    EXPECT_EQ(passes_, 4);
}

TEST_F(GameLoop, TheLoopsStartGivesTheLocalHeroTheAimMode) {
    const SLocalHero local(screen_->root());
    const int savedAimMode = gGame.aimMode;
    gGame.aimMode = 2;
    onPass_ = [](int pass) {
        if (pass == 1) gScript.halted = 1;
    };
    EXPECT_EQ(gGame.run(), 1);
    EXPECT_EQ(local.hero->aimMode, 2);
    gGame.aimMode = savedAimMode;
}

TEST_F(GameLoop, ADeadHeroWaitsForEnterThenOffersGameOver) {
    const SLocalHero local(screen_->root());
    onPass_ = [](int pass) {
        if (pass == 2) localHero()->wasCreated = 2; // dead
        if (pass == 5) gKeyState->pressKey(kKeyEnter);
    };
    screen_->write("save/last.mor", "x");
    screen_->thenKey(kKeyEnter); // "Load game", the first item of "Game Over"
    screen_->idle(2);
    screen_->thenKey(kKeyEnter); // the one saved game of the picker
    EXPECT_EQ(gGame.run(), 0);
    EXPECT_EQ(passes_, 5);
    const auto& log = toolkitDialogLog();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[log.size() - 2].title, "Game Over");
    EXPECT_EQ(log.back().title, "Select file to load");
    // The restore waits for the caller of the loop.
    EXPECT_EQ(gGame.restorePending, 1);
    EXPECT_STREQ(gGame.restoreName, "LAST.MOR");
}

TEST_F(GameLoop, NothingSimulatesUnderThePauseMenuAndTheSoundRestartsAfterIt) {
    static int stepsWhenPaused = -1;
    stepsWhenPaused = -1;
    onPass_ = [](int pass) {
        if (pass == 3) gKeyState->pressKey(1); // Escape
        if (pass == 5) gScript.halted = 1;
    };
    static int soundUnderMenu = -1;
    soundUnderMenu = -1;
    screen_->then([] {
        stepsWhenPaused = static_cast<int>(steps_.size());
        soundUnderMenu = isSoundActive();
    });
    screen_->idle(3);
    screen_->then([] { EXPECT_EQ(static_cast<int>(steps_.size()), stepsWhenPaused); });
    screen_->thenKey(kKeyEnter); // "Return"
    EXPECT_EQ(gGame.run(), 1);
    EXPECT_EQ(stepsWhenPaused, 3);
    // Passes 1 to 3 (3 opened the menu), then 4 and 5 after it: the sound is off under the menu and on
    // again after it.
    EXPECT_EQ(soundByPass_, (std::vector<int>{0, 1, 1, 1, 1}));
    EXPECT_EQ(soundUnderMenu, 0);
    const auto& log = toolkitDialogLog();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().title, "Game paused");
}

TEST_F(GameLoop, ThePauseMenusSaveGameAsksForANameAndSaves) {
    onPass_ = [](int pass) {
        if (pass == 2) gKeyState->pressKey(1); // Escape
        if (pass == 4) gScript.halted = 1;
    };
    for (int i = 0; i < 3; ++i)
        screen_->thenKey(kKeyDown); // "Save game", the fourth item
    screen_->thenKey(kKeyEnter, '\r');
    screen_->idle(2);
    screen_->thenType("slot");
    screen_->thenKey(kKeyEnter, '\r');
    EXPECT_EQ(gGame.run(), 1);
    EXPECT_FALSE(screen_->stuck);
    // The prompt gives the name in capitals; the data path matches without regard to case.
    EXPECT_GT(getFileSize("save", "slot.mor"), 4);
    EXPECT_EQ(strcasecmp(lastFileName, "slot.mor"), 0);
    lastFileName[0] = 0;
}

// A puzzle screen open over the game: Escape closes it (no pause menu, and not the screen's own
// "ExitFromPuzzle", which only its power switch raises); the hero's death closes it too.
TEST_F(GameLoop, EscapeOrTheHerosDeathClosesAnOpenPuzzleScreen) {
    ASSERT_TRUE(writeRecorderArt(screen_->root()));
    ASSERT_TRUE(writeRecorderReels(screen_->root()));
    gAudioRecPuzzle.reset(); // as the start-up does: the reels' model names
    for (const bool dies : {false, true}) {
        SCOPED_TRACE(dies ? "death" : "Escape");
        const SLocalHero local(screen_->root());
        static int openAfter = -1;
        openAfter = -1;
        passes_ = 0;
        gScript.halted = 0;
        gEventList.clear();
        onPass_ = [dies](int pass) {
            if (pass == 2) gEventList.runScript("activatePuzzle(audioRec)");
            if (pass == 3) {
                EXPECT_EQ(CPuzzle::active(), &gAudioRecPuzzle);
                if (dies)
                    localHero()->wasCreated = 2;
                else
                    gKeyState->pressKey(kKeyEsc);
            }
            if (pass == 4) {
                openAfter = CPuzzle::active() != nullptr;
                localHero()->wasCreated = 1;
                gScript.halted = 1;
            }
        };
        const size_t dialogs = toolkitDialogLog().size();
        EXPECT_EQ(gGame.run(), 1);
        EXPECT_EQ(passes_, 4);
        EXPECT_EQ(openAfter, 0);
        EXPECT_EQ(gEventList.isRaised("ExitFromPuzzle"), 0);
        EXPECT_EQ(toolkitDialogLog().size(), dialogs) << "no menu opens";
    }
    gAudioRecPuzzle.reset();
}

// A puzzle screen stands for the whole frame: the local hero's weapon box, still showing when the screen
// opens (a restored game shows it for 5 s), is not drawn over it; closed, the box shows again.
TEST_F(GameLoop, AnOpenPuzzleScreenHidesTheInventoryDisplay) {
    ASSERT_TRUE(writeRecorderArt(screen_->root()));
    ASSERT_TRUE(writeRecorderReels(screen_->root()));
    ASSERT_TRUE(fixture::writeItemModels(screen_->root()));
    gAudioRecPuzzle.reset();
    const SLocalHero local(screen_->root());
    CInventory& inventory = local.hero->inventories[0];
    auto* gun = static_cast<CWeapon*>(createActor("CGun"));
    inventory.addItem(gun, 0);
    inventory.nextWeapon(gun, 5, 1);
    const float savedTime = gGame.frameTime;
    gGame.frameTime = 0; // the reels stand still
    CPuzzle::activate(&gAudioRecPuzzle, 1);
    inventory.weaponBoxTime = 0;
    draw2DPass();
    const std::vector<uint32_t> screenAlone = frameBufferPixels();
    inventory.showWeaponBox(0);
    draw2DPass();
    const std::vector<uint32_t> withBox = frameBufferPixels();
    closePuzzles();
    draw2DPass();
    const std::vector<uint32_t> closed = frameBufferPixels();
    int overScreen = 0, overClosed = 0;
    for (size_t i = 0; i < screenAlone.size(); ++i) {
        overScreen += withBox[i] != screenAlone[i];
        overClosed += closed[i] != screenAlone[i];
    }
    EXPECT_EQ(overScreen, 0) << "the weapon box is drawn over the screen";
    EXPECT_GT(overClosed, 0) << "the weapon box shows once the screen is closed";
    inventory.removeItem(gun, 1);
    gGame.frameTime = savedTime;
    gAudioRecPuzzle.reset();
}

TEST_F(GameLoop, ClosingTheWindowEndsEveryModalWaitAndTheLoop) {
    // Under the pause menu, and with a dead hero under the Game Over menu: neither waits on.
    for (int dead : {0, 1}) {
        const SLocalHero local(screen_->root());
        onPass_ = [dead](int pass) {
            if (pass == 2) {
                if (dead) localHero()->wasCreated = 2;
                gKeyState->pressKey(1); // Escape: the pause menu, or (dead) the end of the loop
            }
        };
        passes_ = 0;
        screen_->then([] { gQuitRequested = 1; });
        EXPECT_EQ(gGame.run(), 0);
        EXPECT_EQ(passes_, 2);
        gQuitRequested = 0;
    }
}

// F4 in developer mode saves the frame after the highest existing screenshot, with the developer
// overlay on (its sound, texture-cache and polygon lines drawn from the real counters).
TEST_F(GameLoop, F4InDeveloperModeSavesTheNextScreenshotReadableAsPcx) {
    screen_->write("vantor2.pcx", "x");
    const int savedDeveloper = gGame.developerMode, savedDebugInfo = gGame.showDebugInfo;
    gGame.showDebugInfo = 1;
    onPass_ = [](int pass) {
        gGame.developerMode = 1; // the loop's start reads it from the environment
        if (pass == 2) gKeyState->pressKey(62);
        if (pass == 3) gScript.halted = 1;
    };
    EXPECT_EQ(gGame.run(), 1);
    gGame.developerMode = savedDeveloper;
    gGame.showDebugInfo = savedDebugInfo;
    std::string size;
    if (std::FILE* pipe = popen("identify -format '%w %h' vantor3.pcx 2>&1", "r")) {
        char buffer[128] = {};
        if (std::fgets(buffer, sizeof buffer, pipe)) size = buffer;
        pclose(pipe);
    }
    EXPECT_EQ(size, "640 480");
    EXPECT_FALSE(std::filesystem::exists("vantor4.pcx")); // one press, one picture
}

// The card chosen in the settings goes to the renderer plug-in when the game's display mode is set; card 0
// (the settings' default) selects nothing.
TEST_F(GameLoop, TheGameModeSelectsTheCardOfTheSettings) {
    const int savedBoard = currentBoard, savedCard = gApiCard;
    onPass_ = [](int) { gScript.halted = 1; };
    const struct { int board, cardBefore, cardAfter; } cases[] = {{2, 0, 2}, {0, 5, 5}};
    for (const auto& c : cases) {
        currentBoard = c.board;
        gApiCard = c.cardBefore;
        EXPECT_EQ(gGame.run(), 1);
        EXPECT_EQ(gApiCard, c.cardAfter) << "board " << c.board;
    }
    currentBoard = savedBoard;
    gApiCard = savedCard;
}

// The start of a loop prints the heap report between the memory sizes and the hook's banner.
TEST_F(GameLoop, TheStartPrintsTheHeapReportBeforeTheBanner) {
    static std::string console;
    onPass_ = [](int) {
        console.clear();
        for (char c : gConsole->text)
            if (c) console += c;
        gScript.halted = 1;
    };
    EXPECT_EQ(gGame.run(), 1);
    // The sanitizers' allocator keeps glibc's figures at zero: the report then says the heap is empty.
    std::smatch report;
    ASSERT_TRUE(std::regex_search(
        console, report,
        std::regex("Blocks: [0-9]+ Total: [0-9]+\\.[0-9]k Max: [0-9]+\\.[0-9]k|Heap is empty\\.")))
        << console;
    const size_t at = static_cast<size_t>(report.position(0));
    EXPECT_LT(console.find("Swap file: "), at);
    EXPECT_GT(console.find("GameHook enabled."), at);
}

// The live-sound list (from y = 55, 11 pixels a line) and the heap report (at height - 66) are drawn while
// switched on: a frame drawn with them differs from one drawn without only in those two bands of text.
TEST_F(GameLoop, TheSoundListAndTheHeapReportDrawTheirLinesOnly) {
    screen_->write("sound/hum.wav", wavFile(pcm16Bytes(sineTone16(22050, 1, 22050, 300.0))));
    static platform::PresentedFrame with, without;
    onPass_ = [](int pass) {
        if (pass == 2) {
            gGame.memoryDebug = 1;
            gShowSoundList = 1;
            EXPECT_NE(startSfx2D("hum.wav"), 0);
        }
        if (pass == 4) {
            EXPECT_TRUE(platform::readPresentedFrame(with)); // the frame of pass 3
            gGame.memoryDebug = 0;
            gShowSoundList = 0;
        }
        if (pass == 6) {
            EXPECT_TRUE(platform::readPresentedFrame(without)); // the frame of pass 5
            gScript.halted = 1;
        }
    };
    EXPECT_EQ(gGame.run(), 1);
    gShowSoundList = 0;
    ASSERT_EQ(with.width, 640);
    ASSERT_EQ(without.height, 480);
    int inList = 0, inReport = 0, elsewhere = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            if (with.at(x, y) == without.at(x, y)) continue;
            if (y >= 55 && y < 66)
                ++inList;
            else if (y >= 480 - 66 && y < 480 - 55)
                ++inReport;
            else
                ++elsewhere;
        }
    EXPECT_GT(inList, 0);
    EXPECT_GT(inReport, 0);
    EXPECT_EQ(elsewhere, 0);
}

TEST_F(GameLoop, TimingModeOnePrintsEachStepsLabelInOrder) {
    gConsole->clear();
    gGame.timingMode = 1;
    gGame.frameTime = 0.0625f;
    gGame.simulate();
    gGame.timingMode = 0;
    const std::string text(gConsole->text, sizeof gConsole->text);
    const char* labels[] = {
        "gFilterFX->process() :", "gScript->process() :",    "gSet->process() :", "gGore->process() :",
        "gFire->process() :",     "gEventList->process() :", "gSit->process() :", "simulate :"};
    size_t at = 0;
    for (const char* label : labels) {
        const size_t next = text.find(label, at);
        EXPECT_NE(next, std::string::npos) << label;
        if (next != std::string::npos) at = next;
    }
}

} // namespace
