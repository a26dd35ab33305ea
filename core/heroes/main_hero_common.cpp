// The routines both main heroes share.
#include "core/heroes/main_hero_common.h"

void mainHeroAddLayerActions(CCharacter& hero, const SMainHeroClass& heroClass) {
    for (int i = 0; i < heroClass.layerActionCount; ++i) {
        const SMainHeroLayerAction& action = heroClass.layerActions[i];
        hero.addLayerAction(action.from, action.to, action.motion, action.oneWay);
    }
}

void mainHeroFindBones(CCharacter& hero, const SMainHeroClass& heroClass, CVector& pickupHandPos,
                       CVector& pickupArmPos) {
    CSkeleton* skeleton = hero.modelInstance.getSkeleton();
    SRookBones& b = *heroClass.bones;
    const struct {
        int* bone;
        const char* name;
    } bones[] = {{&b.head, "Bip01 head"},
                 {&b.lClavicle, "Bip01 L Clavicle"},
                 {&b.rClavicle, "Bip01 R Clavicle"},
                 {&b.lUpperArm, "Bip01 L UpperArm"},
                 {&b.rUpperArm, "Bip01 R UpperArm"},
                 {&b.lForeArm, "Bip01 L ForeArm"},
                 {&b.rForeArm, "Bip01 R ForeArm"},
                 {&b.lFoot, "Bip01 L Foot"},
                 {&b.rFoot, "Bip01 R Foot"},
                 {&b.lThigh, "Bip01 L Thigh"},
                 {&b.rThigh, "Bip01 R Thigh"},
                 {&b.lCalf, "Bip01 L Calf"},
                 {&b.rCalf, "Bip01 R Calf"},
                 {&b.lHand, "Bip01 L Hand"},
                 {&b.rHand, "Bip01 R Hand"},
                 {&b.neck, "Bip01 Neck"},
                 {&b.spine2, "Bip01 Spine2"},
                 {&b.spine1, "Bip01 Spine1"},
                 {&b.spine, "Bip01 Spine"},
                 {&b.pelvis, "Bip01 Pelvis"}};
    for (const auto& entry : bones)
        *entry.bone = skeleton->findBone(entry.name, 1);
    CMotionList* motions = hero.modelInstance.getMotionList();
    b.turnLeftMotion = motions->findMotion("turnlstart", 1);
    b.turnRightMotion = motions->findMotion("turnrstart", 1);
    hero.hands[0].bone = b.lHand;
    hero.hands[1].bone = b.rHand;

    SPose saved;
    hero.modelInstance.savePose(saved);
    hero.modelInstance.setPoseToFrame(motions->findMotion("pickup", 1), 22.0f);
    hero.modelInstance.buildBoneMatrices();
    pickupHandPos = hero.modelInstance.getBonePosition(b.rHand);
    pickupArmPos = hero.modelInstance.getBonePosition(b.rUpperArm);
    hero.modelInstance.restorePose(saved);
}

void mainHeroLadderGlide(CCharacter& hero, float dt, float& snapTime, CVector& snapMove, float snapHeading) {
    if (snapTime <= 0.0f) return;
    float f;
    if (dt >= snapTime) {
        f = 1.0f;
        snapTime = 0.0f;
    } else {
        f = dt / snapTime;
        snapTime -= dt;
    }
    hero.position += snapMove * f;
    snapMove = snapMove * (1.0f - f);
    hero.pendingTurn = wrapAngle(snapHeading - hero.orient.y) * f;
}

void mainHeroReleaseHand(CHero& hero, ActorRef& weapon, int hand, const CVector* releaseVector) {
    if (hand >= 0 && hand < kCharacterHands && weapon.get() && hero.hands[hand].actor == weapon.get()) {
        weapon = nullptr;
        hero.setWeaponDrawn(0);
    }
    hero.CCharacter::releaseHand(hand, releaseVector);
}

void mainHeroDropHeldActor(CHero& hero, ActorRef& weapon, CVantorActor* actor) {
    if (actor && weapon == actor) {
        weapon = nullptr;
        hero.setWeaponDrawn(0);
    }
    hero.CCharacter::dropHeldActor(actor);
}

void mainHeroResetForMission(CHero& hero, ActorRef& ladderToDescend, ActorRef& weapon, int& actionPending) {
    hero.CHero::resetForMission();
    ladderToDescend = nullptr;
    weapon = nullptr;
    actionPending = kPendingNone;
    hero.layerActionIndex = 0;
    hero.layerBlend = 0.0f;
    if (hero.modelInstance.getMotionList()) {
        hero.modelInstance.setMotionByName("stand", 0.0f);
        hero.modelInstance.setDesiredState(kRookStand, 1);
    }
}

float mainHeroStateWeight(const CCharacter& hero, int state) {
    if (!hero.modelInstance.getMotionList()) return 0.0f;
    return hero.modelInstance.getStateWeight(state);
}

int mainHeroCurrentState(const CCharacter& hero) {
    if (!hero.modelInstance.getMotionList()) return -1;
    return hero.modelInstance.getCurrentMotion()->state;
}
