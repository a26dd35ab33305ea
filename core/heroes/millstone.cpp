/*
 * Runs a companion who fights with his fists. In each frame the AI runs before the motion
 * advances, and signals raised by his motions land the blows or play the sounds. A fire press
 * becomes one of two punch states through attackState, while the blow itself waits for signal 101
 * or 102. punchSide links the two: the signal flips it and the next attackState reads it.
 */
#include "core/heroes/millstone.h"

#include "core/actor/damage_info.h"
#include "core/math/random.h"
#include "core/set/set.h"
#include "sound/sndmain.h"

IMPLEMENT_ACTOR_TYPE(CMillstone, CHero, 1)

namespace {

int gMillstoneBones[kCompanionMaxBones];
constexpr int kPunchLeft = 14, kPunchRight = 15, kNoHeadLook = 19;
constexpr float kPunchDamage = 10.0f;
constexpr float kPunchMargin = 0.5f;
constexpr float kHearingRange = 40.0f;
constexpr float kPunchSoundChance = 0.4f;

} // namespace

// The entries go by position: the tenth, 9, is the dead state at which process stops. The 0 and
// nullptr before the bone table mean that he adds no bones to the common ones, and the two have to
// change together.
const SCompanionTraits kMillstoneTraits = {"millstone.dfm",
                                           0,
                                           1,
                                           2,
                                           3,
                                           10,
                                           4,
                                           11,
                                           8,
                                           9,
                                           17,
                                           companionStates({0, 1, 2, 3, 10}),
                                           0.5f,
                                           eCompanionAIPutAway,
                                           0,
                                           nullptr,
                                           gMillstoneBones};

CMillstone::CMillstone() {
    modelInstance.setModelName(kMillstoneTraits.modelName);
}

const SCompanionTraits& CMillstone::traits() const {
    return kMillstoneTraits;
}

void CMillstone::setup() {
    setupFrame();
}

void CMillstone::process(float dt) {
    if (!updateCommon(dt)) return;
    runAI(dt);
    setTurnRate(dt);
    countImmunity(dt);
    advanceMotion(dt);
    if (!scriptWalk(dt, false)) controlStep();
    if (currentState() == kMillstoneTraits.dead) return;
    grabbedOrMove(dt);
    finishFrame(dt);
}

void CMillstone::handleSignal(int signal) {
    switch (signal) {
    case 101:
        punch(bone(eBoneLHand));
        // The side flips on the signal and not when the state is chosen, so a punch cut short
        // before its signal is thrown again with the same hand.
        punchSide ^= 1;
        break;
    case 102:
        punch(bone(eBoneRHand));
        punchSide ^= 1;
        break;
    case 103:
    case 105:
    case 107:
        if (nearListener()) playSfx("box-swing?.wav");
        break;
    case 104:
    case 106:
    case 108:
        if (nearListener() && randomChance(kPunchSoundChance)) playSfx("box-punch?.wav");
        break;
    default:
        handleMotionEvent(signal);
        break;
    }
}

bool CMillstone::nearListener() const {
    return isNearListener(position.x, position.y, position.z, kHearingRange) != 0;
}

void CMillstone::punch(int handBone) {
    // The hand's place is worked out once, so each character is tested against the same point.
    const CVector point = localToWorld(modelInstance.getBonePosition(handBone));
    strikeOthers(
        [this](SDamageInfo& damage) {
            damage.amount = kPunchDamage;
            damage.attacker = this;
            damage.attackerCarrier = this;
        },
        [&](CCharacter* other, SDamageInfo& damage) {
            return other->hitTestPoint(point, kPunchMargin, &damage);
        });
}

int CMillstone::attackState(int) {
    // The press is used up here, so one press asks for one punch.
    controls.fire = 0;
    return punchSide == 0 ? kPunchRight : kPunchLeft;
}

void CMillstone::moveStepFrame(float dt) {
    const int state = currentState();
    if (state != kPunchLeft && state != kPunchRight) {
        CCompanionHero::moveStepFrame(dt);
        return;
    }
    // Punching: the motion's and the queued step are dropped; only a push moves him.
    applyGravity(dt);
    modelInstance.rootMotion = CVector(0, 0, 0);
    pendingMove = CVector(0, 0, 0);
    // speedVector is in world space and the move in his own, hence the conversion.
    moveWithCollision(worldToLocalDir(speedVector * dt));
}

bool CMillstone::skipsHeadLook() const {
    return currentState() == kNoHeadLook;
}
