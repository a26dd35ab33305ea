// Morphs: two mesh snapshots (from key-framed models, cloths or a skinned model's pose) whose points are
// paired with their nearest partners and drawn at once, each moved toward the other and faded by a blend
// factor, so one shape turns into the other.
#pragma once

#include "core/math/vector.h"
#include "core/model/body_part_mesh.h"
#include "engine/2d/display_list.h"

#include <cstdint>

class CCloth;
class CDeformableModelInstance;
class CKeyFramedModel;

constexpr int kMaxMorphParts = 5;
constexpr int kMaxMorphTextures = 20;
constexpr int kMaxMorphPoints = 2000;

// While set, snapshot triangles are built with their corners reversed.
extern int32_t gMorphFlipWinding;

struct SMorphPoint {
    int32_t partner = 0;
    float x = 0, y = 0, z = 0;
};

struct SMorphPart {
    int32_t vertexCount = 0, triCount = 0, firstPoint = 0, firstTri = 0;
};

class CMorphModel {
  public:
    int32_t partCount = 0;
    SMorphPart parts[kMaxMorphParts];
    int32_t pointCount = 0;
    SMorphPoint* pointList = nullptr;
    int32_t triCount = 0;
    STriFace* triList = nullptr; // opcode word: the texture index; vertex indices are point indices
    int32_t textureCount = 0;
    STextureHandle textures[kMaxMorphTextures];

    CMorphModel() = default;
    ~CMorphModel() { clear(); }
    CMorphModel(const CMorphModel&) = delete;
    CMorphModel& operator=(const CMorphModel&) = delete;

    void clear();
    // faces: faceCount records of faceStride bytes (60 or 72); materials: 72-byte slots with the name at 8.
    void addPart(int vertexCount, const int32_t (*vertices)[3], int faceCount, const void* faces,
                 int faceStride, const SLongTextureHandle* materials, const int32_t* faceMaterials);
    // A skinned model's packed triangles of one level of detail with their textures.
    void addPart(int vertexCount, const int32_t (*vertices)[3], int triangleCount, const SPackedTri* tris,
                 const SLongTextureHandle* materials, const int32_t* triTextures);
    void animate(int part, const int32_t (*vertices)[3], int start, int count);
    void animateAll(int part, const int32_t (*vertices)[3]);
    void setFaceList(int part, const void* faces, int stride, const SLongTextureHandle* materials,
                     const int32_t* faceMaterials, int start, int count);
    int findOrAddTexture(const char* name);
    void addKeyFramedModel(CKeyFramedModel* model, int frame);
    void addCloth(CCloth* cloth);
    void addInstance(CDeformableModelInstance* instance);
    void animateFromKeyFramedModel(int part, CKeyFramedModel* model, int frame);
    void animateFromInstance(int part, CDeformableModelInstance* instance);
    int nearestPoint(const CVector& point) const;
    void render(float weight, const CMorphModel& partners);

  private:
    void grow(int points, int tris);
    bool rotatePoints(float weight, const CMorphModel& partners);
    void drawTris(float weight);
};

// The shade of a snapshot drawn at weight w before fog: w x 65535 x (2 - w), truncated.
int32_t morphShade(float weight);

class CMorph {
  public:
    CMorphModel models[2];
    int32_t fitToBounds = 1;

    void setModel(int m, int vertexCount, const int32_t (*vertices)[3], int faceCount, const void* faces,
                  int faceStride, const SLongTextureHandle* materials, const int32_t* faceMaterials);
    void setModelFromKeyFramedModel(int m, CKeyFramedModel* model, int frame);
    void setModelFromInstance(int m, CDeformableModelInstance* instance);
    void addPart(int m, int vertexCount, const int32_t (*vertices)[3], int faceCount, const void* faces,
                 int faceStride, const SLongTextureHandle* materials, const int32_t* faceMaterials);
    void addPartFromInstance(int m, CDeformableModelInstance* instance);
    void addClothModel(int m, CCloth* cloth);
    void animate(int m, int part, const int32_t (*vertices)[3], int start, int count);
    void animateFromInstance(int m, int part, CDeformableModelInstance* instance);
    void animateFromKeyFramedModel(int m, int part, CKeyFramedModel* model, int frame);
    void getReady();
    void render(float t);
};
