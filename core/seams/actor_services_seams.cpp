#include "core/seams/actor_services_seams.h"

#include "core/items/crate.h"
#include "core/items/glass.h"
#include "core/set/set.h"

SActorServiceSeams gActorServiceSeams;

CVector seamListenerPoint() {
    if (gActorServiceSeams.listenerSet) return gActorServiceSeams.listenerPoint;
    if (gSet && gSet->currentCamera >= 0 && gSet->currentCamera < gSet->cameraCount)
        return gSet->cameras[gSet->currentCamera].position;
    return {0, 0, 0};
}

// A real pane or crate is asked and acted on; an actor that only carries the class name (a test's stand-in)
// gets the recorded answers.
int seamGlassIsBreakable(CVantorActor* actor) {
    if (CGlass* glass = asGlass(actor)) return glass->isBreakable();
    return gActorServiceSeams.glassBreakable;
}

void seamGlassShatter(CVantorActor* actor, const CVector& point) {
    if (CGlass* glass = asGlass(actor)) {
        glass->shatter(point);
        return;
    }
    gActorServiceSeams.shatters.push_back({actor, point});
}

void seamCrateExplode(CVantorActor* actor) {
    if (CCrate* crate = asCrate(actor)) {
        crate->explode();
        return;
    }
    gActorServiceSeams.crateExplosions.push_back(actor);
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
