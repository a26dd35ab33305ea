// Seams of the game loop: one function for each call the loop, the frame and the player controls make
// into a subsystem that is not built yet. None of them is the real thing. Each reports its name to
// gLoopSeamTrace (when a test installs one). The issue that builds the subsystem replaces the call and
// removes the function here. The loop also reports the start of each simulation step ("simulate") there.
//
// Still missing:
//   the heap report line
//   the local hero's classes: inventory keys and cheats
//   the world point under the mouse from the camera's depth buffer (the slew's click)
//   the renderer plug-in's card choice and overlay polygon, and the sound list
#pragma once

class CVantorActor;
class CVector;

// Called with the seam's name on every seam call; tests record the order.
using LoopSeamTrace = void (*)(const char* name);
extern LoopSeamTrace gLoopSeamTrace;

// Display modes.
void seamSelectRendererCard();

// Start of the loop.
const char* seamHeapReportLine();

// The 2D pass.
void seamDrawSoundList(int top, int lineHeight); // the sample name of every live sound
void seamDrawHeapReport(int y);

// Overlays: the fade quad through the renderer's overlay polygon.
void seamDrawFadeQuad(int texture, float amount, const float colour[3]);

// Hot keys and cheats.
void seamGiveHeroWeapons();
void seamScaleHeads(float factor);

// The local hero.
void seamHeroPlaceUnderMouse(int x, int y);
