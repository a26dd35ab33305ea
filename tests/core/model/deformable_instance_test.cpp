// Posing instances on a two-bone model whose poses are worked by hand: bone matrices and skinned points,
// the rest box, root displacement, the best matching frame, layer thresholds and an instance whose model
// was flushed.
#include "core/model/deformable_instance.h"

#include "support/stream/stream.h"
#include "tests/fixtures/dfm_writer.h"
#include "tests/fixtures/fatal_catch.h"
#include "tests/fixtures/skeleton_writer.h"
#include "tests/fixtures/temp_tree.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

using namespace fixture;

namespace {

constexpr double kPi = 3.14159265358979323846;
// The arm's angle about z at each skeleton frame; frames 5..9 are motion "b".
constexpr double kArmAngle[10] = {0, kPi / 2, 0.2, 0.3, 0.4, 0.9, 0.7, 0.2, 0.4, 0.6};

SkeletonFile armSkeleton() {
    SkeletonFile file;
    file.bones = {{"Root", -1}, {"Arm", 0}, {"Hand", 1}};
    for (int f = 0; f < 10; ++f) {
        file.rotations.push_back({});
        file.rotations.push_back(quatAxisAngle(kArmAngle[f], 0, 0, 1));
        file.rotations.push_back(quatAxisAngle(kArmAngle[f], 0, 0, 1));
        file.rootPositions.push_back({0, 1, 0});
        file.rootDisplacements.push_back({static_cast<double>(f + 1), 0, 0});
    }
    SkeletonMotion a;
    a.name = "a";
    a.frameCount = 5;
    a.exitFrom = 5;
    SkeletonMotion b = a;
    b.name = "b";
    b.frameStart = 5;
    b.exit.toMotion = 1;
    file.motionList.states = {"ONE"};
    file.motionList.motions = {a, b};
    return file;
}

// Vertex 0 hangs one unit out along the arm; vertex 1 sits at the shoulder, shared half and half.
DfmFile armModel() {
    DfmFile file;
    file.skeleton = "arm.skl";
    DfmLod lod;
    lod.vertices = {{{1, 1, {1, 0, 0}}}, {{0, 0.5, {1, 0, 0}}, {1, 0.5, {0, 0, 0}}}, {{0, 1, {0, 0, 0}}}};
    lod.triangles = {{0, {0, 1, 2}, {0, 65536, 0}, {0, 0, 65536}}};
    file.lods = {lod};
    file.parts = {{"body", 0, {0, 1}, {{1, 0}}}};
    file.textureCount = 1;
    file.textureSets = {{"arm_tex"}};
    file.boneOffsets = {{0, 1, 0}, {1, 0, 0}, {1, 0, 0}};
    file.boneParts = {0, 0, 0};
    return file;
}

class PoseTest : public ::testing::Test {
  protected:
    void SetUp() override {
        tree.write("data/arm.skl", writeSkeleton(armSkeleton()));
        tree.write("models/arm.dfm", writeDfm(armModel()));
        flushSkeletons();
    }
    void TearDown() override { flushSkeletons(); }
    CTempTree tree;
};

} // namespace

TEST_F(PoseTest, MatricesPointsAndRestBox) {
    auto instance = std::make_unique<CDeformableModelInstance>();
    instance->setModelName("arm.dfm");
    instance->preCache();
    // Frame 0 (the rest box): root at (0,1,0) + (0,1,0); arm one unit to the right, unturned. The points
    // span x 0..2 at y 2; 5 % of the size on each side.
    EXPECT_NEAR(instance->restBox.min.x, -0.1f, 1e-5);
    EXPECT_NEAR(instance->restBox.max.x, 2.1f, 1e-5);
    EXPECT_NEAR(instance->restBox.max.y, 2.0f, 1e-5);
    // Frame 1 turns the arm by 90 degrees about z: its far vertex goes from (2,2,0) to (1,3,0).
    instance->setPoseToFrame(0, 1.0f);
    EXPECT_NEAR(instance->getBonePosition(1).x, 1.0f, 1e-6);
    EXPECT_NEAR(instance->getBonePosition(1).y, 2.0f, 1e-6);
    instance->generatePoints(0);
    EXPECT_EQ(instance->pointsLOD, 0);
    EXPECT_EQ(instance->points[0][0], 256);
    EXPECT_EQ(instance->points[0][1], 768);
    EXPECT_EQ(instance->points[0][2], 0);
    // Half of (1,2,0) from the root's side and half of the arm's joint (1,2,0): (1,2,0).
    EXPECT_EQ(instance->points[1][0], 256);
    EXPECT_EQ(instance->points[1][1], 512);
    const CVector computed = instance->computeBonePosition(1);
    EXPECT_NEAR(computed.y, 2.0f, 1e-6);
    instance->buildBoneMatrices();
    EXPECT_EQ(instance->pointsLOD, -1);
}

TEST_F(PoseTest, RootDisplacementAndMatchingFrame) {
    auto instance = std::make_unique<CDeformableModelInstance>();
    instance->uniformScale = 2.0f;
    instance->setModelName("arm.dfm");
    instance->preCache();
    // Half of frame 2's 3 units plus frame 3's 4, times the scale of 2.
    EXPECT_NEAR(instance->computeRootDisplacement(2.5f, 4.0f).x, 11.0f, 1e-5);
    EXPECT_EQ(instance->computeRootDisplacement(4.0f, 4.0f).x, 0.0f);
    // Motion "a" at frame 2 turns the arm by 0.2, which places the hand: frame 2 of "b" (skeleton frame 7)
    // has the same turn.
    EXPECT_EQ(instance->findPatchToFrame(0, 2.0f, 1), 2);
    instance->rootMotion = {0, 0, 0};
    float time = 0.1f; // one frame at 10 per second: frame 0 to 1 moves 1 unit, times 2
    instance->advance(&time);
    EXPECT_NEAR(instance->rootMotion.x, 2.0f, 1e-5);
}

TEST_F(PoseTest, LayerThresholdsAndModes) {
    auto instance = std::make_unique<CDeformableModelInstance>();
    instance->setModelName("arm.dfm");
    instance->preCache();
    instance->setMotion(0, 1.0f);
    instance->tweenMotionNumber = 0;
    instance->tweenFrameNumber = 0.0f;
    instance->tweenType = 3;
    instance->tweenPosition = 0.0005f;
    instance->applyMotion();
    EXPECT_NEAR(instance->boneRotations[1].w, std::cos(kPi / 4), 1e-6); // no blend below 0.001
    instance->tweenPosition = 0.002f;
    instance->applyMotion();
    EXPECT_GT(instance->boneRotations[1].w, std::cos(kPi / 4) + 1e-5);
    // Weight 1 gives the motion's own rotations.
    instance->blendMotionFrame(0, 3.0f, 1.0f, -1, constantBoneWeight);
    EXPECT_NEAR(instance->boneRotations[1].z, std::sin(0.15), 1e-5);
    // Additive at the motion's first frame adds nothing.
    instance->blendMode = 2;
    const CQuaternion before = instance->boneRotations[1];
    instance->applyMotionFrame(1, 0.0f, 1);
    EXPECT_NEAR(instance->boneRotations[1].w, before.w, 1e-5);
    EXPECT_NEAR(instance->boneRotations[1].z, before.z, 1e-5);
    ScopedFatalThrow fatal;
    try {
        instance->blendMotionFrame(0, 1.0f, 0.5f, 1, constantBoneWeight);
        ADD_FAILURE();
    } catch (const FatalErrorException& e) {
        EXPECT_STREQ(e.what(), "Write me!");
    }
}

TEST_F(PoseTest, UnboundAndStaleInstances) {
    ScopedFatalThrow fatal;
    auto instance = std::make_unique<CDeformableModelInstance>();
    try {
        instance->getModelPtr();
        ADD_FAILURE();
    } catch (const FatalErrorException& e) {
        EXPECT_STREQ(e.what(),
                     "CDeformableModelInstance::getModelPtr - modelPtr=NULL, and no name specified.");
    }
    instance->setModelName("arm.dfm");
    instance->preCache();
    EXPECT_NE(instance->getModelPtr(), nullptr);
    flushSkeletons(); // the model's slot is emptied: the instance must not read it
    try {
        instance->getModelPtr();
        ADD_FAILURE();
    } catch (const FatalErrorException& e) {
        EXPECT_STREQ(e.what(), "Tried to do something with model arm.dfm, but modelPtr not set.  "
                               "(CDeformableModelInstance::preCache not called.");
    }
}
