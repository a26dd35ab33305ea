// What both main heroes (CRook and CDrifter) do alike, each routine fed by a small description of the
// hero's class: his class-wide bones and his upper-body layer actions.
#pragma once

#include "core/heroes/rook.h"
#include "core/model/deformable_instance.h"

// One upper-body layer action: from and to layer state, the draw motion, and whether it runs one way.
struct SMainHeroLayerAction {
    int from, to;
    const char* motion;
    int oneWay;
};

// A weapon kind's placement in the hand: pose A, or with a blend state the slerp from A to B by one minus
// that upper-body layer state's weight.
struct SMainHeroCarryPose {
    int kind;
    CVector posA, anglesA, posB, anglesB;
    int blendState; // -1: one pose
};

// A key-framed prop (by model name, any case) held at a fixed placement in the right hand.
struct SMainHeroPropPose {
    const char* model;
    CVector position, angles;
};

// What a class's reach adjustments remember class-wide while no object is set.
struct SMainHeroReachMemory {
    CVector leverEnd{0, 0, 0};      // the last lever reached for
    CVector putDownCentre{0, 0, 0}; // the put-down box centre
    float gripOffset = 0.0f;        // the grip offset of the last crate picked up
};

// A main hero class as the shared routines see it.
struct SMainHeroClass {
    SRookBones* bones; // the class-wide bones (the last set-up wins)
    const SMainHeroLayerAction* layerActions;
    int layerActionCount;
    // Aiming and arm posing.
    int flashlightAimsFromUpperArm; // kind 5 aims from the upper arm, as the revolver does
    float gunRaiseBend;             // the upper arm's extra bend about X at full gun raise
    int forearmForward;             // the forearm has a forward rotation of its own when aimed
    BoneWeightFunction spineWeight; // how a turn of the spine spreads down its bones
    // Carrying: the class's own weapon placements, searched before the rows both heroes share (kinds 1, 2,
    // 4, 7 and 3); other kinds sit at the class's hand gun positions.
    const SMainHeroCarryPose* carryPoses;
    int carryPoseCount;
    int lanternKind;   // the kind held at the right hand by the left arm's pitch (-1: none)
    int rightHandKind; // a kind placed after the right-hand bone whichever hand holds it (-1: none)
    const SMainHeroPropPose* propPoses;
    int propPoseCount;
    int crateAction; // the layer action that holds a crate in both arms
    const CVector* leftHandGun;
    const CVector* rightHandGun;
    // Motion states of the reach adjustments.
    int leverState;
    int groundPickUpReach; // the pick-up from the ground turns the right upper arm toward carryCentre
    SMainHeroReachMemory* reach;
    // Motion states of the grab.
    int grabbedState, breakFreeState;
};
extern const SMainHeroClass gRookClass;
extern const SMainHeroClass gDrifterClass;

// The spine rule: the root bone of a turn gets RootTenths / 10 of the weight, the bone below it 0.7, deeper
// bones all of it.
template <int RootTenths>
float mainHeroSpineWeight(int, int, float weight, int steps, const CDeformableModelInstance*) {
    if (steps == 0) return weight * static_cast<float>(RootTenths) * 0.1f;
    if (steps == 1) return weight * 0.7f;
    return weight;
}

// Adds the class's layer actions to the hero in table order.
void mainHeroAddLayerActions(CCharacter& hero, const SMainHeroClass& heroClass);

// Looks up the class's bones and turn motions in the hero's skeleton (fatal on a missing one), binds the
// hands to the hand bones, and records where the right hand and upper arm stand at frame 22 of "pickup".
void mainHeroFindBones(CCharacter& hero, const SMainHeroClass& heroClass, CVector& pickupHandPos,
                       CVector& pickupArmPos);

// One step of the glide onto a ladder: moves the hero by the share of the rest of snapMove that dt covers
// of the remaining snap time, and turns him that share of the way to snapHeading. Nothing while the snap
// time is over.
void mainHeroLadderGlide(CCharacter& hero, float dt, float& snapTime, CVector& snapMove, float snapHeading);

// Letting go of a hand or a held actor: when it is the drawn weapon, the weapon is forgotten and put away
// (setWeaponDrawn(0)) before the character lets go.
void mainHeroReleaseHand(CHero& hero, ActorRef& weapon, int hand, const CVector* releaseVector);
void mainHeroDropHeldActor(CHero& hero, ActorRef& weapon, CVantorActor* actor);

// The main hero's part of the mission reset, after the hero base's: no ladder to descend, no weapon, no
// pending action, the first layer action, and standing where he has motions.
void mainHeroResetForMission(CHero& hero, ActorRef& ladderToDescend, ActorRef& weapon, int& actionPending);

// Advances the hero's motions by dt and hands every signal they pass to onSignal in frame order, for at
// most 64 passes. Nothing without motions.
template <class OnSignal> void mainHeroAdvanceMotion(CCharacter& hero, float dt, OnSignal onSignal) {
    constexpr int kMaxSignalPasses = 64;
    if (!hero.modelInstance.getMotionList()) return;
    float remaining = dt;
    for (int pass = 0; pass < kMaxSignalPasses && remaining > 0.0f; ++pass) {
        const int signal = hero.modelInstance.advance(&remaining);
        if (signal != 0) onSignal(signal);
    }
}

// The weight of a motion state and the current motion's state: 0 and -1 without motions.
float mainHeroStateWeight(const CCharacter& hero, int state);
int mainHeroCurrentState(const CCharacter& hero);
// Whether a landing state is asked for already. One landing a fall: the runs after a landing, in its
// frame and the next, still see the airborne motion until the landing motion takes over, and landing
// again would put a soft landing over a hard one.
bool mainHeroLandingAsked(const CCharacter& hero);

// A layer-action time mark passed between two layer times (t0 below it, t1 at or above it).
inline bool mainHeroMarkPassed(float t0, float t1, float mark) {
    return t0 < mark && t1 >= mark;
}

// The layer time of frame 11 of the current layer action's motion (1.0 for 11 frames or fewer).
float mainHeroFrameElevenMark(const CCharacter& hero);

// The throw's launch vector in hero space: (0, 0, tossSpeed) pitched by the right arm's pitch.
CVector mainHeroThrowVector(const SArmAim& rightArm, float tossSpeed);

// Lets the throw go with the hero-space vector v: worn dynamite flies with v in world space (and is no
// longer worn), a right-hand object is released with v; the pending throw ends and the speed rests.
void mainHeroThrow(CHero& hero, ActorRef& weapon, int& actionPending, float& tossSpeed, const CVector& v);

// The arm's aim record turned toward the player's pitch and, with automatic aim, the best visible target
// point of an enemy or armed trigger (hand 0 the left arm, 1 the right). The worn weapon's kind decides the
// origin (upper arm for the revolver), the turn rate and the right arm's heading limits.
void mainHeroAutoAimArm(CHero& hero, const SMainHeroClass& heroClass, int hand, SArmAim& record,
                        CVantorActor* weapon, float dt);
// The arm record's lockState word: 0 no target, 1 chosen this frame, 2 on it.
int mainHeroLockState(const SArmAim& record);

// Moves gunRaise toward the raise a character or wall close in front asks for (0 when not wanted).
void mainHeroUpdateGunRaise(CHero& hero, const SMainHeroClass& heroClass, float& gunRaise, int wanted,
                            float dt);

// Poses an aiming arm (0 left, 1 right) by its record: the current layer action's motion from the upper
// arm, the forward rotation and the aim, and the extra bend of the gun raise.
void mainHeroPoseArmAim(CCharacter& hero, const SMainHeroClass& heroClass, int arm, const SArmAim& record,
                        float gunRaise);

// The fields of the turn steps the feet take while the hero turns on the spot.
struct SMainHeroTurnStepRef {
    float& standTwist;
    float& turnStepBlend;
    float& turnStepTime;
    float& twistWaitTime;
    int& turnStepMotion;
};
// The turn-step bookkeeping of one update run (after the heading change is applied).
void mainHeroUpdateTurnStep(CCharacter& hero, const SMainHeroClass& heroClass, SMainHeroTurnStepRef turn,
                            float dt);
// The upper body's first steps: the body motion, then the turn-step motion blended over it.
void mainHeroPoseBodyAndTurnStep(CCharacter& hero, const SMainHeroClass& heroClass, float turnStepBlend,
                                 int turnStepMotion);
// The upper body's last steps: the head pitched with the aim in the goggle view, the turret grip.
void mainHeroPoseHeadAndTurret(CCharacter& hero, const SMainHeroClass& heroClass, float headPitch,
                               float turretViewBlend);
// Arm and spine turns that make the hands reach what the current motion handles (a held object, a place to
// put it down, a lever, a crate).
void mainHeroReachAdjustment(CHero& hero, const SMainHeroClass& heroClass, CVector& carryCentre,
                             const CVector& carryBoxMin, const CVector& carryBoxMax);

// Where an object in the hand sits in body space (weapons by kind, a crate in both arms, lights, sticks
// and props). leftArmPitch turns the lantern; carryFromFarSide turns a crate half a turn.
CXForm mainHeroCarryXForm(CCharacter& hero, const SMainHeroClass& heroClass, CVantorActor* object, int hand,
                          float leftArmPitch, int carryFromFarSide);
// A worn weapon held in neither hand rides at the right (flag 0) or left holster placement.
void mainHeroPlaceWornWeapon(CCharacter& hero, const SMainHeroClass& heroClass, CVantorActor* weapon,
                             int flag, float leftArmPitch, int carryFromFarSide);

// The mode of a hero who operates a turret: the turret aims by the player's turn and pitch within its
// limits, the hero turns and steps to its seat; a turret that refuses lets him go.
void mainHeroTurretMode(CHero& hero, CVantorActor* turret, float turretViewBlend, float dt);
// The mode of a grabbed hero: he turns to face the grabber, and after 1.5 s he may break free with fire.
void mainHeroGrabMode(CHero& hero, const SMainHeroClass& heroClass, CVantorActor* grabber, float& grabTime,
                      float dt);
// The mode of a pushing hero: he keeps turning to the box while fire is held and it stays in reach.
void mainHeroPushMode(CHero& hero, CVantorActor* box, float dt);
// The push step after the animation: the hands' movement in the push motion moves a box prop.
void mainHeroPushStep(CHero& hero, const CVector& handsBefore, const CVector& handsAfter);
// The midpoint of both hand bones in body space.
CVector mainHeroHandsMidpoint(const CCharacter& hero, const SMainHeroClass& heroClass);

// The predicted path of a throw from the worn weapon (else the right-hand object) along the hero-space
// launch vector, as a curved red laser beam to where it lands (10 units when it lands nowhere). Nothing
// with neither.
void mainHeroDrawThrowPath(CHero& hero, CVantorActor* worn, const CVector& launchLocal);

// Where the hand takes a weapon of the class from and puts it back (its draw state).
using MainHeroDrawState = int (*)(CWeapon* weapon);
// At a reached layer state: a worn weapon that is not the wished one is stowed at its draw state (set to
// state 1, no longer worn); then the wished weapon is taken at its own draw state (worn, set to state 2).
void mainHeroSwapWeaponAt(ActorRef& weapon, CWeapon* wish, int reached, MainHeroDrawState drawState);
// The layer state the light wants while the inventory has one: the pocket to take it out or put it back,
// the hold state while it is held (-1: the light wants nothing).
int mainHeroLightWant(int lightOn, int lightHoldMode, int pocketState, int holdState);
// The light-hold mode after reaching a layer state on the way.
void mainHeroLightReached(int reached, int lightOn, int& lightHoldMode, int pocketState, int holdState);
// Charges the held throw (25 a second up to 70).
void mainHeroChargeThrow(float& tossSpeed, float dt);
// An inventory item the player drops joins the mission and is taken into the right hand.
void mainHeroTakeDroppedItem(CHero& hero, CVantorActor* item);

// Small rotation helpers of the posing: the identity, a then b, and a bone slerped toward a rotation (the
// model's points marked stale).
CQuaternion mainHeroIdentity();
CQuaternion mainHeroThen(const CQuaternion& a, const CQuaternion& b);
void mainHeroSlerpBone(CDeformableModelInstance& model, int bone, const CQuaternion& target, float t);
