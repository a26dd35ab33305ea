// The armour and the beast of scripted scenes: their blocks, the armour's single burst by hit or by its
// condition, and the beast that takes every blow without harm.
#include "core/enemies/armour_beast.h"

#include "core/actor/property_io.h"
#include "core/event/event_list.h"
#include "core/set/set.h"
#include "tests/core/actor/block_text.h"
#include "tests/core/enemies/monster_world.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// An armour that records the sounds it plays.
class CListeningArmour : public CArmour {
  public:
    std::vector<std::string> sounds;
    SfxHandle playSfx(const char* sfx) override {
        sounds.emplace_back(sfx);
        return 0;
    }
};

class ArmourAndBeast : public MonsterWorld {};

// Reads the block text, writes it, reads that again: the same text.
template <class T> std::string roundTrip(const std::string& text) {
    T copy;
    std::strcpy(copy.name, "P");
    loadText(copy, text);
    const std::string saved = saveText(copy);
    T again;
    std::strcpy(again.name, "P");
    loadText(again, saved);
    EXPECT_EQ(saveText(again), saved);
    return saved;
}

TEST_F(ArmourAndBeast, BlocksReadAndWriteBack) {
    CArmour armour;
    std::strcpy(armour.name, "P");
    EXPECT_STREQ(armour.fallApartEvent, "none");
    std::strcpy(armour.fallApartEvent, "hallCollapse");
    armour.speed = 0.5f;
    const std::string armourText = saveText(armour);
    EXPECT_NE(armourText.find("\"hallCollapse\""), std::string::npos);
    EXPECT_EQ(roundTrip<CArmour>(armourText), armourText);
    CBeast beast;
    std::strcpy(beast.name, "P");
    beast.speed = 2.0f;
    const std::string beastText = saveText(beast);
    EXPECT_EQ(roundTrip<CBeast>(beastText), beastText);
}

SDamageInfo blow(float amount, CVantorActor* attacker = nullptr) {
    SDamageInfo damage;
    damage.amount = amount;
    damage.attacker = attacker;
    return damage;
}

// The first hit bursts it with one "armour.wav"; later hits and frames do nothing more.
TEST_F(ArmourAndBeast, TheArmourBurstsOnceAtItsFirstHit) {
    loadFloor();
    auto* armour = addMonster<CListeningArmour>({0, 0, 0});
    const float hitPoints = armour->hitPoints;
    SDamageInfo damage = blow(0.5f);
    armour->takeHit(&damage);
    EXPECT_EQ(armour->burst, 1);
    for (int i = 0; i < 3; ++i) {
        damage = blow(50.0f);
        armour->takeHit(&damage);
        armour->process(kStep);
    }
    EXPECT_EQ(armour->sounds, std::vector<std::string>{"armour.wav"});
    EXPECT_EQ(armour->hitPoints, hitPoints);
}

// An invulnerable armour shrugs hits off; its condition bursts it once, however long it holds.
TEST_F(ArmourAndBeast, AnInvulnerableArmourBreaksOnlyByItsEvent) {
    loadFloor();
    addHero({0, 0, 30});
    auto* armour = addMonster<CListeningArmour>({0, 0, 0});
    armour->invulnerableFlag = 1;
    std::strcpy(armour->fallApartEvent, "hallCollapse");
    SDamageInfo damage = blow(50.0f);
    armour->takeHit(&damage);
    armour->process(kStep);
    EXPECT_EQ(armour->burst, 0);
    EXPECT_TRUE(armour->sounds.empty());
    gEventList.setGameFlag("hallCollapse", 1);
    ASSERT_TRUE(gEventList.testCondition("hallCollapse"));
    for (int i = 0; i < 5; ++i)
        armour->process(kStep);
    EXPECT_EQ(armour->burst, 1);
    EXPECT_EQ(armour->sounds, std::vector<std::string>{"armour.wav"});
    CVector points[kMaxTargetPoints];
    EXPECT_EQ(armour->getTargetPoints(points), 0);
}

// Twenty blows leave its hit points as they were; it turns on the one who struck and stays alive.
TEST_F(ArmourAndBeast, TheBeastTakesBlowsWithoutHarm) {
    loadFloor();
    CPreyHero* hero = addHero({0, 0, 30});
    CBeast* beast = addMonster<CBeast>({0, 0, 0});
    const float hitPoints = beast->hitPoints;
    for (int i = 0; i < 20; ++i) {
        SDamageInfo damage = blow(40.0f, hero);
        beast->takeHit(&damage);
        beast->process(kStep);
    }
    EXPECT_EQ(beast->hitPoints, hitPoints);
    EXPECT_EQ(beast->victim.get(), hero);
    EXPECT_EQ(beast->getDeathState(), 0);
}

// Only exact (mesh) queries see the beast, through its model.
TEST_F(ArmourAndBeast, TheBeastCollidesOnlyWithExactQueries) {
    loadFloor();
    CBeast* beast = addMonster<CBeast>({0, 0, 0});
    for (int rayType : {eRayDefault, eRayExact, eRayThroughCharacters, eRayLaser}) {
        SCOPED_TRACE(rayType);
        SCollisionInfo info;
        info.rayType = rayType;
        const CollisionType type = beast->getCollisionInfo(&info);
        EXPECT_EQ(type, rayType == eRayExact ? eCollisionBox : eCollisionNone);
        EXPECT_EQ(info.deformableModelInstancePtr, rayType == eRayExact ? &beast->modelInstance : nullptr);
    }
}

} // namespace
