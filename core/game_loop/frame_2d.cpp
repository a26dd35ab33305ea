// The 2D pass of a frame over the drawn 3D picture, the developer overlay, the F4 screenshots and the
// movie recorder's frames.
#include "core/actor/hero_inventory.h"
#include "core/actor/inventory.h"
#include "core/base/console.h"
#include "core/character/hero.h"
#include "core/event/event_list.h"
#include "core/font/font_set.h"
#include "core/font/vfont.h"
#include "core/game/game.h"
#include "core/game/game_loop_local.h"
#include "core/journal/field_notes.h"
#include "core/mission/mission.h"
#include "core/model/deformable_model.h"
#include "core/puzzle/puzzle.h"
#include "core/script/script.h"
#include "core/set/set.h"
#include "engine/2d/draw2d.h"
#include "engine/2d/font2d.h"
#include "engine/file/file.h"
#include "engine/plugin/renderer_plugin.h"
#include "engine/raster/rasterizer.h"
#include "engine/raster/texture_cache.h"
#include "engine/toolkit/edittool.h"
#include "engine/toolkit/strlist.h"
#include "sound/sndmain.h"
#include "wincore/display/frame_buffer.h"
#include "wincore/input.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <numbers>
#include <strings.h>

namespace {

// Paints the flat layer of a frame over the finished scene: a full-screen view, then the HUD, a
// black edge, messages, fades, debugging lines and menus. draw2DPass sets the order, and later
// calls cover earlier ones, so moving a call changes what the player sees. Screenshots and movie
// frames are copied from FrameBuffer partway through that pass and hold just what was drawn before
// them. The overlay's text lines come from helpers that fill a buffer given by the caller, while
// its frame-rate average is kept in two counters from frame to frame.
constexpr int kKeyF4 = 62;
constexpr int kKeyCtrl = 29;
constexpr int kKeyV = 47;

// Frame-rate averages of the developer overlay since it was switched on.
int gOverlayFrames = 0;
float gOverlayTime = 0.0f;

} // namespace

int gShowSoundList = 0;

// The number after the highest "vantor<n>.pcx" (or a raw dump an older build wrote at 16 and 32 bits)
// in the directory, so earlier screenshots are never overwritten.
int nextScreenshotNumber(const char* directory) {
    // Stays 0 when the directory can't be opened or holds no match, which gives number 1. Gaps are
    // not filled: with vantor3.pcx and vantor12.pcx present the result is 13.
    int highest = 0;
    if (DIR* dir = opendir(directory)) {
        while (const dirent* entry = readdir(dir)) {
            const char* name = entry->d_name;
            if (strncasecmp(name, "vantor", 6) != 0) continue;
            char* end = nullptr;
            const long n = std::strtol(name + 6, &end, 10);
            // Drops names without digits after the prefix and numbers outside 1..999999. The upper
            // limit keeps the cast to int and the final + 1 from overflowing.
            if (end == name + 6 || n <= 0 || n >= 1000000) continue;
            // The extension must follow the digits directly, so "vantor5b.pcx" does not count,
            // while upper and lower case are treated alike.
            if (strcasecmp(end, ".pcx") == 0 || strcasecmp(end, ".raw") == 0)
                if (n > highest) highest = static_cast<int>(n);
        }
        closedir(dir);
    }
    return highest + 1;
}

// Output pixel (x, y) averages the screen pixels of its box; the box is never empty because the movie
// size is at most the screen size.
void writeMovieFrame(std::FILE* file, int outWidth, int outHeight) {
    const int W = FrameBuffer.width, H = FrameBuffer.height;
    std::vector<uint8_t> row(static_cast<size_t>(outWidth) * 3);
    for (int y = 0; y < outHeight; ++y) {
        // Neighbouring boxes share a bound, so each screen row falls in exactly one of them. With
        // H = 480 and outHeight = 200, output row 1 covers rows 2 to 3 and output row 2 covers
        // rows 4 to 6.
        const int y0 = y * H / outHeight, y1 = (y + 1) * H / outHeight;
        for (int x = 0; x < outWidth; ++x) {
            const int x0 = x * W / outWidth, x1 = (x + 1) * W / outWidth;
            unsigned sum[3] = {0, 0, 0}, count = 0;
            for (int sy = y0; sy < y1; ++sy) {
                // Rows are read as 32-bit pixels, so the caller has to check the depth first, as
                // movieRecorder does.
                const uint32_t* line = reinterpret_cast<const uint32_t*>(FrameBuffer.rows[sy]);
                for (int sx = x0; sx < x1; ++sx, ++count) {
                    sum[0] += (line[sx] >> 16) & 0xFF;
                    sum[1] += (line[sx] >> 8) & 0xFF;
                    sum[2] += line[sx] & 0xFF;
                }
            }
            for (int c = 0; c < 3; ++c)
                row[static_cast<size_t>(x) * 3 + c] = count ? sum[c] / count : 0;
        }
        // Rows go out top to bottom with no header or padding, three bytes per pixel starting with
        // bits 16 to 23. A 320x240 frame is therefore 230400 bytes, and a reader has to know the
        // size.
        std::fwrite(row.data(), 1, row.size(), file);
    }
}

namespace {

void movieRecorder() {
    SMovieRecorder& m = gMovieRecorder;
    if (!m.armed) return;
    if (gKeyState->isDown(kKeyCtrl) && gKeyState->wasPressed(kKeyV)) {
        m.recording = !m.recording;
        // Numbering restarts with each recording, and files are opened with "wb", so a new
        // recording replaces the frames of the last one from mor00000.raw on.
        if (m.recording) m.frameIndex = 0;
    }
    if (!m.recording) return;
    // A frameCount of 0 or less means no limit. With 100, the files 0 to 99 are written and the
    // next pass switches recording off.
    if (m.frameCount > 0 && m.frameIndex >= m.frameCount) {
        m.recording = 0;
        return;
    }
    // Recording stays on but the index does not move, so the numbering continues without a gap
    // once the screen fits again.
    if (FrameBuffer.bitsPerPixel != 32 || m.width > FrameBuffer.width || m.height > FrameBuffer.height)
        return;
    char name[32];
    std::snprintf(name, sizeof name, "mor%05d.raw", m.frameIndex);
    if (std::FILE* file = openFile("movie", name, "wb")) {
        writeMovieFrame(file, m.width, m.height);
        std::fclose(file);
    }
    // Advances even when the file could not be opened, so a failed frame leaves a hole in the
    // numbering and still counts towards frameCount.
    ++m.frameIndex;
    char line[64];
    std::snprintf(line, sizeof line, "Movie recording active: movie\\%s", name);
    // Drawn after the frame was written, which keeps this notice out of the movie.
    drawString2D(line, 0, 0);
}

void developerOverlay() {
    CGame& g = gGame;
    const int h = FrameBuffer.height;
    char line[256];
    ++gOverlayFrames;
    // frameTime is game time, already capped and scaled by timeFactor, so both rates below are per
    // game second. At a timeFactor of 0.5 they read about twice the real rate.
    gOverlayTime += g.frameTime;
    overlaySetLine(line, sizeof line);
    drawString2D(line, 0, h - 22);
    std::snprintf(
        line, sizeof line, "FR: %f, AVG: %f, PC: %d", g.frameTime != 0.0f ? 1.0f / g.frameTime : 0.0f,
        gOverlayTime != 0.0f ? gOverlayFrames / gOverlayTime : 0.0f, static_cast<int>(gPolygonCount));
    drawString2D(line, 0, h - 11);
    overlayHeroLine(line, sizeof line);
    drawString2D(line, 0, 0);
    std::snprintf(line, sizeof line, "Slew : %s, Virtual Director : %s", g.slewMode ? "On" : "Off",
                  g.virtualDirector ? "On" : "Off");
    drawString2D(line, 0, 11);
    if (g.tweakVector) {
        std::snprintf(line, sizeof line, "Fudge: %g,%g,%g", g.tweakVector->x, g.tweakVector->y,
                      g.tweakVector->z);
        drawString2D(line, 0, h - 77);
    }
    overlaySoundLine(line, sizeof line);
    drawString2D(line, 0, h - 66);
    if (gTextureCache) {
        gTextureCache->formatStats(line);
        drawString2D(line, 0, h - 55);
    }
    if (useDirect3D) {
        overlayPluginTextureLine(line, sizeof line);
        drawString2D(line, 0, 44);
    }
    reportSkeletonMemory(line, sizeof line);
    drawString2D(line, 0, h - 44);
    drawString2D(g.debugLine, 0, h - 33);
}

} // namespace

void drawLiveSoundList(int top, int lineHeight) {
    int y = top;
    for (SfxHandle handle = getFirstSfxHandle(); handle != 0; handle = getNextSfxHandle(handle)) {
        SampleInfo info;
        // A handle without sample info is passed over before y moves, so the list shows no blank
        // line for it.
        if (!getSfxSampleInfo(handle, &info)) continue;
        drawString2D(info.name, 0, y);
        y += lineHeight;
    }
}

void drawHeapReport(int y) {
    char report[256];
    CEditorTools::getHeapReport(report, sizeof report);
    drawString2D(report, 0, y);
}

void overlaySetLine(char* line, size_t size) {
    const int set = gSit.currentSet;
    // An index outside the loaded sets prints as "(none)" instead of reading past the names. The
    // camera below is treated the same way, since currentCamera is negative while no camera is
    // chosen.
    const char* setName = set >= 0 && set < gSit.setCount ? gSit.setNames[set] : "(none)";
    const int camera = gSet->currentCamera;
    const bool hasCamera = camera >= 0 && camera < gSet->cameraCount;
    std::snprintf(line, size, "Set: %s Camera: \"%s\" group %d", setName,
                  hasCamera ? gSet->cameras[camera].name : "(none)",
                  hasCamera ? gSet->cameras[camera].cameraGroup : 0);
}

void overlaySoundLine(char* line, size_t size) {
    int active = 0, activeBytes = 0, idle = 0, idleBytes = 0, budgetLeft = 0;
    getSampleCacheStats(&active, &activeBytes, &idle, &idleBytes, nullptr, &budgetLeft);
    constexpr double kK = 1024.0;
    std::snprintf(line, size,
                  "SFX: %d Samples: Active: %d/%.1fk Avail: %d/%.1fk Total alloc: %.1fk Free: %.1fk",
                  getNumActiveSfx(), active, activeBytes / kK, idle, idleBytes / kK,
                  (static_cast<double>(activeBytes) + idleBytes) / kK, budgetLeft / kK);
}

void overlayPluginTextureLine(char* line, size_t size) {
    std::snprintf(line, size, "32:%d,64:%d,128:%d,256:%d,512:%d,1024:%d", apiGetTextureInfo(32),
                  apiGetTextureInfo(64), apiGetTextureInfo(128), apiGetTextureInfo(256),
                  apiGetTextureInfo(512), apiGetTextureInfo(1024));
}

void overlayHeroLine(char* line, size_t size) {
    const CHero* hero = localHero();
    if (!hero) {
        std::snprintf(line, size, "Hero : (none)");
        return;
    }
    constexpr float kDegrees = 180.0f / std::numbers::pi_v<float>;
    // The angles follow the "pbh" label, pitch, bank, heading, so orient.z is printed before
    // orient.y. They are stored in radians: a heading of pi / 2 reads 90.00.
    std::snprintf(line, size, "Hero : %4.2f,%4.2f,%4.2f xyz and %3.2f,%3.2f,%3.2f pbh", hero->position.x,
                  hero->position.y, hero->position.z, hero->orient.x * kDegrees, hero->orient.z * kDegrees,
                  hero->orient.y * kDegrees);
}

void draw2DPass() {
    CGame& g = gGame;
    const int w = FrameBuffer.width, h = FrameBuffer.height;
    apiLockFrame();
    // At most one of these views is drawn, and the first that applies wins: open field notes hide
    // a puzzle, and a puzzle hides the head view.
    if (gFieldNotes.open)
        gFieldNotes.draw();
    else if (CPuzzle* screen = CPuzzle::active())
        screen->draw();
    else if (g.headView)
        gSet->renderHeroHeadView();
    else if (g.monsterVision)
        gSet->renderMonsterVision(gScript.monsterVisionActor);
    // Taken before the timer, HUD, border and messages are drawn, so the picture holds the scene
    // or full-screen view without them. The environment variable enables the key outside developer
    // mode.
    if ((g.developerMode || std::getenv("THISTLEGATE")) && gKeyState->wasPressed(kKeyF4)) {
        char name[32];
        std::snprintf(name, sizeof name, "vantor%d.pcx", nextScreenshotNumber("."));
        saveScreenshot(name);
    }
    const int blood = gEventList.findTimer("blood_timer");
    if (blood >= 0) {
        char text[32];
        std::snprintf(text, sizeof text, "%.0f", gEventList.getTimerRemaining(blood));
        if (gMediumFont) gMediumFont->printCenteredBetween(0, w, 50, 1, -1, text);
    }
    // A puzzle screen stands for the whole frame: the weapon box a restored game shows for 5 s (or any
    // box still fading) is not drawn over it.
    if (CInventory* inventory = localInventory(); inventory && !CPuzzle::active()) inventory->drawHud();
    if (g.showLightDepthMaps) gSet->drawLightDepthMaps();
    // These four calls blacken a two-pixel edge. They come after the HUD and light maps, covering
    // whatever those drew there, but before the messages and overlay.
    fillRect(0, 0, w - 1, 1, 0);
    fillRect(0, h - 2, w - 1, h - 1, 0);
    fillRect(0, 0, 1, h - 1, 0);
    fillRect(w - 2, 0, w - 1, h - 1, 0);
    // The movie frame is copied here, so it includes the HUD and the black edge but not the
    // letterbox, messages, fades or overlay that follow.
    movieRecorder();
    gScript.drawLetterbox();
    drawMessageAndBars();
    // Covers the screen at exactly 1.0; partial fades are not drawn here. Messages drawn above
    // disappear with it, while the overlay and menus below stay readable.
    if (g.fadeAmount == 1.0f) fillRect(0, 0, w - 1, h - 1, 0);
    g.drawScreenTransition();
    if (g.showDebugInfo) {
        developerOverlay();
    } else {
        // Clearing the counters while the overlay is off makes the average start afresh the next
        // time it is shown.
        gOverlayFrames = 0;
        gOverlayTime = 0.0f;
    }
    if (gShowSoundList) drawLiveSoundList(55, 11);
    if (g.eventDebug) gEventList.drawDebugInfo();
    if (g.scriptDebug && g.showLightDepthMaps) gScript.drawDebugger(0, 240, w, h);
    if (g.memoryDebug) drawHeapReport(h - 66);
    if (localHeroDeathState() == 2 && gThemeFont)
        gThemeFont->printCenteredBetween(0, w, h - 2 * gThemeFont->charCellHeight('X'), 248, 0,
                                         "You have failed");
    if (g.showQuickHelp) g.drawQuickHelp();
    if (g.showConsole && gConsole) gConsole->draw();
    if (gNetMenu.getCount() > 0) gNetMenu.draw();
    // Drawn last so that the pointer lies over the menus and the console.
    if (g.slewMode || g.gameControl == 3) CEditorTools::drawMousePointer(0);
    apiUnlockFrame(0);
}
