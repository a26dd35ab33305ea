/*
 * Registers the test actor classes, parents ahead of the classes derived from them, and defines
 * the two archives that exchange properties of their own. An archive runs the base class's first,
 * so the shared properties lead the block, and the same function serves loading and saving.
 */
#include "tests/core/actor/test_actors.h"

#include "support/stream/stream.h"

IMPLEMENT_ABSTRACT_ACTOR_TYPE(CTestCharacter, CVantorActor, 10)
IMPLEMENT_ABSTRACT_ACTOR_TYPE(CTestHero, CTestCharacter, 17)
IMPLEMENT_ACTOR_TYPE(CTestRook, CTestHero, 4)
IMPLEMENT_ABSTRACT_ACTOR_TYPE(CTestEnemy, CTestCharacter, 10)
IMPLEMENT_ACTOR_TYPE(CTestBasicEnemy, CTestEnemy, 10)
IMPLEMENT_ACTOR_TYPE(CTestNPC, CTestCharacter, 6)
IMPLEMENT_ACTOR_TYPE(CTestDoor, CVantorActor, 2)
IMPLEMENT_ACTOR_TYPE(CTestLever, CVantorActor, 1)
IMPLEMENT_ACTOR_TYPE(CTestAllProps, CVantorActor, 3)
IMPLEMENT_ACTOR_TYPE(CTestContainer, CVantorActor, 1)

void CTestAllProps::archive() {
    CVantorActor::archive();
    propInt(&count, "count");
    propFloat(&speed, "speed");
    propVector(&velocity, "velocity");
    propQuaternion(&rotation, "rotation");
    propString(label, sizeof label, "label");
    propLocalizedString(greeting, sizeof greeting, "greeting");
    propActorRef(&target, "target");
    propActorRef(&marker, "marker");
    propKeyFramedModel(&model, "modelName");
    propDeformableModel(&body, "bodyModel");
    propMotionState(&body, "motion state");
    propPartStatus(&body, "partStatus");
    propSimBoxState(&box, "simBox");
    propClothList(&cloths, "clothList");
    propRuleList(&rules, "rules");
    // A version 1 block ends before both fields and a version 2 block holds only the first; a
    // field not read keeps its default of 0.
    if (loadedVersion >= 2) propInt(&addedInTwo, "addedInTwo");
    if (loadedVersion >= 3) propInt(&addedInThree, "addedInThree");
}

void CTestContainer::archive() {
    CVantorActor::archive();
    if (propertyMode() == ePropSave) {
        printStream(propertyOutStream(), "%s%s \"%s\"\n", propertyIndent(), item->getClassName(), item->name);
        item->save(propertyOutStream());
    } else {
        char className[40], itemName[32];
        // The widths leave room for the terminator: 39 characters in className[40], 31 in
        // itemName[32]. itemName only takes the stream past the quoted name.
        scanStream(propertyInStream(), " %39s \"%31[^\"]\"", className, itemName);
        // The container owns its item, so the old one goes before the pointer is overwritten.
        destroyActor(item);
        item = createActor(className);
        item->load(propertyInStream());
    }
}
