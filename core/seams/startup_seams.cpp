#include "core/seams/startup_seams.h"

#include "core/base/fatal.h"
#include "core/seams/mission_seams.h"
#include "core/startup/startup.h"
#include "engine/file/file.h"
#include "platform/display.h"
#include "platform/message_box.h"
#include "platform/system.h"
#include "wincore/input.h"
#include "wincore/timer.h"
#include "wincore/window.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {
void trace(const char* what) {
    char line[512];
    std::snprintf(line, sizeof line, "[seam] %s\n", what);
    platform::debugOutput(line);
}

// The display stand-in: a frame buffer in memory, copied to the platform's back buffer and flipped.
struct SStandInDisplay {
    bool open = false;
    platform::Surface* primary = nullptr;
    int width = 0, height = 0;
    std::vector<uint32_t> frame;
} gDisplay;
} // namespace

void seamSetRendererSharedValues(int, int, int) {
    trace("renderer shared values");
}
void seamInit3D() {
    trace("init3D");
}
void seamClose3D() {
    trace("close3D");
}

void seamInit2D() {
    trace("init2D");
    gDisplay.open = platform::openDisplayDevice();
}

int seamSetScreenResolution(int width, int height, int bitsPerPixel) {
    trace("setScreenResolution");
    if (!gDisplay.open || !platform::setDisplayMode(width, height, bitsPerPixel)) return 0;
    if (gDisplay.primary) platform::releaseSurface(gDisplay.primary);
    gDisplay.primary = platform::createPrimarySurface(1, platform::SurfaceMemory::System);
    if (!gDisplay.primary) return 0;
    gDisplay.width = width;
    gDisplay.height = height;
    gDisplay.frame.assign(static_cast<size_t>(width) * height, 0);
    return 1;
}

void seamShutdown2DLayer() {
    trace("shutdown2D");
    if (gDisplay.primary) platform::releaseSurface(gDisplay.primary);
    gDisplay.primary = nullptr;
    if (gDisplay.open) {
        platform::restoreDisplayMode();
        platform::closeDisplayDevice();
    }
    gDisplay = SStandInDisplay{};
}

void seamClearFrameBuffer() {
    std::fill(gDisplay.frame.begin(), gDisplay.frame.end(), 0u);
}

void seamPresentFrame() {
    if (gDisplay.primary) {
        platform::Surface* back = platform::backBuffer(gDisplay.primary);
        platform::SurfaceLock lock;
        if (back && platform::lockSurface(back, lock) == platform::DisplayResult::Ok) {
            for (int y = 0; y < gDisplay.height && y < lock.height; ++y)
                std::memcpy(lock.pixels + static_cast<size_t>(y) * lock.pitch,
                            gDisplay.frame.data() + static_cast<size_t>(y) * gDisplay.width,
                            static_cast<size_t>(std::min(gDisplay.width, lock.width)) * 4);
            platform::unlockSurface(back);
            platform::flipSurface(gDisplay.primary);
        }
    }
    pumpMessages();
}

bool seamLockFrameBuffer(uint32_t*& pixels, int& width, int& height, int& pitchInPixels) {
    if (gDisplay.frame.empty()) return false;
    pixels = gDisplay.frame.data();
    width = gDisplay.width;
    height = gDisplay.height;
    pitchInPixels = gDisplay.width;
    return true;
}

void seamFlushInput2D() {
    auto empty = [] {
        clearTypedKeys();
        gMouseButtons = 0;
        std::memset(gKeyDown, 0, sizeof gKeyDown);
    };
    empty();
    const uint32_t next = (readTimer() / 65536u + 1u) * 65536u;
    while (static_cast<int32_t>(readTimer() - next) < 0) {
        clearTypedKeys();
        platform::sleepMilliseconds(1);
    }
    empty();
}

void seamShowLogo() {
    trace("show logo");
    constexpr int kWidth = 640, kHeight = 480;
    std::vector<uint8_t> pixels(kWidth * kHeight, 0), palette(768, 0), opacity;
    auto readAll = [](const char* name, std::vector<uint8_t>& into, bool required) {
        std::FILE* f = openFile("art", name, "rb");
        if (!f) {
            if (required) FATAL("CAlphaBitmap::load - Can't open %s", name);
            return false;
        }
        size_t got = std::fread(into.data(), 1, into.size(), f);
        (void)got; // a short file leaves the rest as it was
        std::fclose(f);
        return true;
    };
    readAll("test_logo.raw", pixels, true);
    readAll("test_logo.act", palette, true);
    opacity.assign(kWidth * kHeight, 0);
    bool haveOpacity = readAll("test_logo.opa", opacity, false);
    uint32_t colour[256];
    for (int i = 0; i < 256; ++i)
        colour[i] =
            (uint32_t(palette[i * 3]) << 16) | (uint32_t(palette[i * 3 + 1]) << 8) | palette[i * 3 + 2];
    uint32_t* frame;
    int width, height, pitch;
    if (seamLockFrameBuffer(frame, width, height, pitch)) {
        for (int y = 0; y < kHeight && y < height; ++y)
            for (int x = 0; x < kWidth && x < width; ++x) {
                uint8_t index = pixels[y * kWidth + x];
                bool opaque = haveOpacity ? opacity[y * kWidth + x] >= 128 : colour[index] != 0;
                if (opaque) frame[y * pitch + x] = colour[index];
            }
    }
    seamPresentFrame();
}

void seamDrawString2D(const char* text, int x, int y) {
    char line[200];
    std::snprintf(line, sizeof line, "drawString2D (%d,%d) %s", x, y, text ? text : "");
    trace(line);
}

void seamInitFonts() {
    trace("initFonts");
}
void seamFreeFonts() {
    trace("freeFonts");
}
void seamSoundInit() {
    trace("CSound::init");
}
void seamMovieSound(const int16_t*, int, int, int) {}

void seamMissionInit() {
    trace("CVantorMission::init");
}
void seamMissionShutDown() {
    trace("CVantorMission::shutDown");
    missionClearActors();
}
void seamPlayMission(int menuMode) {
    char line[64];
    std::snprintf(line, sizeof line, "CGame::playMission %d", menuMode);
    trace(line);
}

void seamMakeSpotFilters() {
    trace("spot filters");
}
void seamFlushModels() {
    trace("flush models");
}
void seamLoadCursors() {
    trace("CMouse::loadCursors");
}
void seamMouseShutdown() {
    trace("CMouse::shutdown");
}
void seamNetInit() {
    trace("CNetGame::init");
}
void seamNetShutdown() {
    trace("CNetGame::shutdown");
}
void seamResetPuzzles() {
    trace("resetPuzzles");
}

void seamTitleMenu() {
    trace("titleMenu");
    for (;;) {
        seamPresentFrame();
        if (!typedKeyAvailable()) {
            if (gQuitRequested) return;
            platform::sleepMilliseconds(10);
            continue;
        }
        const int c = waitForTypedKey();
        if (c == 27) return;
        if (c == 4 || c == 12) debugEditorMenu(); // Ctrl+D, Ctrl+L
    }
}

void seamCalibrateMonitor() {
    trace("calibrateMonitor");
}

void seamShowWarning(const char* text) {
    platform::showMessageBox("Warning", text, platform::MessageBoxButtons::Ok,
                             platform::MessageBoxIcon::Exclamation);
}

void seamShowMessage(const char* text) {
    platform::showMessageBox("Message", text, platform::MessageBoxButtons::Ok,
                             platform::MessageBoxIcon::Information);
}

void seamGetHeapReport(char* buffer, int size) {
    if (buffer && size > 0) std::snprintf(buffer, static_cast<size_t>(size), "Heap report not available");
}
