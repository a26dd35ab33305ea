// Skeleton files: the reader at whatever version the text claims, then look-ups and blends over what
// loaded. Refusals come back through the checked core; only crashes and sanitizer reports fail.
#include "core/model/skeleton.h"
#include "support/stream/stream.h"
#include "tests/fixtures/fatal_catch.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 65536) return 0;
    static ScopedFatalThrow fatal;
    static CSkeleton* skeleton = new CSkeleton;
    CInStreamMemory in(data, static_cast<int>(size));
    char error[200];
    try {
        if (!skeleton->read(&in, error, sizeof error)) return 0;
    } catch (const FatalErrorException&) {
        return 0;
    }
    if (skeleton->boneCount < 0 || skeleton->boneCount > kMaxSkeletonBones) std::abort();
    for (int b = 0; b < skeleton->boneCount; ++b) {
        if (skeleton->bones[b].parent >= b) std::abort();
        skeleton->countBoneSteps(b, -1);
    }
    for (int i = 0; i < skeleton->motionCount; ++i) {
        const SMotion& m = skeleton->motions[i];
        if (m.frameStart + m.frameCount > skeleton->frameCount) std::abort();
        for (int b = 0; b < skeleton->boneCount; ++b)
            skeleton->getInterpolatedRotation(b, m.frameStart, m.frameStart + m.frameCount - 1, 0.5f);
    }
    return 0;
}
