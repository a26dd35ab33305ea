/*
 * Adds the second hero's files to the main hero fixture's world, builds uniquely named, set-up
 * heroes with their floor state worked out, and steps them by a fixed time.
 */
#include "tests/core/heroes/drifter_fixture.h"

#include "core/game/game.h"
#include "core/mission/mission.h"
#include "tests/fixtures/drifter_boxman.h"

#include <cstdio>

void DrifterTest::SetUp() {
    RookTest::SetUp();
    ASSERT_TRUE(writeDrifterFiles(tree.root()));
    gGame.heroActionFlag = 0;
}

CDrifter* DrifterTest::makeDrifter(const CVector& at) {
    auto owner = std::make_unique<CDrifter>();
    CDrifter* hero = owner.get();
    std::snprintf(hero->name, sizeof hero->name, "Drifter%zu", owned.size());
    hero->position = at;
    hero->updateOrientation();
    hero->setup();
    hero->floorHeight = hero->findFloor(hero->floorProbe, nullptr);
    hero->onGround = hero->position.y < hero->floorHeight + 0.01f;
    owned.push_back(std::move(owner));
    addToSet(hero);
    // Takes the first empty slot and stops; with no slot free the hero is left out of the list but
    // is still owned and returned.
    for (CHero*& slot : heroes)
        if (!slot) {
            slot = hero;
            break;
        }
    return hero;
}

void DrifterTest::run(CDrifter* drifter, int frames, float step) {
    for (int i = 0; i < frames; ++i) {
        gGame.frameTime = step;
        drifter->process(step);
    }
}
