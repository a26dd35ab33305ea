#include "core/seams/set_render_seams.h"

CVantorCamera gSetViewCamera;

SetRenderTrace gSetRenderTrace = nullptr;
SFrameLightLists gFrameLights;

void setRenderTrace(const char* step) {
    if (gSetRenderTrace) gSetRenderTrace(step);
}

namespace {
const SSetRenderSeams kDefaults = {
    [] {
        setRenderTrace("[seam] clear frame lights");
        gFrameLights.dynamicCount = gFrameLights.pointCount = 0;
    },
    [](const CVector&, const CVector&, const CBoundingBox3D&) { setRenderTrace("[seam] lighting frame"); },
    [](float, int usePvs) { setRenderTrace(usePvs ? "[seam] draw grid with PVS" : "[seam] draw grid"); },
    [](int, const int32_t*) { setRenderTrace("[seam] set PVS"); },
    [](const int32_t** list) {
        setRenderTrace("[seam] get PVS");
        *list = nullptr;
        return 0;
    },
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
    [] { setRenderTrace("[seam] blood particles"); },
    [] { setRenderTrace("[seam] effect particles"); },
    [](int newOnly) { setRenderTrace(newOnly ? "[seam] new decals" : "[seam] all decals"); },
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
    [](const int32_t*) -> int32_t { return 0; },
    [] { return 0; },
    [] { setRenderTrace("[seam] set model"); },
    [] { setRenderTrace("[seam] director overlay"); },
};
} // namespace

SSetRenderSeams gSetRenderSeams = kDefaults;

const SSetRenderSeams& defaultSetRenderSeams() {
    return kDefaults;
}
