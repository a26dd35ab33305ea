// The drone: its block at both versions, its body recipe, the fall that ends on the ground and the strike
// with two limbs at once.
#include "core/enemies/drone.h"

#include "core/actor/property_io.h"
#include "core/model/skeleton.h"
#include "tests/core/actor/block_text.h"
#include "tests/core/enemies/monster_world.h"

#include <cstring>
#include <string>

namespace {

class Drone : public MonsterWorld {};

TEST_F(Drone, BlocksOfBothVersionsReadAndWriteBack) {
    CDrone current;
    std::strcpy(current.name, "D");
    EXPECT_EQ(current.hitPoints, 75.0f);
    const std::string whole = saveText(current);
    const std::string head = whole.substr(0, whole.find("// victim\n") + std::strlen("// victim\n"));
    for (int version = 1; version <= 2; ++version) {
        SCOPED_TRACE(version);
        std::string tail = "\t1.05    // speed\n\t\"drone.dfm\"    // modelName\n";
        if (version < 2) tail += "\t7    // guardDistance\n";
        tail += "\t{ // motion state\n\t\t\"fall\",0 // current motion name, curFrameNumber\n\t}\n";
        CDrone copy;
        std::strcpy(copy.name, "D");
        CDrone::loadedVersion = version;
        loadText(copy, head + tail + "} CDrone \"D\"\n");
        setLoadedVersionsToCurrent();
        EXPECT_EQ(copy.speed, 1.05f);
        EXPECT_EQ(copy.guardDistance == 7.0f, version < 2);
        EXPECT_STREQ(copy.modelInstance.savedMotionName, "fall");
        const std::string saved = saveText(copy);
        CDrone again;
        std::strcpy(again.name, "D");
        loadText(again, saved);
        EXPECT_EQ(saveText(again), saved);
    }
}

TEST_F(Drone, TheRecipeHoldsItsBonesAndStates) {
    CDrone* drone = addMonster<CDrone>({0, 0, 0});
    EXPECT_GE(drone->limbBones[0], 0);
    EXPECT_GE(drone->limbBones[1], 0);
    EXPECT_NE(drone->limbBones[0], drone->limbBones[1]);
    EXPECT_EQ(drone->modelInstance.getMotionList()->stateCount, 11);
    playState(drone, 7);
    EXPECT_EQ(drone->getDeathState(), 1);
    playState(drone, 8);
    EXPECT_EQ(drone->getDeathState(), 2);
}

// Placed in mid-air in the fall state it falls without landing until it stands on the floor.
TEST_F(Drone, AFallEndsOnTheGround) {
    loadFloor();
    addHero({0, 0, 40});
    CDrone* drone = addMonster<CDrone>({0, 6, 0});
    playState(drone, 9);
    int frames = 0;
    while (!drone->onGround && frames < 120) {
        EXPECT_EQ(drone->modelInstance.getCurrentMotion()->state, 9);
        drone->process(kStep);
        ++frames;
    }
    ASSERT_TRUE(drone->onGround);
    EXPECT_GT(frames, 10); // six units under gravity take most of a second
    drone->process(kStep);
    drone->process(kStep);
    EXPECT_EQ(drone->modelInstance.getCurrentMotion()->state, 10);
}

// Both limbs strike in the same frame, each with its own record of 10..15 from the drone.
TEST_F(Drone, BothLimbsStrikeAsSeparateRecords) {
    loadFloor();
    CPreyHero* hero = addHero({0, 0, 0.5f});
    hero->modelBox.min = CVector(-3, 0, -3);
    hero->modelBox.max = CVector(3, 3, 3);
    CDrone* drone = addMonster<CDrone>({0, 0, 0});
    playState(drone, 2);
    drone->victim = hero;
    drone->lookTimer = 5.0f;
    drone->process(kStep);
    ASSERT_EQ(hero->hits.size(), 2u);
    for (const SDamageInfo& hit : hero->hits) {
        EXPECT_GE(hit.amount, 10.0f);
        EXPECT_LE(hit.amount, 15.0f);
        EXPECT_EQ(hit.attacker.get(), drone);
    }
}

} // namespace
