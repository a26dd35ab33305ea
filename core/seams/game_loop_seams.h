// Seams of the game loop: one function for each call the loop, the frame and the player controls make
// into a subsystem that is not built yet. None of them is the real thing. Each reports its name to
// gLoopSeamTrace (when a test installs one) and answers from gLoopSeamAnswers (neutral by default: no
// hero, no network game, nothing open). The issue that builds the subsystem
// replaces the call and removes the function here.
//
// Still missing:
//   the set's light states, gamma, camera cycling and ambient keys, texture re-registration (CVantorSet)
//   the simple particle system, gore pools
//   the heap report line
//   the mission's body count
//   the local hero's classes: special blend, inventory keys, the control record
//   the world point under the mouse from the camera's depth buffer (the slew's click)
//   the set camera's picking ray, doors' handles and actors' death states (the Mouse scheme)
//   the renderer plug-in's accelerated frame, flat shade and screen device
#pragma once

struct SPlayerControls;
class C3DSCamera;
class CVantorActor;
class CVector;

// Called with the seam's name on every seam call; tests record the order or change the answers.
using LoopSeamTrace = void (*)(const char* name);
extern LoopSeamTrace gLoopSeamTrace;

struct SLoopSeamAnswers {
    int rookBlend = 0;                  // also 1 while the local CRook's flashlight arm is raised
    int flatShade = 0xFFFF;             // the last shade given to seamSetFlatShade
    const C3DSCamera* camera = nullptr; // the set's current camera
};
extern SLoopSeamAnswers gLoopSeamAnswers;

// Display modes.
void seamSelectRendererCard();

// Start and end of the loop.
const char* seamHeapReportLine();
void seamClosePuzzles();
void seamSetApplyLightStates(int count, const int* on);
void seamSetGamma(int gamma);
void seamLoadFrameArt(); // light-filter and water textures, effect models, gore textures
int seamMissionBodyCount();

// A pass. The puzzle calls below are thin hooks into core/puzzle that keep their trace names.
int seamPuzzleOpen();

// The frame.
void seamOpenScreenDevice();
void seamCloseScreenDevice();
void seamPuzzlePreDraw();
void seamSetFlatShade(int shade); // the shade of flat 2D drawing, 0..0xFFFF (kept in gLoopSeamAnswers)
void seamLockFrame();
void seamUnlockFrame();
void seamDrawPuzzle();
void seamDrawSoundList(int top, int lineHeight); // the sample name of every live sound
void seamDrawHeapReport(int y);
void seamDrawToolkitPointer();

// Overlays: the fade quad through the renderer's overlay polygon; the transition's centre on the
// script's focus actor, projected through the set camera (left unchanged without one).
void seamDrawFadeQuad(int texture, float amount, const float colour[3]);
void seamTransitionCentre(int& x, int& y);

// The simulation step.
void seamPuzzleUpdate();
void seamMissionProcess();

// Hot keys and cheats.
void seamCycleCamera(int direction);
int seamEnemyNearHero(float distance); // an enemy targeting the local hero within the distance
void seamAdjustCameraAmbient(float delta);
void seamGiveHeroWeapons();
void seamHitNearbyEnemies(float distance, float damage);
const char* seamToggleFlamingAmmo(); // the message to show, or none
void seamFillBackdrop(unsigned colour);
void seamSetAmbientOff();
void seamRestoreHeroHealth();
void seamScaleHeads(float factor);

// The local hero.
void seamHeroPlaceUnderMouse(int x, int y);
SPlayerControls* seamLocalControls(); // the network game's own record, else the local hero's
int seamHeroRookBlend();
// The set's current camera (none until the set frame lands).
const C3DSCamera* seamCurrentCamera();
// A door's handle, where a click on it sends the hero; 0 for an actor that is not a door.
int seamDoorHandlePosition(CVantorActor* actor, CVector& position);
// An actor's death state (0 alive, 1 dying, 2 dead); the stand-in answers 0.
