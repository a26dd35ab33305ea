// A small skinned model whose every triangle is placed by hand, shared by the drawing and hit tests:
// bones Root, Arm, Hand (all at the origin, unturned, in the one frame of motion "idle"); part "body" on
// Root with triangles T0 T1 (texture 0) and T2 (texture 1) in the plane z = 0, part "arm" on Arm with T3
// (texture 1) in the plane z = 1 over T0; cap C0 of the body (uncovered by the arm's loss, texture 0) and
// cap C1 of the arm (uncovered by the body's loss, using vertices 2, 5 and 7). Three LODs of the same
// mesh with height limits 0, 120 and 40; texture sets {s0_a, s0_b} and {s1_a, s1_b}.
#pragma once

#include "core/model/deformable_instance.h"
#include "support/stream/stream.h"
#include "tests/fixtures/dfm_writer.h"
#include "tests/fixtures/skeleton_writer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace strip {

inline fixture::SkeletonFile skeleton() {
    fixture::SkeletonFile file;
    file.bones = {{"Root", -1}, {"Arm", 0}, {"Hand", 1}};
    file.rotations = {{}, {}, {}};
    file.rootPositions = {{0, 0, 0}};
    file.rootDisplacements = {{0, 0, 0}};
    fixture::SkeletonMotion idle;
    idle.name = "idle";
    file.motionList.states = {"STAND"};
    file.motionList.motions = {idle};
    return file;
}

inline fixture::DfmFile model() {
    using fixture::DfmInfluence;
    fixture::DfmFile file;
    file.skeleton = "strip.skl";
    fixture::DfmLod lod;
    auto at = [](int bone, double x, double y, double z) {
        return std::vector<DfmInfluence>{{bone, 1, {x, y, z}}};
    };
    lod.vertices = {at(0, 0, 0, 0), at(0, 1, 0, 0), at(0, 0, 1, 0), at(0, 1, 1, 0),
                    at(0, 2, 0, 0), at(1, 0, 0, 1), at(1, 1, 0, 1), at(1, 0, 1, 1)};
    lod.triangles = {{0, {0, 1, 2}, {0, 65536, 0}, {0, 0, 65536}},
                     {0, {1, 3, 2}, {65536, 65536, 0}, {0, 65536, 65536}},
                     {1, {1, 4, 3}, {0, 256, 512}, {768, 1024, 1280}},
                     {1, {7, 5, 6}, {0, 65536, 0}, {0, 0, 65536}}};
    lod.caps = {{0, {0, 2, 1}, {0, 0, 0}, {0, 0, 0}}, {1, {2, 5, 7}, {256, 512, 768}, {0, 0, 0}}};
    lod.capParts = {1, 0};
    for (int limit : {0, 120, 40}) {
        lod.screenHeightLimit = limit;
        file.lods.push_back(lod);
    }
    file.parts = {{"body", 0, {0}, {{3, 1}, {3, 1}, {3, 1}}}, {"arm", 1, {1}, {{1, 1}, {1, 1}, {1, 1}}}};
    file.textureCount = 2;
    file.textureSets = {{"s0_a", "s0_b"}, {"s1_a", "s1_b"}};
    file.boneOffsets = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    file.boneParts = {0, 1, 1};
    return file;
}

// The skeleton, the model bound to it and a posed instance, outside the managers.
class StripTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::string skl = fixture::writeSkeleton(skeleton());
        CInStreamMemory sin(skl.data(), static_cast<int>(skl.size()));
        char error[200] = "";
        ASSERT_TRUE(bones.read(&sin, error, sizeof error)) << error;
        const std::string dfm = fixture::writeDfm(model());
        CInStreamMemory din(dfm.data(), static_cast<int>(dfm.size()));
        ASSERT_TRUE(mesh.read(&din, error, sizeof error, &bones)) << error;
        ASSERT_TRUE(mesh.skeleton || mesh.attachSkeleton(&bones));
        instance = std::make_unique<CDeformableModelInstance>();
        instance->setup(&mesh);
        instance->updatePose();
    }
    CSkeleton bones;
    CDeformableModel mesh;
    std::unique_ptr<CDeformableModelInstance> instance;
};

} // namespace strip
