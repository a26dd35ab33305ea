// The display-list interpreter: runs an RURU list record by record through a 67-entry handler table
// (vertex, normal and texture-coordinate blocks, textures, colours, opacity, polygons and faces of every
// drawing opcode, polylines, animated textures, key frames), the batching face-list runner, the deferred
// translucent list, and the 3D engine's start and stop. Main thread only.
#pragma once

#include <cstdint>

#include "engine/2d/display_list.h"

constexpr int kInterpreterOpcodes = 67;
constexpr int kMaxListIndices = 24;
constexpr int kMaxFaceList = 2000;
constexpr int kMaxTranslucent = 2500;

extern int32_t gCurrentColour;
extern int32_t gObjectFog;
extern const uint8_t gPolylinePalette[16];

struct STranslucentEntry {
    int32_t count;
    SRenderVertex vertices[4];
    SLongTextureHandle texture;
    int32_t opacity;
    int32_t blendMode;
    int32_t nearest;
};
static_assert(sizeof(STranslucentEntry) == 280);

void init3D();  // the texture cache and the span tables
void close3D(); // flushes and frees the texture cache

// Runs records until opcode 0 or one outside 0..66, then sets gClipNeeded; returns the stopping opcode.
int runDisplayList(const uint8_t* list);
// Runs one record; returns the next record's address, or (for an opcode outside 0..66) the opcode
// itself through `stopOpcode` and none.
const uint8_t* executeRecord(const uint8_t* record, int* stopOpcode);
int runDisplayListFrom(const uint8_t* list); // as runDisplayList, for the records of a list's tail
int renderFaceList(const uint8_t* list);
int addToFaceList(const SFaceRecord* face);
void flushFaceList();
void beginTranslucentList();
void flushTranslucentList();

// 3D lines between camera-space vertices in gColor: dropped when both ends lie outside one side, else
// clipped to the view pyramid, projected through the slots 19998 and 19999 and drawn as a 2D line. The
// Z forms convert the ends' depths (DM_RECIPROCAL) and test them against the depth buffer; the
// VertexDepth form converts them as DM_VERTEX_RECIPROCAL (the renderer's drawLine).
void drawLine3D(const SRenderVertex& a, const SRenderVertex& b);
void drawLine3DZ(const SRenderVertex& a, const SRenderVertex& b);
void drawLine3DVertexDepth(const SRenderVertex& a, const SRenderVertex& b);
void drawLine3DIndexed(int a, int b); // two gRenderVertices entries (others: nothing)
void drawLine3DZIndexed(int a, int b);
// An opcode-22 record: a line from each listed vertex to the next in the polyline colour.
void drawPolyline(const uint8_t* record);
void drawPolylineZ(const uint8_t* record);
// Cuts the segment's ends to the planes x = +-z, y = +-z, each against the other, twice over; true when
// both ends then lie in the view (|x| <= z, |y| <= z, z > 0).
bool clipLineToView(SRenderVertex& a, SRenderVertex& b);

void setInvertedDepth(int on);      // gInvertedDepth
void setPlugin3DWord(int32_t word); // the word the plug-in's init block points at
// A polygon or face record in a mode of the caller's: plane test, gFlatShade for RM_FLAT_SHADE modes,
// DepthMode 5 for perspective, else 1 for depth-testing or -writing modes, else 0; the face form
// copies u, v; then the RGB clipper. 0 when culled or the record is too large or indexes outside.
int drawPolyRecord(const SPolyRecord* poly, RenderMode mode, int perspective);
int drawFaceRecordMode(const SFaceRecord* face, RenderMode mode, int perspective);
