// Key-framed models: one shared face list drawn over one of several stored vertex frames, read from the
// binary (versions 3-4) or text (versions 5-8) .kfm file, with frame boxes, vertex normals, drawing by
// part and the collision triangle list behind the cylinder, floor and segment queries.
#pragma once

#include "core/math/bounding_box.h"
#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "core/path/triangle.h"
#include "engine/2d/display_list.h"

#include <cstdint>

class CInStream;

constexpr int kMaxKeyFramedMaterials = 4;
constexpr int kMaxKeyFramedParts = 30;
constexpr int kKeyFramedTextVersion = 8;
constexpr int kKeyFramedNameSize = 256;

struct SKeyFramedPart {
    int32_t partTag; // carried as read
    int32_t faceCount;
};

// A 72-byte face record with room for four vertices.
struct SModelFace : SFaceRecord {
    SFaceVertex entries[4];
};
static_assert(sizeof(SModelFace) == 72);

class CKeyFramedModel {
  public:
    char name[kKeyFramedNameSize] = "";
    int32_t frameCount = 0;
    int32_t vertexCount = 0;
    int32_t (*vertexNormalList)[3] = nullptr; // single-frame models only
    int32_t (*vertexList)[3] = nullptr;       // frameCount x vertexCount, 1/256 units
    int32_t polyCount = 0;
    SModelFace* faceList = nullptr;
    int32_t* faceMaterialList = nullptr;
    uint8_t* envMapOpacList = nullptr;
    int32_t materialCount = 0;
    SLongTextureHandle materialList[kMaxKeyFramedMaterials];
    int32_t partCount = 0;
    SKeyFramedPart partList[kMaxKeyFramedParts] = {};
    CBoundingBox3D boundingBox{};
    CBoundingBox3D* frameBoxList = nullptr;
    int32_t collisionTriCount = 0;
    CVantorTriangle* collisionTriList = nullptr;
    int32_t spareValue = 0;
    int32_t twoSided = 0;
    CVector collisionAngles{0, 0, 0};
    CMatrix collisionMatrix{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    // Bumped whenever the model is freed: an instance bound before compares it to notice a stale slot.
    uint32_t generation = 0;

    CKeyFramedModel() = default;
    virtual ~CKeyFramedModel();
    CKeyFramedModel(const CKeyFramedModel&) = delete;
    CKeyFramedModel& operator=(const CKeyFramedModel&) = delete;

    // Loads models\<name>; every failure is fatal.
    void load(const char* fileName);
    // The checked core: reads a whole file (either form) from the stream. 0 with the fatal text of the first
    // problem in error (the model is then empty); 1 when read, boxes, handles and normals done.
    int read(CInStream* stream, char* error, int errorSize);
    void allocate(int vertices, int polys, int materials, int parts, int frames);
    void free();
    void calcNormals();
    void calcBoundingBoxes();
    // The vertex row of the frame, clamped into 0..frameCount-1.
    int32_t (*getFrameVertices(int frame) const)[3];
    int clampFrame(int frame) const;
    void preloadTextures();

    // Drawing through the renderer's current object transform (partFlags: 30 flags or null for all).
    void draw(int frame, const int32_t* partFlags, int32_t renderMode);
    void transformFrame(int frame);
    void drawPolygons(const int32_t* partFlags, int32_t renderMode);

    // Collision (positions relative to the model's origin, the owner's Euler angles).
    void buildCollisionTriList();
    void orientCollisionTriList(const CVector& angles);
    void intersectCylinderXZ(int frame, SCylinderSweep* sweep, const CVector& angles);
    int getFloorHeight(int frame, const CVector& point, float radius, float* height, const CVector& angles);
    // Fraction of the nearest hit along start..start+delta, 2.0 for none; normalOut gets the hit normal.
    float rayIntersect(int frame, const CVector& start, const CVector& delta, CVector* normalOut);

  private:
    int readBinary(CInStream* stream, int64_t available, char* error, int errorSize);
    int readText(CInStream* stream, int64_t available, char* error, int errorSize);
    int checkFaces(char* error, int errorSize, const char* text);
    void reorientIfNeeded(const CVector& angles);
};

// A float from file data or a caller taken to an integer toward zero, saturated at the int32 range (NaN
// gives 0).
int32_t saturateToInt(double value);

// True when every component can be taken to 1/256 units (finite and within the 32-bit range): actors
// placed elsewhere by bad data are not drawn.
bool isDrawablePosition(const CVector& position);

// Skips count lines (through their line feeds), stopping early at the end of the stream.
void skipLines(CInStream* stream, int count);
