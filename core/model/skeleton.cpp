// Skeleton file reader and the skeleton manager.
#include "core/model/skeleton.h"

#include "core/base/fatal.h"
#include "core/model/model_flush.h"
#include "support/stream/stream.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <strings.h>

// Reads skeletons from text and keeps them in a fixed table, shared by file name. read() takes the
// sections in file order, checks them as it goes and leaves the skeleton empty when it refuses;
// loadStream() turns a refusal into a fatal error. loadSkeleton() hands out pointers into the
// table's slots, and flushSkeletons() empties all slots together.
SSkeletonManager gSkeletonManager;

namespace {

constexpr const char* kReadError = "CSkeleton::loadStream - error reading file.";

// Always answers 0, so a check can set the text and return in one statement.
int refuse(char* error, int errorSize, const char* text) {
    std::snprintf(error, static_cast<size_t>(errorSize), "%s", text);
    return 0;
}

bool skipLine(CInStream* stream) {
    return skipStreamLines(stream, 1) != -2;
}

bool finite(float v) {
    return std::isfinite(v);
}

} // namespace

CSkeleton::~CSkeleton() {
    freeMemory(1);
}

// Frees only the skeleton's own arrays first and keeps the motion list. Contents are not filled in
// here.
void CSkeleton::allocMemory(int newBoneCount, int newFrameCount) {
    freeMemory(0);
    if (newBoneCount > kMaxSkeletonBones) FATAL("Too bony!");
    boneCount = newBoneCount;
    frameCount = newFrameCount;
    const size_t frames = static_cast<size_t>(newFrameCount);
    // The nothrow form gives null on failure, which leads to the fatal message below instead of an
    // exception.
    rotations = new (std::nothrow) CQuaternion[frames * static_cast<size_t>(newBoneCount)];
    rootPositions = new (std::nothrow) CVector[frames];
    rootDisplacements = new (std::nothrow) CVector[frames];
    if (!rotations || !rootPositions || !rootDisplacements)
        FATAL("Out of hunk in CSkeleton::allocMemory.  boneCount=%d, frameCount=%d", newBoneCount,
              newFrameCount);
}

void CSkeleton::freeMemory(int alsoMotionList) {
    if (alsoMotionList) CMotionList::freeMemory();
    boneCount = 0;
    frameCount = 0;
    delete[] rotations;
    delete[] rootPositions;
    delete[] rootDisplacements;
    rotations = nullptr;
    rootPositions = nullptr;
    rootDisplacements = nullptr;
    // Clearing the name keeps loadSkeleton() from finding an emptied slot.
    name[0] = '\0';
    // The object's address stays the same across loads, so this count is what shows that its
    // contents were dropped.
    ++generation;
}

void CSkeleton::load(const char* fileName) {
    if (std::strlen(fileName) >= kSkeletonNameSize) FATAL("CSkeleton::load - Can't open %s", fileName);
    CInStreamFile stream;
    if (!stream.openInDir("data", fileName)) FATAL("CSkeleton::load - Can't open %s", fileName);
    loadStream(&stream);
    // Set only after loadStream(), because read() begins with freeMemory(), which clears the name.
    std::snprintf(name, sizeof name, "%s", fileName);
    stream.close();
}

void CSkeleton::loadStream(CInStream* stream) {
    char error[200];
    if (!read(stream, error, sizeof error)) FATAL("%s", error);
}

int CSkeleton::read(CInStream* stream, char* error, int errorSize) {
    freeMemory(1);
    int version = -1;
    // An unreadable version becomes -1 and is refused by the next check.
    if (!skipLine(stream) || scanStream(stream, "%d\n", &version) != 1) version = -1;
    if (version <= 0) return refuse(error, errorSize, "Invalid skeleton version");
    if (version < 2) {
        std::snprintf(error, static_cast<size_t>(errorSize), "Old skeleton version %d not supported",
                      version);
        return 0;
    }
    if (version > kSkeletonVersion) {
        std::snprintf(error, static_cast<size_t>(errorSize),
                      "Skeleton version %d is newer than .EXE, which can only process up to version %d",
                      version, kSkeletonVersion);
        return 0;
    }
    int bonesInFile = 0;
    int framesInFile = 0;
    if (!skipLine(stream) || scanStream(stream, "%d,%d\n", &bonesInFile, &framesInFile) != 2 ||
        bonesInFile < 0 || framesInFile < 0)
        return refuse(error, errorSize, kReadError);
    // Checked here as well because allocMemory() would end the program, while read() has to answer
    // 0.
    if (bonesInFile > kMaxSkeletonBones) return refuse(error, errorSize, "Too bony!");
    // The product is taken in 64 bits so that it cannot overflow. No bones count as one, which
    // still limits the frames, since the root tables hold one entry per frame.
    if (static_cast<int64_t>(framesInFile) * (bonesInFile > 0 ? bonesInFile : 1) > kMaxSkeletonRotations)
        return refuse(error, errorSize, kReadError);
    allocMemory(bonesInFile, framesInFile);

    bool ok = skipLine(stream);
    for (int b = 0; ok && b < boneCount; ++b) {
        SSkeletonBone& bone = bones[b];
        // A parent must come before its child, with -1 for none. That rules out loops, and
        // countBoneSteps() relies on it to end.
        ok = scanStream(stream, "\"%31[^\"]\",%d\n", bone.name, &bone.parent) == 2 && bone.parent >= -1 &&
             bone.parent < b;
    }
    ok = ok && skipLine(stream);
    for (int i = 0; ok && i < frameCount * boneCount; ++i) {
        CQuaternion& q = rotations[i];
        ok = scanStream(stream, "%f,%f,%f,%f\n", &q.w, &q.x, &q.y, &q.z) == 4 && finite(q.w) && finite(q.x) &&
             finite(q.y) && finite(q.z);
    }
    CVector* tables[2] = {rootPositions, rootDisplacements};
    for (CVector* table : tables) {
        ok = ok && skipLine(stream);
        for (int f = 0; ok && f < frameCount; ++f) {
            CVector& v = table[f];
            ok = scanStream(stream, "%f,%f,%f\n", &v.x, &v.y, &v.z) == 3 && finite(v.x) && finite(v.y) &&
                 finite(v.z);
        }
    }
    if (!ok) {
        freeMemory(1);
        return refuse(error, errorSize, kReadError);
    }
    if (!CMotionList::read(stream, error, errorSize)) {
        freeMemory(1);
        // The motion list has already written its own error text, so it is not replaced.
        return 0;
    }
    // Every motion plays frames this skeleton has.
    for (int i = 0; ok && i < motionCount; ++i)
        ok = motions[i].frameStart + static_cast<int64_t>(motions[i].frameCount) <= frameCount;
    // From version 3 on, a heading and one line per bone follow; they are skipped without being
    // used.
    if (ok && version >= 3) ok = skipStreamLines(stream, 1 + boneCount) != -2;
    if (!ok) {
        freeMemory(1);
        return refuse(error, errorSize, kReadError);
    }
    return 1;
}

// Letter case is ignored and the first match wins. A missing bone gives -1 or, if asked, a fatal
// error.
int CSkeleton::findBone(const char* boneName, int fatalIfMissing) const {
    for (int b = 0; b < boneCount; ++b)
        if (strcasecmp(bones[b].name, boneName) == 0) return b;
    if (fatalIfMissing) FATAL("Can't find bone %s in skeleton %s!", boneName, name);
    return -1;
}

CQuaternion CSkeleton::getInterpolatedRotation(int bone, int frameA, int frameB, float t) const {
    // At either end the key itself is returned, with no slerp.
    if (t <= 0.0f) return getRotation(bone, frameA);
    if (t >= 1.0f) return getRotation(bone, frameB);
    return quatSlerp(getRotation(bone, frameA), getRotation(bone, frameB), t);
}

int CSkeleton::countBoneSteps(int bone, int ancestor) const {
    int count = 0;
    int current = bone;
    while (current != ancestor) {
        // The walk has left the skeleton. With parents 2 to 1 to 0, bone 2 is 2 steps from 0 and 3
        // from -1; an ancestor not on the path gives -1.
        if (current < 0 || current >= boneCount) return ancestor == -1 ? count : -1;
        current = bones[current].parent;
        ++count;
    }
    return count;
}

CSkeleton* loadSkeleton(const char* fileName) {
    SSkeletonManager& manager = gSkeletonManager;
    // The whole table is searched before a slot is filled, so a file already loaded is not read
    // twice.
    for (int i = 0; i < kSkeletonSlots; ++i)
        if (manager.skeletons[i].name[0] && strcasecmp(manager.skeletons[i].name, fileName) == 0) {
            manager.inUse[i] = 1;
            return &manager.skeletons[i];
        }
    for (int i = 0; i < kSkeletonSlots; ++i)
        if (!manager.inUse[i]) {
            // load() must come before the slot is marked; it also drops whatever the slot still
            // held.
            manager.skeletons[i].load(fileName);
            manager.inUse[i] = 1;
            return &manager.skeletons[i];
        }
    FATAL("Can't load %s because skeleton manager is full.  (Size is %d)", fileName, kSkeletonSlots);
}

void flushSkeletons() {
    // The deformable models are flushed before the skeletons are emptied.
    flushDeformableModels();
    for (int i = 0; i < kSkeletonSlots; ++i) {
        // Pointers from loadSkeleton() still point at the slot afterwards, but the skeleton there
        // is empty until something is loaded into it again.
        gSkeletonManager.skeletons[i].freeMemory(1);
        gSkeletonManager.inUse[i] = 0;
    }
}
