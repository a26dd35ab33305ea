// CLucinda: the gunwoman hero and companion: her data, properties, signals, hits and drawing (lucinda.cpp)
// and her per-frame update with the gun, dynamite, carried lights, pick-ups, ladders, pushing, arm
// clearance and the companion AI (lucinda_update.cpp, lucinda_pose.cpp).
#pragma once

#include "core/character/hero.h"
#include "core/model/cloth.h"

constexpr int kLucindaVersion = 3;

// Motion states by index: her skeleton lists them in this order.
enum LucindaMotionState {
    kLucindaStand = 0,
    kLucindaWalk = 1,
    kLucindaRun = 2,
    kLucindaBackUp = 3,
    kLucindaPickUpKind3 = 4,
    kLucindaPutDown = 5,
    kLucindaKick = 7,
    kLucindaHurt = 8,
    kLucindaDying1 = 9,
    kLucindaDying2 = 10,
    kLucindaDead1 = 11,
    kLucindaDead2 = 12,
    kLucindaPush = 13,
    kLucindaPickUpKind1 = 14,
    kLucindaPickUpKind2 = 15,
    kLucindaDoor = 18,
    kLucindaStrafeLeft = 20,
    kLucindaStrafeRight = 21,
    kLucindaClimb = 22,
};

// The class-wide speeds (units a second at full weight) and placements.
struct SLucindaConstants {
    float walkSpeed = 0.14142857f * 30.0f;
    float runSpeed = 0.4074074f * 30.0f;
    float backUpSpeed = 0.10526316f * 20.0f;
    float strafeSpeed = 2.0f;
    CVector gunGrip{0.51f, -0.02f, 0.09f};
    CVector holsterOffset{0.2f, -0.315f, 0.0f};
    CVector holsterAngles{1.5707963f, 0.0f, 0.0f};
    CVector crossbowCorrection{2.3f * 0.017453293f, 4.4f * 0.017453293f, 0.0f};
};
extern const SLucindaConstants gLucindaConstants;

// The bones and motions every CLucinda shares (each set-up looks them up again).
struct SLucindaBones {
    int head = -1, lClavicle = -1, rClavicle = -1, lUpperArm = -1, rUpperArm = -1, lForeArm = -1,
        rForeArm = -1, lFoot = -1, rFoot = -1, lThigh = -1, rThigh = -1, lCalf = -1, rCalf = -1, lHand = -1,
        rHand = -1, spine2 = -1, spine = -1;
    int drawMotion = -1, shootMotion = -1, crossbowShootMotion = -1;
};
extern SLucindaBones gLucindaBones;

class CLucinda : public CHero {
    DECLARE_ACTOR_TYPE(CLucinda)
    int drawFlags = 0; // bit 1 wanted in hand (the draw control), bit 0 set with it by setWeaponDrawn
    float drawBlend = 0.0f;
    float headBlend = 0.0f;
    float lightArmBlend = 0.0f;
    float lightPitch = -0.52359878f;
    int fireState = 0; // 0 idle, 1 fire now, 2 waiting to fire, 3 fire requested
    float leftArmClearance = 0.0f;
    float rightArmClearance = 0.0f;
    ActorRef aimTarget;
    float targetAimPitch = 0.0f;
    float targetAimHeading = 0.0f;
    float aimPitch = 0.0f;
    float aimHeading = 0.0f;
    float fireRecoil = 0.0f;
    float aimBlend = 0.0f;
    CCloth coat;
    float throwPower = 10.0f;

    // Per-frame scratch: the hands' midpoint at the frame's start (world) and whether she is busy.
    CVector handsCentreAtStart{0, 0, 0};
    int busy = 0;

    CLucinda();

    void setup() override;
    void process(float dt) override;
    int render() override;
    int renderSecondPass() override;
    void archive() override;
    int takeHit(SDamageInfo* damage) override;
    CXForm getCarryObjToBodyXForm(int hand) override;
    void setWeaponDrawn(int drawn) override { drawFlags = drawn ? 3 : 0; }
    int isWeaponDrawn() override { return drawFlags != 0 ? 1 : 0; }

    // Motion and signals.
    void advanceMotion(float dt);
    void handleSignal(int signal);
    void footstep(int signal);
    void kickSignal();

    // The update's parts (lucinda_update.cpp).
    CVector getHandsCentre() const;
    int isBusy();
    void controlMotion(float dt, float forwardSpeed, float strafeSpeed, CVector* controlMove);
    void processGrabbed(float dt);
    void processPushing(float dt);
    void pushBox();
    int findPickUp();
    int findLadder();
    void climbLadder(float dt);
    void toggleGun();
    void updateCarriedLight(float dt);
    void updateBlends(float dt);
    void tryHeroActions();
    void placeWeapon();
    void updateAim(float dt);
    void updateFiring(float dt);
    int canFire();
    void computeAIControls();

    // Posing (lucinda_pose.cpp).
    void poseUpperBody();
    void keepHandsClear(float dt);
    float fitArmToWall(int hand, float current, float dt);
    // The weight of motion state 0's first frame under the clavicle that keeps the arm's segment clear.
    int isArmBlocked(int hand, float weight);

    float stateWeight(int state) const;
    int currentState() const;
    CWeapon* currentWeapon();
};
