/*
 * Wraps the renderer for sprite effects: callers fill the shared vertex slots with positions,
 * texels and colours, then submit a polygon through the replaceable hook table. The helpers write
 * to global renderer state, so the slots hold just the latest sprite and each one has to be
 * submitted before the next is built.
 */
#include "core/particle/quad_render.h"

#include "core/camera/camera.h"
#include "core/model/keyframed_manager.h"
#include "core/set/set.h"
#include "engine/2d/buffer_ops.h"
#include "engine/fixed/fixed_view.h"
#include "engine/render/interpreter.h"
#include "engine/render/renderer.h"

namespace {

void selectShort(STextureHandle* texture) {
    CVR::texture(texture);
}
void selectLong(SLongTextureHandle* texture) {
    CVR::texture(texture);
}
int submitPoly(int kind, const SPolyRecord* poly) {
    if (kind == kFireTextured) return gRenderer->texturedPoly(poly, 0x123);
    return kind == kFireAlpha ? gRenderer->alphaPoly(poly) : gRenderer->translucentPoly(poly);
}
void additive(int on) {
    gRenderer->setAdditive(on);
}
void shade(int32_t level) {
    gRenderer->setShade(level);
}
void drawModel(CKeyFramedModel* model, const int32_t* partFlags, float frame, int32_t mode) {
    // The frame is cut to a whole number, so 3.9 draws frame 3.
    model->draw(static_cast<int>(frame), partFlags, mode);
}

const SFireRenderHooks kDefault = {selectShort, selectLong, submitPoly, additive, shade, drawModel};

} // namespace

// A changeable copy; defaultFireRenderHooks gives the untouched table to restore it from.
SFireRenderHooks gFireRender = kDefault;

const SFireRenderHooks& defaultFireRenderHooks() {
    return kDefault;
}

void fireDrawInstance(CKeyFramedModelInstance& instance, float frame, int32_t renderMode) {
    gFireRender.drawModel(instance.getModelPtr(), instance.partFlags, frame, renderMode);
}

void fireQuadCorners(const CVector& position, const int32_t angles[3], float w, float h, const int32_t u[4],
                     const int32_t v[4]) {
    gRenderer->setObjectPosition(position.x, position.y, position.z);
    // The pushed rotation applies to the four corners only and must be popped before returning, or
    // it would stay on for later drawing.
    gRenderer->pushTransformFixed(angles, nullptr);
    const float cx[4] = {-w, w, w, -w}, cy[4] = {-h, -h, h, h};
    for (int k = 0; k < 4; ++k) {
        // Object points are fixed point with 8 fraction bits: a half width of 0.5 becomes 128.
        const int32_t corner[3] = {static_cast<int32_t>(cx[k] * 256), static_cast<int32_t>(cy[k] * 256), 0};
        SRenderVertex& vertex = gRenderVertices[k];
        transformObjectPoint(&vertex, corner);
        vertex.u = u[k] << 16;
        vertex.v = v[k] << 16;
    }
    gRenderer->popTransform();
}

void fireObjectPoint(int slot, float x, float y, float z) {
    const int32_t p[3] = {static_cast<int32_t>(x * 256), static_cast<int32_t>(y * 256),
                          static_cast<int32_t>(z * 256)};
    transformObjectPoint(&gRenderVertices[slot], p);
}

// Unlike fireQuadCorners, this stores u and v as given; the caller has already shifted them to
// 16.16.
void fireTexel(int slot, int32_t u, int32_t v) {
    gRenderVertices[slot].u = u;
    gRenderVertices[slot].v = v;
}

void fireVertexColours(int first, int count, int32_t red, int32_t green, int32_t blue, int32_t alpha) {
    for (int i = first; i < first + count; ++i) {
        SRenderVertex& vertex = gRenderVertices[i];
        // The vertex has no fields named red or alpha: shade carries the red and fog the alpha.
        vertex.shade = red;
        vertex.green = green;
        vertex.blue = blue;
        vertex.fog = alpha;
    }
}

bool firePointVisible(const CVector& position) {
    // With the object at the origin, world coordinates serve as object coordinates. The position
    // stays there afterwards, so a caller that draws next has to set its own.
    gRenderer->setObjectPosition(0.0f, 0.0f, 0.0f);
    int32_t p[3];
    position.toFixed(p);
    // Slot 4 keeps the test clear of slots 0 to 3, where the quad corners are built.
    SRenderVertex& vertex = gRenderVertices[4];
    transformObjectPoint(&vertex, p);
    return gRenderer->isVertexVisible(vertex);
}

int32_t fireFogAt(const CVector& position) {
    if (!gCurrentCamera) return 0;
    // The camera leaves its answer in the global gObjectFog, so this call also changes the object
    // fog for whatever reads it next.
    gCurrentCamera->setObjectFog(&position, 0);
    return gObjectFog;
}

void fireLightRun(const CVector& position, int first, int count) {
    int32_t p[3];
    position.toFixed(p);
    gSet->lightVertexColorRun(p, nullptr, first, count);
}
