// The vampire bride: her blocks of every version, the rises from the waiting states, the mist one bride
// at a time and the 5.0 rule, the heart stake, the burst into parts that fade for 5 s, and the model pairs.
#include "core/enemies/dracula_bride.h"

#include "core/actor/actor_type.h"
#include "core/enemies/bat_men.h"
#include "core/event/event_list.h"
#include "core/game/game.h"
#include "core/items/body_part.h"
#include "core/mission/mission.h"
#include "core/set/set.h"
#include "engine/fixed/fixed_view.h"
#include "engine/raster/span.h"
#include "engine/raster/texture_cache.h"
#include "engine/render/renderer.h"
#include "tests/core/actor/block_text.h"
#include "tests/core/enemies/vampire_world.h"
#include "tests/engine/raster/raster_target.h"
#include "tests/fixtures/raster_scenes.h"

#include <cstring>
#include <memory>
#include <string>

namespace {

class DraculaBride : public VampireWorld {
  protected:
    void SetUp() override {
        VampireWorld::SetUp();
        savedNudity = gGame.nudityFlag;
    }
    void TearDown() override {
        gGame.nudityFlag = savedNudity;
        VampireWorld::TearDown();
    }
    static void run(CDraculaBride* bride, int frames) {
        for (int i = 0; i < frames; ++i) {
            gEventList.process();
            bride->process(kStep);
        }
    }
    static int state(CDraculaBride* bride) { return bride->modelInstance.getCurrentMotion()->state; }
    int savedNudity = 1;
};

// The rows of each version after the enemy's rows, written by hand.
std::string ownRows(int version) {
    const std::string motion =
        "\t{ // motionState\n\t\t\"stand\",0 // current motion name, curFrameNumber\n\t}\n";
    std::string rows;
    if (version == 1) rows += "\t1.05    // speed\n";
    rows += "\t\"nbride3.dfm\"    // modelName\n";
    if (version >= 2 && version <= 5) rows += "\t12    // guardDistance\n";
    if (version >= 3) rows += "\t\"coffinOpen\"    // riseEvent\n";
    if (version == 3) rows += "\t1    // initialState\n";
    if (version >= 4) rows += motion;
    if (version == 4) rows += "\t1    // clothCount\n\t\"veil.cth\"\n";
    if (version >= 7) rows += "\t3    // freakyVoiceNumber\n";
    if (version >= 8) rows += "\t0    // exploded\n\t0    // partCount\n\t0    // fadeTimer\n";
    if (version >= 9) rows += "\t0    // mistState\n\t0    // vanishTimer\n\t0,0,0    // newPos\n";
    return rows;
}

TEST_F(DraculaBride, BlocksOfEveryVersionReadAndWriteBack) {
    std::unique_ptr<CVantorActor> created(createActor("CDraculaBride"));
    ASSERT_NE(dynamic_cast<CDraculaBride*>(created.get()), nullptr);
    CDraculaBride bride;
    std::strcpy(bride.name, "Bride");
    const std::string whole = saveText(bride);
    const std::string enemy = whole.substr(0, whole.find("// victim\n") + std::strlen("// victim\n"));
    for (int version = 1; version <= 9; ++version) {
        SCOPED_TRACE(version);
        const auto read =
            readAtVersion("CDraculaBride", "Bride", enemy + ownRows(version) + "} CDraculaBride \"Bride\"\n",
                          &CDraculaBride::loadedVersion, version);
        const auto& copy = static_cast<const CDraculaBride&>(*read);
        EXPECT_STREQ(copy.modelInstance.getModelName(), "nbride3.dfm");
        EXPECT_EQ(copy.speed == 1.05f, version == 1);
        EXPECT_EQ(copy.guardDistance == 12.0f, version >= 2 && version <= 5);
        EXPECT_STREQ(copy.riseEvent, version >= 3 ? "coffinOpen" : "");
        EXPECT_EQ(copy.freakyVoiceNumber, version >= 7 ? 3 : 1);
        EXPECT_EQ(copy.clothList.count, version == 4 ? 1 : 0);
        if (version == 3) EXPECT_STREQ(copy.modelInstance.savedMotionName, "vincoffin");
    }
}

// "partCount" beyond the 30 slots is the property reader's error; 30 is read.
TEST_F(DraculaBride, ThirtyPartsAreReadAndThirtyOneRefused) {
    CDraculaBride bride;
    std::strcpy(bride.name, "Bride");
    bride.partCount = 30;
    const std::string thirty = saveText(bride);
    CDraculaBride copy;
    std::strcpy(copy.name, "Bride");
    loadText(copy, thirty);
    EXPECT_EQ(copy.partCount, 30);
    EXPECT_EQ(saveText(copy), thirty);
    std::string bad = thirty;
    const size_t at = bad.find("30    // partCount");
    ASSERT_NE(at, std::string::npos);
    bad.replace(at, 2, "31");
    EXPECT_EXIT(
        {
            CDraculaBride refused;
            std::strcpy(refused.name, "Bride");
            loadText(refused, bad);
        },
        ::testing::ExitedWithCode(1), "partCount");
}

// Set up with "nudityFlag" off a plain model becomes its "x" partner, and back with it on.
TEST_F(DraculaBride, TheModelPairFollowsTheNuditySetting) {
    const struct {
        const char* saved;
        int nudity;
        const char* used;
    } cases[] = {{"nbride2.dfm", 0, "nbride2x.dfm"},
                 {"nbride4X.dfm", 1, "nbride4.dfm"},
                 {"nbride3.dfm", 1, "nbride3.dfm"},
                 {"nbride3x.dfm", 0, "nbride3x.dfm"},
                 {"other.dfm", 0, "other.dfm"}};
    for (const auto& c : cases) {
        char name[64];
        std::strcpy(name, c.saved);
        CDraculaBride::chooseModelVariant(name, sizeof name, c.nudity);
        EXPECT_STREQ(name, c.used) << c.saved;
    }
    loadFloor();
    addHero({0, 0, 30});
    gGame.nudityFlag = 0;
    CDraculaBride* bride = addMonster<CDraculaBride>({0, 0, 0});
    EXPECT_STREQ(bride->modelInstance.getModelName(), "nbride2x.dfm");
    gGame.nudityFlag = 1;
    bride->setup();
    EXPECT_STREQ(bride->modelInstance.getModelName(), "nbride2.dfm");
}

// Each waiting state lets her go when riseEvent holds (the coffin states only while the hero lives).
TEST_F(DraculaBride, EachRiseWaitsForItsEvent) {
    loadFloor();
    CPreyHero* hero = addHero({0, 0, 30});
    const struct {
        int waiting, heroDead, released;
    } cases[] = {{12, 0, 13}, {18, 0, 13}, {12, 1, 12}, {15, 0, 11}, {26, 0, 0}, {15, 1, 11}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.waiting);
        CDraculaBride* bride = addMonster<CDraculaBride>({0, 0, 0});
        std::strcpy(bride->riseEvent, "coffinOpen");
        hero->deathState = c.heroDead;
        playState(bride, c.waiting);
        gEventList.setGameFlag("coffinOpen", 0);
        run(bride, 5);
        EXPECT_EQ(state(bride), c.waiting);
        gEventList.setGameFlag("coffinOpen", 1);
        run(bride, 1);
        EXPECT_EQ(bride->modelInstance.desiredState, c.released);
        gSet->characters.count = 1;
        gSet->enemies.count = 0;
        gSet->setActors.count = 0;
    }
    hero->deathState = 0;
}

// Only one bride of the set is in the mist at a time; gone, she waits until nobody is within 5.0 of the
// spot where the hero stood, and meanwhile cannot be hit or aimed at.
TEST_F(DraculaBride, TheMistOneAtATimeAndTheFiveUnitRule) {
    loadFloor();
    CPreyHero* hero = addHero({0, 0, 4});
    CDraculaBride* first = addMonster<CDraculaBride>({-2, 0, 0});
    CDraculaBride* second = addMonster<CDraculaBride>({2, 0, 0});
    first->victim = hero;
    second->victim = hero;
    first->lookTimer = second->lookTimer = 100.0f;
    int frames = 0;
    while (first->mistState == 0 && second->mistState == 0 && frames < 300) {
        run(first, 1);
        run(second, 1);
        ++frames;
    }
    CDraculaBride* misty = first->mistState != 0 ? first : second;
    CDraculaBride* other = misty == first ? second : first;
    ASSERT_NE(misty->mistState, 0);
    for (int i = 0; i < 60; ++i) {
        run(misty, 1);
        run(other, 1);
        EXPECT_EQ(other->mistState, 0);
    }
    EXPECT_EQ(misty->mistState, 2);
    SCollisionInfo info;
    EXPECT_EQ(misty->getCollisionInfo(&info), eCollisionNone);
    CVector points[kMaxTargetPoints];
    EXPECT_EQ(misty->getTargetPoints(points), 0);
    EXPECT_EQ(misty->newPos.z, 4.0f);
    // Everyone 4.9 away still keeps her gone; at 5.1 she re-forms at the spot.
    gSet->characters.count = 2; // the hero and the misty bride
    gSet->characters.actors[1] = misty;
    hero->position = CVector(0, 0, 4 + 4.9f);
    run(misty, 10);
    EXPECT_EQ(misty->mistState, 2);
    hero->position = CVector(0, 0, 4 + 5.1f);
    run(misty, 1);
    EXPECT_EQ(misty->mistState, 3);
    EXPECT_EQ(misty->position.z, 4.0f);
    run(misty, 40);
    EXPECT_EQ(misty->mistState, 0);
}

// A stake through the heart does 20 times its damage, and killing her it is the burning death; its signal
// bursts her into parts that fade (opacity fadeTimer x 65535 / 5) and go with her after 5 s.
TEST_F(DraculaBride, AHeartStakeBurnsAndBurstsHer) {
    loadFloor();
    addHero({0, 0, 30});
    CDraculaBride* bride = addMonster<CDraculaBride>({0, 0, 0});
    SDamageInfo stake;
    stake.kind = 104;
    stake.source = bride->parts[CDraculaBride::eTorso];
    stake.amount = 5.0f;
    bride->takeHit(&stake);
    EXPECT_EQ(stake.amount, 100.0f);
    EXPECT_EQ(bride->hitPoints, 35.0f);
    EXPECT_NE(consoleText().find("Shot thru the heart"), std::string::npos);
    stake.amount = 5.0f;
    bride->takeHit(&stake);
    EXPECT_EQ(bride->hitPoints, 0.0f);
    run(bride, 1);
    EXPECT_EQ(state(bride), 7);
    EXPECT_EQ(bride->getDeathState(), 1);
    int frames = 0;
    while (!bride->exploded && frames < 60) {
        run(bride, 1);
        ++frames;
    }
    ASSERT_EQ(bride->exploded, 1);
    EXPECT_EQ(bride->stakeCount, 0);
    ASSERT_GT(bride->partCount, 0);
    EXPECT_LE(bride->partCount, CDraculaBride::kMaxParts);
    run(bride, 30); // one second of the fade
    for (int i = 0; i < bride->partCount; ++i) {
        auto* part = static_cast<CBodyPart*>(bride->partList[i].get());
        ASSERT_NE(part, nullptr);
        EXPECT_NEAR(part->shade, bride->fadeTimer * 65535.0f / 5.0f, 1.0f);
        EXPECT_EQ(part->drawSecondPass, 1);
    }
    EXPECT_NEAR(bride->fadeTimer, 4.0f, 1e-3f);
    run(bride, 121);
    EXPECT_EQ(bride->exploded, 0);
    EXPECT_EQ(bride->wasCreated, 2);
    EXPECT_EQ(bride->getDeathState(), 2);
    for (int i = 0; i < bride->partCount; ++i)
        EXPECT_EQ(bride->partList[i].get()->wasCreated, 2);
}

// A hit that does not kill: in her coffin or standing a hit reaction 4..6; running, reaction 1.
TEST_F(DraculaBride, HitReactionsByState) {
    loadFloor();
    addHero({0, 0, 30});
    const struct { int from, low, high; } cases[] = {{12, 4, 6}, {0, 4, 6}, {9, 1, 1}, {8, 1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        CDraculaBride* bride = addMonster<CDraculaBride>({0, 0, 0});
        playState(bride, c.from);
        SDamageInfo blow;
        blow.amount = 1.0f;
        bride->takeHit(&blow);
        EXPECT_GE(bride->modelInstance.desiredState, c.low);
        EXPECT_LE(bride->modelInstance.desiredState, c.high);
        EXPECT_EQ(bride->hitPoints, 134.0f);
    }
}

} // namespace

namespace {

// Whispers with sound output on and every voice still playing: six slots for all brides together, a
// seventh whisper finds none; a slot's point runs along the Catmull-Rom spline of its four points (values
// from the textbook form 0.5 (2 p1 + (p2 - p0) t + (2 p0 - 5 p1 + 4 p2 - p3) t^2 + (3 p1 - p0 - 3 p2 + p3)
// t^3)); a bride that goes frees her slots.
class BrideVoices : public DraculaBride {
  protected:
    void SetUp() override {
        DraculaBride::SetUp();
        savedOn = gBrideSoundOutputOn;
        savedPlaying = gBrideVoicePlaying;
        gBrideSoundOutputOn = [] { return 1; };
        gBrideVoicePlaying = [](SfxHandle) { return 1; };
        for (SFreaky& slot : CDraculaBride::voices)
            slot = SFreaky{};
    }
    void TearDown() override {
        gBrideSoundOutputOn = savedOn;
        gBrideVoicePlaying = savedPlaying;
        for (SFreaky& slot : CDraculaBride::voices)
            slot = SFreaky{};
        DraculaBride::TearDown();
    }
    static int owned(const CVantorActor* bride) {
        int n = 0;
        for (const SFreaky& slot : CDraculaBride::voices)
            n += slot.owner == bride;
        return n;
    }
    int (*savedOn)() = nullptr;
    int (*savedPlaying)(SfxHandle) = nullptr;
};

TEST_F(BrideVoices, SixSlotsAlongTheirSplinesFreedWithTheBride) {
    loadFloor();
    addHero({0, 0, 30});
    CDraculaBride* first = addMonster<CDraculaBride>({0, 0, 0});
    auto* second = new CDraculaBride;
    second->setup();
    for (int i = 0; i < 4; ++i)
        first->playVoice("bride-%d?.wav", 1.0f);
    for (int i = 0; i < 3; ++i)
        second->playVoice("bride-%d?.wav", 1.0f);
    EXPECT_EQ(owned(first), 4);
    EXPECT_EQ(owned(second), 2); // the seventh found no slot
    EXPECT_GE(first->voiceTimer, 1.0f);
    EXPECT_LE(first->voiceTimer, 7.0f);

    SFreaky& slot = CDraculaBride::voices[0];
    ASSERT_EQ(slot.owner, first);
    slot.points[0] = CVector(0, 1, 0);
    slot.points[1] = CVector(2, 2, 1);
    slot.points[2] = CVector(5, 1, 3);
    slot.points[3] = CVector(6, 4, -2);
    slot.t = 0.0f;
    const struct {
        float dt;
        CVector point;
    } steps[] = {{0.25f, {2.726562f, 1.796875f, 1.593750f}}, {0.35f, {3.896000f, 1.208000f, 2.656000f}}};
    for (const auto& s : steps) {
        first->updateVoices(s.dt);
        EXPECT_NEAR(slot.position.x, s.point.x, 1e-4f);
        EXPECT_NEAR(slot.position.y, s.point.y, 1e-4f);
        EXPECT_NEAR(slot.position.z, s.point.z, 1e-4f);
    }
    // Past the end of the segment the points shift down by one.
    first->updateVoices(0.5f);
    EXPECT_NEAR(slot.t, 0.1f, 1e-5f);
    EXPECT_EQ(slot.points[0].x, 2.0f);
    EXPECT_EQ(slot.points[2].x, 6.0f);

    delete second;
    EXPECT_EQ(owned(second), 0);
    // A whisper whose sound has ended frees its slot at the next update.
    gBrideVoicePlaying = [](SfxHandle) { return 0; };
    first->updateVoices(kStep);
    EXPECT_EQ(owned(first), 0);
}

} // namespace

namespace {

// Neither a bride nor a bat man shows in a mirror view (any view but the first), nor while gone in the
// mist; in shadow mode only a solid body would be drawn. Both stand in front of the camera (at the origin,
// looking down +z, over an empty 640 x 480 target), where the first view draws them.
TEST_F(DraculaBride, NoMirrorImageAndNothingWhileGone) {
    loadFloor();
    addHero({0, 0, 30});
    const SFixedView savedView = gFixedView;
    const SClipWindow savedClip = ClipWindow;
    setClipWindow(0, 0, 639, 479);
    setIdentityView();
    gFixedView.zoom = 0x10000;
    CRasterTarget target(640, 480, 32);
    initTexture();
    CDraculaBride* bride = addMonster<CDraculaBride>({-1, -1, 12});
    CBatman* batman = addMonster<CBatman>({3, -1, 12});
    EXPECT_EQ(bride->render(), 1);
    EXPECT_EQ(batman->render(), 1);
    gRenderer->setViewIndex(2);
    EXPECT_EQ(bride->render(), 0);
    EXPECT_EQ(batman->render(), 0);
    gRenderer->setViewIndex(0);
    bride->mistState = batman->mistState = 2;
    EXPECT_EQ(bride->render(), 0);
    EXPECT_EQ(batman->render(), 0);
    gRenderer->setShadowMode(1);
    bride->mistState = batman->mistState = 1;
    EXPECT_EQ(bride->render(), 0);
    EXPECT_EQ(batman->render(), 0);
    gRenderer->setShadowMode(0);
    close3DTextures();
    gFixedView = savedView;
    ClipWindow = savedClip;
}

} // namespace
