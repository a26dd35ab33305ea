// Stand-ins for the game loop's calls into subsystems not built yet (see the header).
#include "core/seams/game_loop_seams.h"

#include "core/game/player_controls.h"
#include "core/heroes/rook.h"
#include "core/math/vector.h"
#include "core/mission/mission.h"
#include "core/puzzle/puzzle.h"
#include "core/seams/hero_seams.h"

LoopSeamTrace gLoopSeamTrace = nullptr;
SLoopSeamAnswers gLoopSeamAnswers;

namespace {
void trace(const char* name) {
    if (gLoopSeamTrace) gLoopSeamTrace(name);
}
SPlayerControls gNoHeroControls; // the record steered while there is no hero
} // namespace

void seamSelectRendererCard() {
    trace("seamSelectRendererCard");
}

const char* seamHeapReportLine() {
    trace("seamHeapReportLine");
    return "Heap: (no report)";
}

void seamClosePuzzles() {
    trace("seamClosePuzzles");
    closePuzzles();
}

void seamSetApplyLightStates(int, const int*) {
    trace("seamSetApplyLightStates");
}

void seamSetGamma(int) {
    trace("seamSetGamma");
}

void seamLoadFrameArt() {
    trace("seamLoadFrameArt");
}

int seamMissionBodyCount() {
    trace("seamMissionBodyCount");
    return gSit.getBodyCount();
}

// A pass.

int seamPuzzleOpen() {
    trace("seamPuzzleOpen");
    return CPuzzle::active() != nullptr;
}

// The frame.
void seamOpenScreenDevice() {
    trace("seamOpenScreenDevice");
}

void seamCloseScreenDevice() {
    trace("seamCloseScreenDevice");
}

void seamPuzzlePreDraw() {
    trace("seamPuzzlePreDraw");
    if (CPuzzle* screen = CPuzzle::active()) screen->beginFrame();
}

void seamSetFlatShade(int shade) {
    trace("seamSetFlatShade");
    gLoopSeamAnswers.flatShade = shade;
}

void seamLockFrame() {
    trace("seamLockFrame");
}

void seamUnlockFrame() {
    trace("seamUnlockFrame");
}

void seamDrawPuzzle() {
    trace("seamDrawPuzzle");
    if (CPuzzle* screen = CPuzzle::active()) screen->draw();
}

void seamDrawSoundList(int, int) {
    trace("seamDrawSoundList");
}

void seamDrawHeapReport(int) {
    trace("seamDrawHeapReport");
}

void seamDrawToolkitPointer() {
    trace("seamDrawToolkitPointer");
}

// The simulation step.
void seamPuzzleUpdate() {
    trace("seamPuzzleUpdate");
    updateActivePuzzle();
}

void seamMissionProcess() {
    trace("seamMissionProcess");
    gSit.process(); // the mission's own update; the call stays here for the loop's trace
}

// The game sound layer.
// The local hero.
SPlayerControls* seamLocalControls() {
    trace("seamLocalControls");
    if (CHero* hero = localHero()) return &hero->controls;
    return &gNoHeroControls;
}

int seamHeroRookBlend() {
    trace("seamHeroRookBlend");
    // The local main hero raising or holding his flashlight keeps the weapon keys still.
    CVantorActor* hero = localHero();
    if (hero && isActorOfTypeHash(hero, CRook::actorType.hash) &&
        static_cast<CRook*>(hero)->flashlightRaise > 0.0f)
        return 1;
    return gLoopSeamAnswers.rookBlend;
}

void seamDrawFadeQuad(int, float, const float*) {
    trace("seamDrawFadeQuad");
}

void seamTransitionCentre(int&, int&) {
    trace("seamTransitionCentre");
}

const C3DSCamera* seamCurrentCamera() {
    trace("seamCurrentCamera");
    return gLoopSeamAnswers.camera;
}

int seamDoorHandlePosition(CVantorActor*, CVector&) {
    trace("seamDoorHandlePosition");
    return 0;
}

void seamCycleCamera(int) {
    trace("seamCycleCamera");
}
int seamEnemyNearHero(float) {
    trace("seamEnemyNearHero");
    return 0;
}
void seamAdjustCameraAmbient(float) {
    trace("seamAdjustCameraAmbient");
}
void seamGiveHeroWeapons() {
    trace("seamGiveHeroWeapons");
}
void seamHitNearbyEnemies(float, float) {
    trace("seamHitNearbyEnemies");
}
const char* seamToggleFlamingAmmo() {
    trace("seamToggleFlamingAmmo");
    return nullptr;
}
void seamFillBackdrop(unsigned) {
    trace("seamFillBackdrop");
}
void seamSetAmbientOff() {
    trace("seamSetAmbientOff");
}
void seamRestoreHeroHealth() {
    trace("seamRestoreHeroHealth");
}
void seamScaleHeads(float) {
    trace("seamScaleHeads");
}

void seamHeroPlaceUnderMouse(int, int) {
    trace("seamHeroPlaceUnderMouse");
}
