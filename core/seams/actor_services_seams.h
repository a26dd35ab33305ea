// Recording stand-ins for what the actor services, the weapon base and the inventory call in subsystems
// not built yet: thrown leaves, laser beams, glass panes,
// hit-point triggers, the set's listener point, the flashlight light and point lights. Every call is kept in
// gActorServiceSeams, where tests read it and set the answers; the issue that builds each subsystem replaces
// its calls and removes them here.
#pragma once

#include "core/math/bounding_box.h"
#include "core/math/vector.h"

#include <vector>

class CVantorActor;

// The first eight fields of a laser beam parameter record.
struct SLaserBeamParams {
    float width = 1.0f;
    int texture = 0;
    int flag = 0;
    int red = 255, green = 0, blue = 0;
    int heroFlag = 0;
    int furtherFlag = 0;
};

struct SLeafCall {
    CVector point, direction;
    float speed;
};
struct SLaserCall {
    CVector start, direction;
    SLaserBeamParams params;
};
struct SPointLightCall {
    CVector position;
    float radius;
    int intensity, intensityByte, shadowKind;
};
struct SGlassCall {
    CVantorActor* glass;
    CVector point;
};
struct STriggerDamageCall {
    CVantorActor* trigger;
    float amount;
};
struct SFlashlightState {
    int on = 0;
    CVector position{0, 0, 0}, orient{0, 0, 0};
    float fieldOfView = 32.0f, spread = 1.0f;
};

struct SActorServiceSeams {
    // Answers.
    int listenerSet = 0; // when 0 the listener is the current set camera's position (none: origin)
    CVector listenerPoint{0, 0, 0};
    int glassBreakable = 1;
    int triggersAcceptDamage = 0;
    int shadowMode = 0; // the renderer draws shadow maps
    // Records.
    std::vector<SLeafCall> leaves;
    std::vector<SLaserCall> lasers;
    std::vector<SPointLightCall> pointLights;
    std::vector<SGlassCall> shatters;
    std::vector<STriggerDamageCall> triggerDamage;
    SFlashlightState flashlight;

    // Clears the records and puts every answer back.
    void reset() { *this = SActorServiceSeams(); }
};

extern SActorServiceSeams gActorServiceSeams;

// The listener point the set keeps when it changes cameras.
CVector seamListenerPoint();
// One leaf thrown up by a step.
void seamSpawnLeaf(const CVector& point, const CVector& direction, float speed);
// Laser beams: the record's defaults and one traced beam.
void seamInitLaserBeamParams(SLaserBeamParams* params);
void seamTraceLaserBeam(const CVector& start, const CVector& direction, const SLaserBeamParams& params);
// Glass panes (CGlass) and hit-point triggers.
int seamGlassIsBreakable(CVantorActor* glass);
void seamGlassShatter(CVantorActor* glass, const CVector& point);
int seamTriggerAcceptsDamageFrom(CVantorActor* trigger, CVantorActor* actor);
void seamTriggerTakeDamage(CVantorActor* trigger, float amount);
// The renderer's shadow mode.
int seamRendererShadowMode();
// The shared flashlight light: switched on at a place and orientation with a field of view and spread.
void seamFlashlightOn(const CVector& position, const CVector& orient, float fieldOfView, float spread);
// A point light added to the set for this frame.
void seamAddPointLight(const CVector& position, float radius, int intensity, int intensityByte,
                       int shadowKind);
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
