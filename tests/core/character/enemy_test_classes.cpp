/*
 * Registers the test actor types, gives the foe hero and the soldier their starting motion values,
 * and judges foes by allegiance.
 */
#include "tests/core/character/enemy_test_classes.h"

#include <cstring>

IMPLEMENT_ACTOR_TYPE(CTestMonster, CEnemy, 1)
IMPLEMENT_ACTOR_TYPE(CTestFoeHero, CHero, 1)
IMPLEMENT_ACTOR_TYPE(CTestPriest, CNPC, 1)

CTestFoeHero::CTestFoeHero() {
    std::strcpy(modelInstance.savedMotionName, "STAND");
}

IMPLEMENT_ACTOR_TYPE(CTestSoldier, CBasicEnemy, 1)

int CTestFoeHero::isFoe(CVantorActor* other) {
    CBasicEnemy* enemy = asBasicEnemy(other);
    // Only a basic enemy with allegiance 2 is spared; whatever asBasicEnemy turns into null counts
    // as a foe.
    return enemy && enemy->allegiance == 2 ? 0 : 1;
}

// The box-man's states: STAND 0, WALK 1, RUN 2, DIE 4.
CTestSoldier::CTestSoldier() {
    noGoalMotion = 0;
    idleMotion = 0;
    walkMotion = 1;
    runMotion = 2;
    modelInstance.setModelName("boxman.dfm");
}

void CTestSoldier::deathState(float) {
    playMotionState(4);
}
