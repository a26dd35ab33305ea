#include "tests/core/character/enemy_test_classes.h"

#include <cstring>

IMPLEMENT_ACTOR_TYPE(CTestMonster, CEnemy, 1)
IMPLEMENT_ACTOR_TYPE(CTestFoeHero, CHero, 1)

CTestFoeHero::CTestFoeHero() {
    std::strcpy(modelInstance.savedMotionName, "STAND");
}

int CTestFoeHero::isFoe(CVantorActor*) {
    return 1;
}
