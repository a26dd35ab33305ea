/*
 * Brings the program's subsystems up and takes them down, each in one fixed sequence, tracing the
 * steps to the debug output. startUp runs straight through, and steps rely on earlier ones, such
 * as messages before translated texts and the display mode before pictures are loaded. The two
 * memory figures are read part-way through it to decide on the warning boxes. shutDown has no
 * checks of its own and expects a start-up that ran to its end.
 */
#include "core/startup/startup.h"

#include "core/base/fatal.h"
#include "core/font/font_set.h"
#include "core/frontend/backdrop.h"
#include "core/frontend/frontend.h"
#include "core/game/game.h"
#include "core/light/filter.h"
#include "core/math/spline.h"
#include "core/mission/mission.h"
#include "core/model/keyframed_manager.h"
#include "core/model/skeleton.h"
#include "core/net/net_game.h"
#include "core/puzzle/puzzle.h"
#include "core/sound/sound.h"
#include "engine/2d/alpha_bitmap.h"
#include "engine/2d/buffer_ops.h"
#include "engine/file/file.h"
#include "engine/fixed/fixed_view.h"
#include "engine/ini/settings.h"
#include "engine/mini3d/mini3d.h"
#include "engine/plugin/renderer_plugin.h"
#include "engine/pod/pod.h"
#include "engine/raster/rasterizer.h"
#include "engine/render/interpreter.h"
#include "platform/system.h"
#include "engine/toolkit/edittool.h"
#include "sound/sndmain.h"
#include "support/message/message.h"
#include "wincore/controller/joystick.h"
#include "wincore/cpu.h"
#include "wincore/display/frame_buffer.h"
#include "wincore/movie/movie.h"
#include "wincore/timer.h"

#include <cstdio>
#include <string>
#include <sys/stat.h>

// Both figures must be filled in before startUp runs: left at zero they are below the limits, and
// both warning boxes appear.
uint64_t gPhysicalMemory = 0;
uint64_t gFreePageFile = 0;

namespace {
constexpr char kCopyToHardDrive[] = "Please copy Morvale to your hard drive";
constexpr uint64_t kLowPhysicalMemory = 62914560; // 60 MiB, while the text asks for 64
constexpr uint64_t kLowSwapSpace = 209715200;     // 200 MiB

// One line per step in the error log, so a run's order of bring-up and take-down can be read back.
void trace(const char* phase, const char* step) {
    std::string line = std::string(phase) + ": " + step + "\n";
    platform::debugOutput(line.c_str());
}

void openErrorLog() {
    if (std::FILE* existing = std::fopen("stderr.txt", "r")) {
        std::fclose(existing);
        // An existing file may be read-only, which would make the probe below fail, so its owner
        // is given read, write and execute rights first.
        if (chmod("stderr.txt", S_IRUSR | S_IWUSR | S_IXUSR) != 0) FATAL("%s", kCopyToHardDrive);
    }
    // Checked before the stream is moved, so a refusal still reaches the old standard error.
    std::FILE* probe = std::fopen("stderr.txt", "w");
    if (!probe) FATAL("%s", kCopyToHardDrive);
    std::fclose(probe);
    // A failed freopen has already closed the old stream, so no message is tried; the process ends
    // with status 1, without exit handlers.
    if (!std::freopen("stderr.txt", "w", stderr)) std::_Exit(1);
}

// The logo stays on the screen for the rest of the start-up; the bitmap itself is freed at once.
void showLogo() {
    CAlphaBitmap logo;
    logo.load("test_logo", 640, 480);
    logo.draw(0, 0, 0xFFFF);
    flipScreen();
}

void firstRun() {
    if (!firstTimeFlag) return;
    // Cleared before the calibration, so a later call returns at once.
    firstTimeFlag = 0;
    gGame.gamePIXX = 640;
    gGame.gamePIXY = 480;
    gGame.gameBPP = 32;
    useDirect3D = 0;
    calibrateMonitor();
}
} // namespace

// Writes each text when its figure is strictly below the limit, and leaves it empty otherwise. The
// size holds for both buffers, and a longer text is cut to fit. A figure of 52428800 bytes is
// divided by 1048576 and shown as 50.0; exactly 62914560 bytes of memory gives no warning.
void memoryWarningTexts(uint64_t physicalMemory, uint64_t freePageFile, char* physicalText, char* swapText,
                        int size) {
    const size_t n = static_cast<size_t>(size);
    physicalText[0] = swapText[0] = 0;
    if (physicalMemory < kLowPhysicalMemory)
        std::snprintf(physicalText, n, "%s%.1f%s\n%s\n%s\n%s\n%s", translateMessage("Windows is reporting "),
                      static_cast<double>(physicalMemory) / 1048576.0, translateMessage("MB of system RAM."),
                      translateMessage("Morvale requires at least 64MB of system RAM."),
                      translateMessage("If you think you have at least 64MB of system RAM"),
                      translateMessage("then ignore this message."),
                      translateMessage("See README.TXT for more information."));
    if (freePageFile < kLowSwapSpace)
        std::snprintf(swapText, n, "%s%.1f%s\n%s\n%s", translateMessage("Windows is reporting "),
                      static_cast<double>(freePageFile) / 1048576.0,
                      translateMessage("MB of free swap disk space."),
                      translateMessage("Morvale runs best with at least 200MB free."),
                      translateMessage("See README.TXT for more information."));
}

void showMemoryWarnings() {
    char physical[1024], swap[1024];
    // One size is passed for two buffers, so physical and swap must keep equal lengths.
    memoryWarningTexts(gPhysicalMemory, gFreePageFile, physical, swap, sizeof physical);
    // The finished text goes through %s, so a percent sign in a translation is not taken for a
    // format.
    if (physical[0]) CEditorTools::showWarning("%s", physical);
    if (swap[0]) CEditorTools::showWarning("%s", swap);
}

void startUp() {
    gClearDepth = 0x10000;
    gInvertedDepth = 0;
    gMini3DPluginFlag = 1;
    trace("start-up", "renderer shared values");
    openErrorLog();
    trace("start-up", "error log");
    loadSettings();
    trace("start-up", "settings");
    // Assigned after loadSettings, so it replaces any value the settings gave it.
    useAGPFlag = 2;
    CPod::init(&gPod);
    trace("start-up", "archives");
    addGetFileInfoHook(podFileInfoHook);
    addGetFileInfoHook(getDiskFileInfo);
    trace("start-up", "file hooks");
    // Loaded ahead of the first translateMessage call, which is in the processor check just below.
    loadMessages("msglist.txt");
    trace("start-up", "messages");
    initCpuFeatures();
    if (!gHasMMX) FATAL("%s", translateMessage("This CPU does not have an MMX unit."));
    trace("start-up", "processor");
    initSinCosTables();
    initSplines(); // the maths modules' start-up hooks
    trace("start-up", "sine tables");
    init3D();
    init2D();
    trace("start-up", "3D and 2D");
    initTimer();
    initJoystick();
    trace("start-up", "timer and controller");
    // CAlphaBitmap converts its palette to the current display depth while loading, so the mode
    // must be set before showLogo.
    if (!setScreenResolution(640, 480, 32))
        FATAL(
            "Unable to set 640x480x32bpp.  Please make sure that you have a video card with a minimum of 2MB "
            "of RAM, and the latest DirectDraw video drivers.");
    trace("start-up", "display mode");
    platform::debugOutput((std::string(rendererStatus()) + "\n").c_str());
    CMini3D::init();
    initFonts();
    trace("start-up", "fonts");
    showMemoryWarnings();
    trace("start-up", "memory warnings");
    firstRun();
    trace("start-up", "first run");
    // A missing movie is not fatal; the result merely picks the trace text.
    int played = playMovie("video", "opening.avi");
    trace("start-up", played ? "opening movie played" : "opening movie missing");
    // The logo is blended over the frame, so anything left there would show through its clear
    // pixels.
    clearFrameBuffer();
    showLogo();
    trace("start-up", "logo");
    gSound.init();
    trace("start-up", "sound");
    gSit.init();
    trace("start-up", "mission");
    makeSpotFilters();
    trace("start-up", "spot filters");
    gMouse.loadCursors();
    trace("start-up", "mouse cursors");
    gNetGame.init();
    openNetFrameLogFromEnvironment();
    trace("start-up", "network");
    resetPuzzles();
    trace("start-up", "puzzles");
    // The display driver's registry switch of the original platform has no meaning here: not written.
}

void shutDown() {
    resetPuzzles();
    trace("shut-down", "puzzles");
    gNetGame.shutdown();
    trace("shut-down", "network");
    gMouse.shutdown();
    trace("shut-down", "mouse cursor");
    gSit.shutDown();
    trace("shut-down", "mission");
    shutdownSound();
    trace("shut-down", "sound");
    flushKeyFramedModels();
    flushSkeletons();
    trace("shut-down", "models");
    closeTimer();
    trace("shut-down", "timer");
    CMini3D::shutdown();
    shutdown2D();
    trace("shut-down", "2D");
    close3D();
    freeSinCosTables(); // the counterpart of the start-up's tables, after the 3D engine
    trace("shut-down", "3D");
    freeFonts();
    trace("shut-down", "fonts");
    closeJoystick();
    trace("shut-down", "controller");
    gPod.dismountAll();
    trace("shut-down", "archives");
    // Written last, so the settings are saved as the steps above left them.
    saveSettings();
    trace("shut-down", "settings");
}
