// Skeletons: a bone hierarchy and per-frame model-space bone rotations, root positions and root
// displacements, followed by the motion list; and the 40-slot skeleton manager that shares them.
#pragma once

#include "core/math/quaternion.h"
#include "core/math/vector.h"
#include "core/model/motion.h"

#include <cstdint>

constexpr int kMaxSkeletonBones = 100;
constexpr int kSkeletonBoneNameSize = 32;
constexpr int kSkeletonNameSize = 80;
constexpr int kSkeletonSlots = 40;
constexpr int kSkeletonVersion = 3;
// Frames x bones held by one skeleton at most (a bound on what a file can make us allocate).
constexpr int64_t kMaxSkeletonRotations = 1 << 21;

struct SSkeletonBone {
    char name[kSkeletonBoneNameSize];
    int32_t parent; // an earlier bone, or -1 for a root
};

class CSkeleton : public CMotionList {
  public:
    char name[kSkeletonNameSize] = "";
    int32_t boneCount = 0;
    SSkeletonBone bones[kMaxSkeletonBones] = {};
    int32_t frameCount = 0;
    CQuaternion* rotations = nullptr; // frame-major: frame f, bone b at f * boneCount + b
    CVector* rootPositions = nullptr;
    CVector* rootDisplacements = nullptr;
    // Bumped whenever the skeleton's data is freed or replaced: holders compare it to notice a stale pointer.
    uint32_t generation = 0;

    CSkeleton() = default;
    ~CSkeleton() override;

    void allocMemory(int boneCount, int frameCount);
    void freeMemory(int alsoMotionList);
    void load(const char* fileName);
    void loadStream(CInStream* stream);
    // The checked core of loadStream: 1 read, 0 refused with the fatal text in error (the skeleton is
    // then empty).
    int read(CInStream* stream, char* error, int errorSize);
    int findBone(const char* boneName, int fatalIfMissing) const;
    const CQuaternion& getRotation(int bone, int frame) const { return rotations[frame * boneCount + bone]; }
    CQuaternion getInterpolatedRotation(int bone, int frameA, int frameB, float t) const;
    int countBoneSteps(int bone, int ancestor) const;
    int getMemorySize() const { return (boneCount * 16 + 24) * frameCount; }
};

struct SSkeletonManager {
    CSkeleton skeletons[kSkeletonSlots];
    int32_t inUse[kSkeletonSlots] = {};
};

extern SSkeletonManager gSkeletonManager;

// Finds the skeleton by name (case-blind) or loads it into the first unmarked slot; marks it in use.
CSkeleton* loadSkeleton(const char* fileName);
// Flushes every deformable model, then frees every skeleton and clears the marks.
void flushSkeletons();
