#include "core/seams/set_lighting_seams.h"

#include "core/seams/light_seams.h"
#include "engine/render/renderer.h"
#include "platform/system.h"

namespace {
void traceOnce(bool* done, const char* line) {
    if (*done) return;
    *done = true;
    platform::debugOutput(line);
}
} // namespace

int32_t seamPointLightIntensity(const SPointLight* light, const int32_t point[3], const int32_t*) {
    static bool done = false;
    traceOnce(&done, "[seam] SPointLight::getIntensity\n");
    const double r = light->radius / 256.0;
    if (r <= 0.0) return 0;
    const double dx = point[0] / 256.0 - light->position.x, dy = point[1] / 256.0 - light->position.y,
                 dz = point[2] / 256.0 - light->position.z;
    const double h = dx * dx + dy * dy + dz * dz;
    if (h >= r * r) return 0;
    return static_cast<int32_t>((1.0 - h / (r * r)) * light->intensity);
}

bool seamPointLightTouchesBox(const SPointLight* light, const CVector& origin, const CMatrix& orientation,
                              const CVector& boxMin, const CVector& boxMax) {
    static bool done = false;
    traceOnce(&done, "[seam] SPointLight::touchesBox\n");
    const CVector d = orientation.transformTransposed(light->position - origin);
    const float r = light->radius / 256.0f;
    return boxMin.x <= d.x + r && d.x - r <= boxMax.x && boxMin.y <= d.y + r && d.y - r <= boxMax.y &&
           boxMin.z <= d.z + r && d.z - r <= boxMax.z;
}

bool seamMirrorReflect(SMirror*, int32_t*, int32_t*) {
    static bool done = false;
    traceOnce(&done, "[seam] SMirror::reflectPoint\n");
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
