#include "core/seams/set_render_seams.h"

CVantorCamera gSetViewCamera;

SetRenderTrace gSetRenderTrace = nullptr;

void setRenderTrace(const char* step) {
    if (gSetRenderTrace) gSetRenderTrace(step);
}

namespace {
const SSetRenderSeams kDefaults = {
    [](CVantorActor*) { return 0; },
    [](CVantorActor*, float, const CVector&) { setRenderTrace("[seam] character takes a blast"); },
    [](CVantorActor*) { return 0; },
    [](CVantorActor*, const CVector&) { setRenderTrace("[seam] glass shatters"); },
    [](CVantorActor*) -> SMirror* { return nullptr; },
    [](SMirror*) { setRenderTrace("[seam] mirror pane"); },
    [](CVantorActor*) { setRenderTrace("[seam] flame can ignites"); },
    []() -> CVantorActor* { return nullptr; },
    [](CVantorActor*, CVector*, CMatrix*, float*) { return 0; },
    [] { setRenderTrace("[seam] blood particles"); },
    [](int newOnly) { setRenderTrace(newOnly ? "[seam] new blood decals" : "[seam] all blood decals"); },
    [] { setRenderTrace("[seam] set model"); },
    [] { setRenderTrace("[seam] director overlay"); },
};
} // namespace

SSetRenderSeams gSetRenderSeams = kDefaults;

const SSetRenderSeams& defaultSetRenderSeams() {
    return kDefaults;
}
