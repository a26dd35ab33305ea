#include "core/heroes/aim_score.h"

#include "core/actor/actor.h"
#include "core/character/enemy.h"
#include "core/set/set.h"

#include <cmath>

const SAimWindow kNewAimWindow{30.0f, -0.7814907098258708f, 1.5629814196517413f};
const SAimWindow kCurrentAimWindow{35.0f, -0.78539816339744831f, 1.5707963267948966f};

namespace {

// The actor's distance when it lies in the window (target points, alive, in front, near and within the
// headings), else -1; its first target point in world space goes to `point`.
float windowDistance(CVantorActor* shooter, CVantorActor* actor, const SAimWindow& window, CVector* point) {
    if (!shooter || !actor || !gSet) return -1.0f;
    CVector points[kMaxTargetPoints];
    if (actor->getTargetPoints(points) <= 0) return -1.0f;
    if (CEnemy* enemy = static_cast<CEnemy*>(asActorOfType(actor, CEnemy::actorType.hash));
        enemy && enemy->getDeathState() >= 1)
        return -1.0f;
    const CVector local = shooter->worldToLocal(actor->position);
    if (local.z <= 0.0f) return -1.0f;
    const float distance = local.length();
    const float heading = std::atan2(local.x, local.z);
    if (distance > window.maxDistance || heading < window.minHeading || heading > window.maxHeading)
        return -1.0f;
    *point = actor->localToWorld(points[0]);
    return distance;
}

// Whether the exact ray from the shooter's unturned box centre to the point first meets the actor.
bool inSight(CVantorActor* shooter, CVantorActor* actor, const CVector& point) {
    const CBoundingBox3D box = shooter->getLocalBox();
    const CVector start = shooter->position + (box.min + box.max) * 0.5f;
    gSet->resetRaytraceState();
    gSet->setRayType(eRayExact);
    gSet->ignore(shooter);
    const float fraction = gSet->traceRay(start, point);
    CVantorActor* hit = gSet->ray.hitActor;
    gSet->resetRaytraceState();
    return !(fraction > 1.0f) && hit == actor;
}

} // namespace

float scoreAimTarget(CVantorActor* shooter, CVantorActor* actor, const SAimWindow& window) {
    CVector point;
    const float distance = windowDistance(shooter, actor, window, &point);
    if (distance < 0.0f || !inSight(shooter, actor, point)) return -1.0f;
    return distance;
}

CVantorActor* chooseAimTarget(CVantorActor* shooter, CVantorActor* current) {
    if (!gSet) return nullptr;
    CVantorActor* best = nullptr;
    float bestScore = 0.0f;
    const SSetActorList& list = gSet->setActors;
    for (int i = 0; i < list.count; ++i) {
        CVantorActor* actor = list.actors[i];
        if (!actor || actor == shooter) continue;
        CVector point;
        const float score =
            windowDistance(shooter, actor, actor == current ? kCurrentAimWindow : kNewAimWindow, &point);
        // The ray, the dearest test, only for an actor that would beat the best so far (a tie keeps the
        // earlier one).
        if (score < 0.0f || (best && score >= bestScore) || !inSight(shooter, actor, point)) continue;
        best = actor;
        bestScore = score;
    }
    return best;
}

CVector aimPointOf(CVantorActor* actor) {
    CVector points[kMaxTargetPoints];
    if (actor->getTargetPoints(points) > 0) return actor->localToWorld(points[0]);
    const CBoundingBox3D box = actor->getLocalBox();
    return actor->localToWorld((box.min + box.max) * 0.5f);
}
