// Stand-ins for the set's model drawing services until the set at play lands: vertex batch transform
// and lighting, face lists, the colour of a vertex run, projected bounds, the flat-lighting flag and
// the current view's wind. Every call goes through one table so tests can record it; texture selection
// of the model code passes through it too.
#pragma once

#include "core/math/vector.h"
#include "engine/2d/display_list.h"

#include <cstdint>

struct SSetModelServices {
    // CVantorSet::rotateVerticies: count points (1/256 units, object space) into gRenderVertices 0..count-1.
    void (*rotateVertices)(int count, const int32_t (*points)[3]);
    // CVantorSet::lightVerticies: lights vertices 0..vertexCount-1 for faces of verticesPerFace (4: 72-byte
    // records, 3: 60-byte records); normals may be null. More than GLOBAL_VERTEX_COUNT is fatal.
    void (*lightVertices)(int vertexCount, int faceCount, const SFaceRecord* faces,
                          const int32_t (*points)[3], int verticesPerFace, const int32_t (*normals)[3]);
    // CVantorSet::drawFaceList: count 72-byte face records through the renderer.
    void (*drawFaceList)(const SFaceRecord* faces, int count, int32_t renderMode);
    // CVantorSet::lightVertexColorRun: lights vertex first at the point (x 256) and copies its colour to the
    // count - 1 vertices after it.
    void (*lightVertexColorRun)(const int32_t point[3], int first, int count);
    // CVantorSet::addProjectedBounds over vertices first..first+count-1.
    void (*addProjectedBounds)(int first, int count);
    // CVR::texture, for long and short handles.
    void (*selectTexture)(SLongTextureHandle* handle);
    void (*selectShortTexture)(STextureHandle* handle);
    // CVantorRenderer::drawTriList over 60-byte three-corner records.
    void (*drawTriList)(const SFaceRecord* faces, int count, int32_t renderMode);
};

extern SSetModelServices gSetModel;
const SSetModelServices& defaultSetModelServices();

// CVantorSet's flat-lighting flag: while non-zero the vertex lighting ignores normals.
extern int32_t gSetFlatLighting;
// CVantorSet's wind of the current view (world units per second).
extern CVector gSetWind;
