// CRook: the main hero the player steers: his data and properties (rook.cpp), the per-frame update
// (rook_update.cpp), motion signals (rook_signals.cpp), hits and death (rook_health.cpp), the action button
// (rook_actions.cpp), ladder and put-down tests (rook_ladder.cpp), upper-body posing, turn steps and the
// flashlight (rook_pose.cpp), carrying in the hands (rook_carry.cpp) and the small hero services
// (rook_services.cpp).
#pragma once

#include "core/character/hero.h"
#include "core/items/box_actor.h"
#include "core/math/xform.h"
#include "sound/sfx_handle.h"

constexpr int kRookVersion = 11;
constexpr int kRookLayerActions = 16;
constexpr int kRookModelNameSize = 256;

// Motion states by index: the hero's skeleton lists its states in this order.
enum RookMotionState {
    kRookStand = 0,
    kRookWalk = 1,
    kRookBackUp = 2,
    kRookRun = 3,
    kRookStrafeLeft = 4,
    kRookStrafeRight = 5,
    kRookPush = 6,
    kRookRunJumpTakeOff = 7,
    kRookRunJumpTakeOff2 = 8,
    kRookRunJumpAir = 9,
    kRookRunJumpLand = 10,
    kRookStandJumpTakeOff = 11,
    kRookStandJumpTakeOff2 = 12,
    kRookStandJumpAir = 13,
    kRookStandJumpLand = 14,
    kRookFalling = 15,
    kRookFallLand = 16,
    kRookHardLanding = 17,
    kRookFatalLanding = 18,
    kRookPickUpGround = 19,
    kRookPutDown = 20,
    kRookPickUpWaist = 21,
    kRookPlaceObject = 22,
    kRookLiftCrate = 23,
    kRookCrateOffShelf = 24,
    kRookPutCrateDown = 25,
    kRookPlaceCrate = 26,
    kRookOpenAmmoBag = 27,
    kRookDoor = 28,
    kRookPullLever = 33,
    kRookGrabbed = 36,
    kRookBreakFree = 37,
    kRookHurt = 38,
    kRookDie1 = 39,
    kRookDie2 = 40,
    kRookDrown = 41,
    kRookDying1 = 42,
    kRookDying2 = 43,
    kRookClimbUp = 44,
    kRookClimbDown = 45,
    kRookSeated = 48,
};

// Upper-body layer states.
enum RookLayerState {
    kLayerEmpty = 0,
    kLayerHolster = 1,
    kLayerPistolAim = 2,
    kLayerCoatPocket = 3,
    kLayerTossAim = 4,
    kLayerScabbard = 5,
    kLayerMeleeReady = 6,
    kLayerCrate = 7,
    kLayerMeleeSwing = 13,
    kLayerFlashlightAim = 16,
    kLayerReload = 18,
};

// The body action under way (actionPending), finished by a motion signal.
enum RookPendingAction {
    kPendingNone = 0,
    kPendingStash = 1,
    kPendingPlace = 2,
    kPendingToss = 3,
    kPendingPickUp = 4,
    kPendingDoor = 5,
    kPendingPutDown = 6,
    kPendingMelee = 7,
};

// One arm's aim: [2] pitch, [3] heading, [4] kick (decays to 0 at 5 a second), [5] bend; [1] and [3] stay
// fixed in the world while the body turns.
struct SArmAim {
    float v[8] = {};
};

// The bones all CRook objects share (the last set-up wins; every CRook wears the same skeleton).
struct SRookBones {
    int head = -1, lClavicle = -1, rClavicle = -1, lUpperArm = -1, rUpperArm = -1, lForeArm = -1,
        rForeArm = -1, lFoot = -1, rFoot = -1, lThigh = -1, rThigh = -1, lCalf = -1, rCalf = -1, lHand = -1,
        rHand = -1, neck = -1, spine2 = -1, spine1 = -1, spine = -1, pelvis = -1;
    int turnLeftMotion = -1, turnRightMotion = -1;
};
extern SRookBones gRookBones;
// Class-wide positions of a revolver in the right and the left hand.
extern CVector gRookRightHandGun, gRookLeftHandGun;
// Cleared by every set-up; the hero's drawing counts with it.
extern int gRookDrawCounter;

class CRook : public CHero {
    DECLARE_ACTOR_TYPE(CRook)
    int gunDrawn = 0;
    float tossSpeed = 10.0f;
    SArmAim rightArmAim;
    SArmAim leftArmAim;
    ActorRef ladderToDescend;
    ActorRef weapon;
    int actionPending = kPendingNone;
    int meleeSwingIndex = 0;
    float turretViewBlend = 0.0f;
    SfxHandle goggleLoopSfx = 0, goggleSfx = 0;
    float standTwist = 0.0f;
    float turnStepBlend = 0.0f;
    float turnStepTime = 0.0f;
    float twistWaitTime = 0.0f;
    int turnStepMotion = -1;
    int carryFromFarSide = 0;
    float gunRaise = 0.0f;
    float airTime = 0.0f;
    float jumpSpeed = 0.0f;
    CVector carryCentre{-1e30f, 0, 0};
    CVector carryBoxMin{0, 0, 0}, carryBoxMax{-1e30f, 0, 0};
    CVector pickupHandPos{0, 0, 0}, pickupArmPos{0, 0, 0};
    float grabTime = 0.0f;
    CVector snapMove{0, 0, 0};
    float snapHeading = 0.0f;
    float snapTime = 0.0f;
    SfxHandle voiceSfx = 0;
    int flashlightOn = 0;
    CXForm flashlightXForm{};
    CVector flashlightPos{0, 0, 0};
    CVector flashlightOrient{0, 0, 0};
    float lastFallSpeed = 0.0f;
    char modelName[kRookModelNameSize] = "";
    char clothName[kRookModelNameSize] = "";
    float flashlightRaise = 0.0f;
    CBoxActor lantern;
    int landedThisFrame = 0; // set by the first landing of a frame's update runs

    CRook();
    ~CRook() override;

    // Overridden slots.
    void setup() override;
    void process(float dt) override;
    int render() override;
    int renderSecondPass() override;
    int getTargetPoints(CVector* points) override;
    void setPositionAndOrient(const CVector& newPosition, const CVector& newOrient) override;
    void dropHeldActor(CVantorActor* actor) override;
    void archive() override;
    int startGettingGrabbed(CVantorActor* by, int type) override;
    int takeHit(SDamageInfo* damage) override;
    int getDeathState() override;
    void releaseHand(int hand, const CVector* releaseVector) override;
    CXForm getCarryObjToBodyXForm(int hand) override;
    int setCharacterModel(const char* model, const char* cloth) override;
    void setWeaponDrawn(int drawn) override { gunDrawn = drawn; }
    int isWeaponDrawn() override { return gunDrawn; }
    void resetForMission() override;
    int canPickUp(CVantorActor* actor, int kind, float* bestDistance) override;
    void doHeroAction() override;
    int canDoHeroAction(int type) override;
    void setInventoryIndex(int index) override;

    // The per-frame update and its parts.
    void updateHero(float dt);
    void locomotion(float dt);
    void physicsStep(float dt);
    void ladderGlide(float dt);
    void updateClothWind();
    void emitChestParticles();
    void updateGoggleSounds();
    // Advances the motion controller by dt and handles every signal it passes, in frame order.
    void advanceMotion(float dt);
    void handleSignal(int signal);
    void footfall(int signal);
    void pickUpSignal();
    void releaseSignal();
    void kickSignal();

    // Upper-body posing.
    void poseUpperBody();
    void makeDrawDecision();
    void updateTurnStep(float dt);
    void poseArmAim(int arm);
    void updateFlashlight(float frameTime);
    void reachAdjustment();
    void placeWornWeapon(int flag);
    // The placement flag the drawing gives the worn weapon (a revolver the left hand's, 1, any other the
    // right hand's, 0), or -1 when the hand it would go to holds it and places it itself.
    int wornWeaponPlacement() const;
    CVector getHandsMidpoint() const;

    // Carrying.
    CXForm computeCarryXForm(CVantorActor* object, int hand);
    void takeAmmoBoxContents();
    void dropWeaponFromRightHand();

    // The action button (every frame): a throw, or the hero action found around him.
    void handleActionButton();

    // Aiming (rook_aim.cpp): the left arm's record turned toward the player's pitch and the best visible
    // target point (hand 0; other hands do nothing); the gun raise toward a character or wall in front.
    void autoAimArm(int hand, float dt);
    void updateGunRaise(float dt, int wanted);
    // The left arm's lockState word: 0 no target, 1 chosen this frame, 2 on it.
    int armLockState() const;
    // Drawing (rook_draw.cpp): the throw path while the throw aim is held.
    void drawThrowPath();
    // The throw's launch vector in hero space: (0, 0, tossSpeed) pitched by the right arm's pitch.
    CVector getThrowVector();

    // Weapon handling (rook_weapons.cpp), every frame: the layer-action choice with its timed events, the
    // fire button and the worn weapon's frame. tryStartToss answers 1 when a throw of the worn dynamite
    // starts; beginReload plays the reload to the pistol aim (the inventory calls it after a reload).
    void updateLayerActions(float dt);
    void handleFireButton(float dt);
    void processWeapon(float dt);
    int tryStartToss();
    void beginReload();
    void layerActionEvents(float t0, float t1);
    // The layer time of frame 11 of the current layer action's motion (1.0 for 11 frames or fewer).
    float frameElevenMark() const;
    // Lets the worn dynamite or the right-hand object fly with the throw vector.
    void throwNow();

    // Whole-body move tests (rook_ladder.cpp): 1 when the move started, else nothing changed and 0.
    int tryClimbLadder();
    int tryDescendLadder();
    int tryPutDownObject();
    int tryLadder(bool top);

    // Services.
    int isBusyWithHands();

    // Small helpers shared by the modules.
    float stateWeight(int state) const;
    int currentState() const;
    // The weight of an upper-body layer state in the current layer action (T for "to", 1 - T for "from").
    float layerWeight(int state);
    // The hand bone's transform in body space (the built bone matrices).
    CXForm boneXForm(int bone) const;
    // The hero's position and orientation as a transform (body to world).
    CXForm heroXForm() const;
    // The line of "rook line %d" warnings: the text with the pending code and the line.
    void warnPending(int line);
};

// The upper-body layer state in which a weapon of the kind is in use (its aim state).
int rookAimState(int kind);

// The actor as a T (a class record match), or null.
template <class T> T* actorAs(CVantorActor* actor) {
    return static_cast<T*>(asActorOfType(actor, T::actorType.hash));
}

// The crate grip offset: for a CBoxActor or CCryptVessel, the model's largest vertex height (at least 0)
// minus the height of the first vertex with the largest x (0 with no positive x), times 1/256; else 0.
float gripOffset(CVantorActor* actor);
