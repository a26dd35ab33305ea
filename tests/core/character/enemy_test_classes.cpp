#include "tests/core/character/enemy_test_classes.h"

IMPLEMENT_ACTOR_TYPE(CTestMonster, CEnemy, 1)
IMPLEMENT_ACTOR_TYPE(CTestFoeHero, CHero, 1)

int CTestFoeHero::isFoe(CVantorActor*) {
    return 1;
}
