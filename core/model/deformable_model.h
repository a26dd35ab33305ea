// Deformable models: skinned meshes of up to five LODs bound by weights to a skeleton's bones, grouped
// into named body parts with wound caps, read from .dfm text; and the 64-slot manager with the
// mission's mark-and-sweep over models and skeletons.
#pragma once

#include "core/math/bounding_box.h"
#include "core/math/vector.h"
#include "core/model/skeleton.h"
#include "engine/2d/display_list.h"

#include <cstdint>

class CBodyPartMesh;

constexpr int kMaxModelLods = 5;
constexpr int kMaxTextureSets = 5;
constexpr int kMaxModelTextures = 8;
constexpr int kMaxModelParts = 30;
constexpr int kMaxPartBones = 4;
constexpr int kMaxVertexInfluences = 3;
constexpr int kModelNameSize = 80;
constexpr int kModelPartNameSize = 32;
constexpr int kDeformableModelVersion = 7;
constexpr int kDeformableModelSlots = 64;

struct SLodInfo {
    int32_t screenHeightLimit;
    int32_t shadowOnly;
};

struct SVert {
    uint8_t boneCount; // 1..3 influences
    uint8_t bones[kMaxVertexInfluences];
    float weights[kMaxVertexInfluences];
    CVector offsets[kMaxVertexInfluences]; // the position in each influencing bone's space
};

struct SModelPart {
    char name[kModelPartNameSize];
    int32_t triCount[kMaxModelLods];
    int32_t capTriCount[kMaxModelLods];
    int32_t boneCount;
    int32_t bones[kMaxPartBones];
    int32_t dominantBone;
};

class CDeformableModel {
  public:
    int32_t lodCount = 0;
    SLodInfo lodTable[kMaxModelLods] = {};
    int32_t vertexCount[kMaxModelLods] = {};
    SVert* vertexList[kMaxModelLods] = {};
    int32_t triCount[kMaxModelLods] = {};
    int32_t capTriCount[kMaxModelLods] = {};
    SPackedTri* triList[kMaxModelLods] = {};
    int32_t* triTexture[kMaxModelLods] = {};
    int32_t* capPartList[kMaxModelLods] = {};
    int32_t textureSetCount = 0;
    int32_t textureCount = 0;
    SLongTextureHandle textures[kMaxTextureSets][kMaxModelTextures];
    int32_t partCount = 0;
    SModelPart parts[kMaxModelParts] = {};
    CVector scale{1, 1, 1};
    CVector boneOffsets[kMaxSkeletonBones] = {};
    CVector clothOffset{0, 0, 0};
    CBoundingBox3D boneBoxes[kMaxSkeletonBones] = {};
    int32_t boneBoundsMark[kMaxSkeletonBones] = {};
    int32_t bonePart[kMaxSkeletonBones] = {};
    int32_t longestChild[kMaxSkeletonBones] = {};
    char skeletonName[kModelNameSize] = "";
    CSkeleton* skeleton = nullptr;
    char name[kModelNameSize] = "";
    // Bumped whenever the model's data is freed or replaced: holders compare it to notice a stale pointer.
    uint32_t generation = 0;
    // The bone count the file gave (the offset and bone-part lines); every vertex bone lies below it.
    int32_t fileBoneCount = 0;

    CDeformableModel() = default;
    ~CDeformableModel();
    CDeformableModel(const CDeformableModel&) = delete;
    CDeformableModel& operator=(const CDeformableModel&) = delete;

    void freeMemory();
    void allocMemory(int lods, int textureSets, int texturesPerSet, int parts);
    void allocLOD(int lod, int vertices, int tris, int capTris);
    void load(const char* fileName);
    void loadStream(CInStream* stream);
    // The checked core of loadStream: 1 read, 0 refused with the fatal text in error (the model is then
    // empty). A model below version 7 with several parts binds its skeleton to compute the part bones:
    // the given one when not null (no file is opened), else its skeleton file through the manager.
    int read(CInStream* stream, char* error, int errorSize, CSkeleton* bound = nullptr);
    void bindSkeleton();
    void setSkeleton(CSkeleton* newSkeleton);
    void setSkeletonName(const char* skeletonFile);
    CSkeleton* getSkeleton() const;
    const CVector* getBoneOffset(int bone) const { return &boneOffsets[bone]; }
    const SModelPart* getPart(int index) const { return &parts[index]; }
    int findPart(const char* partName, int fatalIfMissing) const;
    int getBonePart(int bone) const { return partCount <= 1 ? 0 : bonePart[bone]; }
    int findTriangleDominantBone(int lod, int triangle) const;
    int getMemorySize() const;
    // Drawing (deformable_draw.cpp): the LOD for a box's projected height; the triangles and caps of the
    // LOD's attached parts over gRenderVertices (already transformed from the skinned points).
    int selectLOD(const CBoundingBox3D& box) const;
    // The textures of a set; a set index outside the model's (an instance's partTexture comes from saved
    // properties) gives set 0.
    SLongTextureHandle* textureSet(int set) { return textures[set >= 0 && set < textureSetCount ? set : 0]; }
    void renderPolygons(int lod, const int32_t* partStatus, const int32_t* partTexture, int32_t renderMode,
                        int noTextures);
    // Hits (deformable_hits.cpp), on points skinned for the LOD (1/256 units, model space).
    float exactRayTrace(int lod, const CVector& start, const CVector& delta, const int32_t (*points)[3],
                        const int32_t* partStatus) const;
    void dismember(int lod, CBodyPartMesh* bodyPart, int part, const int32_t (*points)[3], int set);
    void shatter(const CVector& position, const CVector& angles, int lod, const int32_t (*points)[3],
                 const int32_t* partStatus, const int32_t* partTexture);
    // Binds a skeleton without the manager or the texture selection (tools, tests and fuzzing); 0, binding
    // nothing, when a vertex or part names a bone the skeleton lacks.
    int attachSkeleton(CSkeleton* newSkeleton);

  private:
    void freeLOD(int lod);
    void computePartDominantBones();
};

struct SDeformableModelManager {
    CDeformableModel models[kDeformableModelSlots];
    int32_t inUse[kDeformableModelSlots] = {};
};

extern SDeformableModelManager gDeformableModelManager;

CDeformableModel* loadDeformableModel(const char* fileName);
void unmarkSkeletonsAndModels();
void markDeformableModelInUse(const char* fileName);
void purgeUnusedSkeletonsAndModels();

// What the last exact ray hit of a deformable model struck; a miss leaves it as it was.
struct SModelRayHit {
    int32_t part;
    CVector normal; // the hit triangle's plane normal negated, model space
    int32_t lod;
    int32_t triangle; // within the LOD
};
extern SModelRayHit gModelRayHit;

// The distance from point to the segment a..b.
float distanceToSegment(const CVector& a, const CVector& b, const CVector& point);
// "%d skeletons, %d bytes, %d models, %d bytes" over the slots in use of both managers.
void reportSkeletonMemory(char* buffer, int size);
