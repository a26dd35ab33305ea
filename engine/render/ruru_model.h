// RURU model files ("models\<name>": one RURU list as it lies in memory, starting with a scale record or a
// key-frame record), their load check, freeing, extents, texture precaching, the plane computations that
// keep polygon planes right after vertices move, and key-frame animation (a Catmull-Rom blend of up to 16
// key models). Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/2d/display_list.h"

constexpr int kMaxKeyFrames = 16;

// The size of the record at `record` as the display-list interpreter steps past it: RURUSize's rule, and
// 24 + 4n for the polygon records without one. -1 for an opcode nothing can step past (above 66, or 19 and
// 28), or for a negative count.
int64_t modelRecordSize(const uint8_t* record);

// The checked core of a model load. Walks the whole list and returns "" when every record lies inside the
// `size` bytes, the list ends with opcode 0, counts are in range, vertex indices lie inside
// gRenderVertices, names end inside their fields, key-frame records have 1 to 16 keys and a non-zero
// tick count, scales and animated-texture frame counts and ticks are non-zero and every opcode can be
// stepped past; otherwise the first problem. `keyModel` checks a key file's part: a scale record and a
// vertex block.
std::string checkModel(const uint8_t* data, size_t size);
std::string checkKeyModel(const uint8_t* data, size_t size);

// Loads a whole model file (fatal "Invalid model: %s" when it fails the check). Free with freeModel.
uint8_t* fetchModel(const char* name);
// Loads the first `size` bytes of a model file and appends a 0 word.
uint8_t* fetchModelPart(const char* name, int size);
// Frees a model; a key-frame model's base and key models first.
void freeModel(uint8_t* model);
// Walks the records of `size` bytes; the stored words are already little-endian, so nothing changes.
void byteSwapModel(uint8_t* model, int size);

struct SModelExtents {
    int32_t minimum[3], maximum[3], mean[3];
    int32_t radius;
    int32_t magnitude[3];
};
static_assert(sizeof(SModelExtents) == 13 * 4);
SModelExtents computeModelExtents(const uint8_t* model);

void precacheModelTextures(uint8_t* model);
void precacheKeyFrameTextures(uint8_t* record);

// Recompute a record's plane from its first three vertices in `vertices` (vertexCount x, y, z int triples;
// an index outside them leaves the plane alone): the face
// form rounds to the nearest integer, the polygon form truncates.
void calcFacePlane(const int32_t* vertices, int vertexCount, SFaceRecord* face);
void calcPolyPlane(const int32_t* vertices, int vertexCount, SPolyRecord* poly);

// The models a key-frame record has bound: kept beside the record, since the record's words are the
// file's and stay opaque.
struct SKeyFrameModels {
    uint8_t* base = nullptr;
    uint8_t* keys[kMaxKeyFrames] = {};
};
SKeyFrameModels* keyFrameModels(const SKeyFrameRecord* record); // none until setupKeyFrames

void setupKeyFrames(SKeyFrameRecord* record);
// Blends the key models into the base's vertex block for the record's time position, advances the
// position from the animation clock and recomputes the base's planes; returns the base model, whose
// marker record the caller steps over when drawing it.
uint8_t* animateKeyFrames(SKeyFrameRecord* record);
void recomputeKeyFrameNormals(uint8_t* model);

// The model-structure stubs (opcode 38 and files whose extension starts with T): fatal "modelStruct not
// supported".
[[noreturn]] void modelStructNotSupported();
uint8_t* fetchModelStruct(const char* name);

// The animation clock key frames read, in ticks; the game frame adds each frame's step to it (kept
// between 0 and 2^31 - 1).
extern int32_t gAnimationClock;
void advanceAnimationClock(int32_t ticks);
