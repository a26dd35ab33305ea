/*
 * Hands out the lent effects, or a default whose calls do nothing.
 */
#include "core/set/effects.h"

#include "core/base/lent_service.h"

namespace {
constinit CLentWithDefault<CEffects> gEffects;
} // namespace

CEffects& effects() {
    return gEffects.inUse();
}

void setEffects(CEffects* lent) {
    gEffects.lend(lent);
}
