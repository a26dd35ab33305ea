// The polygon rasteriser: nine converters that turn one convex polygon of projected vertices into one
// span per covered row (16.16 fixed point throughout), with the winding test, the depth conversions of
// DepthMode, plug-in forwarding and the frame's polygon count. Main thread only; the edge tables and
// the globals below are shared statics.
#pragma once

#include <cstdint>

#include "engine/2d/display_list.h"
#include "engine/raster/span.h"

// Polygons of more vertices than this are dropped (the edge tables and pointer arrays hold this many).
constexpr int kMaxScanVertices = 32;
constexpr int kDefaultRowLimit = 1200;

extern int32_t gCullMode;   // 0 off, 1 keep clockwise on screen, other values keep counter-clockwise
extern int32_t gShadowMode; // never forward; scanPolygon takes the raw depth
extern int32_t gClipNeeded; // clipped converters project the vertices the clipper left unprojected
extern int32_t gInvertedDepth;
extern int32_t gDepthBias; // subtracted from 256 x z by the depth-only converters
extern int32_t gRowLimit;  // first row scanClippedPolygon and scanPolygonIndices do not draw
extern int32_t gPolygonCount;

void scanPolygon(const int* indices, int count);
void scanPolygonDepth(const int* indices, int count);
void scanClippedPolygon(SRenderVertex* vertices, int count);
void scanPolygonIndices(const int* indices, int count);
void scanClippedPolygonRGB(SRenderVertex* vertices, int count);
void scanPolygonIndicesRGB(const int* indices, int count);
void scanClippedPolygonDepth(SRenderVertex* vertices, int count);
void scanPolygonWithCallback(SRenderVertex* vertices, int count, SpanRoutine routine);
void scanPolygonUV(SRenderVertex** vertices, int count);

void setCullMode(int32_t mode);
void setRowLimit(int32_t rows);
void resetRowLimit();
// The winding test under gCullMode (0 counts as 2); call it only while culling is on.
int isFrontFacing(const SRenderVertex* a, const SRenderVertex* b, const SRenderVertex* c);
int isFaceFrontFacing(const SFaceRecord* face);
int isTriangleRecordFrontFacing(const SPackedTri* triangle);

// The depth conversions of DepthMode 1, 2 and 5, 3, and 6 over an array of vertices.
void setInvertedOrReciprocalDepth(SRenderVertex* vertices, int count);
void setNearestRelativeDepth(SRenderVertex* vertices, int count);
void setPerspectiveDepth(SRenderVertex* vertices, int count);
void setReciprocalDepth(SRenderVertex* vertices, int count);

void callSpanRoutine(int row, SScanEdge* a, SScanEdge* b);
