/*
 * Builds the box-man the character tests work on and keeps shared globals from leaking between
 * them. SetUp writes the model files before makeBoxMan asks for them by name, and saves gSet->ray
 * for TearDown to put back. The pointer makeBoxMan returns is owned by the characters vector, so
 * it is dead once TearDown clears that.
 */
#include "tests/core/character/character_body_fixture.h"
#include "core/gore/gore.h"

#include "core/game/game.h"

#include <cstdio>

CollisionType CCountingCharacter::getCollisionInfo(SCollisionInfo* info) {
    info->cylinderBottom = 0.0f;
    info->cylinderTop = 1.8f;
    info->cylinderRadius = 0.5f;
    return eCollisionCylinder;
}

void CHoldable::dropped(const CVector* v) {
    char text[64] = "none";
    // With no vector the text stays "none", so a test can tell it from a drop with a zero vector.
    if (v) std::snprintf(text, sizeof text, "%.3f %.3f %.3f", v->x, v->y, v->z);
    drops.push_back(text);
    carrier = nullptr;
}

void CharacterBody::SetUp() {
    ASSERT_TRUE(writeDemoBoxMan(tree.root()));
    flushSkeletons();
    gGore.reset();
    savedRay = gSet->ray;
    gEventList.eventCount = 0;
}

void CharacterBody::TearDown() {
    characters.clear();
    gSit.clearActors();
    flushSkeletons();
    gGore.reset();
    gSet->ray = savedRay;
    gGame.healthBarCount = 0;
    gEventList.eventCount = 0;
}

CCountingCharacter* CharacterBody::makeBoxMan(const CVector& at, float heading) {
    auto* man = new CCountingCharacter;
    characters.emplace_back(man);
    // The man is already in the vector, so names count from 1: the first is "man1".
    std::snprintf(man->name, sizeof man->name, "man%zu", characters.size());
    man->position = at;
    man->orient = CVector(0, heading, 0);
    man->updateOrientation();
    man->modelInstance.setModelName("boxman.dfm");
    man->modelInstance.preCache();
    man->lookAtHeadBone = man->findBodyBone("bip01 head");
    pose(man, "stand");
    return man;
}

void CharacterBody::pose(CCharacter* character, const char* motion, float frame) {
    CDeformableModelInstance& body = character->modelInstance;
    body.setMotion(body.getMotionList()->findMotion(motion, 1), frame);
    body.updatePose();
    character->refreshModelBox();
}
