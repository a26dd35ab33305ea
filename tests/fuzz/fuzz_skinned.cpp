// Skinned characters' files, chosen by the input's first byte: "S" a skeleton file, then look-ups and
// blends over what loaded; "D" a .dfm bound to the box-man skeleton, then its per-triangle bone look-ups,
// posing, skinning, drawing, ray tests, shattering and cutting;
// anything else a motion state line, then a little play over the box-man's motions. Refusals come back
// through the checked cores and fatal texts through the fatal hook; only crashes and sanitizer reports fail.
#include "core/game/game.h"
#include "core/model/deformable_instance.h"
#include "core/model/deformable_model.h"
#include "core/model/motion_controller.h"
#include "core/model/skeleton.h"
#include "support/stream/stream.h"
#include "tests/fixtures/fatal_catch.h"
#include "tests/fixtures/skeleton_writer.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

CSkeleton* boxMan() {
    static CSkeleton* skeleton = [] {
        auto* s = new CSkeleton;
        const std::string text = fixture::writeSkeleton(fixture::boxManSkeleton());
        CInStreamMemory in(text.data(), static_cast<int>(text.size()));
        char error[200];
        if (!s->read(&in, error, sizeof error)) std::abort();
        return s;
    }();
    return skeleton;
}

void fuzzSkeleton(CInStream& in) {
    static CSkeleton* skeleton = new CSkeleton;
    char error[200];
    if (!skeleton->read(&in, error, sizeof error)) return;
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
}

void fuzzModel(CInStream& in) {
    static CDeformableModel* model = new CDeformableModel;
    static CDeformableModelInstance* instance = new CDeformableModelInstance;
    char error[200];
    if (!model->read(&in, error, sizeof error, boxMan())) return;
    for (int lod = 0; lod < model->lodCount; ++lod)
        for (int t = 0; t < model->triCount[lod] + model->capTriCount[lod]; ++t)
            model->findTriangleDominantBone(lod, t);
    if (!model->skeleton && !model->attachSkeleton(boxMan())) return;
    // Posed and skinned: the walk with a tween into the run, every LOD.
    instance->reset();
    instance->setup(model);
    instance->setDesiredState(1, 1);
    float time = 0.4f;
    while (time > 0.0f)
        instance->advance(&time);
    instance->updatePose();
    for (int lod = 0; lod < model->lodCount; ++lod)
        instance->generatePoints(lod);
    instance->getBoundingBox();
    // Drawn (the set's light-debug switch drops the facet lists), hit, shattered and cut apart part by part.
    gGame.lightDebug = 1;
    for (int lod = 0; lod < model->lodCount; ++lod) {
        instance->ensurePoints(lod);
        instance->renderPolygons(0xCD, lod & 1);
    }
    instance->exactRayTrace({0.1f, 1.0f, -5.0f}, {0.0f, 0.0f, 10.0f});
    instance->shatter({0, 0, 0}, {0.3f, 0.2f, 0.1f}, 0);
    for (int part = 0; part < model->partCount; ++part) {
        instance->dismember(nullptr, part);
        instance->exactRayTrace({0.0f, 1.5f, 5.0f}, {0.0f, -0.5f, -10.0f});
    }
    instance->resetPartStatus();
}

void fuzzStateLine(CInStream& in) {
    CMotionController controller;
    if (!controller.read(&in)) return;
    controller.setMotionList(boxMan());
    controller.setDesiredState(static_cast<int>(std::fmod(controller.curFrameNumber, 9.0f)), 1);
    float time = 0.7f;
    while (time > 0.0f)
        controller.advance(&time);
    controller.getMarkerPosition();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 65536) return 0;
    static ScopedFatalThrow fatal;
    CInStreamMemory in(data, static_cast<int>(size));
    try {
        if (size > 0 && data[0] == 'S')
            fuzzSkeleton(in);
        else if (size > 0 && data[0] == 'D')
            fuzzModel(in);
        else
            fuzzStateLine(in);
    } catch (const FatalErrorException&) {
    }
    return 0;
}
