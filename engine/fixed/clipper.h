// The polygon clipper: cuts a polygon of camera-space vertices against the four side planes of the
// view (x = +-z, y = +-z) in integers, Sutherland-Hodgman style, allocating nothing.
#pragma once

#include "engine/fixed/render_vertex.h"

// Largest polygon the clipper takes; clipping a convex polygon adds at most one vertex per plane.
constexpr int kClipMaxInput = 64;
constexpr int kClipMaxVertices = kClipMaxInput + 4;

// The clipped-polygon buffer with the two work buffers the stages alternate between.
struct SClippedPolygon {
    int count;
    SRenderVertex vertex[kClipMaxVertices];
    SRenderVertex work[2][kClipMaxVertices];
};

extern SClippedPolygon gClippedPolygon;

// Clips the polygon whose corners are the given slots of `table` (tableSize records) into `out`.
// With interpolateShade the shade word follows the cut. Returns out.count: the vertex count, or 0
// when nothing is left, a slot lies outside the table, the polygon has more than kClipMaxInput
// corners, or a non-convex polygon would outgrow the buffer.
int clipPolygonToFrustum(int count, const int* slots, const SRenderVertex* table, int tableSize,
                         bool interpolateShade, SClippedPolygon& out);
// The same on the renderer's vertex table and mode word, into gClippedPolygon.
int clipPolygonToFrustum(int count, const int* slots);
