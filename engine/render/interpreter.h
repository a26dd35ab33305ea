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
void drawLine3DIndexed(int a, int b);
