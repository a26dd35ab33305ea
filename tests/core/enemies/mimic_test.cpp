// The mimic: its registration and blocks (with the other late enemies' at every version), its fatals, its
// absence from network games, the mirrored morph snapshot, the mirror image checked against an independent
// reflection, waiting and stepping out, the alert range, the one-second morph and its handover, collision
// and drawing.
#include "core/enemies/mimic.h"

#include "core/actor/actor_type.h"
#include "core/enemies/ghoul.h"
#include "core/enemies/mobster.h"
#include "core/enemies/smiley.h"
#include "core/event/event_list.h"
#include "core/heroes/drifter.h"
#include "core/mission/mission.h"
#include "core/model/keyframed_manager.h"
#include "core/model/model_flush.h"
#include "core/net/net_game.h"
#include "core/set/set.h"
#include "engine/2d/draw2d.h"
#include "engine/fixed/fixed_view.h"
#include "engine/raster/rasterizer.h"
#include "engine/raster/span.h"
#include "engine/raster/texture_cache.h"
#include "engine/raster/vertex_light.h"
#include "engine/render/renderer.h"
#include "tests/core/enemies/vampire_world.h"
#include "tests/engine/raster/raster_target.h"
#include "tests/fixtures/child_process.h"
#include "tests/fixtures/drifter_boxman.h"
#include "tests/fixtures/fatal_catch.h"
#include "tests/fixtures/late_enemy_writer.h"
#include "tests/fixtures/monster_models.h"
#include "tests/fixtures/raster_scenes.h"

#include <Eigen/Geometry>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// Records the renderer's state at each drawing of the body or the morph.
class CMimicProbe : public CMimic {
  public:
    struct SDraw {
        int mirrored;
        int32_t firstRow[3];
        float blend; // -1 for the body
    };
    std::vector<SDraw> draws;

  protected:
    void drawBody() override {
        draws.push_back({gRenderer->mirrored, {gFixedView.v[0], gFixedView.v[1], gFixedView.v[2]}, -1.0f});
        CMimic::drawBody();
    }
    void drawMorph(float blend) override {
        draws.push_back({gRenderer->mirrored, {gFixedView.v[0], gFixedView.v[1], gFixedView.v[2]}, blend});
    }
};

Eigen::Matrix3d eigenRotation(const CVector& angles) {
    using Eigen::AngleAxisd, Eigen::Vector3d;
    return (AngleAxisd(angles.y, Vector3d::UnitY()) * AngleAxisd(angles.x, Vector3d::UnitX()) *
            AngleAxisd(angles.z, Vector3d::UnitZ()))
        .toRotationMatrix();
}

Eigen::Vector3d toEigen(const CVector& v) {
    return {v.x, v.y, v.z};
}

class Mimic : public VampireWorld {
  protected:
    void SetUp() override {
        VampireWorld::SetUp();
        ASSERT_TRUE(writeDrifterFiles(tree.root()));
        ASSERT_TRUE(writeMonsterModel(tree.root(), "guul"));
        flushSkeletons();
        loadFloor();
    }
    void TearDown() override {
        gSit.deleteCount = 0; // the test owns the mimics it queued
        VampireWorld::TearDown();
    }
    template <class T = CMimic> T* addMimic(const CVector& at, const char* morphType = "CGhoul") {
        auto* mimic = new T;
        monsters.emplace_back(mimic);
        std::snprintf(mimic->name, sizeof mimic->name, "mimic%zu", monsters.size());
        std::snprintf(mimic->morphActorType, sizeof mimic->morphActorType, "%s", morphType);
        mimic->position = at;
        mimic->updateOrientation();
        mimic->setup();
        addToSet(mimic);
        return mimic;
    }
    // The local hero wearing the drifter's body in the state.
    CPreyHero* addDrifterHero(const CVector& at, int state) {
        CPreyHero* hero = addHero(at);
        hero->modelInstance.setModelName("drifter.dfm");
        hero->modelInstance.preCache();
        playState(hero, state);
        return hero;
    }
    static void run(CMimic* mimic, int frames) {
        for (int i = 0; i < frames; ++i)
            mimic->process(kStep);
    }
};

TEST(MimicClass, TheRegistryCreatesItWithItsDefaults) {
    std::unique_ptr<CVantorActor> made(createActor("CMimic"));
    auto* mimic = static_cast<CMimic*>(made.get());
    ASSERT_NE(mimic, nullptr);
    EXPECT_TRUE(isActorOfTypeHash(mimic, CEnemy::actorType.hash));
    EXPECT_EQ(mimic->getActorType(), &CMimic::actorType);
    EXPECT_EQ(CMimic::actorType.currentVersion, 3);
    EXPECT_EQ(mimic->floorProbe, 0.5f);
    EXPECT_EQ(mimic->radius, 1.0f);
    EXPECT_EQ(mimic->activityHeight, 50.0f);
    EXPECT_EQ(mimic->activityRadius, 100.0f);
    for (int c : mimic->colorScale)
        EXPECT_EQ(c, 65536);
    EXPECT_STREQ(mimic->morphActorType, "CGhoul");
    EXPECT_STREQ(mimic->mirrorCondition, "");
    EXPECT_EQ(mimic->attackMode, 0);
    EXPECT_EQ(mimic->morphProgress, -1.0f);
    EXPECT_EQ(mimic->morphActor, nullptr);
    // It never reports dying, even without hit points.
    mimic->hitPoints = 0.0f;
    EXPECT_EQ(mimic->getDeathState(), 0);
}

// Blocks of every version of the three late enemies, from the fixture writers: each reads, saves, and the
// saved text reads back to itself; the properties of a version land in their fields, the newer ones keep
// their defaults.
TEST_F(Mimic, BlocksOfEveryVersionOfTheLateEnemiesReadBack) {
    SMobsterFields mob;
    mob.speed = 1.05f;
    mob.modelName = "mobster3.dfm";
    mob.guardDistance = 7.0f;
    mob.postMode = 1;
    mob.sideOfCar = 1;
    mob.holdPosFlag = 1;
    mob.holdPosCond = "doorOpen";
    for (int version = 1; version <= 7; ++version) {
        SCOPED_TRACE(version);
        auto read = readAtVersion("CMobster", "M", mobsterBlock("M", version, mob), &CMobster::loadedVersion,
                                  version);
        auto* m = static_cast<CMobster*>(read.get());
        EXPECT_EQ(m->speed, 1.05f);
        EXPECT_STREQ(m->modelName(), "mobster3.dfm");
        EXPECT_EQ(m->guardDistance == 7.0f, version <= 3);
        EXPECT_EQ(m->postMode, version >= 5 ? 1 : 0);
        EXPECT_EQ(m->sideOfCar, version >= 6 ? 1 : 0);
        EXPECT_STREQ(m->holdPosCond, version >= 7 ? "doorOpen" : "none");
    }
    SSmileyFields smile;
    smile.guardDistance = 33.5f;
    smile.modelName = "smiley2.dfm";
    auto smiley = readAtVersion("CSmiley", "S", smileyBlock("S", 1, smile), &CSmiley::loadedVersion, 1);
    EXPECT_EQ(static_cast<CSmiley*>(smiley.get())->smileyGuardDistance, 33.5f);
    EXPECT_STREQ(static_cast<CSmiley*>(smiley.get())->modelName(), "smiley2.dfm");

    SMimicFields fields;
    fields.speed = 0.95f;
    fields.attackCondition = "armNow";
    fields.attackMode = 1;
    fields.motion = "run";
    fields.morphActorType = "CBoneGuy";
    fields.mirrorCondition = "mirrorNow";
    for (int version = 1; version <= 3; ++version) {
        SCOPED_TRACE(version);
        auto read =
            readAtVersion("CMimic", "X", mimicBlock("X", version, fields), &CMimic::loadedVersion, version);
        auto* mimic = static_cast<CMimic*>(read.get());
        EXPECT_EQ(mimic->speed, 0.95f);
        EXPECT_STREQ(mimic->modelName(), "drifter.dfm");
        EXPECT_STREQ(mimic->attackCondition, "armNow");
        EXPECT_EQ(mimic->attackMode, 1);
        EXPECT_EQ(mimic->mirrorPlaneActor.get(), nullptr);
        EXPECT_STREQ(mimic->morphActorType, version >= 2 ? "CBoneGuy" : "CGhoul");
        EXPECT_EQ(std::string(mimic->modelInstance.savedMotionName), version >= 2 ? "run" : "");
        EXPECT_STREQ(mimic->mirrorCondition, version >= 3 ? "mirrorNow" : "");
    }
}

// The mimic copies the local hero, another one on each machine of a network game: there it takes no part
// (never created, so the mission neither processes nor draws it), once with its console line, on the
// server and the client alike. One set up alone that finds itself in a network game leaves play at its
// next step.
TEST_F(Mimic, InANetworkGameItTakesNoPart) {
    const std::string line = "CMimic::setup - can't use mimic in multi-player!";
    for (int mode : {CNetGame::kModeServer, CNetGame::kModeClient}) {
        SCOPED_TRACE(mode);
        const int before = occurrences(consoleText(), line);
        gNetGame.mode = mode;
        CMimic* mimic = addMimic({0, 0, 0});
        EXPECT_EQ(mimic->wasCreated, 2);
        EXPECT_EQ(mimic->morphActor, nullptr);
        mimic->process(kStep);
        mimic->setup();
        gNetGame.mode = CNetGame::kModeNone;
        EXPECT_EQ(occurrences(consoleText(), line), before + 1);
    }
    CMimic* mimic = addMimic({0, 0, 0});
    EXPECT_NE(mimic->wasCreated, 2);
    EXPECT_NE(mimic->morphActor, nullptr);
    gNetGame.mode = CNetGame::kModeClient;
    mimic->process(kStep);
    gNetGame.mode = CNetGame::kModeNone;
    EXPECT_EQ(mimic->wasCreated, 2);
}

// Without the network game lent (a program without the network game) no network game runs, whatever the
// network game's mode says.
TEST_F(Mimic, WithoutTheLentNetworkTestItPlaysAlone) {
    CNetGameState alone;
    CNetGameState* const lent = std::exchange(gNetGameState, &alone);
    gNetGame.mode = CNetGame::kModeClient;
    EXPECT_FALSE(inNetworkGame());
    CMimic* mimic = addMimic({0, 0, 0});
    mimic->process(kStep);
    EXPECT_NE(mimic->wasCreated, 2);
    gNetGame.mode = CNetGame::kModeNone;
    gNetGameState = lent;
    EXPECT_FALSE(inNetworkGame());
    gNetGame.mode = CNetGame::kModeServer;
    EXPECT_TRUE(inNetworkGame());
    gNetGame.mode = CNetGame::kModeNone;
}

TEST_F(Mimic, FatalsCarryTheirTexts) {
    // A class that is no monster, and the mimic itself (which would build mimics without end).
    for (const char* type : {"CWayPoint", "CMimic"}) {
        SCOPED_TRACE(type);
        EXPECT_EQ(fatalTextOf([&] {
                      addMimic({0, 0, 0}, type);
                  }),
                  "CMimic failed to create morph target actor!");
    }

    CMimic bare;
    EXPECT_EQ(fatalTextOf([&] { bare.beginMorph(); }),
              "CMimic::beginMorph() - can't do this unless morphActor has been created!");
    EXPECT_EQ(fatalTextOf([&] { bare.processMorph(kStep); }),
              "CMimic::processMorph - can't process morph unless we've started morph!");
}

// Without a local hero it wears "drifter.dfm" and the coat; the morph's first snapshot is its rest pose
// mirrored in x with every triangle's first and third corner exchanged; the target waits outside the
// mission.
TEST_F(Mimic, SetupMirrorsTheFirstSnapshotAndKeepsTheTargetOutOfTheMission) {
    CMimic* mimic = addMimic({2, 0, 3});
    EXPECT_STREQ(mimic->modelName(), "drifter.dfm");
    EXPECT_EQ(mimic->coat.vertexCount, 100);
    ASSERT_NE(mimic->morphActor, nullptr);
    EXPECT_TRUE(isActorOfTypeHash(mimic->morphActor, CGhoul::actorType.hash));
    EXPECT_EQ(gSit.firstActor, nullptr);
    EXPECT_EQ(CMimic::bones[CMimic::bHead], mimic->modelInstance.getSkeleton()->findBone("Bip01 Head", 1));

    mimic->modelInstance.resetPose();
    mimic->modelInstance.buildBoneMatrices();
    CMorphModel plain;
    plain.addInstance(&mimic->modelInstance);
    const CMorphModel& mirrored = mimic->morph.models[0];
    ASSERT_EQ(mirrored.pointCount, plain.pointCount);
    ASSERT_GT(plain.pointCount, 3);
    int offAxis = 0;
    for (int i = 0; i < plain.pointCount; ++i) {
        EXPECT_EQ(mirrored.pointList[i].x, -plain.pointList[i].x) << i;
        EXPECT_EQ(mirrored.pointList[i].y, plain.pointList[i].y) << i;
        EXPECT_EQ(mirrored.pointList[i].z, plain.pointList[i].z) << i;
        offAxis += plain.pointList[i].x != 0.0f ? 1 : 0;
    }
    EXPECT_GT(offAxis, 0);
    ASSERT_EQ(mirrored.triCount, plain.triCount);
    for (int t = 0; t < plain.triCount; ++t)
        for (int k = 0; k < 3; ++k) {
            const SFaceVertex& a = mirrored.triList[t].entries[k];
            const SFaceVertex& b = plain.triList[t].entries[2 - k];
            EXPECT_EQ(a.index, b.index);
            EXPECT_EQ(a.u, b.u);
            EXPECT_EQ(a.v, b.v);
        }
    EXPECT_GT(mimic->morph.models[1].pointCount, 3);
}

// The mirror image: the hero's transform reflected across the plane actor's z = 0 with the own x axis
// reflected too, against Eigen; a proper rotation. The pose is the hero's, bone by bone.
TEST_F(Mimic, TheMirrorImageIsTheHerosReflectionTurnedBackIntoARotation) {
    struct SCase {
        CVector hero, plane;
    };
    CPreyHero* hero = addDrifterHero({3, 0, 5}, 1);
    // Turned every way; both unturned (the hero facing the plane straight on); both turned about y only.
    for (const SCase& c : {SCase{{0.2f, 0.7f, -0.1f}, {0.1f, 0.4f, 0.05f}}, SCase{{0, 0, 0}, {0, 0, 0}},
                           SCase{{0, 1.2f, 0}, {0, 0.5f, 0}}}) {
        SCOPED_TRACE(testing::Message() << "hero " << c.hero.y << ", plane " << c.plane.y);
        hero->orient = c.hero;
        hero->updateOrientation();
        hero->modelInstance.curFrameNumber = 2.0f;
        hero->modelInstance.updatePose();
        CVantorActor plane;
        plane.position = CVector(1, 0.5f, 10);
        plane.orient = c.plane;
        plane.updateOrientation();
        CMimic* mimic = addMimic({0, 0, 0});
        mimic->mirrorPlaneActor = &plane;
        std::strcpy(mimic->mirrorCondition, "mirrorNow");
        gEventList.setPersistentEvent("mirrorNow", 1);
        run(mimic, 1);

        const Eigen::Matrix3d p = eigenRotation(plane.orient);
        const Eigen::Matrix3d reflect = p * Eigen::Vector3d(1, 1, -1).asDiagonal() * p.transpose();
        const Eigen::Matrix3d expected =
            reflect * eigenRotation(hero->orient) * Eigen::Vector3d(-1, 1, 1).asDiagonal();
        const Eigen::Matrix3d got = eigenRotation(mimic->orient);
        EXPECT_NEAR(got.determinant(), 1.0, 1e-4);
        EXPECT_NEAR(expected.determinant(), 1.0, 1e-4);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(got(r, c), expected(r, c), 1e-4) << r << "," << c;
        const Eigen::Vector3d where =
            reflect * (toEigen(hero->position) - toEigen(plane.position)) + toEigen(plane.position);
        EXPECT_NEAR(mimic->position.x, where.x(), 1e-4);
        EXPECT_NEAR(mimic->position.y, where.y(), 1e-4);
        EXPECT_NEAR(mimic->position.z, where.z(), 1e-4);
        const int bones = hero->modelInstance.getSkeleton()->boneCount;
        for (int b = 0; b < bones; ++b) {
            EXPECT_EQ(mimic->modelInstance.boneRotations[b].w, hero->modelInstance.boneRotations[b].w) << b;
            EXPECT_EQ(mimic->modelInstance.boneRotations[b].x, hero->modelInstance.boneRotations[b].x) << b;
        }
        mimic->mirrorPlaneActor = ActorRef();
    }
}

// Without a plane it copies the pose but stays put; without the condition it copies nothing; a freed plane
// is forgotten.
TEST_F(Mimic, WithoutAPlaneItCopiesThePoseButDoesNotMove) {
    CPreyHero* hero = addDrifterHero({3, 0, 5}, 2);
    hero->modelInstance.curFrameNumber = 3.0f;
    hero->modelInstance.updatePose();
    CMimic* mimic = addMimic({-4, 0, 2});
    run(mimic, 1);
    EXPECT_NE(mimic->modelInstance.rootOffset.y, hero->modelInstance.rootOffset.y + 1.0f);
    const CQuaternion before = mimic->modelInstance.boneRotations[5];
    std::strcpy(mimic->mirrorCondition, "mirrorNow");
    gEventList.setPersistentEvent("mirrorNow", 1);
    run(mimic, 1);
    EXPECT_EQ(mimic->position.x, -4.0f);
    EXPECT_EQ(mimic->position.z, 2.0f);
    EXPECT_EQ(mimic->modelInstance.boneRotations[5].x, hero->modelInstance.boneRotations[5].x);
    EXPECT_EQ(mimic->modelInstance.rootOffset.y, hero->modelInstance.rootOffset.y);
    (void)before;

    auto* plane = new CVantorActor;
    mimic->mirrorPlaneActor = plane;
    destroyActor(plane);
    EXPECT_EQ(mimic->mirrorPlaneActor.get(), nullptr);
}

// Armed, it waits while the hero lands or kicks (18, 19) and steps out as soon as he stands.
TEST_F(Mimic, AnArmedMimicWaitsOutTheHerosMotionsAndStepsOutAtStand) {
    CPreyHero* hero = addDrifterHero({0, 0, 8}, 18);
    CMimic* mimic = addMimic({0, 0, -8});
    std::strcpy(mimic->mirrorCondition, "mirrorNow");
    std::strcpy(mimic->attackCondition, "armNow");
    gEventList.setPersistentEvent("mirrorNow", 1);
    run(mimic, 1);
    EXPECT_EQ(mimic->attackMode, 0);
    gEventList.setPersistentEvent("armNow", 1);
    for (int state : {18, 19}) {
        playState(hero, state);
        run(mimic, 3);
        EXPECT_EQ(mimic->attackMode, 1) << state;
    }
    EXPECT_EQ(consoleText().find("attacking hero"), std::string::npos);
    playState(hero, 0);
    run(mimic, 1);
    EXPECT_EQ(mimic->attackMode, 2);
    EXPECT_NE(consoleText().find("mimic1 attacking hero"), std::string::npos) << consoleText();
}

// Standing, it notices a hero within (1 - |yaw| x 0.63662) x 25 + 30: 55 ahead, 30 aside; not through a
// wall, nor a dead hero.
TEST_F(Mimic, ItNoticesTheHeroWithinItsAlertRange) {
    struct Case {
        CVector mimic, hero;
        bool wall;
        int dead;
        bool alert;
    };
    const Case cases[] = {
        {{0, 0, -27}, {0, 0, 27.9f}, false, 0, true}, {{0, 0, -27}, {0, 0, 28.1f}, false, 0, false},
        {{0, 0, 0}, {29.9f, 0, 0}, false, 0, true},   {{0, 0, 0}, {30.1f, 0, 0}, false, 0, false},
        {{0, 0, 0}, {-29.9f, 0, 0}, false, 0, true},  {{0, 0, 0}, {0, 0, 20}, true, 0, false},
        {{0, 0, 0}, {0, 0, 20}, false, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hero.x << "," << c.hero.z << " wall " << c.wall);
        loadFloor(c.wall, 0.0f, 10.0f);
        CPreyHero* hero = addDrifterHero(c.hero, 0);
        hero->deathState = c.dead;
        CMimic* mimic = addMimic(c.mimic);
        mimic->attackMode = 2;
        playState(mimic, 0);
        run(mimic, 1);
        EXPECT_EQ(mimic->modelInstance.desiredState == 2, c.alert);
        gSet->characters.count = 0;
        gSet->enemies.count = 0;
        gSet->setActors.count = 0;
    }
}

// The morph: 1 s of game time, handed over on the 30th step of 1/30 s; the new monster keeps the mimic's
// place and shatters when killed; after the handover the mimic does nothing more.
TEST_F(Mimic, TheMorphHandsOverOnTheThirtiethStep) {
    addHero({0, 0, 20});
    CMimic* mimic = addMimic({4, 0, 6});
    mimic->orient = CVector(0, 1.2f, 0);
    mimic->updateOrientation();
    CEnemy* target = mimic->morphActor;
    mimic->beginMorph();
    EXPECT_EQ(mimic->morphProgress, 0.0f);
    EXPECT_EQ(mimic->drawSecondPass, 1);
    EXPECT_EQ(target->spareInt2, 1);
    EXPECT_NE(consoleText().find("mimic1 morphing into type CGhoul"), std::string::npos) << consoleText();
    for (int step = 1; step <= 29; ++step) {
        mimic->process(kStep);
        ASSERT_EQ(mimic->morphActor, target) << step;
    }
    EXPECT_NEAR(mimic->morphProgress, 29.0f / 30.0f, 1e-5);
    EXPECT_EQ(gSit.firstActor, nullptr);
    mimic->process(kStep);
    EXPECT_EQ(mimic->morphActor, nullptr);
    EXPECT_EQ(gSit.firstActor, target);
    EXPECT_STRNE(target->name, "");
    ASSERT_EQ(gSit.deleteCount, 1);
    EXPECT_EQ(gSit.deleteQueue[0], mimic);
    EXPECT_EQ(target->position.x, 4.0f);
    EXPECT_EQ(target->position.z, 6.0f);
    EXPECT_FLOAT_EQ(target->orient.y, 1.2f);
    run(mimic, 5);
    EXPECT_EQ(gSit.deleteCount, 1);
    EXPECT_EQ(target->nextInMission, nullptr);
}

TEST_F(Mimic, CollisionIsACylinderExceptWhenDead) {
    CMimic* mimic = addMimic({0, 0, 0});
    playState(mimic, 0);
    const float height = mimic->modelBox.max.y;
    SCollisionInfo move;
    EXPECT_EQ(mimic->getCollisionInfo(&move), eCollisionCylinder);
    EXPECT_EQ(move.cylinderRadius, 1.0f);
    EXPECT_EQ(move.cylinderBottom, 2.0f);
    EXPECT_EQ(move.cylinderTop, height);
    SCollisionInfo box;
    box.rayType = eRayExact;
    EXPECT_EQ(mimic->getCollisionInfo(&box), eCollisionCylinder);
    EXPECT_EQ(box.cylinderRadius, 1.3f);
    EXPECT_EQ(box.cylinderBottom, -0.1f);
    EXPECT_EQ(box.cylinderTop, height + 0.5f);
    playState(mimic, 12);
    EXPECT_EQ(mimic->getCollisionInfo(&move), eCollisionNone);
}

// Before the morph the body is drawn with the winding reversed and the object's x axis mirrored, both put
// back afterwards (inside a mirror's view as well); once the morph begins only the second pass draws, the
// blend at the morph's progress.
TEST_F(Mimic, ItDrawsMirroredAndThenTheMorphAtItsProgress) {
    const SFixedView savedView = gFixedView;
    const SClipWindow savedWindow = ClipWindow;
    const uint32_t savedFog = gFogColor, savedColor = gColor;
    CRasterTarget target(640, 480, 32);
    initSinCosTables();
    initTexture();
    setReferenceSceneView();
    gFixedView.zoom = 0x10000;
    setAmbient(0xA000);

    auto* mimic = addMimic<CMimicProbe>({0, -1.8f, 2.6f});
    mimic->orient = CVector(0, 2.2f, 0);
    mimic->updateOrientation();
    mimic->modelInstance.updatePose();
    mimic->refreshModelBox();
    mimic->pushTransform();
    const int32_t plainRow[3] = {gFixedView.v[0], gFixedView.v[1], gFixedView.v[2]};
    mimic->popTransform();
    const SFixedView sceneView = gFixedView;
    for (int outer : {0, 1}) {
        SCOPED_TRACE(outer);
        gRenderer->setMirrored(outer);
        mimic->draws.clear();
        EXPECT_EQ(mimic->render(), 1);
        EXPECT_EQ(mimic->renderSecondPass(), 0);
        ASSERT_EQ(mimic->draws.size(), 1u);
        EXPECT_EQ(mimic->draws[0].mirrored, outer ? 0 : 1);
        EXPECT_EQ(mimic->draws[0].blend, -1.0f);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(mimic->draws[0].firstRow[k], -plainRow[k]) << k;
        EXPECT_EQ(gRenderer->mirrored, outer);
        EXPECT_EQ(gFixedView.matrixDepth, sceneView.matrixDepth);
        for (int k = 0; k < 9; ++k)
            EXPECT_EQ(gFixedView.v[k], sceneView.v[k]) << k;
    }
    gRenderer->setMirrored(0);

    mimic->beginMorph();
    run(mimic, 15);
    mimic->draws.clear();
    EXPECT_EQ(mimic->render(), 0);
    EXPECT_TRUE(mimic->draws.empty());
    EXPECT_EQ(mimic->renderSecondPass(), 1);
    ASSERT_EQ(mimic->draws.size(), 1u);
    EXPECT_EQ(mimic->draws[0].blend, mimic->morphProgress);
    EXPECT_NEAR(mimic->draws[0].blend, 0.5f, 1e-5f);

    flushKeyFramedModels();
    close3DTextures();
    gFixedView = savedView;
    ClipWindow = savedWindow;
    gFogColor = savedFog;
    gColor = savedColor;
    gClipNeeded = 0;
    gRenderMode = 0;
    gDepthMode = 0;
    gCullMode = 0;
    resetVertexLighting();
}

} // namespace
