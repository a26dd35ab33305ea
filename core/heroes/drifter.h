// CDrifter: the second playable hero: his data, properties, construction, set-up and frame (drifter.cpp),
// his per-frame update, jumps and falls and keys (drifter_update.cpp), his motion signals
// (drifter_signals.cpp), the upper-body posing (drifter_pose.cpp) and his action button with its pick-up
// search (drifter_actions.cpp). He wears "drifter.dfm" with the coat "strcoat.cth" and a hat.
#pragma once

#include "core/character/hero.h"
#include "core/heroes/rook.h"
#include "core/math/xform.h"
#include "core/model/keyframed_manager.h"
#include "sound/sfx_handle.h"

constexpr int kDrifterVersion = 9;
constexpr int kDrifterLayerActions = 17;

// His motion states from 28 on (0..27 are the main hero's roles, RookMotionState).
enum DrifterMotionState {
    kDrifterDoorA = 28,
    kDrifterDoorB = 29,
    kDrifterDoorC = 30,
    kDrifterPullLever = 31,
    kDrifterGrabbed = 34,
    kDrifterBreakFree = 35,
    kDrifterHurt = 36,
    kDrifterDie1 = 37,
    kDrifterDie2 = 38,
    kDrifterDrown = 39,
    kDrifterDying1 = 40,
    kDrifterDying2 = 41,
    kDrifterClimbUp = 42,
    kDrifterClimbDown = 43,
    kDrifterSeated = 46,
};

// His upper-body layer states.
enum DrifterLayerState {
    kDLayerEmpty = 0,
    kDLayerHolsters = 1,
    kDLayerPistolsAim = 2,
    kDLayerCoatPocket = 3,
    kDLayerShotgunAim = 4,
    kDLayerFlameAim = 5,
    kDLayerTossAim = 6,
    kDLayerTommyAim = 7,
    kDLayerSpear = 8,
    kDLayerCrate = 9,
    kDLayerGasMask = 10,
    kDLayerShotgunRecoil = 11,
    kDLayerSpearThrust = 12,
};

// The layer action that holds a crate in both arms.
constexpr int kDrifterHoldCrate = 14;

// His class-wide bones (the last set-up wins) and the index of his model part "head".
extern SRookBones gDrifterBones;
extern int gDrifterHeadPart;
// Class-wide positions of a revolver in the right and the left hand.
extern CVector gDrifterRightHandGun, gDrifterLeftHandGun;

// The upper-body layer state in which he uses a weapon of the kind (its aim state).
int drifterAimState(int kind);

class CDrifter : public CHero {
    DECLARE_ACTOR_TYPE(CDrifter)
    int gunDrawn = 0; // saved as "gunsDrawn"
    float tossSpeed = 10.0f;
    SArmAim rightArmAim;
    SArmAim leftArmAim;
    ActorRef ladderToDescend;
    ActorRef weapon;
    int nextPistol = 0; // which pistol fires next: 0 or 1
    int shotFired = 0;  // the fire button fired in this update run
    int actionPending = kPendingNone;
    int meleeSwingIndex = 0;
    float pickUpPause = 0.0f; // seconds before the next pick-up search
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
    CKeyFramedModelInstance hat;
    CVector snapMove{0, 0, 0};
    float snapHeading = 0.0f;
    float snapTime = 0.0f;
    SfxHandle voiceSfx = 0;
    float lastFallSpeed = 0.0f;
    int landedThisFrame = 0; // set by the first landing of a frame's update runs

    CDrifter();

    // Overridden slots.
    void setup() override;
    void process(float dt) override;
    // Drawing (drifter_draw.cpp): the character, the throw path, both pistols or the worn weapon with its
    // laser sight, and the light held out; the second pass of the character and the weapon.
    int render() override;
    int renderSecondPass() override;
    void setPositionAndOrient(const CVector& newPosition, const CVector& newOrient) override;
    void dropHeldActor(CVantorActor* actor) override;
    void archive() override;
    int startGettingGrabbed(CVantorActor* by, int type) override;
    int takeHit(SDamageInfo* damage) override;
    int getDeathState() override;
    void releaseHand(int hand, const CVector* releaseVector) override;
    CXForm getCarryObjToBodyXForm(int hand) override;
    void setWeaponDrawn(int drawn) override;
    int isWeaponDrawn() override { return gunDrawn; }
    void resetForMission() override;

    // The per-frame update and its parts.
    void updateHero(float dt);
    void locomotion(float dt);
    void physicsStep(float dt);
    void ladderGlide(float dt);
    void updateKeys();
    // The coat: wind on the ladder, and its hems pinned to the forearms during parts of the draw motions.
    void updateCloth();
    // Advances the motion controller by dt and handles every signal it passes, in frame order.
    void advanceMotion(float dt);
    void handleSignal(int signal);
    void pickUpSignal();
    void releaseSignal();
    void dropWeaponFromRightHand();

    // Upper-body posing (drifter_pose.cpp): the body motion and turn steps, the current layer action, the
    // reaches, the head and the turret grip.
    void poseUpperBody();
    void makeDrawDecision();
    void updateTurnStep(float dt);
    void poseArmAim(int arm);
    void reachAdjustment();

    // Aiming (drifter_aim.cpp): an arm's record (hand 0 left, 1 right) turned toward the player's pitch
    // and the best visible target point; the gun raise toward a character or wall in front.
    void autoAimArm(int hand, float dt);
    void updateGunRaise(float dt, int wanted);

    // Carrying: where the object in a hand sits in body space.
    CXForm computeCarryXForm(CVantorActor* object, int hand);

    // A worn weapon outside both hands rides at the right (flag 0) or left hand's placement.
    void placeWornWeapon(int flag);
    // Points the left arm at the spot the worn weapon's line of fire hits; fatal without a worn weapon.
    void aimLeftPistol();

    // The action button: doors, put-down, pick-up, actor actions, talk, push, levers, ladders, turrets.
    void handleActionButton();
    int tryPickUp(const char* classExpression);
    int tryClimbLadder();
    int tryDescendLadder();
    int tryPutDownObject();

    // Weapon handling (drifter_weapons.cpp), every frame: the layer-action choice with its timed events,
    // the fire button and the worn weapon's frame. tryStartToss answers 1 when a throw starts (worn
    // dynamite or a short stick in the right hand).
    void updateLayerActions(float dt);
    void handleFireButton(float dt);
    void processWeapon(float dt);
    int tryStartToss();
    void layerActionEvents(float t0, float t1);
    // The throw's launch vector in hero space: (0, 0, tossSpeed) pitched by the right arm's pitch.
    CVector getThrowVector();

    float stateWeight(int state) const;
    int currentState() const;
    // The weight of an upper-body layer state in the current layer action.
    float layerWeight(int state);
    // The toolkit's warning with the pending code and the line: "...\ndrifter line %d".
    void warnPending(int line);
};
