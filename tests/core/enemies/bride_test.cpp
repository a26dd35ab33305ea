// The bride: her property blocks, the blow windows of her strikes, breaking off a strike, limb loss and
// the one pool of a dead bride.
#include "core/enemies/bride.h"

#include "core/actor/property_io.h"
#include "core/game/game.h"
#include "core/gore/gore.h"
#include "core/math/random.h"
#include "core/mission/mission.h"
#include "core/set/set.h"
#include "tests/core/actor/block_text.h"
#include "tests/core/enemies/monster_world.h"
#include "tests/fixtures/gore_probe.h"
#include "tests/fixtures/monster_models.h"

#include <cstring>
#include <string>

namespace {

class Bride : public MonsterWorld {
  protected:
    void SetUp() override {
        MonsterWorld::SetUp();
        ASSERT_TRUE(writeMonsterModel(tree.root(), "bride"));
    }
    // The bride at the origin facing +z, her victim a hero wide enough that every hand point is inside.
    CBride* brideWithVictim(const CVector& heroAt = {0, 0, 2.5f}) {
        hero = addHero(heroAt);
        hero->modelBox.min = CVector(-20, -20, -20);
        hero->modelBox.max = CVector(20, 20, 20);
        hero->radius = 20.0f;
        CBride* bride = addMonster<CBride>({0, 0, 0});
        bride->victim = hero;
        return bride;
    }
    // The strike state at marker position p (every marker two frames apart).
    static void strikeAt(CBride* bride, int state, float p) {
        playState(bride, state);
        bride->modelInstance.setMotion(bride->modelInstance.curMotionNumber, 2.0f * p);
    }
    CPreyHero* hero = nullptr;
};

// Her own lines of a block of the version, as the files of that version hold them.
std::string brideTail(int version) {
    std::string t;
    if (version < 2) t += "\t1.25    // speed\n";
    t += "\t\"bride.dfm\"    // modelName\n";
    if (version == 2 || version == 3) t += "\t6.5    // guardDistance\n";
    if (version >= 3) t += "\t{ // state\n\t\t\"howl\",3 // current motion name, curFrameNumber\n\t}\n";
    return t;
}

TEST_F(Bride, BlocksOfEveryVersionReadAndWriteBack) {
    CBride current;
    std::strcpy(current.name, "B");
    const std::string whole = saveText(current);
    const std::string head = whole.substr(0, whole.find("// victim\n") + std::strlen("// victim\n"));
    for (int version = 1; version <= 4; ++version) {
        SCOPED_TRACE(version);
        CBride copy;
        std::strcpy(copy.name, "B");
        CBride::loadedVersion = version;
        loadText(copy, head + brideTail(version) + "} CBride \"B\"\n");
        setLoadedVersionsToCurrent();
        EXPECT_EQ(copy.speed == 1.25f, version < 2);
        EXPECT_EQ(copy.guardDistance == 6.5f, version == 2 || version == 3);
        EXPECT_EQ(std::string(copy.modelInstance.savedMotionName), version >= 3 ? "howl" : "");
        const std::string saved = saveText(copy);
        CBride again;
        std::strcpy(again.name, "B");
        loadText(again, saved);
        EXPECT_EQ(saveText(again), saved);
    }
}

TEST_F(Bride, TheRecipeHoldsHerBonesAndParts) {
    CBride* bride = addMonster<CBride>({0, 0, 0});
    for (int part : bride->parts)
        EXPECT_GE(part, 0);
    for (int bone : CBride::bones)
        EXPECT_GE(bone, 0);
    CVector points[8];
    ASSERT_EQ(bride->getTargetPoints(points), 1);
    EXPECT_NEAR((points[0] - bride->modelInstance.getBonePosition(CBride::bones[CBride::bHead])).length(),
                0.0f, 1e-5f);
}

// Blows land on every frame whose marker position lies in a window (ends included); the right hand needs
// r4armpiece, the left l4armpiece.
TEST_F(Bride, BlowsLandInTheirMarkerWindows) {
    const struct {
        int state;
        float p;
        int right, left; // blows of each hand expected
        float follow;    // the follow distance answered
    } cases[] = {
        {5, 0.9f, 0, 0, 2.5f}, {5, 1.0f, 1, 0, 2.5f},  {5, 1.5f, 1, 0, 2.5f}, {5, 2.0f, 1, 0, 2.5f},
        {5, 2.5f, 0, 0, 2.5f}, {5, 3.5f, 0, 1, 2.5f},  {5, 4.0f, 0, 1, 2.5f}, {5, 4.1f, 0, 0, -1.0f},
        {6, 1.5f, 1, 0, 2.5f}, {6, 3.5f, 0, 1, 2.5f},  {6, 4.5f, 0, 0, 2.5f}, {6, 5.5f, 1, 0, 2.5f},
        {6, 7.5f, 0, 1, 2.5f}, {6, 8.1f, 0, 0, -1.0f},
    };
    CBride* bride = brideWithVictim();
    const int r4 = bride->parts[CBride::eR4Arm];
    const int l4 = bride->parts[CBride::eL4Arm];
    for (const auto& c : cases) {
        for (int cut = 0; cut < 3; ++cut) { // 0 both forearms, 1 no right forearm, 2 no left forearm
            SCOPED_TRACE(testing::Message() << "state " << c.state << " p " << c.p << " cut " << cut);
            bride->modelInstance.partStatus[r4] = cut == 1 ? 0 : 1;
            bride->modelInstance.partStatus[l4] = cut == 2 ? 0 : 1;
            strikeAt(bride, c.state, c.p);
            ASSERT_NEAR(bride->modelInstance.getMarkerPosition(), c.p, 1e-4f);
            hero->hits.clear();
            bride->attackDelay = 0.0f;
            EXPECT_EQ(bride->strike(c.state), c.follow);
            const int expected = (cut == 1 ? 0 : c.right) + (cut == 2 ? 0 : c.left);
            ASSERT_EQ(static_cast<int>(hero->hits.size()), expected);
            for (const SDamageInfo& hit : hero->hits) {
                EXPECT_GE(hit.amount, 7.0f);
                EXPECT_LE(hit.amount, 15.0f);
                EXPECT_EQ(hit.attacker.get(), bride);
                EXPECT_EQ(hit.attackerCarrier.get(), bride);
            }
            EXPECT_GE(bride->attackDelay, 0.2f);
            EXPECT_LE(bride->attackDelay, 0.5f);
        }
    }
}

// A held victim is never struck; the strike turns into walking. So does a victim more than 3.0 off the
// point 2.5 in front of her.
TEST_F(Bride, AStrikeBreaksOffIntoWalking) {
    CBride* bride = brideWithVictim();
    CPreyHero other;
    hero->grabbedBy = &other;
    strikeAt(bride, 5, 1.5f);
    EXPECT_EQ(bride->strike(5), -1.0f);
    EXPECT_TRUE(hero->hits.empty());
    EXPECT_EQ(bride->modelInstance.desiredState, 1);
    hero->grabbedBy = ActorRef();

    const struct {
        float heroZ;
        int state;
    } cases[] = {{5.4f, 5}, {5.6f, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.heroZ);
        loadFloor();
        hero->position = CVector(0, 0, c.heroZ);
        hero->pathMap.setGoal(hero->position, 1);
        bride->position = CVector(0, 0, 0);
        bride->orient = CVector(0, 0, 0);
        bride->updateOrientation();
        strikeAt(bride, 5, 0.5f);
        bride->process(kStep);
        EXPECT_EQ(bride->modelInstance.desiredState, c.state);
    }
}

TEST_F(Bride, LimbsComeOffByBloodAndCheat) {
    CBride* bride = brideWithVictim();
    const int head = bride->parts[CBride::eHead];
    const int r4 = bride->parts[CBride::eR4Arm];
    const int torso = bride->parts[CBride::eTorso];
    // With blood off no limb comes off, even with the cheat on.
    gGame.bloodFlag = 0;
    gGame.gratuitousDismemberment = 1;
    for (int i = 0; i < 50; ++i) {
        SDamageInfo damage;
        damage.amount = 0.0f;
        damage.factor = 1.0f;
        bride->checkLimbLoss(&damage);
    }
    for (int part : bride->parts)
        EXPECT_TRUE(bride->isPartOn(part));
    // With the cheat every hit on one of the five takes it off; the part scales the amount.
    gGame.bloodFlag = 1;
    SDamageInfo arm;
    arm.amount = 10.0f;
    arm.bloodFactor = 1.0f;
    arm.source = r4;
    bride->checkLimbLoss(&arm);
    EXPECT_FALSE(bride->isPartOn(r4));
    EXPECT_EQ(arm.amount, 5.0f);
    EXPECT_EQ(arm.bloodFactor, 7.0f);
    SDamageInfo body;
    body.amount = 10.0f;
    body.source = torso;
    bride->checkLimbLoss(&body);
    EXPECT_TRUE(bride->isPartOn(torso));
    EXPECT_EQ(body.amount, 10.0f);
    // A lost head kills at once.
    bride->hitPoints = 500.0f;
    SDamageInfo blow;
    blow.amount = 1.0f;
    blow.source = head;
    bride->takeHit(&blow);
    EXPECT_FALSE(bride->isPartOn(head));
    EXPECT_EQ(blow.amount, 9999.0f * 2.5f);
    EXPECT_EQ(bride->hitPoints, 0.0f);
    const int wanted = bride->modelInstance.desiredState;
    EXPECT_TRUE(wanted == 11 || wanted == 12) << wanted;
}

// Without the cheat the head's chance is a third of the factor's; an arm's is the factor.
TEST_F(Bride, TheHeadIsHarderToTakeOff) {
    gGame.bloodFlag = 1;
    gGame.gratuitousDismemberment = 0;
    CBride* bride = addMonster<CBride>({0, 0, 0});
    const struct {
        int slot;
        double chance;
    } cases[] = {{CBride::eHead, 0.6 * 0.333}, {CBride::eL4Arm, 0.6}, {CBride::eRShoulder, 0.6}};
    const int tries = 4000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.slot);
        const int part = bride->parts[c.slot];
        int off = 0;
        for (int i = 0; i < tries; ++i) {
            SDamageInfo damage;
            damage.factor = 0.6f;
            damage.source = part;
            bride->checkLimbLoss(&damage);
            off += bride->isPartOn(part) ? 0 : 1;
            for (int p : bride->parts)
                bride->modelInstance.partStatus[p] = 1;
        }
        EXPECT_NEAR(off / double(tries), c.chance, 0.025);
    }
}
} // namespace

namespace {

// A dead bride lays one pool of her blood under her body on the floor and summons one swarm, however long
// she lies.
TEST_F(Bride, ADeadBrideLaysOnePoolAndOneSwarm) {
    loadFloor();
    addHero({0, 0, 20});
    CBride* bride = addMonster<CBride>({0, 0, 0});
    bride->hitPoints = 0.0f;
    bride->bloodKind = 1;
    playState(bride, 14);
    const int actorsBefore = gSit.countActors();
    freshGore();
    for (int i = 0; i < 60 * 30; ++i)
        bride->process(kStep);
    EXPECT_EQ(bride->poolMe, 1);
    ASSERT_EQ(gBloodPools.count, 1);
    const CBloodPool& pool = gBloodPools.records[0];
    EXPECT_EQ(pool.kind, 1);
    const CVector root = bride->boneToWorld(0, CVector(0, 0, 0));
    EXPECT_NEAR(pool.position.x, root.x, 1e-3f);
    EXPECT_NEAR(pool.position.z, root.z, 1e-3f);
    EXPECT_NEAR(pool.position.y, 0.1f, 1e-3f); // on the floor at 0
    EXPECT_EQ(gSit.countActors(), actorsBefore + 1); // the one swarm
}

} // namespace
