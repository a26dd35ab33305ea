// The renderer calls of the effects and the particle systems, through one table so tests can record what is
// drawn (textures, polygons with their vertices, the flat shade, additive blending and model draws); the
// defaults go to gRenderer and the texture cache. Also the sprite helpers they share. Main thread only.
#pragma once

#include "core/math/vector.h"
#include "engine/2d/display_list.h"

#include <cstdint>

class CKeyFramedModel;
class CKeyFramedModelInstance;

// kFireTextured draws through texturedPoly with render mode 0x123 (the explosion's sprite).
enum EFirePolyKind { kFireTranslucent = 0, kFireAlpha = 1, kFireTextured = 2 };

struct SFireRenderHooks {
    void (*selectTexture)(STextureHandle* texture);
    void (*selectLongTexture)(SLongTextureHandle* texture);
    // Submits the polygon of vertex slots (already transformed and coloured) as translucent or alpha.
    int (*submit)(int kind, const SPolyRecord* poly);
    void (*setAdditive)(int on);
    void (*setShade)(int32_t level);
    void (*drawModel)(CKeyFramedModel* model, const int32_t* partFlags, float frame, int32_t renderMode);
};

extern SFireRenderHooks gFireRender;
const SFireRenderHooks& defaultFireRenderHooks();

// Draws the instance's bound model through the hooks.
void fireDrawInstance(CKeyFramedModelInstance& instance, float frame, int32_t renderMode);

// Writes vertex slots 0..3 for a square in the plane of the fixed angles at the world point: corners
// (-w, -h), (w, -h), (w, h), (-w, h) with texel coordinates u/v (whole texels, written as 16.16). A negative
// h lays the corners top first, as the flames do.
void fireQuadCorners(const CVector& position, const int32_t angles[3], float w, float h, const int32_t u[4],
                     const int32_t v[4]);
// Slot k takes the point (world units) of the renderer's current object frame; texels as 16.16.
void fireObjectPoint(int slot, float x, float y, float z);
void fireTexel(int slot, int32_t u, int32_t v);
// Colours and alpha of slots first..first+count-1.
void fireVertexColours(int first, int count, int32_t red, int32_t green, int32_t blue, int32_t alpha);
// 1 when the world point is projected and in front of the depth buffer (slot 4 is used).
bool firePointVisible(const CVector& position);
// The current camera's fog at the point (0 without a camera); 0..0xFFFF.
int32_t fireFogAt(const CVector& position);
// The set's lights at the point into the colour of slots first..first+count-1, lit along the normal.
void fireLightRun(const CVector& position, int first, int count);
