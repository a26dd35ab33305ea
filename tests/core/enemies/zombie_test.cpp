// The graveyard zombie: its property block at every version, its model families, the rise from the grave,
// the grab and bite, limb loss and the deaths it leads to, aim points, and the body-part search.
#include "core/enemies/zombie.h"

#include "core/actor/property_io.h"
#include "core/event/event_list.h"
#include "core/game/game.h"
#include "core/items/body_part.h"
#include "core/items/door.h"
#include "core/items/grave.h"
#include "core/items/gun.h"
#include "core/items/shot_trace.h"
#include "core/math/random.h"
#include "core/model/model_flush.h"
#include "core/model/skeleton.h"
#include "core/set/set.h"
#include "tests/core/actor/block_text.h"
#include "tests/core/enemies/monster_world.h"
#include "tests/fixtures/demo_blocks.h"
#include "tests/fixtures/fatal_catch.h"
#include "tests/fixtures/monster_models.h"
#include "tests/fixtures/switch_models.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

namespace {

class Zombie : public MonsterWorld {
  protected:
    void SetUp() override {
        MonsterWorld::SetUp();
        for (const char* model : kZombieModels)
            ASSERT_TRUE(writeMonsterModel(tree.root(), model)) << model;
        flushSkeletons();
    }
    CZombie* addZombie(const CVector& at, const char* model = "zombie1.dfm") {
        auto* zombie = new CZombie;
        monsters.emplace_back(zombie);
        std::snprintf(zombie->name, sizeof zombie->name, "zombie%zu", monsters.size());
        zombie->modelInstance.setModelName(model);
        zombie->position = at;
        zombie->orient = CVector(0, 0, 0);
        zombie->updateOrientation();
        zombie->setup();
        addToSet(zombie);
        return zombie;
    }
    int desired(CZombie* zombie) { return zombie->modelInstance.desiredState; }
};

// The zombie's own lines of a block of the version, as the files of that version hold them.
std::string zombieTail(int version) {
    std::string t = "\t1.05    // speed\n\t\"newzchik.dfm\"    // modelName\n";
    if (version >= 2 && version <= 10) t += "\t7    // guardDistance\n";
    if (version >= 2)
        t += "\t{ // motion state\n\t\t\"in grave\",0 // current motion name, curFrameNumber\n\t}\n";
    if (version >= 3)
        t += "\t{ // partStatus\n\t\t30\n\t\t1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 0 \n"
             "\t\t0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 \n\t}\n";
    if (version >= 3 && version <= 6) t += "\t\"(none)\"    // carriedActor\n";
    if (version >= 4) t += "\t\"digger\"    // riseFromGraveCondition\n";
    if (version >= 5) t += "\t\"(none)\"    // graveActor\n";
    if (version >= 6 && version <= 8) t += "\t{ // clothList\n\t\t0 // count\n\t}\n";
    if (version >= 8) t += "\t1    // isMinerZombie\n";
    if (version >= 10) t += "\t1    // alwaysChaseFast\n";
    return t;
}

TEST_F(Zombie, BlocksOfEveryVersionReadAndWriteBack) {
    CZombie current;
    std::strcpy(current.name, "Z");
    const std::string whole = saveText(current);
    const std::string head = whole.substr(0, whole.find("// victim\n") + std::strlen("// victim\n"));
    for (int version = 1; version <= 11; ++version) {
        SCOPED_TRACE(version);
        const std::string text = head + zombieTail(version) + "} CZombie \"Z\"\n";
        CZombie copy;
        std::strcpy(copy.name, "Z");
        copy.isMinerZombie = 0;
        CZombie::loadedVersion = version;
        loadText(copy, text);
        setLoadedVersionsToCurrent();
        EXPECT_EQ(copy.speed, 1.05f);
        EXPECT_STREQ(copy.modelName(), "newzchik.dfm");
        EXPECT_EQ(copy.guardDistance == 7.0f, version >= 2 && version <= 10);
        EXPECT_EQ(std::string(copy.modelInstance.savedMotionName), version >= 2 ? "in grave" : "");
        EXPECT_EQ(copy.modelInstance.partStatus[29], version >= 3 ? 0 : 1);
        EXPECT_EQ(std::string(copy.riseFromGraveCondition), version >= 4 ? "digger" : "true");
        EXPECT_EQ(copy.isMinerZombie, version >= 8 ? 1 : 0);
        EXPECT_EQ(copy.alwaysChaseFast, version >= 10 ? 1 : 0);
        // A save writes version 11: the older-only properties are gone.
        const std::string saved = saveText(copy);
        const std::string own = saved.substr(saved.find("// victim\n"));
        EXPECT_EQ(own.find("carriedActor"), std::string::npos);
        EXPECT_EQ(own.find("clothList"), std::string::npos);
        EXPECT_EQ(own.find("guardDistance"), std::string::npos);
        const size_t grave = own.find("// graveActor");
        ASSERT_NE(grave, std::string::npos);
        EXPECT_NE(own.rfind("\"(none)\"", grave), std::string::npos);
        EXPECT_GT(own.rfind("\"(none)\"", grave), own.rfind("\n", grave));
        CZombie again;
        std::strcpy(again.name, "Z");
        loadText(again, saved);
        EXPECT_EQ(saveText(again), saved);
    }
}

TEST_F(Zombie, ModelFamiliesSetHandsPartsAndVoices) {
    const struct {
        const char* model;
        int female;
        bool swapped;  // the arm parts trade sides
        bool rightOff; // the right forearm counts as gone (slot 29)
        bool waist;
    } cases[] = {
        {"zombie1.dfm", 0, false, false, true},    {"NEWZOMB1.DFM", 0, true, false, true},
        {"newzchik.dfm", 1, false, false, true},   {"zombho1.dfm", 1, false, false, true},
        {"zombie_nor4.dfm", 0, false, true, true}, {"zombie_nowaist.dfm", 0, false, false, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.model);
        CZombie* z = addZombie({0, 0, 0}, k.model);
        const CDeformableModel* model = z->modelInstance.getModelPtr();
        EXPECT_EQ(z->femaleVoice, k.female);
        const int larm = model->findPart("larm01", 1), rarm = model->findPart("rarm01", 1);
        EXPECT_EQ(z->parts[CZombie::eLArm], k.swapped ? rarm : larm);
        EXPECT_EQ(z->parts[CZombie::eRArm], k.swapped ? larm : rarm);
        EXPECT_EQ(z->hands[1].part, z->parts[CZombie::eR4Arm]);
        EXPECT_EQ(z->hands[0].part, z->parts[CZombie::eL4Arm]);
        EXPECT_EQ(z->partOn(CZombie::eR4Arm), !k.rightOff);
        EXPECT_EQ(z->hasWaist(), k.waist);
        if (k.waist)
            EXPECT_FLOAT_EQ(z->collisionTop, z->modelBox.max.y - z->modelBox.min.y - 0.75f);
        else
            EXPECT_LT(z->collisionTop, 0.0f);
        EXPECT_GE(z->searchRangeScale, 0.3f);
        EXPECT_LE(z->searchRangeScale, 1.0f);
        EXPECT_GE(z->riseCheckTimer, 0.0f);
        EXPECT_LE(z->riseCheckTimer, 1.0f);
    }
}

// A model that lacks a part the zombie needs is the model layer's fatal error.
TEST_F(Zombie, AMissingPartIsFatal) {
    const std::string text = fatalTextOf([&] { addZombie({0, 0, 0}, "guul.dfm"); });
    EXPECT_NE(text.find("larm01"), std::string::npos) << text;
}

// The fast chase needs "CHASE_2" as state 22; alwaysChaseFast keeps to 22.
TEST_F(Zombie, TheChaseStateFollowsTheSkeleton) {
    CZombie* slow = addZombie({0, 0, 0}, "zombie_slow.dfm");
    CZombie* fast = addZombie({5, 0, 0});
    EXPECT_FALSE(slow->hasFastChase());
    EXPECT_TRUE(fast->hasFastChase());
    int seen[30] = {};
    for (int i = 0; i < 200; ++i) {
        slow->startChase();
        fast->startChase();
        ASSERT_EQ(desired(slow), 1);
        ++seen[desired(fast)];
    }
    EXPECT_GT(seen[22], 50);
    EXPECT_GT(seen[23], 50);
    fast->alwaysChaseFast = 1;
    for (int i = 0; i < 50; ++i) {
        fast->startChase();
        ASSERT_EQ(desired(fast), 22);
    }
}

// In the grave: not drawn, not a target; it rises once its condition holds and a foe is within the guard
// distance and 10 up or down, checking once a second; the grave starts once and the guard becomes 100.
TEST_F(Zombie, RisesFromTheGrave) {
    loadFloor();
    const struct {
        const char* what;
        const char* condition;
        CVector hero;
        bool rises;
    } cases[] = {
        {"close by", "true", {0, 0, 4.9f}, true},
        {"beyond the guard distance", "true", {0, 0, 5.1f}, false},
        {"10 above", "true", {0, 10.0f, 3.0f}, true},
        {"10.5 above", "true", {0, 10.5f, 3.0f}, false},
        {"the condition fails", "false", {0, 0, 2.0f}, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        gSet->characters.count = gSet->enemies.count = gSet->setActors.count = 0;
        addHero(k.hero);
        CZombie* z = addZombie({0, 0, 0});
        CGrave grave;
        std::strcpy(grave.name, "grave");
        z->graveActor = &grave;
        std::strcpy(z->riseFromGraveCondition, k.condition);
        z->guardDistance = 5.0f;
        z->riseCheckTimer = 0.5f;
        playState(z, 14);
        EXPECT_EQ(z->render(), 0);
        EXPECT_EQ(z->isDormant(), 1);
        // Half a second passes before the first check.
        for (int i = 0; i < 14; ++i)
            z->process(kStep);
        EXPECT_NE(desired(z), 15);
        for (int i = 0; i < 2; ++i)
            z->process(kStep);
        EXPECT_EQ(desired(z) == 15, k.rises);
        EXPECT_EQ(grave.graveState == 1, k.rises);
        EXPECT_EQ(z->graveActor.get() == nullptr, k.rises);
        EXPECT_EQ(z->guardDistance, k.rises ? 100.0f : 5.0f);
    }
}

// Limb loss by part, factor, cheat and blood setting, and the amount scaled by the part hit.
TEST_F(Zombie, SeverOnHitCutsAndScales) {
    enum { lArm, l4Arm, rArm, r4Arm, waist, torso, head };
    const struct {
        const char* what;
        const char* model;
        int part; // slot, -1 none
        float factor;
        int blood, cheat;
        std::vector<int> gone;
        float amount; // after the call, from 10
    } cases[] = {
        {"forearm at factor 1", "zombie1.dfm", l4Arm, 1.0f, 1, 0, {l4Arm}, 5.0f},
        {"factor 0", "zombie1.dfm", r4Arm, 0.0f, 1, 0, {}, 5.0f},
        {"the cheat", "zombie1.dfm", r4Arm, 0.0f, 1, 1, {r4Arm}, 5.0f},
        {"blood off wins over the cheat", "zombie1.dfm", head, 1.0f, 0, 1, {}, 25.0f},
        {"an upper arm takes its forearm", "zombie1.dfm", rArm, 1.0f, 1, 0, {rArm, r4Arm}, 5.0f},
        {"the head", "zombie1.dfm", head, 0.0f, 1, 1, {head}, 9999.0f * 2.5f},
        {"the torso takes the arms and head",
         "zombie1.dfm",
         torso,
         0.0f,
         1,
         1,
         {lArm, l4Arm, rArm, r4Arm, torso, head},
         9999.0f},
        {"the waist is never cut", "zombie1.dfm", waist, 1.0f, 1, 1, {}, 10.0f},
        {"no part hit at factor 0", "zombie1.dfm", -1, 0.0f, 1, 0, {}, 5.0f},
        {"without a waist a cut is 999", "zombie_nowaist.dfm", l4Arm, 1.0f, 1, 0, {l4Arm}, 999.0f * 0.5f},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        gGame.bloodFlag = k.blood;
        gGame.gratuitousDismemberment = k.cheat;
        CZombie* z = addZombie({0, 0, 0}, k.model);
        SDamageInfo damage;
        damage.amount = 10.0f;
        damage.factor = k.factor;
        damage.source = k.part >= 0 ? z->parts[k.part] : -1;
        z->severOnHit(&damage);
        for (int s : {lArm, l4Arm, rArm, r4Arm, torso, head}) {
            const bool expectGone = std::find(k.gone.begin(), k.gone.end(), s) != k.gone.end();
            EXPECT_EQ(z->partOn(s), !expectGone) << s;
        }
        EXPECT_FLOAT_EQ(damage.amount, k.amount);
    }
}

// Both forearms gone, or the head: 6 s later it dies by its own hit, and only once.
TEST_F(Zombie, MutilationKillsSixSecondsLater) {
    loadFloor();
    gGame.bloodFlag = 0;
    for (int which = 0; which < 2; ++which) {
        SCOPED_TRACE(which);
        addHero({20, 0, 20});
        CZombie* z = addZombie({0, 0, 0});
        if (which == 0) {
            z->modelInstance.partStatus[z->parts[CZombie::eL4Arm]] = 0;
            z->modelInstance.partStatus[z->parts[CZombie::eR4Arm]] = 0;
        } else {
            z->modelInstance.partStatus[z->parts[CZombie::eHead]] = 0;
        }
        playState(z, 0);
        for (int i = 0; i < 179; ++i)
            z->process(kStep);
        EXPECT_GT(z->hitPoints, 0.0f);
        for (int i = 0; i < 2; ++i)
            z->process(kStep);
        EXPECT_EQ(z->hitPoints, 0.0f);
        EXPECT_EQ(z->mutilationTimer, -1.0f);
        EXPECT_NE(z->victim.get(), z);
    }
}

// A killing hit: death 9 when headless with an arm and "lookForHead", else 6; none while in 7 or 8.
TEST_F(Zombie, TheDeathFollowsWhatIsLeft) {
    gGame.bloodFlag = 0;
    const struct {
        const char* what;
        const char* model;
        int state;
        bool headless, armsOff;
        int death; // -1 no new death
    } cases[] = {
        {"whole", "zombie1.dfm", 0, false, false, 6},
        {"headless with arms", "zombie1.dfm", 0, true, false, 9},
        {"headless without arms", "zombie1.dfm", 0, true, true, 6},
        {"headless without lookForHead", "zombie_slow.dfm", 0, true, false, 6},
        {"already dying", "zombie1.dfm", 7, false, false, -1},
        {"lying dead", "zombie1.dfm", 8, false, false, -1},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        CZombie* z = addZombie({0, 0, 0}, k.model);
        playState(z, k.state);
        if (k.headless) z->modelInstance.partStatus[z->parts[CZombie::eHead]] = 0;
        if (k.armsOff) {
            z->modelInstance.partStatus[z->parts[CZombie::eLArm]] = 0;
            z->modelInstance.partStatus[z->parts[CZombie::eRArm]] = 0;
        }
        SDamageInfo damage;
        damage.amount = 500.0f;
        z->takeHit(&damage);
        EXPECT_EQ(z->hitPoints, 0.0f);
        EXPECT_EQ(desired(z), k.death == -1 ? k.state : k.death);
    }
}

// A hit that does not kill: hurt state 4, attack delay 1.2.
TEST_F(Zombie, AHitHurts) {
    gGame.bloodFlag = 0;
    CZombie* z = addZombie({0, 0, 0});
    SDamageInfo damage;
    damage.amount = 10.0f;
    damage.source = z->parts[CZombie::eTorso];
    z->takeHit(&damage);
    EXPECT_EQ(desired(z), 4);
    EXPECT_FLOAT_EQ(z->hitPoints, 90.0f);
    EXPECT_FLOAT_EQ(z->attackDelay, 1.2f);
    EXPECT_FLOAT_EQ(z->painSoundTimer, 2.0f);
}

// The aim points: the spine first, then the four slots from the list position mod 4, skipping lost parts.
TEST_F(Zombie, AimPointsRotateWithTheListPosition) {
    CZombie* z = addZombie({0, 0, 0});
    playState(z, 0);
    const CVector spine = z->modelInstance.getBonePosition(z->bones[CZombie::bSpine]);
    const CVector la = z->modelInstance.getBonePosition(z->bones[CZombie::bLUpperArm]);
    const CVector ra = z->modelInstance.getBonePosition(z->bones[CZombie::bRUpperArm]);
    const CVector slot[4] = {CVector(0.5f * spine.x + 0.5f * la.x, 0.3f * spine.y + 0.7f * la.y, la.z),
                             CVector(0.5f * spine.x + 0.5f * ra.x, 0.3f * spine.y + 0.7f * ra.y, ra.z),
                             z->modelInstance.getBonePosition(z->bones[CZombie::bHead]),
                             z->modelInstance.getBonePosition(z->bones[CZombie::bSpine2])};
    for (int index : {0, 1, 2, 3, 6}) {
        SCOPED_TRACE(index);
        z->listIndex = index;
        CVector out[5];
        ASSERT_EQ(z->getTargetPoints(out), 5);
        EXPECT_EQ(out[0], spine);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(out[1 + k], slot[(index + k) % 4]);
    }
    z->modelInstance.partStatus[z->parts[CZombie::eHead]] = 0;
    z->listIndex = 2;
    CVector out[5];
    ASSERT_EQ(z->getTargetPoints(out), 4);
    EXPECT_EQ(out[1], slot[3]);
}

// Carry shapes at each bound of the table.
TEST(ZombieShapes, ClassifyAtTheBounds) {
    const struct {
        CVector size;
        int shape;
    } cases[] = {
        {{0.3f, 0.3f, 4.0f}, 1}, {{0.3f, 0.3f, 2.01f}, 1}, {{0.3f, 0.3f, 2.0f}, 0},  {{0.3f, 0.3f, 5.99f}, 1},
        {{0.3f, 0.3f, 6.0f}, 0}, {{0.99f, 0.3f, 3.0f}, 1}, {{1.0f, 0.3f, 3.0f}, 0},  {{0.3f, 1.0f, 3.0f}, 0},
        {{0.3f, 0.3f, 1.5f}, 3}, {{0.3f, 0.3f, 1.0f}, 0},  {{0.3f, 0.3f, 1.01f}, 3}, {{0.8f, 0.8f, 1.5f}, 0},
        {{0.7f, 0.8f, 1.5f}, 3}, {{0.3f, 0.3f, 0.2f}, 0},
    };
    for (const auto& k : cases)
        EXPECT_EQ(CZombie::classifyCarryShape(k.size), k.shape)
            << k.size.x << " " << k.size.y << " " << k.size.z;
}

// The hand for each shape by model, and sticks refused when the right forearm is gone.
TEST_F(Zombie, HandsForShapes) {
    const struct {
        const char* model;
        int hands[4]; // shapes 0..3
    } cases[] = {
        {"newzomb1.dfm", {-1, 1, 1, 1}}, {"tobrin.dfm", {-1, -1, 0, -1}}, {"zombie1.dfm", {-1, 1, 0, 1}}};
    for (const auto& k : cases) {
        CZombie* z = addZombie({0, 0, 0}, k.model);
        for (int shape = 0; shape < 4; ++shape)
            EXPECT_EQ(z->handForShape(shape), k.hands[shape]) << k.model << " " << shape;
    }
    CZombie* z = addZombie({0, 0, 0});
    EXPECT_TRUE(z->isShapeHandIntact(1));
    z->modelInstance.partStatus[z->parts[CZombie::eR4Arm]] = 0;
    EXPECT_FALSE(z->isShapeHandIntact(1));
    EXPECT_FALSE(z->isShapeHandIntact(3));
}

} // namespace

namespace {

class ZombieWorld : public Zombie {
  protected:
    // A long stick lying at the place: a body part with a 0.3 x 0.3 x 4 box.
    CBodyPart* addStick(const CVector& at) {
        auto* part = new CBodyPart;
        sticks.emplace_back(part);
        std::snprintf(part->name, sizeof part->name, "stick%zu", sticks.size());
        part->localBox = {{-0.15f, -0.15f, 0}, {0.15f, 0.15f, 4.0f}};
        part->position = at;
        gSet->setActors.actors[gSet->setActors.count++] = part;
        return part;
    }
    void TearDown() override {
        Zombie::TearDown();
        sticks.clear();
    }
    std::vector<std::unique_ptr<CBodyPart>> sticks;
};

// A body part or grave freed under a zombie is dropped from its references: nothing freed is read, and the
// grave saves as "(none)".
TEST_F(ZombieWorld, FreedTargetsAreDropped) {
    CZombie* z = addZombie({0, 0, 0});
    auto* part = new CBodyPart;
    auto* grave = new CGrave;
    std::strcpy(grave->name, "grave");
    z->pickTarget = part;
    z->graveActor = grave;
    z->doorToBang = grave;
    delete part;
    delete grave;
    EXPECT_EQ(z->pickTarget.get(), nullptr);
    EXPECT_EQ(z->graveActor.get(), nullptr);
    EXPECT_EQ(z->doorToBang.get(), nullptr);
    const std::string text = saveText(*z);
    const size_t at = text.find("// graveActor");
    ASSERT_NE(at, std::string::npos);
    EXPECT_NE(text.substr(text.rfind('\n', at), at - text.rfind('\n', at)).find("\"(none)\""),
              std::string::npos);
    z->process(kStep);
}

// The search: carrier-free, pickable, a carry shape, its hand intact, a body part's low list bits matching
// partGroup, 5 to 15 x searchRangeScale away with the height difference counted to the fourth power.
TEST_F(ZombieWorld, TheSearchChoosesOnlyValidCandidates) {
    const struct {
        const char* what;
        CVector at;
        int carried, unpickable;
        bool chosen;
    } cases[] = {
        {"6 away", {6, 0, 0}, 0, 0, true},
        {"4.9 away", {4.9f, 0, 0}, 0, 0, false},
        {"15.1 away", {15.1f, 0, 0}, 0, 0, false},
        {"6 away and 1 below", {6, -1, 0}, 0, 0, true},
        {"6 away and 4 below", {6, -4, 0}, 0, 0, false},
        {"carried", {6, 0, 0}, 1, 0, false},
        {"not pickable", {6, 0, 0}, 0, 1, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        gSet->characters.count = gSet->enemies.count = gSet->setActors.count = 0;
        CZombie* z = addZombie({0, 0, 0});
        z->searchRangeScale = 1.0f;
        z->partGroupTimer = 5.0f;
        CBodyPart* stick = addStick(k.at);
        z->partGroup = 1; // the stick is second in the set's list
        if (k.carried) stick->carriedByActor = z;
        stick->dontPickMeUp = k.unpickable;
        EXPECT_EQ(z->seekBodyPart(kStep), k.chosen ? 1 : 0);
        EXPECT_EQ(z->pickTarget.get() == stick, k.chosen);
        if (k.chosen) {
            EXPECT_EQ(z->pickShape, 1);
            EXPECT_EQ(z->pickTimer, -40.0f);
            EXPECT_EQ(z->partGroup, 2);
        }
        stick->carriedByActor = ActorRef();
    }
}

// With more than ten valid sticks about, only the first ten in the set's order are ever chosen, each of them
// at times. The zombie is first in the list and partGroup 1 takes the sticks at indices 1, 5, 9 ... 45:
// twelve valid ones, of which the tenth sits at index 37.
TEST_F(ZombieWorld, OnlyTheFirstTenCandidatesAreConsidered) {
    CZombie* z = addZombie({0, 0, 0});
    z->searchRangeScale = 1.0f;
    for (int i = 0; i < 48; ++i) {
        const float a = 0.13f * static_cast<float>(i);
        addStick({8.0f * std::sin(a), 0, 8.0f * std::cos(a)});
    }
    std::set<int> chosen;
    for (int round = 0; round < 400; ++round) {
        z->pickTarget = ActorRef();
        z->partGroup = 1;
        z->partGroupTimer = 5.0f;
        ASSERT_EQ(z->seekBodyPart(kStep), 1);
        int index = -1;
        for (int i = 0; i < gSet->setActors.count; ++i)
            if (gSet->setActors.actors[i] == z->pickTarget.get()) index = i;
        chosen.insert(index);
    }
    EXPECT_EQ(chosen, (std::set<int>{1, 5, 9, 13, 17, 21, 25, 29, 33, 37}));
}

// Confined (state 28): it looks for its victim when its check timer runs out. A victim within 8 with room
// to step 0.05 every way frees it (stand); a wall closer than that keeps it confined, drops the victim and
// waits 3 s before it looks again; a victim farther than 8 leaves it be. The pillar's face is at x 9.
TEST_F(ZombieWorld, ConfinementEndsOnlyWithRoomAllRound) {
    loadFloor(true, 10.0f, 0.0f);
    const struct {
        const char* what;
        float zombieX, heroX;
        bool stands, keepsVictim;
    } cases[] = {
        {"0.1 from the wall, victim 6 away", 7.9f, 1.9f, true, true},
        {"0.03 from the wall, victim 6 away", 7.97f, 1.97f, false, false},
        {"0.1 from the wall, victim 8.5 away", 7.9f, -0.6f, false, true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        emptySetLists();
        CPreyHero* hero = addHero({k.heroX, 0, 0});
        CZombie* z = addZombie({k.zombieX, 0, 0});
        playState(z, 28);
        z->victim = hero;
        z->lookTimer = 100.0f;
        z->process(kStep);
        EXPECT_EQ(desired(z), k.stands ? 0 : 28);
        EXPECT_EQ(z->victim.get() == hero, k.keepsVictim);
        EXPECT_EQ(z->stuckCheckTimer, k.stands || k.keepsVictim ? 0.0f : 3.0f);
    }

    // Walled in, then given room: it stays confined until its next look 3 s later.
    emptySetLists();
    CPreyHero* hero = addHero({1.97f, 0, 0});
    CZombie* z = addZombie({7.97f, 0, 0});
    playState(z, 28);
    z->victim = hero;
    z->process(kStep);
    ASSERT_EQ(z->stuckCheckTimer, 3.0f);
    z->position.x = 7.9f;
    for (int i = 0; i < 88; ++i)
        z->process(kStep);
    EXPECT_EQ(desired(z), 28) << "looked again before 3 s";
    for (int i = 0; i < 4; ++i)
        z->process(kStep);
    EXPECT_EQ(desired(z), 0);
}

// A stick it cannot reach: its patience (pickTimer from -40) runs out at max(1, 5 - h / 3) a second by the
// horizontal distance h, so after 40 / 3 s at 6, 20 s at 9 and 40 s at 13.5; then it looks at no stick for
// 20 s and afterwards takes it up again. The zombie stays where it is.
TEST_F(ZombieWorld, AStickOutOfReachIsGivenUpThenIgnoredForTwentySeconds) {
    loadFloor();
    const struct { float distance, seconds; } cases[] = {{6.0f, 40.0f / 3.0f}, {9.0f, 20.0f}, {13.5f, 40.0f}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.distance);
        emptySetLists();
        addHero({-20, 0, -20});
        CZombie* z = addZombie({0, 0, 0});
        z->searchRangeScale = 1.0f;
        z->partGroupTimer = 1000.0f; // no new group meanwhile
        z->partGroup = 1;            // the stick is second in the set's list
        CBodyPart* stick = addStick({k.distance, 0, 0});
        ASSERT_EQ(z->seekBodyPart(kStep), 1);
        ASSERT_EQ(z->pickTarget.get(), stick);
        z->partGroup = 1;
        int frames = 0;
        for (int going = 1; going && frames < 2000; ++frames) {
            going = z->seekBodyPart(kStep);
            EXPECT_EQ(going == 1, z->pickTarget.get() == stick) << frames;
        }
        EXPECT_NEAR(static_cast<float>(frames) * kStep, k.seconds, 1.5f * kStep);
        EXPECT_EQ(z->pickTarget.get(), nullptr);
        EXPECT_EQ(z->pickTimer, 20.0f);
        for (int i = 0; i < 598; ++i)
            ASSERT_EQ(z->seekBodyPart(kStep), 0) << "looked again after " << i << " frames";
        EXPECT_EQ(z->pickTarget.get(), nullptr);
        int more = 0;
        while (!z->seekBodyPart(kStep) && more < 10)
            ++more;
        EXPECT_LE(more, 4);
        EXPECT_EQ(z->pickTarget.get(), stick);
        EXPECT_EQ(z->pickTimer, -40.0f);
    }
}

// A chasing zombie stopped by a door bangs on it only when the door's box centre lies within 20 degrees of
// straight ahead: it wants a bang (18 or 19), keeps the door, and the bang's signal shakes it with 0.3.
// Farther to the side it only presses on. The door is 4 wide and 0.25 deep, its near face at z 3; the
// victim stands beyond it.
TEST_F(ZombieWorld, ADoorIsBangedOnOnlyWithinTwentyDegrees) {
    ASSERT_TRUE(fixture::writeSwitchModels(tree.root()));
    loadFloor();
    const struct {
        const char* what;
        float centreX; // the door's box centre across; the zombie stops about 1.2 short of it
        bool bangs;
    } cases[] = {
        {"straight ahead", 0.0f, true},
        {"about 14 degrees to the left", 0.3f, true},
        {"about 14 degrees to the right", -0.3f, true},
        {"about 27 degrees to the left", 0.6f, false},
        {"about 27 degrees to the right", -0.6f, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        emptySetLists();
        CPreyHero* hero = addHero({0, 0, 10});
        CZombie* z = addZombie({0, 0, 0});
        CDoor door;
        std::strcpy(door.name, "door");
        std::strcpy(door.model.modelName, "mordoor1.kfm");
        door.origPos = door.position = CVector(k.centreX - 2.0f, 0, 3.0f);
        door.setup();
        door.reposition();
        const CBoundingBox3D box = door.getLocalBox();
        ASSERT_NEAR(door.localToWorld((box.min + box.max) * 0.5f).x, k.centreX, 1e-4f);
        gSet->setActors.actors[gSet->setActors.count++] = &door;
        gSet->buildCollisionActorList();
        playState(z, 1);
        z->victim = hero;
        z->lookTimer = 100.0f;
        int frames = 0;
        for (; frames < 90 && desired(z) == 1; ++frames)
            z->process(kStep);
        EXPECT_EQ(desired(z) == 18 || desired(z) == 19, k.bangs) << desired(z);
        EXPECT_EQ(z->doorToBang.get() == &door, k.bangs);
        // It walked up to the door and no farther.
        EXPECT_GT(z->position.z, 1.5f);
        EXPECT_LT(z->position.z, 2.05f);
        for (int i = 0; i < 15; ++i)
            z->process(kStep);
        EXPECT_FLOAT_EQ(door.shakeAmount, k.bangs ? 0.3f : 0.0f);
        EXPECT_EQ(z->doorToBang.get(), nullptr);
        emptySetLists();
        gSet->buildCollisionActorList();
    }
}

// A hero who is down: the fast chase runs one stride into the chase (the chase's AI steers it on), so a
// zombie with the fast chase makes him its victim, runs to him and eats (24 or 25); without "CHASE_2" it
// never takes him. A living hero is grabbed, never eaten.
TEST_F(ZombieWorld, OnlyTheFastChaseEatsTheFallenHero) {
    loadFloor();
    const struct {
        const char* what;
        const char* model;
        int heroDeath;
        bool eats, grabs;
    } cases[] = {
        {"fast chase, hero dead", "zombie1.dfm", 2, true, false},
        {"fast chase, hero dying", "zombie1.dfm", 1, true, false},
        {"no fast chase, hero dead", "zombie_slow.dfm", 2, false, false},
        {"fast chase, hero alive", "zombie1.dfm", 0, false, true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        emptySetLists();
        CPreyHero* hero = addHero({0, 0, 7});
        hero->deathState = k.heroDeath;
        hero->hitPoints = 1000.0f;
        CZombie* z = addZombie({0, 0, 0}, k.model);
        playState(z, 0);
        bool ate = false, grabbed = false;
        for (int i = 0; i < 300 && !ate; ++i) {
            z->process(kStep);
            ate = ate || z->state() == 24 || z->state() == 25;
            grabbed = grabbed || hero->getGrabber() == z;
        }
        EXPECT_EQ(ate, k.eats);
        EXPECT_EQ(grabbed, k.grabs);
        if (k.eats) {
            EXPECT_EQ(z->victim.get(), hero);
            EXPECT_LT(std::hypot(z->position.x - hero->position.x, z->position.z - hero->position.z), 2.5f);
        }
        hero->grabbedBy = ActorRef();
    }
}

// Set running in the fast chase at right angles to its victim eight units aside, a zombie comes round to him
// within eight seconds: a stride of the fast chase runs into the chase, which turns it. Were the fast chase
// to loop on, it would run on along its heading and never come nearer.
TEST_F(ZombieWorld, AFastChasingZombieComesRoundToItsVictim) {
    loadFloor();
    emptySetLists();
    CPreyHero* hero = addHero({8, 0, 0});
    hero->hitPoints = 1000.0f;
    CZombie* z = addZombie({0, 0, 0});
    playState(z, 22);
    z->victim = hero;
    float nearest = 8.0f;
    for (int i = 0; i < 240; ++i) {
        z->process(kStep);
        nearest =
            std::min(nearest, std::hypot(z->position.x - hero->position.x, z->position.z - hero->position.z));
    }
    EXPECT_LT(nearest, 2.5f);
    hero->grabbedBy = ActorRef();
}

// A zombie that keeps the vector it releases each hand with (in its own space) and where the released
// object's box centre was.
class CThrowingZombie : public CZombie {
  public:
    std::vector<CVector> vectors, from;
    void releaseHand(int hand, const CVector* releaseVector) override {
        if (CVantorActor* held = hands[hand].actor.get()) {
            const CBoundingBox3D box = held->getLocalBox();
            from.push_back(held->localToWorld((box.min + box.max) * 0.5f));
            vectors.push_back(releaseVector ? *releaseVector : CVector(0, 0, 0));
        }
        CZombie::releaseHand(hand, releaseVector);
    }
};

// The toss (signal 12 of the toss state) throws a short stick 27 units a second toward the victim's box
// centre, lifted by 5.0, in the zombie's space; with no victim straight ahead: (0, 5, 27).
TEST_F(ZombieWorld, TheTossThrowsTowardTheVictimsBoxCentre) {
    loadFloor();
    for (bool withVictim : {true, false}) {
        SCOPED_TRACE(withVictim);
        emptySetLists();
        CPreyHero* hero = addHero({6, 0, 9});
        auto* z = new CThrowingZombie;
        monsters.emplace_back(z);
        std::strcpy(z->name, "thrower");
        z->modelInstance.setModelName("zombie1.dfm");
        z->setup();
        addToSet(z);
        CBodyPart* stick = addStick({0, 1, 1});
        const int hand = z->handForShape(3);
        ASSERT_GE(hand, 0);
        z->pickupObjectNow(hand, stick, 0.2f, nullptr);
        ASSERT_EQ(z->hands[hand].actor.get(), stick);
        z->pickShape = 3;
        z->victim = withVictim ? static_cast<CVantorActor*>(hero) : nullptr;
        z->lookTimer = 100.0f;
        z->turnRate = 0.0f;
        playState(z, 11);
        for (int i = 0; i < 30 && z->vectors.empty(); ++i)
            z->process(kStep);
        ASSERT_EQ(z->vectors.size(), 1u);
        const CVector v = z->vectors[0];
        if (!withVictim) {
            EXPECT_EQ(v, CVector(0, 5.0f, 27.0f));
            continue;
        }
        const CVector d = z->localToWorldDir(v - CVector(0, 5.0f, 0));
        EXPECT_NEAR(d.length(), 27.0f, 1e-3f);
        const CBoundingBox3D box = hero->getLocalBox();
        const CVector centre = hero->localToWorld((box.min + box.max) * 0.5f);
        const CVector toward = centre - z->from[0];
        const CVector across = d * (1.0f / 27.0f) - toward * (1.0f / toward.length());
        EXPECT_LT(across.length(), 1e-3f) << d.x << "," << d.y << "," << d.z;
    }
}

// Zombies whose partGroup low bits differ go for different body parts; without a waist, or with the right
// forearm gone, nothing is picked.
TEST_F(ZombieWorld, GroupsAndHandsDecide) {
    CZombie* z = addZombie({0, 0, 0});
    z->searchRangeScale = 1.0f;
    z->partGroupTimer = 5.0f;
    CBodyPart* first = addStick({6, 0, 0});  // index 1
    CBodyPart* second = addStick({0, 0, 6}); // index 2
    z->partGroup = 2;
    EXPECT_EQ(z->seekBodyPart(kStep), 1);
    EXPECT_EQ(z->pickTarget.get(), second);
    CZombie* other = addZombie({1, 0, 0}); // index 3
    other->searchRangeScale = 1.0f;
    other->partGroupTimer = 5.0f;
    other->partGroup = 5;
    EXPECT_EQ(other->seekBodyPart(kStep), 1);
    EXPECT_EQ(other->pickTarget.get(), first);
    CZombie* noWaist = addZombie({0, 0, 1}, "zombie_nowaist.dfm");
    noWaist->partGroup = 1;
    EXPECT_EQ(noWaist->seekBodyPart(kStep), 0);
    CZombie* armless = addZombie({0, 0, -1});
    armless->modelInstance.partStatus[armless->parts[CZombie::eR4Arm]] = 0;
    armless->partGroup = 1;
    armless->partGroupTimer = 5.0f;
    EXPECT_EQ(armless->seekBodyPart(kStep), 0);
    EXPECT_EQ(armless->pickTarget.get(), nullptr);
}

// The grip point sits at the hand point under the carry transform.
TEST_F(ZombieWorld, TheGripPointSitsAtTheHand) {
    for (const char* model : {"zombie1.dfm", "newzomb1.dfm"}) {
        SCOPED_TRACE(model);
        CZombie* z = addZombie({0, 0, 0}, model);
        playState(z, 0);
        CBodyPart* stick = addStick({6, 0, 0});
        z->hands[1].actor = stick;
        z->pickShape = 1;
        const CXForm carry = z->getCarryObjToBodyXForm(1);
        const CXForm& bone = z->modelInstance.boneMatrices[z->hands[1].bone];
        const CVector hand = transformPoint(CVector(0.4f, 0, 0), bone);
        const CVector grip = transformPoint(CZombie::gripPoint(stick), carry);
        EXPECT_NEAR(grip.x, hand.x, 1e-5f);
        EXPECT_NEAR(grip.y, hand.y, 1e-5f);
        EXPECT_NEAR(grip.z, hand.z, 1e-5f);
        z->hands[1].actor = ActorRef();
    }
}

// The door bang signal shakes the door with 0.3 and forgets it.
TEST_F(ZombieWorld, ABangShakesTheDoor) {
    addHero({20, 0, 20});
    CZombie* z = addZombie({0, 0, 0});
    CDoor door;
    std::strcpy(door.name, "door");
    z->doorToBang = &door;
    playState(z, 18);
    for (int i = 0; i < 12; ++i)
        z->process(kStep);
    EXPECT_FLOAT_EQ(door.shakeAmount, 0.3f);
    EXPECT_EQ(z->doorToBang.get(), nullptr);
}

// The grab reaches 1.3 ahead: a victim more than 1.0 off that point across is not held.
TEST_F(ZombieWorld, TheGrabReachesOnlyItsPoint) {
    loadFloor();
    const struct {
        const char* what;
        CVector at;
        bool held;
    } cases[] = {{"at the point", {0, 0, 1.3f}, true},
                 {"0.9 to the side", {0.9f, 0, 1.3f}, true},
                 {"well beyond it (the approach closes about 0.8)", {0, 0, 3.6f}, false}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        gSet->characters.count = gSet->enemies.count = gSet->setActors.count = 0;
        CPreyHero* hero = addHero(k.at);
        CZombie* z = addZombie({0, 0, 0});
        playState(z, 3);
        z->victim = hero;
        z->lookTimer = 100.0f;
        z->turnRate = 0.0f;
        // Frame 2 of the grab passes within 8 steps at speed 0.9..1.1, frame 4 (the bite) does not.
        for (int i = 0; i < 8; ++i)
            z->process(kStep);
        EXPECT_EQ(hero->getGrabber() == z, k.held);
        hero->grabbedBy = ActorRef();
    }
}

// The grab at frame 2 holds the victim; the bite at frame 4 hurts it 15..25 by this zombie.
TEST_F(ZombieWorld, BitesHurtTheHeldVictim) {
    loadFloor();
    CPreyHero* hero = addHero({0, 0, 1.3f});
    CZombie* z = addZombie({0, 0, 0});
    z->victim = hero;
    z->lookTimer = 100.0f;
    z->turnRate = 0.0f;
    playState(z, 3);
    for (int i = 0; i < 15; ++i)
        z->process(kStep);
    EXPECT_EQ(hero->getGrabber(), z);
    ASSERT_EQ(hero->hits.size(), 1u);
    EXPECT_GE(hero->hits[0].amount, 15.0f);
    EXPECT_LE(hero->hits[0].amount, 25.0f);
    EXPECT_EQ(hero->hits[0].attacker.get(), z);
    EXPECT_EQ(hero->hits[0].attackerCarrier.get(), z);
}

} // namespace

// The revolver's shot trace against a zombie's posed mesh: a shot along the zombie's facing line through
// its trunk takes hit points off, one that passes its side does not. The bodies' boxes are worked out
// from the box-man's joints: the plain body's trunk is 0.1 wide with the arms hanging at 0.17 to 0.27
// aside, so a shot 0.1 off the centre line passes between trunk and arm; the broad body's trunk is 0.5
// wide and its arms end 0.37 aside, so a shot 0.15 off still meets the trunk and one 0.6 off meets
// nothing. Both the standing and the chasing pose, at three headings, shot from before and behind.
TEST_F(Zombie, TheRevolversShotHitsTheTrunkAndPassesItsSide) {
    loadFloor();
    ASSERT_TRUE(writeMonsterModel(tree.root(), "zombie1_broad"));
    flushSkeletons();
    gGame.bloodFlag = 0;
    const struct {
        const char* body;
        float aside;
        bool hits;
    } cases[] = {{"zombie1.dfm", 0.0f, true},
                 {"zombie1.dfm", 0.1f, false},
                 {"zombie1_broad.dfm", 0.15f, true},
                 {"zombie1_broad.dfm", -0.15f, true},
                 {"zombie1_broad.dfm", 0.6f, false}};
    CGun gun;
    for (const auto& c : cases)
        for (int state : {0, 22})
            for (float heading : {0.0f, 1.0f, 3.14159265f})
                for (float from : {-8.0f, 8.0f}) {
                    SCOPED_TRACE(testing::Message() << c.body << " aside " << c.aside << " state " << state
                                                    << " heading " << heading << " from " << from);
                    emptySetLists();
                    CZombie* z = addZombie({3, 0, 10}, c.body);
                    z->orient = CVector(0, heading, 0);
                    z->updateOrientation();
                    playState(z, state);
                    gSet->buildCollisionActorList();
                    // 2.1 up: the trunk's height in both poses, above the legs and below the head.
                    const CVector ahead(std::sin(heading), 0, std::cos(heading));
                    const CVector side(std::cos(heading), 0, -std::sin(heading));
                    const CVector muzzle = z->position + ahead * from + side * c.aside + CVector(0, 2.1f, 0);
                    const CVector direction = (z->position + side * c.aside + CVector(0, 2.1f, 0) - muzzle) *
                                              (gun.laserRange / std::fabs(from));
                    gun.ammoCount = 6;
                    EXPECT_EQ(runShotTrace(&gun, muzzle, direction, SShotTraceOptions{}), 1);
                    EXPECT_EQ(z->hitPoints < 100.0f, c.hits) << z->hitPoints;
                }
}
