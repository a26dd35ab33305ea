// Story characters: the hurt, damage, shot and death motions chosen when hit; hit points only for the exact
// class; one blood pool once dead and off any platform; the scripted walk's motions; spectral drawing; and
// the property block at every format version.
#include "core/actor/property_io.h"
#include "core/base/console.h"
#include "core/base/crt_rand.h"
#include "core/character/hero.h"
#include "core/character/npc.h"
#include "core/event/event_list.h"
#include "core/game/game.h"
#include "core/mission/mission.h"
#include "core/model/keyframed_manager.h"
#include "core/path/path_map.h"
#include "core/path/world_grid.h"
#include "engine/fixed/fixed_view.h"
#include "engine/raster/rasterizer.h"
#include "engine/raster/texture_cache.h"
#include "engine/render/renderer.h"
#include "tests/core/actor/block_text.h"
#include "tests/core/character/character_body_fixture.h"
#include "tests/core/character/enemy_test_classes.h"
#include "tests/core/set/grid_helpers.h"
#include "tests/engine/raster/raster_target.h"
#include "tests/fixtures/character_writer.h"
#include "tests/fixtures/enemy_boxman.h"
#include "tests/fixtures/enemy_writer.h"
#include "tests/fixtures/geometry_writer.h"
#include "tests/fixtures/gore_probe.h"
#include "tests/fixtures/raster_scenes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>

namespace {

// Adds the model variants, a fixed random seed and the cleaning of shared state to the character
// fixture. Tests get their characters from make, which hands them to the fixture, and read the
// chosen reaction through desiredState.
class StoryCharacter : public CharacterBody {
  protected:
    void SetUp() override {
        CharacterBody::SetUp();
        ASSERT_TRUE(writeStakeModel(tree.root()));
        // The two variants differ from the plain box-man in their reaction states: hurtman has
        // HURT_1 and HURT_2, shotman only SHOT.
        ASSERT_TRUE(writeBoxManVariant(tree.root(), "hurtman"));
        ASSERT_TRUE(writeBoxManVariant(tree.root(), "shotman"));
        gConsole->clear();
        // A fixed seed gives the same random choices in every run, so the counts checked in the
        // tests do not vary.
        crtSrand(1234);
    }
    // Undoes the set-up in reverse, with the base class last. The hero slots are emptied because
    // they point at heroes that were locals of the test.
    void TearDown() override {
        gSit.clearActors();
        for (CHero*& hero : heroes)
            hero = nullptr;
        gGame.headView = 0;
        gWorldGrid.clear();
        resetAllPathMaps();
        // The stake model is shared by all characters and outlives the test, so it lets go of its
        // model before the cache is flushed.
        CCharacter::stakeModel().setModelName("");
        flushKeyFramedModels();
        setLoadedVersionsToCurrent();
        CharacterBody::TearDown();
    }
    // A character of the class on the model, set up and standing at the place; kept until the end.
    template <class T> T* make(const char* model, const CVector& at = {0, 0, 0}) {
        auto* npc = new T;
        // From here the fixture owns the character, so tests use the returned pointer without
        // deleting it.
        characters.emplace_back(npc);
        std::strcpy(npc->name, "Walker");
        npc->position = at;
        npc->modelInstance.setModelName(model);
        // Comes after the model is named, because the set-up looks up the hand bones in it.
        npc->setup();
        return npc;
    }
    static std::string desiredState(CNPC* npc) {
        // Negative means that no state is asked for; it becomes an empty string and must not be
        // used as an index.
        const int state = npc->modelInstance.desiredState;
        return state < 0 ? "" : npc->modelInstance.getMotionList()->stateNames[state];
    }
    static std::string consoleText() {
        std::string text;
        for (char c : gConsole->text)
            if (c) text += c;
        return text;
    }
};

TEST_F(StoryCharacter, DefaultsAndSetUp) {
    // Never set up, so these are the constructor's values alone. Shots are ignored until shootMe
    // is set.
    CNPC fresh;
    EXPECT_STREQ(fresh.modelName(), "morchar.dfm");
    EXPECT_EQ(fresh.radius, 0.9f);
    EXPECT_EQ(fresh.stepHeight, 1.6f);
    EXPECT_EQ(fresh.floorProbe, 0.6f);
    EXPECT_EQ(fresh.burnable, 0);
    EXPECT_TRUE(fresh.ignoresShots());
    fresh.shootMe = 1;
    EXPECT_FALSE(fresh.ignoresShots());
    EXPECT_EQ(fresh.getPathMap(), &fresh.pathMap);

    CNPC* npc = make<CNPC>("boxman.dfm");
    EXPECT_EQ(npc->hands[0].bone, npc->findBodyBone("Bip01 L Hand"));
    EXPECT_EQ(npc->hands[1].bone, npc->findBodyBone("Bip01 R Hand"));
    // Two failed lookups would also pass the comparisons above, as both sides would be the same
    // negative number. This check shows that the bone was really found.
    EXPECT_GE(npc->hands[0].bone, 0);
    EXPECT_NE(npc->hands[0].bone, npc->hands[1].bone);
    EXPECT_EQ(npc->bloodKind, 0);
    EXPECT_EQ(npc->drawSecondPass, 0);
}

TEST_F(StoryCharacter, HitsPlayTheHurtVariantsAtRandom) {
    CNPC* npc = make<CNPC>("hurtman.dfm");
    npc->shootMe = 1;
    std::map<std::string, int> played;
    // With an even choice each variant comes about 100 times in 200 hits. The limit of 60 leaves
    // room for chance but catches a variant that is rarely picked.
    for (int i = 0; i < 200; ++i) {
        // Refilled for each hit, as 200 blows of 1 would use up the usual 100 points and bring in
        // the death motion.
        npc->hitPoints = 1000.0f;
        // Cleared so that the state read after the hit is the one this hit chose.
        npc->modelInstance.desiredState = -1;
        SDamageInfo damage;
        damage.amount = 1.0f;
        npc->takeHit(&damage);
        ++played[desiredState(npc)];
    }
    // Checked before the counts, because operator[] on the map would add a missing name and change
    // the size.
    EXPECT_EQ(played.size(), 2u);
    EXPECT_GT(played["HURT_1"], 60);
    EXPECT_GT(played["HURT_2"], 60);

    // Only SHOT: that one plays.
    CNPC* shot = make<CNPC>("shotman.dfm");
    SDamageInfo damage;
    damage.amount = 1.0f;
    shot->takeHit(&damage);
    EXPECT_EQ(desiredState(shot), "SHOT");
    // Nothing plays for a blow of 0 or while grabbed.
    shot->modelInstance.desiredState = -1;
    damage.amount = 0.0f;
    shot->takeHit(&damage);
    EXPECT_EQ(desiredState(shot), "");
    CNPC* grabber = make<CNPC>("boxman.dfm");
    // The blow is back to 1 for this hit, so the grab alone is what keeps the motion from playing.
    shot->grabbedBy = grabber;
    damage.amount = 1.0f;
    shot->takeHit(&damage);
    EXPECT_EQ(desiredState(shot), "");
}

TEST_F(StoryCharacter, OnlyTheExactClassLosesHitPoints) {
    CNPC* npc = make<CNPC>("boxman.dfm");
    // A class derived from the story character: it shares the reactions and the blood, but its hit
    // points stay at 100.
    CTestPriest* priest = make<CTestPriest>("boxman.dfm");
    SDamageInfo damage;
    damage.amount = 30.0f;
    damage.bloodFactor = 1.0f;
    npc->takeHit(&damage);
    EXPECT_EQ(npc->hitPoints, 70.0f);
    EXPECT_EQ(desiredState(npc), "HURT");
    priest->takeHit(&damage);
    EXPECT_EQ(priest->hitPoints, 100.0f);
    EXPECT_EQ(desiredState(priest), "HURT") << "the reactions stay";
    // Counted before the third hit: two hits of 31 drops make 62.
    EXPECT_EQ(liveBloodDrops().size(), 62u) << "and the blood: 31 drops a hit";
    damage.amount = 80.0f;
    // 70 less 80 would be -10; the hit points stop at 0, and the death motion takes the place of
    // the hurt one.
    npc->takeHit(&damage);
    EXPECT_EQ(npc->hitPoints, 0.0f);
    EXPECT_EQ(desiredState(npc), "DIE");
}

TEST_F(StoryCharacter, TheDeadLayOneBloodPoolOnceOffAPlatform) {
    // A pool is laid only for a body that is dead, not on a platform and not yet pooled; poolMe
    // remembers that it has been done.
    CNPC* npc = make<CNPC>("boxman.dfm");
    std::unique_ptr<CVantorActor> lift(createActor("CPlatform"));
    ASSERT_NE(lift, nullptr);
    CTestFoeHero hero; // keeps the character active
    heroes[0] = &hero;
    npc->wasCreated = 1;
    pose(npc, "dead");
    ASSERT_EQ(npc->getDeathState(), 2);
    // The lift moves and a pool on the ground does not, so the call is refused and poolMe stays 0,
    // which leaves the pool for later.
    npc->platform = lift.get(); // riding a lift
    EXPECT_EQ(npc->layBloodPoolWhenDead(), 0);
    EXPECT_EQ(gBloodPools.count, 0);
    EXPECT_EQ(npc->poolMe, 0);
    npc->platform = nullptr;
    // Three frames and still one pool: the first sets poolMe, and the later ones find it set.
    for (int frame = 0; frame < 3; ++frame)
        npc->process(0.05f);
    EXPECT_EQ(gBloodPools.count, 1);
    EXPECT_EQ(npc->poolMe, 1);
    // A pooled body draws nothing in the frame and goes into the background when asked.
    EXPECT_EQ(npc->render(), 0);
    npc->renderToBackground(0);
    EXPECT_EQ(npc->drawnIntoBackground, 0);
}

TEST_F(StoryCharacter, TheScriptedWalkPicksTheMotion) {
    CNPC* npc = make<CNPC>("boxman.dfm");
    CGeometrySoup floor;
    // Two triangles make one square floor of 60 by 60 at height 0.
    floor.addFloor({-30, 0, -30}, {30, 0, -30}, {30, 0, 30});
    floor.addFloor({-30, 0, -30}, {30, 0, 30}, {-30, 0, 30});
    // The grid spans -32 to 32 in x and z, so the whole floor fits inside. An empty string from
    // the loader means success.
    ASSERT_EQ(
        loadGridBytes(gWorldGrid, geometryBytes(floor.triangles, {{-32, -8, -32}, {8, 8, 8}, {8, 4, 8}, {}})),
        "");
    // The path maps depend on the grid, so they are reset after it is loaded and before the goal
    // is set.
    resetAllPathMaps();
    CNPC* goal = make<CNPC>("boxman.dfm", {0, 0, 20});
    // The goal's own path map leads to it, and the walker follows that map.
    goal->pathMap.setGoal(goal->position, 1);
    CTestFoeHero hero;
    heroes[0] = &hero;
    npc->walkTo(goal, 1.0f, kWalkFar);
    npc->process(0.05f);
    EXPECT_EQ(npc->walkState, 1);
    EXPECT_EQ(desiredState(npc), "WALK");
    // Farther than the far distance: running.
    npc->walkTo(goal, 1.0f, 5.0f);
    npc->process(0.05f);
    EXPECT_EQ(npc->walkState, 2);
    EXPECT_EQ(desiredState(npc), "RUN");
    EXPECT_EQ(consoleText().find("confused"), std::string::npos);
}

TEST_F(StoryCharacter, EveryBlockVersionReadsItsOwnFields) {
    // The values differ from the constructed ones, so a field that an older version does not hold
    // shows up as its default.
    SNPCFields f;
    f.hitPoints = 55.0f;
    f.modelName = "hurtman.dfm";
    f.motion = "walk";
    f.shootMe = 1;
    f.poolMe = 1;
    f.speed = 0.95f;
    for (int version = 1; version <= 6; ++version) {
        SCOPED_TRACE(version);
        const std::string text = npcBlock("Walker", version, f);
        CNPC npc;
        std::strcpy(npc.name, "Walker");
        // Kept before the load, because blocks older than version 6 must leave the speed as the
        // constructor set it.
        const float constructedSpeed = npc.speed;
        setLoadedVersionsToCurrent();
        CNPC::loadedVersion = version;
        loadText(npc, text);
        setLoadedVersionsToCurrent();
        EXPECT_EQ(npc.hitPoints, 55.0f);
        EXPECT_STREQ(npc.modelName(), version >= 3 ? "hurtman.dfm" : "morchar.dfm");
        EXPECT_STREQ(npc.modelInstance.savedMotionName, version >= 3 ? "walk" : "");
        EXPECT_EQ(npc.shootMe, version >= 4 ? 1 : 0);
        EXPECT_EQ(npc.poolMe, version >= 5 ? 1 : 0);
        EXPECT_EQ(npc.speed, version >= 6 ? 0.95f : constructedSpeed);
        // Only the newest format can come back unchanged, since saving writes the current version
        // whatever was read.
        if (version == 6) EXPECT_EQ(saveText(npc), text);
    }
}

class SpectralDraw : public StoryCharacter {
  protected:
    // Copied when the fixture is constructed, before SetUp changes the view, and put back in
    // TearDown.
    SFixedView savedView = gFixedView;
    SClipWindow savedWindow = ClipWindow;
    void SetUp() override {
        StoryCharacter::SetUp();
        initSinCosTables();
        initTexture();
        setReferenceSceneView();
        gFixedView.zoom = 0x10000;
    }
    void TearDown() override {
        close3DTextures();
        gFixedView = savedView;
        ClipWindow = savedWindow;
        gClipNeeded = 0;
        gRenderMode = 0;
        gDepthMode = 0;
        gCullMode = 0;
        gEventList.eventCount = 0;
        StoryCharacter::TearDown();
    }
};

// Unseen in the main view; in the first head view one frame in three or so.
TEST_F(SpectralDraw, ASpectralCharacterShowsOnlyInTheHeadView) {
    CRasterTarget target(640, 480, 32);
    CNPC* ghost = make<CNPC>("boxman.dfm", {0, -1.8f, 2.6f});
    ghost->orient = CVector(0, 3.14159f, 0);
    ghost->updateOrientation();
    // Stands where the ghost stands and faces the same way. As it is drawn, a ghost that is not
    // drawn is hidden by its flag and not by its place.
    CNPC* plain = make<CNPC>("boxman.dfm", {0, -1.8f, 2.6f});
    plain->orient = ghost->orient;
    plain->updateOrientation();
    ASSERT_EQ(plain->render(), 1) << "the place is in view";
    ghost->spectralFlag = 1;
    // Run again after the flag is set, because the set-up derives drawSecondPass from it.
    ghost->setup();
    EXPECT_EQ(ghost->drawSecondPass, 1);
    int shown = 0;
    for (int frame = 0; frame < 300; ++frame)
        shown += ghost->render();
    EXPECT_EQ(shown, 0);
    // The count goes on from 0. One frame in three gives about 100 of 300, and the limits of 70
    // and 130 allow for chance.
    gGame.headView = 1;
    for (int frame = 0; frame < 300; ++frame)
        shown += ghost->render();
    EXPECT_GT(shown, 70);
    EXPECT_LT(shown, 130);
    // The second pass needs "heroCanSee".
    EXPECT_EQ(ghost->renderSecondPass(), 0);
    EXPECT_EQ(plain->renderSecondPass(), 0);
}

} // namespace
