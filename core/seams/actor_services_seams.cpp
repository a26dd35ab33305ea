/*
 * Answers the callers from values set in gActorServiceSeams or from the current set's camera, and
 * appends shatters, explosions and arrow draws to lists. The lists grow until someone clears them.
 * The arrow calls live apart, so gActorServiceSeams.reset() does not clear them.
 */
#include "core/seams/actor_services_seams.h"

#include "core/set/set.h"

SActorServiceSeams gActorServiceSeams;

CVector seamListenerPoint() {
    if (gActorServiceSeams.listenerSet) return gActorServiceSeams.listenerPoint;
    if (gSet && gSet->currentCamera >= 0 && gSet->currentCamera < gSet->cameraCount)
        return gSet->cameras[gSet->currentCamera].position;
    return {0, 0, 0};
}

int seamGlassIsBreakable(CVantorActor*) {
    return gActorServiceSeams.glassBreakable;
}

void seamGlassShatter(CVantorActor* glass, const CVector& point) {
    gActorServiceSeams.shatters.push_back({glass, point});
}

void seamCrateExplode(CVantorActor* crate) {
    gActorServiceSeams.crateExplosions.push_back(crate);
}

int seamRendererShadowMode() {
    return gActorServiceSeams.shadowMode;
}

bool seamProjectPoint(const CVector&, int*, int*) {
    // The two outputs are never written, so a caller must not read them after false.
    return false;
}

std::vector<SCompassArrowCall>& compassArrowCalls() {
    // Built on the first call, so it is ready however early that comes.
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
