#include "core/seams/box_actor_seams.h"

#include "core/actor/property_io.h"

IMPLEMENT_ACTOR_TYPE(CBoxActor, CVantorActor, 16)

void CBoxActor::archive() {
    CVantorActor::archive();
    const int version = loadedVersion;
    propKeyFramedModel(&model, "modelName");
    propFloat(&weightInPounds, "weightInPounds");
    propFloat(&fps, "fps");
    propVector(&rpm, "rpm");
    propString(loopWavName, sizeof loopWavName, "loopWavName");
    propString(collisionWavName, sizeof collisionWavName, "collisionWavName");
    if (version < 7) {
        int canBeCarried = pickupType != 0;
        propInt(&canBeCarried, "canBeCarried");
        pickupType = canBeCarried ? 3 : 0;
    } else {
        propInt(&pickupType, "pickupType");
    }
    propActorRef(&carriedByActor, "carriedByActor");
    if (version >= 2) {
        propInt(&canBePushed, "canBePushed");
        propActorRef(&pushedByActor, "pushedByActor");
    }
    if (version >= 3) propInt(&groundType, "groundType");
    if (version >= 4) {
        propSimBoxState(&simBox, "simBox");
        simBoxState = 0;
    }
    if (version >= 5) propInt(&plotInShadowFlag, "plotInShadowFlag");
    if (version >= 6) propInt(&collisionFlag, "collisionFlag");
    if (version >= 8) {
        propInt(&drawSecondPass, "isTransparent");
        propInt(&dontUseNormals, "dontUseNormals");
    }
    if (version == 9) {
        char descriptiveName[100] = "";
        propString(descriptiveName, sizeof descriptiveName, "descriptiveName");
    }
    if (version >= 11) propActorRef(&constrainExtentsActor, "constrainExtentsActor");
    if (version >= 12) propString(useEvent, sizeof useEvent, "useEvent");
    if (version >= 13) propInt(&allowedMeleeAttackTypes, "allowedMeleeAttackTypes");
    if (version >= 14) propString(pushSound, sizeof pushSound, "pushSound");
    if (version >= 15) propInt(&blockVirtualDirectorFlag, "blockVirtualDirectorFlag");
    if (version >= 16) propEulerOrient(&camOrient, "camOrient");
}
