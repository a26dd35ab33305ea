/*
 * Holds the one actor pass the set calls through, falling back to an actorless object so callers
 * need no null check.
 */
#include "core/set/set_actor_pass.h"

#include "core/set/set.h"

void CSetActorPass::buildCollisionActorList(CVantorSet& set) {
    set.collisionActors.count = 0;
}

void CSetActorPass::buildDrawList(CVantorSet& set, int, int) {
    set.drawList.count = 0;
}

namespace {
class CNoSetActorPass final : public CSetActorPass {};
constinit CNoSetActorPass gNoSetActorPass;
// Constant initialisation makes this valid before any static constructor runs.
constinit CSetActorPass* gSetActorPass = &gNoSetActorPass;
} // namespace

CSetActorPass& setActorPass() {
    return *gSetActorPass;
}

void setSetActorPass(CSetActorPass* lent) {
    gSetActorPass = lent ? lent : &gNoSetActorPass;
}
