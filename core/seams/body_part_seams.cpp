/*
 * Supplies a replaceable call table whose defaults do nothing except mark a flame as burning.
 */
#include "core/seams/body_part_seams.h"

namespace {
void noHits(const CVector&, const CVector&, float, CVantorActor*) {}
void flameSetup(SFlameStandIn* flame) {
    flame->burning = 1;
}
void noFlame(SFlameStandIn*, float) {}
void noFlameDraw(SFlameStandIn*) {}
const SBodyPartServices kDefault = {noHits, flameSetup, noFlame, noFlameDraw};
} // namespace

// A copy, so kDefault stays intact for restoring it.
SBodyPartServices gBodyPartServices = kDefault;

const SBodyPartServices& defaultBodyPartServices() {
    return kDefault;
}
