// The game loop of a running mission: the start, one pass, the menus and the end of CGame::run, the
// frame (doFrame), the simulation step (simulate), the frame timer and the display modes.
#include "core/game/game_loop.h"
#include "core/frontend/frontend.h"
#include "core/net/net_game.h"
#include "engine/render/ruru_model.h"

#include "core/actor/actor_ref_check.h"
#include "core/actor/hero_inventory.h"
#include "core/actor/inventory.h"
#include "core/base/console.h"
#include "core/base/crt_rand.h"
#include "core/base/fatal.h"
#include "core/base/game_hook.h"
#include "core/character/hero.h"
#include "core/event/event_list.h"
#include "core/fire/fire.h"
#include "core/game/game.h"
#include "core/game/game_fonts.h"
#include "core/game/game_loop_local.h"
#include "core/gore/gore.h"
#include "core/journal/field_notes.h"
#include "core/light/filter.h"
#include "core/math/random.h"
#include "core/mission/mission.h"
#include "core/mission/saved_game.h"
#include "core/particle/simple_particle_system.h"
#include "core/puzzle/puzzle.h"
#include "core/script/script.h"
#include "core/set/loading_indicator.h"
#include "core/set/set.h"
#include "core/set/train_ground.h"
#include "core/set/water.h"
#include "core/set/weather.h"
#include "core/sound/sound.h"
#include "core/startup/startup.h"
#include "engine/2d/draw2d.h"
#include "engine/ini/settings.h"
#include "engine/plugin/renderer_plugin.h"
#include "engine/raster/rasterizer.h"
#include "engine/render/renderer.h"
#include "engine/toolkit/edittool.h"
#include "engine/toolkit/strlist.h"
#include "support/message/message.h"
#include "wincore/display/frame_buffer.h"
#include "wincore/input.h"
#include "wincore/timer.h"
#include "wincore/window.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// Runs a mission from setup to teardown: run prepares the globals, repeats onePass until one asks
// to leave, and then cleans up whatever the reason for leaving. A pass handles input, picks the
// camera, calls doFrame, runs the menus and shows the picture. Within a drawn frame the scene is
// rendered before the simulation, so it shows the state left by the previous step. The timer is
// read after the simulation, and the time it measures becomes the length of the next step. Skipped
// cinematics and waiting network frames take a shorter path that simulates without drawing.
void (*gSimulateStepHook)() = nullptr;

// The actor the director follows: the script's focus, else the local hero.
CVantorActor* focusActor() {
    if (gScript.focusActor) return gScript.focusActor;
    return localHero();
}

void CGame::setHeadView(int on) {
    // An unchanged value returns early, so the camera work below happens once, on the change from
    // on to off. onePass and startOfRun clear headView directly and so bypass it.
    if (headView == on) return;
    headView = on;
    if (!on) headViewClosed();
}

void CGame::setHeadView2(int on) {
    if (monsterVision == on) return;
    monsterVision = on;
    if (!on) headViewClosed();
}

// A full pass of the director for the script's focus; a kept camera shows its backdrop again (a set
// showing no camera has none to show).
void CGame::headViewClosed() {
    const int switched = gSet->chooseCamera(focusActor(), 1);
    // The full choice above has already answered any pending change of focus. Left set, the flag
    // would be passed as the mode of the next pass's choice and repeat the work.
    gScript.focusChanged = 0;
    if (!switched && gSet->currentCamera >= 0) gSet->refreshCameraView();
}

namespace {

constexpr int kKeyEscape = 1;
constexpr int kKeyEnter = 28;
constexpr int kMaxStepTicks = 16384; // 0.25 s

int clampToInt(uint64_t value) {
    // The console prints these sizes with %d, so larger ones stop at INT_MAX: 8 GB shows as
    // 2147483647.
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

void printTiming(const char* label, uint32_t startTick) {
    const uint32_t elapsed = readTimer() - startTick;
    // The timer counts 18 * 65536 = 1179648 per second, so an elapsed count of 1179648 gives 1000
    // ms.
    const double ms = elapsed / 18.0 / 65536.0 * 1000.0;
    const float step = gGame.frameTime;
    // Prints the cost per second of game time, not the bare duration: 5 ms spent in a 0.02 s step
    // shows as 250.00. A zero step prints 0 rather than dividing by it.
    gConsole->printf("%s : %3.2f ms\n", label, step != 0.0f ? ms / step : 0.0);
}

// The director's choice for the focus actor; a change of camera restarts the frame timer (a choice that
// keeps the camera, as without any actor to follow, does not).
void chooseCamera(int mode) {
    const int before = gSet->currentCamera;
    gSet->chooseCamera(focusActor(), mode);
    // Restarting the timer keeps the time spent switching the view out of the next simulation
    // step.
    if (gSet->currentCamera != before) gGame.resetFrameTimer();
    gScript.focusChanged = 0;
}

void showCurrentCamera() {
    if (gGame.cameraIndex >= 0 && gGame.cameraIndex < gSet->cameraCount)
        gSet->setCameraView(gGame.cameraIndex);
}

// A step timed in timingMode 1 under its label.
template <typename Step> void timed(const char* label, Step step) {
    // The start tick is a single global, so timed steps must not be nested: an inner one would
    // overwrite the outer one's start. Other nonzero modes print only the totals of simulate and
    // doFrame.
    if (gGame.timingMode == 1) beginTiming();
    step();
    if (gGame.timingMode == 1) endTiming(label);
}

enum class PassEnd { Continue, Leave };

// The pause menu; Leave when the player quits.
PassEnd pauseMenu() {
    gSound.stopGameSound();
    CPickList list;
    const char* items[] = {"Return", "Options", "Load game", "Save game", "Quit", "Skip cinematic."};
    // The case numbers below are positions in this list, so the optional entry has to stay last.
    // It is offered only in letterbox mode 1.
    const int count = gGame.letterboxMode == 1 ? 6 : 5;
    for (int i = 0; i < count; ++i)
        list.add(translateMessage(items[i]));
    // Saving, entry 3, is disabled in every letterbox mode, including those that do not offer the
    // skip entry.
    if (gGame.letterboxMode != 0) list.enableItem(3, 0);
    const int choice = list.run(translateMessage("Game paused"), 0, 0);
    PassEnd end = PassEnd::Continue;
    switch (choice) {
    case 1:
        gKeyState->setExtendedKeys(0);
        gGame.restoreMenuRes();
        optionMenu(1);
        gGame.setGameRes();
        gKeyState->setExtendedKeys(gGame.slewMode == 0 && !netMenuOpen);
        showCurrentCamera();
        if (FrameBuffer.height > 240)
            useNormalFont();
        else
            useSmallFont();
        break;
    case 2:
        gGame.requestRestore();
        break;
    case 3:
        gGame.saveGame(nullptr);
        break;
    case 4:
        if (CEditorTools::askYesNo("%s", translateMessage("Quit"))) end = PassEnd::Leave;
        break;
    case 5:
        gGame.stopScreenTransition();
        // When the script can't skip by itself, this flag makes the following frames simulate
        // undrawn until simulate finds the letterbox gone.
        if (!gScript.skipCinematic()) gGame.skipCinematic = 1;
        break;
    default:
        break;
    }
    flushInput();
    // Sound stays off while a cinematic is being skipped; simulate starts it again when the skip
    // ends.
    if (!gGame.skipCinematic) gSound.startGameSound();
    if (CHero* hero = localHero()) hero->aimMode = gGame.aimMode;
    return end;
}

void openNetMenu(const char* leave, const char* question) {
    gNetMenu.clear();
    gNetMenu.add(translateMessage(leave));
    gNetMenu.add(translateMessage("Return to game"));
    // This menu does not stop the game: it is only opened here, menus polls it on later passes and
    // draw2DPass draws it. Entry 0 must remain the one that leaves, because menus tests for that
    // index.
    gNetMenu.open(translateMessage(question), 1, 0);
    netMenuOpen = 1;
}

// The menus of one pass; `shown` is set when a modal menu ran.
PassEnd menus(bool& shown) {
    if (netMenuOpen) {
        // The list can be emptied while the flag is still set, for example by a clear elsewhere,
        // so the flag is brought back in line before polling.
        if (gNetMenu.getCount() == 0) {
            netMenuOpen = 0;
            return PassEnd::Continue;
        }
        const int choice = gNetMenu.process();
        // -2 leaves the menu open for another pass. Any other result closes it, and only entry 0
        // also disconnects and leaves the run.
        if (choice == -2) return PassEnd::Continue;
        flushInput();
        CEditorTools::closeWindow();
        gNetMenu.clear();
        netMenuOpen = 0;
        if (choice == 0) {
            gNetGame.disconnect(true);
            return PassEnd::Leave;
        }
        return PassEnd::Continue;
    }
    if (!gKeyState->wasPressed(kKeyEscape)) return PassEnd::Continue;
    gNetMenu.clear();
    gGame.singleStep = 0;
    // Each press of Escape does one thing, and the order matters: open notes or a puzzle are
    // closed first, and only with neither open does the key reach the death state or a menu.
    if (gFieldNotes.open) {
        gFieldNotes.open = 0;
    } else if (CPuzzle::active()) {
        closeActivePuzzle();
    } else if (localHeroDeathState() > 1) {
        return PassEnd::Leave;
    } else if (gNetGame.mode == CNetGame::kModeClient) {
        openNetMenu("Leave network game",
                    "You are connect to a network game.\nDo you want to leave the game?");
    } else if (gNetGame.mode == CNetGame::kModeServer) {
        openNetMenu("Abort network game", "You are hosting a network game.\nDo you want to abort the game?");
    } else {
        shown = true;
        return pauseMenu();
    }
    return PassEnd::Continue;
}

// "Game Over" after the hero's death: until "Load game" or "Quit" (Escape shows the menu again).
void gameOverMenu() {
    for (;;) {
        CPickList list;
        list.add(translateMessage("Load game"));
        list.add(translateMessage("Quit"));
        const int choice = list.run(translateMessage("Game Over"), 0, 0);
        if (choice == 0) gGame.requestRestore();
        // A negative choice builds the menu again, unless the program is being asked to quit,
        // which would otherwise keep the loop from ending.
        if (choice >= 0 || gQuitRequested) return;
    }
}

void startOfRun() {
    CGame& g = gGame;
    gConsole->clear();
    gConsole->printf("Morvale is alive and kicking\n");
    gConsole->printf("game.cpp built on %s %s\n\n", __DATE__, __TIME__);
    gConsole->printf("System RAM: %d\n", clampToInt(gPhysicalMemory));
    gConsole->printf("Swap file: %d\n", clampToInt(gFreePageFile));
    gConsole->printf("\n");
    char heapReport[256];
    CEditorTools::getHeapReport(heapReport, sizeof heapReport);
    gConsole->printf("%s\n", heapReport);
    gGameHook->printBanner();
    int stackMarker = 0;
    // The address of a local variable stands in for the stack pointer, cut to 32 bits for the
    // format.
    gConsole->printf("ESP: %08X\n", static_cast<unsigned>(reinterpret_cast<uintptr_t>(&stackMarker)));

    // gGame outlives a run, so views, debug switches and the pending picture of an earlier mission
    // are cleared here rather than carried into this one.
    g.cameraIndex = 0;
    g.slewMode = 0;
    g.virtualDirector = 1;
    g.showDebugInfo = g.showRenderDebug = g.showLightDepthMaps = 0;
    g.godMode = g.gratuitousDismemberment = g.enemiesFrozen = g.eventDebug = g.scriptDebug = 0;
    g.showConsole = 0;
    g.timeFactor = 1.0f;
    g.lightDebug = g.lightDebug2 = g.memoryDebug = 0;
    g.pendingPicture[0] = '\0';
    g.pictureWidth = g.pictureHeight = 0;
    g.inSimulate = g.skipCinematic = g.fpsTest = g.controlsDisabled = g.timingMode = 0;
    g.showQuickHelp = g.headView = g.monsterVision = g.heroActionFlag = 0;
    g.headViewDebug = g.characterDebug = 0;
    netMenuOpen = 0;
    gFieldNotes.open = 0;
    closePuzzles();
    g.developerMode = 0;

    g.setGameRes();
    if (std::getenv("QUICKFERN")) g.developerMode = 1;
    std::snprintf(gFlashlightLight.name, sizeof gFlashlightLight.name, "Flashlight");
    gFlashlightLight.init();
    gFlashlightLight.fieldOfView = 32.0f;
    gSet->initScene();
    // Waiting light states are applied once, after initScene, and the flag is dropped so that a
    // later run does not use them again. The fires are reset only when there are none waiting.
    if (gSavedLightStates.waiting) {
        gSavedLightStates.waiting = 0;
        applySavedLightStates();
    } else {
        gFire.reset();
    }
    // The pick-ups' sparkles belong to no mission and no saved game: none of an earlier run's live on.
    gParticleSystem.clear();
    // Limits gamma to 0x8000..0x10000 and keeps the limited value in the game, so a stored 0
    // becomes 0x8000 before the set receives it.
    if (g.gamma < 0x8000) g.gamma = 0x8000;
    if (g.gamma > 0x10000) g.gamma = 0x10000;
    gSet->setGamma(g.gamma);
    g.clearMessages();
    gNetMenu.clear();
    if (g.virtualDirector)
        gSet->chooseCamera(focusActor(), 1);
    else
        showCurrentCamera();
    g.stopScreenTransition();
    gSet->reloadTextures();
    gFire.loadModels();
    gGore.loadTextures();
    if (localInventory()) CInventory::loadArt();
}

// One pass of the loop; Leave ends it with `result`.
PassEnd onePass(int& result, bool& soundStarted) {
    CGame& g = gGame;
    gKeyState->setExtendedKeys(g.slewMode == 0 && !netMenuOpen);
    g.hotKeys();
    g.updateMessages();
    g.processTweakKeys();
    g.playerControls();
    // Any death state closes the full-screen views. This has to come before the camera choice,
    // which is not made while headView is set.
    if (localHeroDeathState() != 0) {
        g.headView = 0;
        gFieldNotes.open = 0;
        closeActivePuzzle();
    }
    // With no camera current, a choice in mode 2 is forced even when the director is off.
    // Otherwise the director's choice is held back during skipping, waiting network frames and the
    // head view.
    if (gSet->currentCamera < 0) {
        gScript.focusChanged = 2;
        chooseCamera(gScript.focusChanged);
    } else if (g.virtualDirector && !g.skipCinematic && !gNetGame.nextFrameReady && !g.headView) {
        chooseCamera(gScript.focusChanged);
    }
    g.doFrame();
    checkActorReferencesAfterFrame();
    bool menuShown = false;
    const PassEnd menuEnd = menus(menuShown);
    // Nothing is presented while frames are being skipped or after a modal menu ran. Window
    // messages are still pumped, and frameCount does not advance.
    if (g.skipCinematic || gNetGame.nextFrameReady || menuShown) {
        pumpMessages();
    } else {
        if (gAccelerated) {
            // Drawn 0: a frame nobody drew into through the plug-in's lent frame is the software frame.
            apiToggle(0);
            pumpMessages();
        } else {
            flipScreen();
        }
        ++g.frameCount;
    }
    if (gFocusRegained) {
        gFocusRegained = 0;
        showCurrentCamera();
    }
    // Leaving is handled only after the picture was shown and the messages pumped, so a quit that
    // arrived during this very pass is noticed at once.
    if (menuEnd == PassEnd::Leave || gQuitRequested) return PassEnd::Leave;
    if (localHeroDeathState() == 2 && gKeyState->wasPressed(kKeyEnter)) return PassEnd::Leave;
    if (gScript.halted) {
        // The only place that sets 1: a run ended by the script returns 1, one ended by quitting,
        // death or a restore returns 0.
        result = 1;
        return PassEnd::Leave;
    }
    g.showPendingBitmap();
    if (g.singleStep) waitForTypedKey();
    if (g.restorePending) {
        result = 0;
        return PassEnd::Leave;
    }
    // Game sound starts after the first complete pass. The flag belongs to run, so this happens at
    // most once per run.
    if (!soundStarted) {
        soundStarted = true;
        gSound.startGameSound();
    }
    return PassEnd::Continue;
}

void endOfRun() {
    CGame& g = gGame;
    // The menu comes before the teardown, while the scene and game resolution still stand. It is
    // passed over when a restore or a quit has already been requested.
    if (localHeroDeathState() == 2 && !g.restorePending && !gQuitRequested) gameOverMenu();
    g.bodyCount = gSit.getBodyCount();
    gKeyState->setExtendedKeys(0);
    gSound.stopGameSound();
    closePuzzles();
    g.restoreMenuRes();
    clearTypedKeys();
    gSet->releaseScene();
    g.timeFactor = 1.0f;
    gNetMenu.clear();
    CInventory::freeArt();
}

} // namespace

int CGame::run() {
    startOfRun();
    int result = 0;
    // If the first sync fails the second is not tried. Either failure skips the loop, yet endOfRun
    // still undoes the setup and the result is 0.
    if (gNetGame.syncPlayers(3) && gNetGame.syncPlayers(4)) {
        if (gNetGame.mode != CNetGame::kModeNone) gNetGame.state = CNetGame::kPlaying;
        // Without this the time spent loading and waiting for players would count towards the
        // first measured step.
        resetFrameTimer();
        clearControls();
        gNetGame.processServerFrame();
        gLevelIndicator.end();
        if (CHero* hero = localHero()) hero->aimMode = aimMode;
        showStatistics = 0;
        bool soundStarted = false;
        while (onePass(result, soundStarted) == PassEnd::Continue) {
        }
    }
    endOfRun();
    return result;
}

void CGame::doFrame() {
    const uint32_t paintStart = readTimer();
    if (skipCinematic || gNetGame.nextFrameReady) {
        slewMode = 0;
        gNetGame.processClientFrame();
        simulate();
        // simulate may have just ended the skip, so the flag is read again: while skipping goes
        // on, the next step is a fixed quarter second, otherwise it is measured.
        if (skipCinematic)
            slamDT(0.25f);
        else
            updateFrameTimer();
        gNetGame.processServerFrame();
        return;
    }
    // Kept in a local so that the device opened here is closed at the end even if gAccelerated
    // changes during the simulation.
    const bool accelerated = gAccelerated != 0;
    gPolygonCount = 0; // the overlay shows this frame's count
    if (accelerated) openScreenDevice();
    if (showLightDepthMaps) fillRect(0, 0, FrameBuffer.width - 1, FrameBuffer.height - 1, 0);
    // Decided once before the simulation and used again for the static lights, so notes or a
    // puzzle opened during the step do not split the scene's drawing. Monster vision is not
    // tested, so the scene is still rendered under it.
    const bool sceneShown = !gFieldNotes.open && !headView && !CPuzzle::active();
    // The set render draws the inventory boxes' backdrops and item models; a set without a camera (none
    // to choose) shows no scene, only those.
    if (sceneShown && gSet->currentCamera >= 0) {
        gSet->render();
    } else if (sceneShown) {
        if (CInventory* inventory = localInventory()) inventory->drawItemModels();
    }
    if (CPuzzle* screen = CPuzzle::active()) screen->beginFrame();
    gNetGame.processClientFrame();
    // Slewing replaces the whole simulation, sound processing included, so mission time stands
    // still. The timer below keeps running, which gives the slew keys their frameTime.
    if (slewMode) {
        runSlew();
    } else {
        simulate();
        gSound.process();
    }
    updateFrameTimer();
    gNetGame.processServerFrame();
    if (sceneShown) gSet->renderStaticLights();
    setShadeLevel(0xFFFF);
    if (timingMode != 0) printTiming("screen paint", paintStart);
    if (!fpsTest) draw2DPass();
    if (accelerated) closeScreenDevice();
}

void CGame::simulate() {
    const uint32_t start = readTimer();
    inSimulate = 1;
    const bool network = gNetGame.mode != CNetGame::kModeNone;
    // Reseeded on every step, from the network game's seed or else from the next crtRand value.
    setRandomSeed(network ? static_cast<uint32_t>(gNetGame.randomSeed) : static_cast<uint32_t>(crtRand()));
    updateScreenTransition();
    updateFade();
    // Null by default; an installed hook runs after the reseeding and fades but before the
    // filters, the script and the other systems.
    if (gSimulateStepHook) gSimulateStepHook();
    timed("gFilterFX->process()", [] { gFilterFX.process(); });
    timed("gScript->process()", [] { gScript.process(); });
    if (skipCinematic) {
        if (letterboxMode != 0) {
            // Input is thrown away while the skipped scene lasts, so keys pressed meanwhile do not
            // act afterwards.
            flushInput();
        } else {
            // The letterbox has gone, so the skip ends: the sound silenced by the pause menu
            // returns, the camera is chosen anew and the timer restarts, so the skipped stretch is
            // not measured as one long step.
            skipCinematic = 0;
            gSound.startGameSound();
            gSet->chooseCamera(focusActor(), 2);
            resetFrameTimer();
            gScript.focusChanged = 0;
        }
    }
    timed("gSet->process()", [] { gSet->processLights(); });
    timed("gGore->process()", [] { gGore.process(); });
    gWater.process();
    timed("gFire->process()", [] { gFire.process(); });
    gParticleSystem.process(frameTime);
    timed("gEventList->process()", [] { gEventList.process(); });
    scrollTrainGround(frameTicks);
    gWeather.processWeather(frameTime);
    debugKeys();
    gFieldNotes.process();
    updateActivePuzzle();
    gSet->process();
    timed("gSit->process()", [] { gSit.process(); });
    inSimulate = 0;
    if (timingMode != 0) printTiming("simulate", start);
    // Added last, so the systems above still see the mission time at the start of their step.
    missionTime += frameTime;
}

void CGame::resetFrameTimer() {
    lastTick = static_cast<int>(readTimer());
}

int movieFrameTicks(float framesPerSecond, float timeFactor) {
    // At 25 frames per second and a timeFactor of 1 this is 2621 ticks, at 0.5 it is 1310.
    // framesPerSecond must not be 0.
    return static_cast<int>(65536.0f / framesPerSecond * timeFactor);
}

// The timer wraps about once an hour: the difference is taken on the unsigned 32-bit count.
void CGame::updateFrameTimer() {
    const uint32_t now = readTimer();
    // Unsigned subtraction stays right across the wrap: from 0xFFFFFF00 to 0x100 it gives 512.
    const uint32_t elapsed = now - static_cast<uint32_t>(lastTick);
    lastTick = static_cast<int>(now);
    // Eighteen timer counts make one tick, and 65536 ticks one second. A sixtieth of a second is
    // 19660 counts, or 1092 ticks, and gives a frameTime of about 0.0167.
    uint32_t ticks = elapsed / 18;
    // A long stall is cut to 0.25 s so the simulation never receives one huge step. The cap comes
    // before timeFactor, so a factor of 2 can still yield 0.5 s.
    if (ticks > kMaxStepTicks) ticks = kMaxStepTicks;
    frameTicks = static_cast<int>(static_cast<float>(ticks) * timeFactor);
    // While recording, each step has the length of one movie frame, so slow file writing does not
    // change the speed of the movement in the movie.
    if (gMovieRecorder.recording) frameTicks = movieFrameTicks(gMovieRecorder.framesPerSecond, timeFactor);
    gFrameTicks = frameTicks;
    advanceAnimationClock(frameTicks);
    frameTime = static_cast<float>(frameTicks) / 65536.0f;
}

void CGame::slamDT(float seconds) {
    CGameState::slamDT(seconds);
    // gFrameTicks mirrors frameTicks, as in updateFrameTimer, so code reading the global sees the
    // forced step too.
    gFrameTicks = frameTicks;
}

void CGame::setGameRes() {
    if (currentBoard != 0) apiSelectCard(currentBoard);
    if (FrameBuffer.height != gamePIXY || FrameBuffer.bitsPerPixel != gameBPP) {
        if (!setScreenResolution(gamePIXX, gamePIXY, gameBPP)) {
            // The fallback overwrites the stored size, so later calls ask for 640x480 directly.
            // The colour depth is kept, and a second failure is fatal.
            gamePIXX = 640;
            gamePIXY = 480;
            if (!setScreenResolution(gamePIXX, gamePIXY, gameBPP))
                fatalError("CGame::setGameRes - Unable to set the video mode to %dx%dx%d", gamePIXX, gamePIXY,
                           gameBPP);
        }
    }
    // Done even when the mode already matched, because restoreMenuRes leaves accelerated mode on
    // the way to the menus.
    enterAcceleratedMode();
    gSet->resizeView(FrameBuffer.height);
    if (FrameBuffer.height < 384) useSmallFont();
}

void CGame::restoreMenuRes() {
    leaveAcceleratedMode();
    // Skips the mode change when the height and depth already fit the menus; the width is not
    // compared.
    if (!(FrameBuffer.height == 480 && FrameBuffer.bitsPerPixel == 32)) setScreenResolution(640, 480, 32);
    useNormalFont();
    fillRect(0, 0, FrameBuffer.width - 1, FrameBuffer.height - 1, 0);
    drawPicture("test_logo", 640, 480, 0x8000);
    // Presents the cleared screen with its picture at once, so the last game frame does not linger
    // while the menu is prepared.
    flipScreen();
}

void beginTiming() {
    gTimingStartTick = static_cast<int>(readTimer());
}

void endTiming(const char* label) {
    printTiming(label, static_cast<uint32_t>(gTimingStartTick));
}
