#include "core/set/effects.h"

namespace {
class CNoEffects final : public CEffects {};
constinit CNoEffects gNoEffects;
constinit CEffects* gEffects = &gNoEffects;
} // namespace

CEffects& effects() {
    return *gEffects;
}

void setEffects(CEffects* lent) {
    gEffects = lent ? lent : &gNoEffects;
}
