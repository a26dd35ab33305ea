// The polygon clipper in front of the rasteriser: rejects polygons wholly outside one side of the view,
// clips the others against x = +-z, y = +-z (and the optional far plane) in 1.31 fixed point, forwards
// unclipped polygons to the plug-in when accelerated, and hands the result to the converters.
// Main thread only; the scratch vertices and stage arrays are shared statics.
#pragma once

#include <cstdint>

#include "engine/fixed/clipper.h"
#include "engine/fixed/render_vertex.h"

constexpr int kClipScratchVertices = 12;
// Larger polygons are dropped: with the 12 intersection points they still fit the 32-entry lists.
constexpr int kClipInputLimit = 20;

extern int32_t gFarClip; // 0x7FFFFFFF: never clips

// Polygons whose vertices carry u, v, shade and fog (scanClippedPolygon / scanPolygonIndices).
void clipAndScanPolygon(int count, const int* indices);
// Fills gClippedPolygon and returns 0, or returns 1 when the polygon is finished (rejected, clipped
// away, culled or forwarded to the plug-in).
int clipPolygon(int count, const int* indices);
// The same for RM_VERTEX_RGB polygons.
void clipAndScanPolygonRGB(int count, const int* indices);
int clipPolygonRGB(int count, const int* indices);

// The next scratch vertex; the 13th of one polygon is fatal.
SRenderVertex* allocClipVertex();
void setFarClip(int32_t z); // 0: none
int32_t getFarClip();

// The edge intersections from an inside vertex toward an outside one, written into out. Without rgb
// they carry x, y, z, u, v, shade and fog and leave the rest of out as it was; with rgb also green
// and blue. The new vertex's screen x is -1 (not projected).
void intersectRight(const SRenderVertex& inside, const SRenderVertex& outside, SRenderVertex& out,
                    bool rgb = false);
void intersectLeft(const SRenderVertex& inside, const SRenderVertex& outside, SRenderVertex& out,
                   bool rgb = false);
void intersectBottom(const SRenderVertex& inside, const SRenderVertex& outside, SRenderVertex& out,
                     bool rgb = false);
void intersectTop(const SRenderVertex& inside, const SRenderVertex& outside, SRenderVertex& out,
                  bool rgb = false);
void intersectFar(const SRenderVertex& inside, const SRenderVertex& outside, SRenderVertex& out,
                  bool rgb = false);
