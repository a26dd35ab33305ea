// Seams of the program's start-up, shut-down, opening movie and developer menu: one function for each
// call into a subsystem that is not built yet. Each prints a "[seam]" trace line; the issue that builds
// the subsystem replaces the call with the real one and removes the function here.
//
// Still missing:
//   display layer and 2D drawing: init2D, setScreenResolution, clearFrameBuffer, flipScreen, flushInput,
//     shutdown2D, CAlphaBitmap (the logo), drawString2D. Until it lands a small stand-in here keeps a
//     32-bit frame buffer and presents it through the platform display, so frames can be seen and tested.
//   3D engine: init3D, close3D, the three values shared with the renderer plug-in
//   bitmap fonts: initFonts, freeFonts
//   sound: CSound::init, the movie's sound (CSound::shutdown is sound_seam.h's seamSoundShutdown)
//   missions: CVantorMission::init and shutDown, CGame::playMission
//   spot-light filters (CVantorFilter::makeFalloff on the two spot-filter tables)
//   models: flushKeyFramedModels, flushDeformableModels, flushSkeletons
//   mouse cursors (CMouse::loadCursors, CMouse::shutdown), network (CNetGame::init, shutdown),
//   puzzles (resetPuzzles), the title menu (titleMenu), the calibration screens (calibrateMonitor),
//   the toolkit's boxes (CEditorTools::showWarning, showMessage, getHeapReport)
#pragma once

#include <cstdint>

namespace platform {
struct SurfaceLock;
}

// 3D engine.
void seamSetRendererSharedValues(int a, int b, int c);
void seamInit3D();
void seamClose3D();

// Display layer and 2D drawing (stand-in over the platform display).
void seamInit2D();
int seamSetScreenResolution(int width, int height, int bitsPerPixel); // nonzero on success
void seamShutdown2DLayer();
void seamClearFrameBuffer();
// Presents the frame buffer and pumps the window messages.
void seamPresentFrame();
// The frame buffer for direct drawing: 0x00RRGGBB pixels; false when no mode is set.
bool seamLockFrameBuffer(uint32_t*& pixels, int& width, int& height, int& pitchInPixels);
// Empties the typed characters, mouse buttons and key flags, waits for the next 1/18 s, empties again.
void seamFlushInput2D();
// Loads the 640 x 480 picture "test_logo" from art, draws it at (0, 0) fully opaque and presents it.
void seamShowLogo();
// The built-in font's text at (x, y).
void seamDrawString2D(const char* text, int x, int y);

// Fonts.
void seamInitFonts();
void seamFreeFonts();

// Sound.
void seamSoundInit();
// The movie's sound: interleaved 16-bit samples as decoded, `frames` sample frames.
void seamMovieSound(const int16_t* samples, int frames, int rate, int channels);

// Missions.
void seamMissionInit();
void seamMissionShutDown();
void seamPlayMission(int menuMode);

// Spot-light filters, models, cursors, network, puzzles.
void seamMakeSpotFilters();
void seamFlushModels();
void seamLoadCursors();
void seamMouseShutdown();
void seamNetInit();
void seamNetShutdown();
void seamResetPuzzles();

// User interface.
// The title menu: until it lands, waits for a typed key; Ctrl+D or Ctrl+L enter the developer menu,
// Esc or a quit request return.
void seamTitleMenu();
void seamCalibrateMonitor();
// The toolkit's "Warning" and "Message" boxes (OK button); return when closed.
void seamShowWarning(const char* text);
void seamShowMessage(const char* text);
void seamGetHeapReport(char* buffer, int size);
