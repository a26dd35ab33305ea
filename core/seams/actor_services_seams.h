// Recording stand-ins for what the actor services, the weapon base and the inventory call in subsystems
// not built yet: glass panes, crates and the set's listener point. Every call is kept in gActorServiceSeams,
// where tests read it and set the answers; the issue that builds each subsystem replaces its calls and
// removes them here.
#pragma once

#include "core/math/bounding_box.h"
#include "core/math/vector.h"

#include <vector>

class CVantorActor;

struct SGlassCall {
    CVantorActor* glass;
    CVector point;
};

struct SActorServiceSeams {
    // Answers.
    int listenerSet = 0; // when 0 the listener is the current set camera's position (none: origin)
    CVector listenerPoint{0, 0, 0};
    int glassBreakable = 1;
    int shadowMode = 0; // the renderer draws shadow maps
    // Records.
    std::vector<SGlassCall> shatters;
    std::vector<CVantorActor*> crateExplosions;

    // Clears the records and puts every answer back.
    void reset() { *this = SActorServiceSeams(); }
};

extern SActorServiceSeams gActorServiceSeams;

// The listener point the set keeps when it changes cameras.
CVector seamListenerPoint();
// Glass panes (CGlass).
int seamGlassIsBreakable(CVantorActor* glass);
void seamGlassShatter(CVantorActor* glass, const CVector& point);
// Crates (CCrate::explode), for the shot trace.
void seamCrateExplode(CVantorActor* crate);
// The renderer's shadow mode.
int seamRendererShadowMode();
// Projects a world point through the current camera; false when it is not in front of the camera.
bool seamProjectPoint(const CVector& world, int* x, int* y);

// The inventory display's 3D parts: the "compass_arrow.raw" texture, the arrow quad turned in the screen
// plane over the compass background and the current camera's heading.
struct SCompassArrowCall {
    int x, y, width, height;
    float angle;
};
void seamSelectCompassArrowTexture();
void seamDrawCompassArrow(int x, int y, int width, int height, float angle);
float seamCurrentCameraHeading();
std::vector<SCompassArrowCall>& compassArrowCalls();
