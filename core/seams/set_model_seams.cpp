/*
 * Fills a table of function pointers with default drawing services and exposes it as a changeable
 * global, with a constant copy kept for restoring it. The defaults meet in gRenderVertices:
 * rotation fills its slots, lighting writes colours by the same index, and the face lists go to
 * the renderer, so a batch is rotated, then lit, then drawn.
 */
#include "core/seams/set_model_seams.h"

#include "core/base/fatal.h"
#include "core/set/set.h"
#include "engine/render/renderer.h"

#include <algorithm>
#include <cmath>

namespace {

void rotate(int count, const int32_t (*points)[3]) {
    // An oversized count is cut here, while light treats the same excess as fatal.
    gSet->rotateVerticies(std::min(count, GLOBAL_VERTEX_COUNT), points);
}

// A fixed light from above and in front, with a quarter ambient; without normals every vertex is lit at
// three quarters.
void light(int vertexCount, int, const SFaceRecord*, const int32_t (*)[3], int, const int32_t (*normals)[3]) {
    if (vertexCount > GLOBAL_VERTEX_COUNT)
        FATAL("CVantorSet::lightVerticies - tried to light %d vertices, but GLOBAL_VERTEX_COUNT = %d",
              vertexCount, GLOBAL_VERTEX_COUNT);
    for (int i = 0; i < vertexCount; ++i) {
        double level = 0.75;
        if (normals && !gSetFlatLighting) {
            // Normals use 65535 for one: (0, 65535, 0) gives d = 0.8 and a level of 0.25 + 0.6 =
            // 0.85, and a normal facing away clamps to the 0.25 ambient.
            const double d = (normals[i][0] * 0.3 + normals[i][1] * 0.8 - normals[i][2] * 0.52) / 65535.0;
            level = 0.25 + 0.75 * std::clamp(d, 0.0, 1.0);
        }
        const int32_t s = static_cast<int32_t>(level * 65535.0);
        SRenderVertex& v = gRenderVertices[i];
        v.shade = v.green = v.blue = s;
    }
}

void drawFaces(const SFaceRecord* faces, int count, int32_t mode) {
    gRenderer->drawFaceList(faces, count, mode);
}

// The point is ignored and the run gets one flat colour, 0xC000 or three quarters of 65536; slots
// outside the table are skipped.
void colorRun(const int32_t*, int first, int count) {
    for (int i = first; i < first + count && i < GLOBAL_VERTEX_COUNT; ++i)
        if (i >= 0) gRenderVertices[i].shade = gRenderVertices[i].green = gRenderVertices[i].blue = 0xC000;
}

void noBounds(int, int) {}

void texture(SLongTextureHandle* handle) {
    CVR::texture(handle);
}

void shortTexture(STextureHandle* handle) {
    CVR::texture(handle);
}

void drawTris(const SFaceRecord* faces, int count, int32_t mode) {
    gRenderer->drawTriList(faces, count, mode);
}

const SSetModelServices kDefault = {rotate,   light,   drawFaces,    colorRun,
                                    noBounds, texture, shortTexture, drawTris};

} // namespace

SSetModelServices gSetModel = kDefault;
int32_t gSetFlatLighting = 0;
CVector gSetWind{0, 0, 0};

const SSetModelServices& defaultSetModelServices() {
    return kDefault;
}
