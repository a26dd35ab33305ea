// Body fire, stakes and dismemberment: fires start at the nearest bone and spread after 1.25 s, the body
// burns away and falls apart a second later, stakes come from the set's last ray (five at most, and only
// for a part and bone of this body), a severed arm takes its lantern, fire and stake along, and stumps
// bleed.
#include "core/character/character.h"
#include "core/enemies/mobster.h"
#include "core/fire/fire.h"
#include "core/items/body_part.h"
#include "core/items/door.h"
#include "core/items/flame.h"
#include "core/items/lever.h"
#include "core/items/vehicle.h"
#include "core/mission/mission.h"
#include "core/script/script_context.h"
#include "tests/core/character/character_body_fixture.h"
#include "tests/fixtures/character_models.h"
#include "tests/fixtures/fatal_catch.h"
#include "tests/fixtures/fire_fixtures.h"
#include "tests/fixtures/gore_probe.h"
#include "tests/fixtures/stand_in_hero.h"

#include <cmath>

namespace {

class CharacterFire : public CharacterBody {
  protected:
    void SetUp() override {
        CharacterBody::SetUp();
        ASSERT_TRUE(writeCharacterModels(tree.root()));
        // The effects' models as before the first mission start: a mission an earlier test played bound
        // the debris an explosion throws to models since flushed.
        unloadFireModels();
    }
    // The body parts in the mission.
    static std::vector<CBodyPart*> bodyParts() {
        std::vector<CBodyPart*> parts;
        for (CVantorActor* a = gSit.firstActor; a; a = a->nextInMission)
            if (isActorOfTypeHash(a, CBodyPart::actorType.hash)) parts.push_back(static_cast<CBodyPart*>(a));
        return parts;
    }
    // The set's last ray as a hit on a part and bone of the man along +z at the height.
    static void rayHit(int part, int bone, float height) {
        gSet->ray.hitTriangle = part;
        gSet->ray.hitPart = bone;
        gSet->ray.rayStart = CVector(0, height, -5);
        gSet->ray.rayEnd = CVector(0, height, 5);
        gSet->ray.hitPoint = CVector(0, height, -0.05f);
    }
};

TEST_F(CharacterFire, FireStartsAtTheNearestBoneAndSpreadsAfter125Seconds) {
    CCountingCharacter* man = makeBoxMan();
    const int forearm = man->findBodyBone("Bip01 R ForeArm");
    const CVector near = man->boneToWorld(forearm, man->modelInstance.boneOffsets[forearm + 1] * 0.5f);
    man->igniteAtPoint(near, 0.0f, 2, 1.0f, 0);
    ASSERT_EQ(man->fireCount, 1);
    EXPECT_EQ(man->fires[0].bone, forearm);
    EXPECT_EQ(man->fires[0].part, man->modelInstance.getModelPtr()->findPart("r4arm01", 1));
    EXPECT_FLOAT_EQ(man->fires[0].intensity, 0.5f);
    EXPECT_EQ(man->flames[0]->whichFlame, 2);
    EXPECT_EQ(man->drawSecondPass, 1);
    // The flame burns halfway along the bone to its child (n = 0: one fire at 1/2).
    const CVector flame = man->flames[0]->position;
    const CVector expected = man->boneToWorld(forearm, man->modelInstance.boneOffsets[forearm + 1] * 0.5f);
    EXPECT_NEAR(flame.x, expected.x, 1e-5);
    EXPECT_NEAR(flame.y, expected.y, 1e-5);
    man->igniteAtPoint(near, 0.0f, 2, 1.0f, 1); // that bone burns already
    EXPECT_EQ(man->fireCount, 1);

    for (int frame = 0; frame < 24; ++frame)
        man->updateBodyFire(0.05f);
    EXPECT_EQ(man->fireCount, 1);
    EXPECT_NEAR(man->fires[0].intensity, 2.9f, 1e-4);
    EXPECT_NEAR(man->flames[0]->flameSize.y, 2.8f, 1e-4); // placed before the frame's growth
    man->updateBodyFire(0.05f);
    man->updateBodyFire(0.05f);
    // The hand below and the upper arm above caught.
    EXPECT_FLOAT_EQ(man->fires[0].intensity, 3.0f);
    ASSERT_EQ(man->fireCount, 3);
    EXPECT_EQ(man->fires[1].bone, forearm + 1);
    EXPECT_EQ(man->fires[2].bone, forearm - 1);
}

TEST_F(CharacterFire, BurnsAwayAndFallsApartASecondLater) {
    auto* man = new CCountingCharacter;
    characters.emplace_back(man);
    man->modelInstance.setModelName("boxnub.dfm");
    man->modelInstance.preCache();
    pose(man, "stand");
    man->igniteAtPoint(man->boneToWorld(2, {0, 0, 0}), 0.0f, 0, 4.0f, 1);
    float t = 0.0f;
    while (!man->bodyBurntAway && t < 30.0f) {
        man->updateBodyFire(0.05f);
        t += 0.05f;
    }
    ASSERT_EQ(man->bodyBurntAway, 1) << man->fireCount;
    // Every bone that belongs to a part has a fire: the head and feet through their end bones.
    for (const char* bone : {"Bip01 Head", "Bip01 L Foot", "Bip01 R Foot", "Bip01 Pelvis"})
        EXPECT_TRUE(man->boneHasFire(man->findBodyBone(bone))) << bone;
    float after = 0.0f;
    while (man->wasCreated != 2 && after < 3.0f) {
        man->updateBodyFire(0.05f);
        after += 0.05f;
    }
    EXPECT_NEAR(after, 1.0f, 0.051f);
    EXPECT_EQ(man->wasCreated, 2);
    EXPECT_EQ(man->fireCount, 0); // a burnt-away body drops its fires instead of bleeding
    EXPECT_TRUE(liveBloodDrops().empty());
    EXPECT_EQ(bodyParts().size(), 6u);
}

TEST_F(CharacterFire, StakesComeFromTheLastRayAndStopAtFive) {
    CCountingCharacter* man = makeBoxMan();
    const int torso = man->modelInstance.getModelPtr()->findPart("torso01", 1);
    const int spine = man->findBodyBone("Bip01 Spine");
    // Left by another query: a part or bone outside this body's tables, or no model triangle.
    const struct { int part, bone; } strays[] = {{-1, 2}, {99, 2}, {6, 2}, {torso, 500}, {torso, 25}};
    for (const auto& s : strays) {
        rayHit(s.part, s.bone, 1.0f);
        man->addStake();
        EXPECT_EQ(man->stakeCount, 0) << s.part << " " << s.bone;
    }
    rayHit(torso, -1, 1.0f); // the part's own bone
    man->addStake();
    ASSERT_EQ(man->stakeCount, 1);
    EXPECT_EQ(man->stakes[0].bone, man->getPartValue(torso));
    rayHit(torso, spine, 1.0f);
    for (int i = 0; i < 5; ++i)
        man->addStake();
    EXPECT_EQ(man->stakeCount, 5);
    // The stake points along the ray, its base 0.3 to 0.6 before the hit point.
    const CXForm body = man->stakeToBody(1);
    EXPECT_NEAR(body.r(2, 2), 1.0f, 0.002f);
    EXPECT_GE(body.t(2), -0.05f - 0.6f - 1e-4f);
    EXPECT_LE(body.t(2), -0.05f - 0.3f + 1e-4f);
    EXPECT_NEAR(body.t(1), 1.0f, 1e-4);

    // A kind-104 blow adds one through takeHit.
    CCountingCharacter* other = makeBoxMan();
    SDamageInfo blow;
    blow.kind = 104;
    blow.amount = 10.0f;
    other->takeHit(&blow);
    EXPECT_EQ(other->stakeCount, 1);
}

TEST_F(CharacterFire, ASeveredArmTakesItsLanternFireAndStake) {
    CCountingCharacter* man = makeBoxMan();
    const int arm = man->modelInstance.getModelPtr()->findPart("l4arm01", 1);
    const int forearm = man->findBodyBone("Bip01 L ForeArm");
    man->hands[0].bone = man->findBodyBone("Bip01 L Hand");
    man->hands[0].part = arm;
    CHoldable lantern;
    man->pickupObjectNow(0, &lantern, 0.0f, nullptr);
    rayHit(arm, forearm, man->boneToWorld(forearm, {0, 0, 0}).y);
    man->addStake();
    man->addFireAtBone(forearm);
    ASSERT_EQ(man->stakeCount, 1);
    ASSERT_EQ(man->fireCount, 1);

    man->severPart(arm, nullptr, 0);
    EXPECT_EQ(man->modelInstance.partStatus[arm], 0);
    EXPECT_EQ(lantern.drops, std::vector<std::string>{"none"});
    const auto parts = bodyParts();
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0]->modelCount, 1);
    EXPECT_STREQ(parts[0]->models[0].instance.getModelName(), "stake_b.kfm");
    EXPECT_EQ(parts[0]->fireCount, 1);
    EXPECT_GT(parts[0]->triCount, 0);
    // Cut off already: nothing more.
    man->severPart(arm, nullptr, 0);
    EXPECT_EQ(bodyParts().size(), 1u);
    // The fire on the lost arm no longer grows.
    man->updateBodyFire(0.5f);
    EXPECT_FLOAT_EQ(man->fires[0].intensity, 0.5f);
}

// The flames' ignition service hands over a point in the character's space; a hero burns only when forced,
// a character without a bound model is the model's fatal, and heroes near a point count within the radius.
TEST_F(CharacterFire, FlamesIgniteThroughTheFireWorldAndHeroesOnlyWhenForced) {
    CCountingCharacter* man = makeBoxMan({10, 0, 5}, 1.0f);
    const int forearm = man->findBodyBone("Bip01 R ForeArm");
    const CVector near = man->boneToWorld(forearm, man->modelInstance.boneOffsets[forearm + 1] * 0.5f);
    gFireWorld.igniteCharacterAtPoint(man, man->worldToLocal(near), 0, 0, 1.0f, 0);
    ASSERT_EQ(man->fireCount, 1);
    EXPECT_EQ(man->fires[0].bone, forearm);
    EXPECT_EQ(man->fireKind, 0);
    EXPECT_EQ(man->fireSpreadRate, 1.0f);

    CStandInHero hero;
    hero.position = CVector(-4, 0, 0);
    hero.modelInstance.setModelName("boxman.dfm");
    hero.modelInstance.preCache();
    pose(&hero, "stand");
    gFireWorld.igniteCharacterAtPoint(&hero, {0, 1, 0}, 0, 0, 1.0f, 0);
    EXPECT_EQ(hero.fireCount, 0);
    gFireWorld.igniteCharacterAtPoint(&hero, {0, 1, 0}, 0, 0, 1.0f, 1);
    EXPECT_GT(hero.fireCount, 0);

    CHero* saved = heroes[0];
    heroes[0] = &hero;
    const struct {
        CVector point;
        float radius;
        int near;
    } cases[] = {{{-4, 0, 49.9f}, 50.0f, 1},
                 {{-4, 0, 50.0f}, 50.0f, 0},
                 {{26, 39, 0}, 50.0f, 1},
                 {{0, 0, 0}, 3.0f, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(gFireWorld.isHeroNearPoint(c.point, c.radius), c.near) << c.point.z << " " << c.radius;
    heroes[0] = saved;

    ScopedFatalThrow fatal;
    CCountingCharacter bare;
    EXPECT_THROW(gFireWorld.igniteCharacterAtPoint(&bare, {0, 0, 0}, 0, 0, 1.0f, 1), FatalErrorException);
}

TEST_F(CharacterFire, TheScriptCutsNamedPartsOffAsOneBodyPart) {
    CCountingCharacter* man = makeBoxMan();
    CScriptContext* script = gameScriptContext();
    const CDeformableModel* model = man->modelInstance.getModelPtr();
    const int arm = model->findPart("l4arm01", 1), leg = model->findPart("lleg01", 1);
    EXPECT_EQ(script->modelPartIndex(man, "L4ARM01"), arm);
    EXPECT_EQ(script->modelPartIndex(man, "tail01"), -1);
    CDoor door;
    EXPECT_EQ(script->modelPartIndex(&door, "l4arm01"), -1);

    const CVector thrown(0, 4, 3);
    script->dismember(man, (1u << arm) | (1u << leg), &thrown);
    EXPECT_EQ(man->modelInstance.partStatus[arm], 0);
    EXPECT_EQ(man->modelInstance.partStatus[leg], 0);
    EXPECT_NE(man->modelInstance.partStatus[model->findPart("r4arm01", 1)], 0);
    const auto parts = bodyParts();
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0]->throwVelocity, thrown);
    EXPECT_GT(parts[0]->triCount, 0);
}

TEST_F(CharacterFire, StumpsBleedAndIntactLimbsDoNot) {
    CCountingCharacter* man = makeBoxMan();
    const int arm = man->modelInstance.getModelPtr()->findPart("r4arm01", 1);
    const int shoulder = man->findBodyBone("Bip01 R UpperArm");
    man->bleedAtBone(arm, shoulder, 1.0f);
    man->spurtBloodAtBone(arm, shoulder, 1.0f);
    EXPECT_TRUE(liveBloodDrops().empty());
    man->modelInstance.partStatus[arm] = 0;
    man->bleedAtBone(arm, shoulder, 1.0f);
    man->spurtBloodAtBone(arm, shoulder, 1.0f);
    man->bleedAtBone(arm, shoulder, 0.0f);
    ASSERT_EQ(liveBloodDrops().size(), 2u);
    EXPECT_EQ(gBloodDrops[0].velocity, CVector(-3, 0, 0));
    EXPECT_EQ(gBloodDrops[1].velocity, CVector(0, 7, 0));
    man->bleedAtBone(99, shoulder, 1.0f);
    man->bleedAtBone(arm, -1, 1.0f);
    EXPECT_EQ(liveBloodDrops().size(), 2u);
}

TEST_F(CharacterFire, OnePartBodiesBleedInsteadOfFallingApart) {
    CCountingCharacter* man = makeBoxMan();
    man->modelInstance.setModelName("boxone.dfm");
    man->modelInstance.preCache();
    pose(man, "stand");
    ASSERT_EQ(man->modelInstance.getModelPtr()->partCount, 1);
    const CVector up(0, 1, 0);
    man->explodeIntoParts(&up, -1.0f, 0);
    EXPECT_TRUE(bodyParts().empty());
    EXPECT_NE(man->modelInstance.partStatus[0], 0);
    EXPECT_EQ(liveBloodDrops().size(), 100u);
    EXPECT_EQ(man->wasCreated, 2);
    EXPECT_EQ(man->getDeathState(), 2);

    // Six parts: each flies off, thrown around the direction.
    CCountingCharacter* other = makeBoxMan();
    gFire.reset();
    other->explode(&up, 0.5f);
    EXPECT_EQ(bodyParts().size(), 6u);
    EXPECT_EQ(gExplosionPool.records[0].timeLeft, 1.0f);
    EXPECT_EQ(gExplosionPool.next, 1);
    gFire.reset();
    for (CBodyPart* part : bodyParts())
        EXPECT_NEAR(part->throwVelocity.length(), 1.0f, 1e-4);
}

TEST_F(CharacterFire, LimitedSoundsWaitATenth) {
    CCountingCharacter* man = makeBoxMan();
    man->playSoundLimited("grunt.wav");
    EXPECT_FLOAT_EQ(man->soundCooldown, 0.1f);
    man->soundCooldown = 0.05f;
    man->playSoundLimited("grunt.wav");
    EXPECT_FLOAT_EQ(man->soundCooldown, 0.05f);
}

} // namespace
