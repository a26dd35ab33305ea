// Cloth: a key-framed mesh whose one frame is rewritten each step by a particle simulation hung from the
// wearer's skinned body (fixed vertices, collision bones, the floor, the wearer's travel and turning and
// the set's wind), read from the .cth file; and CClothList, the up to 10 cloths a character wears.
#pragma once

#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "core/math/xform.h"
#include "core/model/keyframed_model.h"

#include <cstdint>

class CDeformableModelInstance;

constexpr int kMaxClothVertices = 800;
constexpr int kMaxClothBones = 50;
constexpr int kMaxClothFixed = 100;
constexpr int kMaxClothLinks = 15;
constexpr int kClothVersion = 3;
constexpr int kMaxClothLods = 5;
constexpr int kMaxCloths = 10;
constexpr int kClothNameSize = 40;
constexpr int kClothBackFaces = 1000;

struct SClothVertex {
    CVector position{0, 0, 0};
    CVector force{0, 0, 0};
    CVector acceleration{0, 0, 0};
    CVector velocity{0, 0, 0};
    int32_t linkCount = 0;
    int32_t links[kMaxClothLinks + 1] = {};
    int32_t isFixed = 0;
    float restLength[kMaxClothLinks + 1] = {};
    int32_t touchedBone = 0;
    int32_t onFloor = 0;
    CVector restPosition{0, 0, 0};
    CVector prevPosition{0, 0, 0};
    int32_t grabBone = -1;
    int32_t skinCount = 0;
    int32_t skinBone[3] = {};
    CVector skinOffset[3] = {};
    float skinWeight[3] = {};
};

struct SClothBone {
    char name[20] = "";
    float radiusX = 0, radiusY = 0;
    CVector offset{0, 0, 0};
    CVector angles{0, 0, 0};
    float lengthOverride = 0;
    float invRadiusX = 0, invRadiusY = 0;
    int32_t skeletonBone = 0;
    float length = 0;
    CXForm shapeXForm{};
    CMatrix worldAxes{{1, 0, 0, 0, 1, 0, 0, 0, 1}}; // columns: the shape frame's axes in cloth space
    CVector worldOrigin{0, 0, 0};
};

class CCloth : public CKeyFramedModel {
  public:
    SClothVertex clothVertices[kMaxClothVertices];
    float weight = 0.125f;
    float gravity = 32.0f;
    float damping = 0.9f;
    float compressionStiffness = 0.005f;
    float boneDamping = 0.5f;
    float floorDamping = 0.5f;
    float dragFactor = 0.05f;
    float turnFactor = 0.15f;
    int32_t generateBackFaces = 0;
    float opacity = 1.0f;
    int32_t boneCount = 0;
    SClothBone clothBones[kMaxClothBones];
    int32_t fixedCount = 0;
    int32_t fixedList[kMaxClothFixed] = {};
    int32_t nearestSkinVertex[kMaxClothLods][kMaxClothFixed] = {};
    int32_t seamLight[3][kMaxClothFixed] = {};
    int32_t* orderList = nullptr;
    float invTimeStep = 0;
    float floorHeight = 0;
    CVector lastPosition{0, 0, 0};
    CVector lastAngles{0, 0, 0};
    int32_t version = 0;
    CVector impulse{0, 0, 0};

    CCloth() = default;
    ~CCloth() override;

    // Reads models\<name> and the mesh it names; every failure is fatal.
    void load(const char* fileName);
    // The checked core: 0 with the fatal text of the first problem in error. The mesh is read from
    // meshStream when given, else from the models folder by the name the file gives.
    int read(CInStream* stream, const char* fileName, char* error, int errorSize,
             CInStream* meshStream = nullptr);
    void allocMemory();
    void freeMemory();
    void buildLinks();
    void attach(const CVector& position, const CVector& angles, CDeformableModelInstance* wearer);
    void update(const CVector& position, const CVector& angles, float timeStep, float floorHeight,
                CDeformableModelInstance* wearer);
    void render(CDeformableModelInstance* wearer);
    void saveJoinedLight(CDeformableModelInstance* wearer);
    void grabCloth(const char* boneName, int vertex);
    void releaseCloth(int vertex);
    void drawBones();
    void rotate(const CVector& angles);

    // The constraints of one particle: floor, links, collision bones.
    void satisfyConstraints(int index);

  private:
    bool linkParticles();
    void setupBone(SClothBone& bone, CDeformableModelInstance* wearer);
    void updateBoneFrame(SClothBone& bone, CDeformableModelInstance* wearer);
    void writeMesh();
};

// Bit-pattern square-root approximations of the constraints.
float fastSqrt(float x);
float fastInvSqrt(float x);
float fastLength(const CVector& v);
CVector fastNormalize(const CVector& v);

class CClothList {
  public:
    int32_t count = 0;
    char names[kMaxCloths][kClothNameSize] = {};
    CCloth* cloths[kMaxCloths] = {};

    CClothList() = default;
    ~CClothList();
    CClothList(const CClothList&) = delete;
    CClothList& operator=(const CClothList&) = delete;

    void clear();
    void add(const char* name);
    void remove(int index);
    void load();
    void attachAll(const CVector& position, const CVector& angles, CDeformableModelInstance* wearer);
    void updateAll(const CVector& position, const CVector& angles, float timeStep, float floorHeight,
                   CDeformableModelInstance* wearer);
    void renderAll(CDeformableModelInstance* wearer);
    void setImpulse(const CVector& impulse);
    void rotateAll(const CVector& angles);
};
