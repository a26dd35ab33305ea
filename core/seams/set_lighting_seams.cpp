/*
 * Passes point-light queries to the light itself and mirror drawing to the global renderer, as if
 * no mirror were there. The mirror functions ignore their SMirror and trace on the first call
 * only. gRenderer must be set before a polygon is drawn or tested here.
 */
#include "core/seams/set_lighting_seams.h"

#include "core/light/point_light.h"
#include "engine/render/renderer.h"
#include "platform/system.h"

namespace {
// Each caller passes its own static flag, so every mirror function gets one line of its own
// instead of one per polygon.
void traceOnce(bool* done, const char* line) {
    if (*done) return;
    *done = true;
    platform::debugOutput(line);
}
} // namespace

int32_t seamPointLightIntensity(const SPointLight* light, const int32_t point[3], const int32_t* normal) {
    return light->getIntensity(point, normal);
}

bool seamPointLightTouchesBox(const SPointLight* light, const CVector& origin, const CMatrix& orientation,
                              const CVector& boxMin, const CVector& boxMax) {
    return light->touchesBox(origin, orientation, boxMin, boxMax);
}

bool seamMirrorReflect(SMirror*, int32_t*, int32_t*) {
    static bool done = false;
    traceOnce(&done, "[seam] SMirror::reflectPoint\n");
    // The point and normal stay as they came in.
    return false;
}

int seamMirrorFlatPoly(SMirror*, const SPolyRecord* poly) {
    static bool done = false;
    traceOnce(&done, "[seam] mirror flat polygon\n");
    return gRenderer->flatPoly(poly);
}

bool seamMirrorPolygonVisible(SMirror*, const SPolyRecord* poly) {
    static bool done = false;
    traceOnce(&done, "[seam] mirror polygon visibility\n");
    return gRenderer->isFaceVisible(poly);
}

void seamMirrorPolygonList(SMirror*, const uint16_t* lists, int count, int stride, int32_t mode) {
    static bool done = false;
    traceOnce(&done, "[seam] mirror polygon list\n");
    gRenderer->drawIndexedPolygons(lists, count, stride, mode);
}
