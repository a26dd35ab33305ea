// The shadow beast: its block, the hit zones and the light's burn, death by where the hero stands, the
// swelling under the circling death light, and its invisibility while the hero cannot see it.
#include "core/enemies/shadow_beast.h"

#include "core/camera/point_light.h"
#include "core/event/event_list.h"
#include "core/mission/mission.h"
#include "core/model/skeleton.h"
#include "core/set/set.h"
#include "core/set/set_lighting.h"
#include "tests/core/actor/block_text.h"
#include "tests/core/enemies/monster_world.h"
#include "tests/fixtures/monster_models.h"

#include <cmath>
#include <cstring>
#include <string>

namespace {

class ShadowBeast : public MonsterWorld {
  protected:
    void SetUp() override {
        MonsterWorld::SetUp();
        ASSERT_TRUE(writeMonsterModel(tree.root(), "shadowbeast"));
    }
    void TearDown() override {
        gEventList.setPersistentEvent("heroCanSee", 0);
        MonsterWorld::TearDown();
    }
    // Puts the body at the frame of its current motion.
    static void atFrame(CShadow* beast, float frame) {
        beast->modelInstance.setMotion(beast->modelInstance.curMotionNumber, frame);
    }
};

TEST_F(ShadowBeast, TheRegistryMakesOneAndItsBlockReadsBack) {
    std::unique_ptr<CVantorActor> made(createActor("CShadow"));
    auto* beast = dynamic_cast<CShadow*>(made.get());
    ASSERT_NE(beast, nullptr);
    EXPECT_STREQ(beast->modelName(), "shadowbeast.dfm");
    EXPECT_EQ(beast->radius, 2.0f);
    EXPECT_EQ(beast->activityRadius, 100.0f);
    EXPECT_EQ(beast->lightCheckTimer, 10.0f);
    std::strcpy(beast->name, "S");
    beast->speed = 1.25f;
    beast->guardDistance = 12.0f;
    const std::string saved = saveText(*beast);
    CShadow copy;
    std::strcpy(copy.name, "S");
    loadText(copy, saved);
    EXPECT_EQ(copy.speed, 1.25f);
    EXPECT_EQ(copy.guardDistance, 12.0f);
    EXPECT_EQ(saveText(copy), saved);
}

// The hit part against the bone numbers: the head keeps the amount, pelvis and chest take 5 times, the rest
// half; the light gun burns 150 to 300 times its amount (times the zone) and takes no other.
TEST_F(ShadowBeast, HitZonesAndTheLightsBurn) {
    struct ZoneCase {
        const char* what;
        const char* bone; // nullptr: no part named
        int kind;
        float amount, lo, hi;
    } cases[] = {
        {"head", "Bip01 Head", 100, 10.0f, 10.0f, 10.0f},
        {"pelvis", "Bip01 Pelvis", 100, 10.0f, 50.0f, 50.0f},
        {"chest", "Bip01 Spine2", 100, 10.0f, 50.0f, 50.0f},
        {"arm", "Bip01 L UpperArm", 100, 10.0f, 5.0f, 5.0f},
        {"no part", nullptr, 100, 10.0f, 5.0f, 5.0f},
        {"light on the head", "Bip01 Head", 108, 1.0f, 150.0f, 300.0f},
        {"light on an arm", "Bip01 R UpperArm", 108, 1.0f, 75.0f, 150.0f},
    };
    for (const ZoneCase& c : cases) {
        SCOPED_TRACE(c.what);
        CShadow* beast = addMonster<CShadow>({0, 0, 0});
        beast->hitPoints = 1000.0f;
        SDamageInfo hit;
        hit.amount = c.amount;
        hit.kind = c.kind;
        hit.source = c.bone ? beast->findBodyBone(c.bone) : -1;
        if (c.bone) ASSERT_GE(hit.source, 0);
        beast->takeHit(&hit);
        const float lost = 1000.0f - beast->hitPoints;
        EXPECT_GE(lost, c.lo - 1e-3f);
        EXPECT_LE(lost, c.hi + 1e-3f);
    }
}

// A killing blow selects 13 with the hero in front of the beast, 14 beside or behind it.
TEST_F(ShadowBeast, ItDiesTowardOrAwayFromTheHero) {
    struct DeathCase {
        CVector hero;
        int state;
    } cases[] = {{{0, 0, 8}, 13}, {{0, 0, -8}, 14}, {{8, 0, -0.1f}, 14}};
    for (const DeathCase& c : cases) {
        SCOPED_TRACE(c.hero.z);
        addHero(c.hero);
        CShadow* beast = addMonster<CShadow>({0, 0, 0});
        SDamageInfo hit;
        hit.amount = 1000.0f;
        hit.source = beast->findBodyBone("Bip01 Head");
        beast->takeHit(&hit);
        EXPECT_EQ(beast->hitPoints, 0.0f);
        EXPECT_EQ(beast->modelInstance.desiredState, c.state);
    }
}

// Dying, every bone swells by 1 + 3^(2m)/9 at marker position m while the light circles it; the light is
// listed once and leaves the set after the second pass; at 15 the beast is destroyed.
TEST_F(ShadowBeast, DyingItSwellsUnderTheCirclingLight) {
    loadFloor();
    addHero({0, 0, 40});
    CShadow* beast = addMonster<CShadow>({3, 0, 4});
    const int lightsBefore = gSetLights.pointCount;
    playState(beast, 13);
    const int spine = beast->findBodyBone("Bip01 Spine2");
    struct ScaleCase {
        float frame, scale; // frames 0, 3, 6 are markers 0, 1, 2
    } cases[] = {{0.0f, 1.0f + 1.0f / 9.0f}, {3.0f, 2.0f}, {6.0f, 10.0f}};
    for (const ScaleCase& c : cases) {
        SCOPED_TRACE(c.frame);
        atFrame(beast, c.frame);
        beast->process(0.0f);
        EXPECT_NEAR(beast->boneScale, c.scale, 1e-3f);
        EXPECT_NEAR(beast->modelInstance.boneScale[spine], c.scale * beast->modelInstance.uniformScale,
                    1e-3f);
        EXPECT_EQ(beast->deathLightOn, 1);
        EXPECT_EQ(gSetLights.pointCount, lightsBefore + 1); // never twice, undrawn frames or not
        const SPointLight& light = CShadow::deathLight();
        EXPECT_EQ(light.radius, 6.0f);
        EXPECT_EQ(light.intensityByte, 58);
    }
    // The light's angle runs 2 pi a second: a quarter second later it stands a quarter round on.
    const float before = beast->lightAngle;
    const CBoundingBox3D box = beast->getLocalBox(); // the body as it stood when the light was placed
    beast->process(0.25f);
    EXPECT_NEAR(beast->lightAngle - before, 3.14159265f / 2.0f, 1e-4f);
    const CVector size = box.max - box.min;
    const CVector offset = CShadow::deathLight().position - beast->position;
    EXPECT_NEAR(offset.x, size.x * std::sin(beast->lightAngle) * 0.6f, 1e-3f);
    EXPECT_NEAR(offset.z, size.z * std::cos(beast->lightAngle) * 0.6f, 1e-3f);
    EXPECT_NEAR(offset.y, (box.min.y + box.max.y) * 0.5f, 1e-3f);
    beast->renderSecondPass(); // unseen: drawn nowhere, but the light goes
    EXPECT_EQ(gSetLights.pointCount, lightsBefore);
    EXPECT_EQ(beast->deathLightOn, 0);

    playState(beast, 15);
    beast->process(kStep);
    EXPECT_EQ(beast->getDeathState(), 2);
    EXPECT_EQ(beast->createStatus, kActorDestroyed);
}

// Dead in motion 16 it stays dead: it never rises to idle and hunt at 0 hit points.
TEST_F(ShadowBeast, TheSecondDeadMotionStaysDead) {
    loadFloor();
    addHero({0, 0, 5});
    CShadow* beast = addMonster<CShadow>({0, 0, 0});
    beast->hitPoints = 0.0f;
    playState(beast, 16);
    for (int frame = 0; frame < 30; ++frame)
        beast->process(kStep);
    EXPECT_EQ(beast->getDeathState(), 2);
    EXPECT_NE(beast->modelInstance.desiredState, 5);
    EXPECT_EQ(beast->castsShadow, 0);
}

// The light check counts only active frames (10 s at first); in the dark the next comes 1 to 2 s on; lit
// (a fifth of full light or more) it breaks off to flee and waits 4 to 5 s, whatever lights the renderer
// chose last for another object; dying it checks nothing, or its own circling death light would send it back
// to idle.
TEST_F(ShadowBeast, LightChecksRunOnActiveFramesAndOnlyWhileAlive) {
    loadFloor();
    static SPointLight lamp;
    lamp.intensity = 60000;
    lamp.intensityByte = 60000 / 1024;
    lamp.kind = 0;
    lamp.setPosition(CVector(20, 1, 20));
    lamp.setRadius(6.0f);
    gSet->addPointLight(&lamp);
    CPreyHero* hero = addHero({0, 0, 200}); // beyond its activity radius of 100
    struct Case {
        CVector at;
        bool dying;
        float low, high;
    };
    const Case cases[] = {{{-20, 0, -20}, false, 1.0f, 2.0f},
                          {{20, 0, 20}, false, 4.0f, 5.0f},
                          {{20, 0, 20}, true, kStep, kStep}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at.x + (c.dying ? 1 : 0));
        hero->position = CVector(0, 0, 200);
        CShadow* beast = addMonster<CShadow>(c.at);
        for (int frame = 0; frame < 330; ++frame)
            beast->process(kStep);
        EXPECT_EQ(beast->lightCheckTimer, 10.0f); // no active frame yet
        hero->position = c.at + CVector(0, 0, 60);
        if (c.dying) {
            beast->hitPoints = 0.0f;
            playState(beast, 13);
        }
        beast->lightCheckTimer = kStep;
        // The renderer last lit something far from the lamp: the check must choose its own lights.
        const CVector far(-500, 0, -500), none(0, 0, 0), half(1, 1, 1);
        const CVector low = none - half;
        gSet->setLightingFrame(&far, &none, &low, &half, nullptr);
        beast->process(kStep);
        EXPECT_GE(beast->lightCheckTimer, c.low - 1e-5f);
        EXPECT_LE(beast->lightCheckTimer, c.high + 1e-5f);
        gSet->characters.count = gSet->enemies.count = gSet->setActors.count = 0;
    }
    gSet->removePointLight(&lamp);
}

// Without "heroCanSee" it shows in neither pass.
TEST_F(ShadowBeast, UnseenWithoutHeroCanSee) {
    CShadow* beast = addMonster<CShadow>({0, 0, 0});
    beast->castsShadow = 1;
    for (int s : {0, 13, 20}) {
        playState(beast, s);
        EXPECT_EQ(beast->render(), 0);
        EXPECT_EQ(beast->renderSecondPass(), 0);
        EXPECT_EQ(beast->renderedThisFrame, 0);
    }
}

} // namespace
