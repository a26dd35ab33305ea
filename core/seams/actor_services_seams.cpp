#include "core/seams/actor_services_seams.h"

#include "core/seams/trigger_seam.h"
#include "core/set/set.h"

SActorServiceSeams gActorServiceSeams;

CVector seamListenerPoint() {
    if (gActorServiceSeams.listenerSet) return gActorServiceSeams.listenerPoint;
    if (gSet && gSet->currentCamera >= 0 && gSet->currentCamera < gSet->cameraCount)
        return gSet->cameras[gSet->currentCamera].position;
    return {0, 0, 0};
}

void seamSpawnLeaf(const CVector& point, const CVector& direction, float speed) {
    gActorServiceSeams.leaves.push_back({point, direction, speed});
}

void seamInitLaserBeamParams(SLaserBeamParams* params) {
    *params = SLaserBeamParams();
}

void seamTraceLaserBeam(const CVector& start, const CVector& direction, const SLaserBeamParams& params) {
    gActorServiceSeams.lasers.push_back({start, direction, params});
}

int seamGlassIsBreakable(CVantorActor*) {
    return gActorServiceSeams.glassBreakable;
}

void seamGlassShatter(CVantorActor* glass, const CVector& point) {
    gActorServiceSeams.shatters.push_back({glass, point});
}

int seamTriggerAcceptsDamageFrom(CVantorActor*, CVantorActor*) {
    return gActorServiceSeams.triggersAcceptDamage;
}

void seamTriggerTakeDamage(CVantorActor* trigger, float amount) {
    gActorServiceSeams.triggerDamage.push_back({trigger, amount});
    static_cast<CTrigger*>(trigger)->hitPoints -= amount;
}

int seamRendererShadowMode() {
    return gActorServiceSeams.shadowMode;
}

void seamFlashlightOn(const CVector& position, const CVector& orient, float fieldOfView, float spread) {
    gActorServiceSeams.flashlight = {1, position, orient, fieldOfView, spread};
}

void seamAddPointLight(const CVector& position, float radius, int intensity, int intensityByte,
                       int shadowKind) {
    gActorServiceSeams.pointLights.push_back({position, radius, intensity, intensityByte, shadowKind});
}

bool seamProjectPoint(const CVector&, int*, int*) {
    return false;
}

std::vector<SCompassArrowCall>& compassArrowCalls() {
    static std::vector<SCompassArrowCall> calls;
    return calls;
}

void seamSelectCompassArrowTexture() {}

void seamDrawCompassArrow(int x, int y, int width, int height, float angle) {
    compassArrowCalls().push_back({x, y, width, height, angle});
}

float seamCurrentCameraHeading() {
    if (gSet && gSet->currentCamera >= 0 && gSet->currentCamera < gSet->cameraCount)
        return gSet->cameras[gSet->currentCamera].angles.y;
    return 0.0f;
}
