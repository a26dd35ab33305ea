// A small family of actor classes registered only in the test binary: a character line with heroes,
// enemies and a non-player character, two props, and a class that exchanges every kind of property.
#pragma once

#include <cstdio>

#include "core/actor/actor.h"
#include "core/actor/property_io.h"
#include "core/event/rule_list.h"
#include "core/math/quaternion.h"
#include "core/model/box.h"
#include "core/model/cloth.h"
#include "core/model/deformable_instance.h"
#include "core/model/keyframed_manager.h"

class CTestCharacter : public CVantorActor {
    DECLARE_ACTOR_TYPE(CTestCharacter)
};
class CTestHero : public CTestCharacter {
    DECLARE_ACTOR_TYPE(CTestHero)
};
class CTestRook : public CTestHero {
    DECLARE_ACTOR_TYPE(CTestRook)
};
class CTestEnemy : public CTestCharacter {
    DECLARE_ACTOR_TYPE(CTestEnemy)
};
class CTestBasicEnemy : public CTestEnemy {
    DECLARE_ACTOR_TYPE(CTestBasicEnemy)
};
class CTestNPC : public CTestCharacter {
    DECLARE_ACTOR_TYPE(CTestNPC)
};
class CTestDoor : public CVantorActor {
    DECLARE_ACTOR_TYPE(CTestDoor)
};
class CTestLever : public CVantorActor {
    DECLARE_ACTOR_TYPE(CTestLever)
};

// A body with no model bound keeps its motion by name, so its motion state line can be saved.
struct CTestBody : CDeformableModelInstance {
    CTestBody() { std::snprintf(savedMotionName, sizeof savedMotionName, "%s", "stand"); }
};

// Every primitive and sub-block, with two fields gated by this class's own version (current 3).
class CTestAllProps : public CVantorActor {
    DECLARE_ACTOR_TYPE(CTestAllProps)
    int count = 7;
    float speed = 0.5f;
    CVector velocity{1, 2, 3};
    CQuaternion rotation{1, 0, 0, 0};
    char label[16] = "label";
    char greeting[40] = "Hello";
    ActorRef target;
    ActorRef marker;
    CKeyFramedModelInstance model;
    CTestBody body;
    CBox box;
    CClothList cloths;
    CRuleList rules;
    int addedInTwo = 0;   // from version 2
    int addedInThree = 0; // from version 3

    void archive() override;
};

// Holds another actor's block inside its own, as an inventory does.
class CTestContainer : public CVantorActor {
    DECLARE_ACTOR_TYPE(CTestContainer)
    CVantorActor* item = nullptr;
    ~CTestContainer() override { destroyActor(item); }
    void archive() override;
};
