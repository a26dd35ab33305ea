// Model parts of the world grid's older geometry format: a small mesh read from the grid's binary stream
// with vertices, normals, faces with planes and texture names; and raw images: an 8-bit picture from art
// with its .ACT palette and the tables that draw it at 16 bits or in the screen's palette.
#pragma once

#include "core/math/bounding_box.h"
#include "core/math/vector.h"
#include "engine/2d/display_list.h"

#include <cstdint>

class CInStream;

constexpr int kMaxPartMaterials = 32;
constexpr int kMaxOldPartFaces = 5000;

struct SPartFace {
    int32_t normal[3];
    int32_t distance;
    int32_t index[4]; // the fourth is -1 for a triangle
};
static_assert(sizeof(SPartFace) == 32);

class CVantorPart {
  public:
    char name[32] = "";
    int32_t vertexCount = 0;
    int32_t faceCount = 0;
    int32_t frameCount = 0;
    int32_t (*vertexList)[3] = nullptr;
    int32_t (*normalList)[3] = nullptr;
    SPartFace* faceList = nullptr;
    int32_t materialCount = 0;
    STextureHandle materialList[kMaxPartMaterials];
    int32_t anchorA[3] = {}, anchorB[3] = {};
    int32_t boxMin[3] = {}, boxMax[3] = {};
    CBoundingBox3D boundingBox{{0, 0, 0}, {0, 0, 0}};
    int32_t currentFrame = 0;

    CVantorPart() = default;
    ~CVantorPart();
    CVantorPart(const CVantorPart&) = delete;
    CVantorPart& operator=(const CVantorPart&) = delete;

    void alloc();
    void free();
    // Reads the part at the stream's position; offset (world units) or null. Every failure is fatal.
    void loadStream(CInStream* stream, const CVector* offset);
    // The checked core: 0 with the problem in error (the part is then empty).
    int read(CInStream* stream, const CVector* offset, char* error, int errorSize);
    void calcFacePlanes();
    void draw();
    [[noreturn]] void load();
    [[noreturn]] void save();
};

class CVantorImage {
  public:
    uint8_t remapTable[256] = {};
    uint16_t colorTable[256] = {};
    uint8_t* pixels = nullptr;
    int32_t width = 0, height = 0;
    uint8_t palette[256][3] = {};

    CVantorImage() = default;
    ~CVantorImage();
    CVantorImage(const CVantorImage&) = delete;
    CVantorImage& operator=(const CVantorImage&) = delete;

    void allocMemory();
    // Loads art\<name> of width x height bytes and its .ACT palette; every failure is fatal. A short
    // pixel file leaves the missing rows zero.
    void load(const char* name, int width, int height);
};
