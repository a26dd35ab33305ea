// Internals shared by the game loop's files: the 2D pass of a frame and the slew step.
#pragma once

#include <cstdint>

// The actor the director follows: the script's focus, else the local hero.
class CVantorActor;
CVantorActor* focusActor();

// Test hook: called at the start of every simulation step (null in the game).
extern void (*gSimulateStepHook)();

// The 2D pass of doFrame over the drawn 3D frame (core/game_loop/frame_2d.cpp).
void draw2DPass();
// Slew mode's step in place of the simulation (core/game/slew.cpp).
void runSlew();
// The screen message and the health bars (core/game_loop/overlays.cpp).
void drawMessageAndBars();
// The F4 screenshot number: one above the highest "vantor<n>.pcx" or ".raw" in the directory.
int nextScreenshotNumber(const char* directory);
// Writes the F4 screenshot: the palette PCX at 8 bits, a 24-bit PCX at 16 and 32 bits. Fatal when the
// file cannot be opened.
void saveScreenshot(const char* name);
// One recorded movie frame, outWidth x outHeight (at most the screen's), as RGB byte triples.
#include <cstdio>
void writeMovieFrame(std::FILE* file, int outWidth, int outHeight);
// The Mouse scheme's walking at the point of the view (viewWidth x viewHeight) for a pass of dt seconds. It
// knows the missions and scripts, so the game loop lends it at start-up (core/game_loop/mouse_walk.cpp);
// until then the Mouse scheme does not walk.
struct SPlayerControls;
using MouseWalk = void (*)(SPlayerControls& c, int viewX, int viewY, int viewWidth, int viewHeight, float dt);
extern MouseWalk gMouseWalkHook;
// The developer overlay's set line (set file, camera, camera group) and local-hero line (position;
// pitch, bank and heading in degrees).
#include <cstddef>
void overlaySetLine(char* line, size_t size);
void overlayHeroLine(char* line, size_t size);
// The live-sound and sample-cache line (counts, and sizes in units of 1024 bytes).
void overlaySoundLine(char* line, size_t size);
// The renderer plug-in's texture counts by side (0 each while its accelerated mode is off).
void overlayPluginTextureLine(char* line, size_t size);
// The live-sound list of the 2D pass (a cheat switches it).
extern int gShowSoundList;
// The sample name of every live sound in slot order at the left edge, one line per lineHeight pixels
// from y = top; and the heap report line at y. Both draw into the locked frame.
void drawLiveSoundList(int top, int lineHeight);
void drawHeapReport(int y);
