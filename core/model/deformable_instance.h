// CDeformableModelInstance: one character's use of a shared deformable model: it plays the skeleton's
// motions (as a motion controller), poses the bones, layers motions and rotations on parts of the body,
// builds the bone matrices, skins the points and gathers root motion.
#pragma once

#include "core/math/bounding_box.h"
#include "core/math/quaternion.h"
#include "core/math/vector.h"
#include "core/math/xform.h"
#include "core/model/deformable_model.h"
#include "core/model/motion_controller.h"

#include <cstdint>

class CBodyPart;
class CBodyPartMesh;
class CVantorActor;

constexpr int kModelPartCount = kMaxModelParts;

struct SPose {
    CVector rootOffset;
    CQuaternion boneRotations[kMaxSkeletonBones];
    float boneScale[kMaxSkeletonBones];
    CXForm boneMatrices[kMaxSkeletonBones];
};

class CDeformableModelInstance;
// The weight a layer gives one bone: (bone, root bone, weight, steps from the bone to the root, instance).
using BoneWeightFunction = float (*)(int bone, int rootBone, float weight, int steps,
                                     const CDeformableModelInstance* instance);
float constantBoneWeight(int bone, int rootBone, float weight, int steps,
                         const CDeformableModelInstance* instance);

class CDeformableModelInstance : public CMotionController {
  public:
    float uniformScale = 1.0f;
    CVector boneOffsets[kMaxSkeletonBones] = {};
    CVector scale{1, 1, 1};
    float defaultBoneScale[kMaxSkeletonBones] = {};
    CVector rootOffset{0, 0, 0};
    CQuaternion boneRotations[kMaxSkeletonBones] = {};
    float boneScale[kMaxSkeletonBones] = {};
    CXForm boneMatrices[kMaxSkeletonBones] = {};
    int32_t partStatus[kModelPartCount] = {};
    int32_t partTexture[kModelPartCount] = {};
    int32_t pointsLOD = -1;
    int32_t (*points)[3] = nullptr;
    CBoundingBox3D restBox{};
    int32_t blendMode = 0;
    CVector rootMotion{0, 0, 0};
    char modelName[kModelNameSize] = "";
    CDeformableModel* modelPtr = nullptr;
    // The model's and its skeleton's generations when bound: a flushed or reloaded model is unbound.
    uint32_t modelGeneration = 0;
    uint32_t skeletonGeneration = 0;

    CDeformableModelInstance();
    ~CDeformableModelInstance() override;
    CDeformableModelInstance(const CDeformableModelInstance&) = delete;
    CDeformableModelInstance& operator=(const CDeformableModelInstance&) = delete;

    void setModelName(const char* name);
    const char* getModelName() const { return modelName; }
    void preCache();
    void setup(CDeformableModel* model);
    CDeformableModel* getModelPtr() const;
    // Whether a model is bound and still the one bound (getModelPtr would answer it).
    bool isBound() const;
    CSkeleton* getSkeleton() const { return getModelPtr()->getSkeleton(); }
    void allocPointList();
    void resetPartStatus();
    void resetPartTextures();
    void resetPose();
    void applyMotion();
    void updatePose();
    void setPoseToFrame(int motion, float frame);
    void applyMotionFrame(int motion, float frame, int rootBone);
    void blendMotionFrame(int motion, float frame, float weight, int rootBone, BoneWeightFunction weightOf);
    void blendPose(const SPose& pose, float weight, int rootBone, BoneWeightFunction weightOf);
    void blendRotation(const CQuaternion& rotation, float weight, int rootBone, BoneWeightFunction weightOf);
    void setSubtreeRotation(const CQuaternion& rotation, int rootBone);
    void rotateBones(const CQuaternion& rotation, float weight, int rootBone, BoneWeightFunction weightOf);
    void scaleBones(float factor, int rootBone);
    // Multiplies the lasting scale (defaultBoneScale, which every pose starts from) and the current scale of
    // the bone and every bone below it by the factor.
    void scaleBoneTree(int rootBone, float factor);
    void buildBoneMatrices();
    CXForm computeBoneMatrix(int bone) const;
    CVector computeBonePosition(int bone) const;
    CVector getBonePosition(int bone) const;
    void translateBoneMatrices(const CVector& offset);
    void savePose(SPose& pose) const;
    void restorePose(const SPose& pose);
    void blendPoses(SPose& out, const SPose& a, const SPose& b, float t) const;
    CBoundingBox3D getBoundingBox() const;
    CVector computeRootDisplacement(float from, float to) const;
    CVector getMotionDisplacement(int motion, float from, float to) const;
    // Skins the LOD's vertices by the built bone matrices into points (1/256 units); pointsLOD = lod.
    void generatePoints(int lod);
    // generatePoints unless the points already hold that LOD.
    void ensurePoints(int lod) {
        if (pointsLOD != lod) generatePoints(lod);
    }
    // Turns the root bone's subtree towards target (model space) from the base rotation.
    void aimBones(const CVector& target, float weight, int rootBone, const CQuaternion& baseRotation,
                  BoneWeightFunction weightOf);
    int findPatchToFrame(int fromMotion, float fromFrame, int toMotion) override;

    // Drawing, after the caller set the object transform. A negative LOD is chosen from restBox.
    void render(int lod, int32_t renderMode, int lit, int noTextures);
    void rotatePoints(int lod);
    void lightPoints(int lod);
    void fogPoints(int lod);
    void renderPolygons(int32_t renderMode, int noTextures);
    void outlinePolygons();
    CVector getSkinnedVertex(int lod, int vertex) const;
    // u and v (16.16) of gRenderVertices around the y axis over the skinned points.
    void computeCylindricalUVs(int32_t uOffset, int32_t vOffset);
    // Developer drawing: flag 1 lines from each bone to its parent, flag 2 each bone's axes.
    void drawSkeleton(int32_t colour, int flags);
    void drawBoneNames();

    // Hits: the segment's fraction (1.01 for none, gModelRayHit on a hit), the bone nearest a point.
    float exactRayTrace(const CVector& start, const CVector& delta);
    int findClosestBone(const CVector& point) const;
    // Moves the part's triangles into the body part's mesh (when given) and detaches the part.
    void dismember(CBodyPartMesh* bodyPart, int part);
    // A new body part made of the part, thrown with the motion (defined with the body parts, above).
    CBodyPart* createBodyPartFromModel(int part, const CVector& position, const CVector& orientation,
                                       const CVector& motion, CVantorActor* owner);
    void shatter(const CVector& position, const CVector& angles, int lod);
    void framesPlayed(float fromFrame, float toFrame, float weight) override;

  private:
    // The motion's interpolated rotation of every bone at the frame, and its keys.
    void sampleMotion(int motion, float frame, CQuaternion* rotations, int* keyA, int* keyB,
                      float* fraction) const;
    bool underRoot(int bone, int rootBone) const;
    void buildMatrices(const CVector& root, const CQuaternion* rotations, const float* scales,
                       CXForm* out) const;
};
