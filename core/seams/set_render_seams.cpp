#include "core/seams/set_render_seams.h"

CVantorCamera gSetViewCamera;

SetRenderTrace gSetRenderTrace = nullptr;

void setRenderTrace(const char* step) {
    if (gSetRenderTrace) gSetRenderTrace(step);
}

namespace {
const SSetRenderSeams kDefaults = {
    [](const CVector&, float*, CVector*) { return 0; },
    [](CVantorActor*) { return 0; },
    [](CVantorActor*, float, const CVector&) { setRenderTrace("[seam] character takes a blast"); },
    [](CVantorActor*) { return 0; },
    [](CVantorActor*, const CVector&) { setRenderTrace("[seam] glass shatters"); },
    [](CVantorActor*) -> SMirror* { return nullptr; },
    [](SMirror*) { setRenderTrace("[seam] mirror pane"); },
    [](CVantorActor*, float) { setRenderTrace("[seam] trigger takes a blast"); },
    [](CVantorActor*) { setRenderTrace("[seam] flame can ignites"); },
    []() -> CVantorActor* { return nullptr; },
    [](CVantorActor*, CVector*, CMatrix*, float*) { return 0; },
    [](SMirror*) { setRenderTrace("[seam] mirror camera"); },
    [](SMirror*) { setRenderTrace("[seam] mask depth by mirror"); },
    [](CVantorLight*) { setRenderTrace("[seam] light flare"); },
    [](CVantorLight*) { setRenderTrace("[seam] light after background"); },
    [](CVantorLight*, int) { setRenderTrace("[seam] light begin scene"); },
    [](CVantorLight*) { setRenderTrace("[seam] light clip to circle"); },
    [](CVantorLight*, int) { setRenderTrace("[seam] light end scene"); },
    [](CVantorLight*) { setRenderTrace("[seam] light depth from master"); },
    [](CVantorLight*) { setRenderTrace("[seam] light master copy"); },
    [](CVantorLight*) { setRenderTrace("[seam] light forget master"); },
    [] { setRenderTrace("[seam] empty master pool"); },
    [](CVantorLight*, int, int, int, int) { setRenderTrace("[seam] light depth view"); },
    [](CVantorLight*, int, int) { setRenderTrace("[seam] light depth thumb"); },
    [] { setRenderTrace("[seam] set model"); },
    [] { setRenderTrace("[seam] director overlay"); },
};
} // namespace

SSetRenderSeams gSetRenderSeams = kDefaults;

const SSetRenderSeams& defaultSetRenderSeams() {
    return kDefaults;
}
