// The props the friends hold, drawn in their hands: Grandma's broom, and the ghost girl's wooden bowl and
// doll. Each prop sits in the right hand it was given to, and a golden frame at 32 bits shows the friend
// three quarters toward the eye with it. A mismatch writes <name>-actual.png into the build folder;
// MORVALE_UPDATE_GOLDEN=1 rewrites the golden picture.
#include "core/enemies/ghost_girl.h"
#include "core/enemies/townsfolk.h"

#include "core/items/box_actor.h"
#include "core/model/model_flush.h"
#include "core/model/skeleton.h"
#include "tests/core/enemies/monster_world.h"
#include "tests/engine/raster/raster_target.h"
#include "tests/fixtures/demo_props.h"
#include "tests/fixtures/friendly_writer.h"
#include "tests/fixtures/golden_target.h"
#include "tests/fixtures/monster_models.h"
#include "tests/fixtures/npc_models.h"
#include "tests/fixtures/scene_render_state.h"
#include "tests/fixtures/set_scene_light.h"

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 640, kHeight = 480;

class FriendlyHeldProps : public MonsterWorld {
  protected:
    CSetSceneLight sceneLight; // lit through the set: ambient and sun
    CSceneRenderState renderState;
    void SetUp() override {
        MonsterWorld::SetUp();
        ASSERT_TRUE(writeDemoProps(tree.root())); // the cloths' texture among them
        ASSERT_TRUE(writeTownsfolkModels(tree.root()));
        ASSERT_TRUE(writeFriendlyModels(tree.root()));
        ASSERT_TRUE(writeMonsterModel(tree.root(), "Robin"));
        flushSkeletons();
    }
    // The friend three quarters toward the eye at (0, -1.8, 2.6), posed at its stand motion.
    template <class T> T* standing() {
        T* friendly = addMonster<T>({0.0f, -1.8f, 2.6f});
        friendly->orient = CVector(0, 2.6f, 0);
        friendly->updateOrientation();
        playState(friendly, 0);
        friendly->modelInstance.applyMotion();
        friendly->modelInstance.buildBoneMatrices();
        friendly->refreshModelBox();
        return friendly;
    }
};

// Held in hand 0 (the right hand), each prop lies within reach of that hand's joint: the broom and the bowl
// by their own placements (a few tenths of a unit off the joint), the doll where it was picked up, at the
// joint itself. The prop is drawn with its holder.
TEST_F(FriendlyHeldProps, EachPropSitsInTheRightHandAndIsDrawnThere) {
    const struct {
        bool grandma;
        const char* model;
        float reach; // at most this far from the hand's joint
        const char* golden;
    } cases[] = {{true, "BROOM.KFM", 0.2f, "friendly_grandma_broom32"},
                 {false, "WOOD_BOWL.KFM", 0.25f, "friendly_robin_bowl32"},
                 {false, "DOLL.KFM", 0.01f, "friendly_robin_doll32"}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.model);
        CRasterTarget target(kWidth, kHeight, 32);
        CBasicNPC* holder = k.grandma ? static_cast<CBasicNPC*>(standing<CGrandma>())
                                      : static_cast<CBasicNPC*>(standing<CRobin>());
        const int handBone = holder->skeleton->findBone("Bip01 R Hand", 1);
        ASSERT_EQ(holder->hands[0].bone, handBone);
        const CVector joint = holder->boneToWorld(handBone, CVector(0, 0, 0));
        auto prop = std::make_unique<CBoxActor>();
        prop->model.setModelName(k.model);
        prop->position = joint;
        prop->updateOrientation();
        prop->setup();
        holder->pickupObjectNow(0, prop.get(), 0.0f, nullptr);
        holder->updateCarriedActors(0.0f);
        EXPECT_LE((prop->position - joint).length(), k.reach);
        holder->render();
        holder->renderSecondPass();
        EXPECT_EQ(prop->render(), 1);
        expectGoldenTarget(target, k.golden);
        holder->hands[0].actor = ActorRef();
        emptySetLists();
    }
}

} // namespace
