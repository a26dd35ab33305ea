#include "core/seams/actor_services_seams.h"

#include "core/items/glass.h"
#include "core/set/set.h"

SActorServiceSeams gActorServiceSeams;

CVector seamListenerPoint() {
    if (gActorServiceSeams.listenerSet) return gActorServiceSeams.listenerPoint;
    if (gSet && gSet->currentCamera >= 0 && gSet->currentCamera < gSet->cameraCount)
        return gSet->cameras[gSet->currentCamera].position;
    return {0, 0, 0};
}

int seamGlassIsBreakable(CVantorActor* actor) {
    if (gActorServiceSeams.recordGlass) return gActorServiceSeams.glassBreakable;
    CGlass* glass = asGlass(actor);
    return glass ? glass->isBreakable() : 0;
}

void seamGlassShatter(CVantorActor* actor, const CVector& point) {
    if (gActorServiceSeams.recordGlass) {
        gActorServiceSeams.shatters.push_back({actor, point});
        return;
    }
    if (CGlass* glass = asGlass(actor)) glass->shatter(point);
}

void seamCrateExplode(CVantorActor* crate) {
    gActorServiceSeams.crateExplosions.push_back(crate);
}

int seamRendererShadowMode() {
    return gActorServiceSeams.shadowMode;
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
