// The second hero's hat: bound at his set-up and never drawn on him; a mimic that copies him while he is
// the local hero wears it, drawn once with its body (inside the mirrored transform), and only then.
#include "core/enemies/mimic.h"
#include "core/heroes/drifter.h"
#include "core/mission/mission.h"
#include "core/model/keyframed_model.h"
#include "core/model/model_flush.h"
#include "core/set/set.h"
#include "core/set/set_lighting.h"
#include "engine/fixed/fixed_view.h"
#include "engine/render/renderer.h"
#include "tests/core/enemies/vampire_world.h"
#include "tests/engine/raster/raster_target.h"
#include "tests/fixtures/drifter_boxman.h"
#include "tests/fixtures/scene_render_state.h"

#include <Eigen/Geometry>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

// The object points of every batch the set's services transformed while the hook was set, and where the
// camera stood in the hat's frame when its points were.
std::vector<const int32_t (*)[3]> gRotated;
const int32_t (*gHatPoints)[3] = nullptr;
int32_t gCameraInHat[3] = {};

void recordRotation(const SModelServiceCall& call) {
    if (call.kind != SModelServiceCall::eRotate) return;
    gRotated.push_back(call.points);
    if (call.points == gHatPoints)
        for (int k = 0; k < 3; ++k)
            gCameraInHat[k] = gFixedView.t[k];
}

class DrifterHat : public VampireWorld {
  protected:
    void SetUp() override {
        VampireWorld::SetUp();
        ASSERT_TRUE(writeDrifterFiles(tree.root()));
        flushSkeletons();
        loadFloor();
    }
    void TearDown() override {
        gModelServiceHook = nullptr;
        gSit.deleteCount = 0;
        VampireWorld::TearDown();
    }
    // How many times a render of the mimic transformed the hat's points (its only frame).
    static int hatDraws(CMimic* mimic, const CKeyFramedModel* hat) {
        gRotated.clear();
        gHatPoints = hat->vertexList;
        gModelServiceHook = recordRotation;
        mimic->render();
        mimic->renderSecondPass();
        gModelServiceHook = nullptr;
        int count = 0;
        for (const int32_t(*points)[3] : gRotated)
            count += points == hat->vertexList;
        return count;
    }
};

TEST_F(DrifterHat, AMimicCopyingHimWearsHisHatOnlyWhileHeIsTheLocalHero) {
    CRasterTarget target(640, 480, 32);
    CSceneRenderState scene;

    auto drifter = std::make_unique<CDrifter>();
    std::snprintf(drifter->name, sizeof drifter->name, "Drifter0");
    drifter->position = CVector(3, 0, 8);
    drifter->updateOrientation();
    drifter->setup();
    const CKeyFramedModel* hat = drifter->hat.getModelPtr();
    ASSERT_NE(hat, nullptr);
    ASSERT_GT(hat->vertexCount, 0);

    auto* mimic = new CMimic;
    monsters.emplace_back(mimic);
    std::snprintf(mimic->name, sizeof mimic->name, "mimic");
    std::snprintf(mimic->morphActorType, sizeof mimic->morphActorType, "CGhoul");
    mimic->position = CVector(0, -1.8f, 2.6f);
    mimic->orient = CVector(0, 2.2f, 0);
    mimic->updateOrientation();
    mimic->setup();
    addToSet(mimic);
    mimic->modelInstance.updatePose();
    mimic->refreshModelBox();

    // Another hero is the local one: no hat; the second hero is: the hat, once, with the body.
    addHero(CVector(3, 0, 8));
    EXPECT_EQ(hatDraws(mimic, hat), 0);
    heroes[0] = drifter.get();
    EXPECT_EQ(hatDraws(mimic, hat), 1);
    // On the head: the hat's frame is the head bone's (in the mimic's mirrored frame) after the offset
    // (0, 0.719333, 0.185) turned half round; so the camera, seen from the mimic's frame, is seen from the
    // hat's through that transform (worked here with Eigen, in the 1/256 units of the fixed view).
    mimic->pushTransform();
    // The body is drawn with the mimic's frame mirrored in x, and the hat inside it.
    const Eigen::Vector3d cameraInMimic(-gFixedView.t[0] / 256.0, gFixedView.t[1] / 256.0,
                                        gFixedView.t[2] / 256.0);
    mimic->popTransform();
    const CXForm& bone = mimic->modelInstance.boneMatrices[CMimic::bones[CMimic::bHead]];
    Eigen::Matrix3d boneRotation;
    Eigen::Vector3d boneTranslation;
    for (int i = 0; i < 3; ++i) {
        boneTranslation(i) = bone.t(i);
        for (int j = 0; j < 3; ++j)
            boneRotation(i, j) = bone.r(i, j);
    }
    const Eigen::Matrix3d halfRound(Eigen::AngleAxisd(3.14159265358979, Eigen::Vector3d::UnitY()));
    const Eigen::Matrix3d hatRotation = boneRotation * halfRound;
    const Eigen::Vector3d hatOrigin = boneRotation * Eigen::Vector3d(0, 0.719333, 0.185) + boneTranslation;
    const Eigen::Vector3d expected = hatRotation.transpose() * (cameraInMimic - hatOrigin);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(gCameraInHat[k] / 256.0, expected(k), 0.01) << k;
    // His own drawing never shows it: it is only the mimic's copy of him.
    gRotated.clear();
    gModelServiceHook = recordRotation;
    drifter->modelInstance.updatePose();
    drifter->render();
    drifter->renderSecondPass();
    gModelServiceHook = nullptr;
    for (const int32_t(*points)[3] : gRotated)
        EXPECT_NE(points, hat->vertexList);
    heroes[0] = nullptr;
}

} // namespace
