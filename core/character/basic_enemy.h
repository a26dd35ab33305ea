// CBasicEnemy: the base of the AI enemies, driven by a named-state machine with nine states (idle,
// scripted animation, alert, patrol, chase, death, invisible alert, slam, burn), a home position, chase and
// give-up distances, a fade in and out, burning, a stun reaction with a layered hit motion, and sounds for
// hurt, death and one motion signal. Abstract: subclasses implement the death state.
#pragma once

#include "core/character/ai_state_machine.h"
#include "core/character/enemy.h"
#include "sound/sfx_handle.h"

class CSkeleton;

constexpr int kHitReactionNameSize = 32;
constexpr int kEnemySoundNameSize = 255;

class CBasicEnemy : public CEnemy {
    DECLARE_ACTOR_TYPE(CBasicEnemy)

    CAIStateMachine aiStates;
    int allegiance = 0; // how others judge this one as a foe (isFoe)
    int CanBurn = 0;
    float turnFactor = 1.0f;
    CVector lastMove{0, 0, 0};
    CVector initialPosition{0, 0, 0}; // home
    int initialSet = 0;
    float AlertDistance = 5.0f; // becomes sightDistance at set-up
    float GiveupDistance = 100.0f;
    float MadTimer = 999.0f;
    int headBone = -999;
    int noGoalMotion = 0, idleMotion = 0, walkMotion = 0, runMotion = 0; // motion states
    int AnimationState = -1;
    float chaseTolerance = 10.0f;
    float runDistance = 30.0f;
    ActorRef PatrolGoal;
    ActorRef PatrolNext;
    int PatrolDirection = 2;
    const CSkeleton* skeleton = nullptr;
    // The fade: FadeVal is the current opacity.
    int FadeDirection = 0;
    int FadeState = 0;
    float FadeStart = 0.0f, FadeEnd = 1.0f, FadeVal = 1.0f, FadeTime = 5.0f, FadeTimer = 0.0f;
    // The hit reaction.
    int stunned = 0;
    char hitReactionName[kHitReactionNameSize] = "";
    int hitReactionMotion = -1;
    int hitReactionFrames = 0;
    int spineBone = -999;
    float hitReactionDuration = 0.0f;
    float hitReactionTime = 0.0f;
    int hitReactionEnabled = 0;
    int active = 0; // the last frame ran
    CVector homeOffset{0, 0, 0.2f};
    float burnTime = 0.0f;
    CVector burnDirection{0, 0, 0};
    float burnDamageRate = 10.0f; // points per second
    char hurtSound[kEnemySoundNameSize] = "";
    char deathSound[kEnemySoundNameSize] = "";
    char signalSound[kEnemySoundNameSize] = "bodyfall0?.wav";
    char idleSound[kEnemySoundNameSize] = ""; // played from time to time by the subclasses
    float idleSoundTimer = 0.0f;
    float idleSoundPeriod = 10.0f;
    SfxHandle idleSoundHandle = 0;
    SfxHandle hurtSoundHandle = 0;

    CBasicEnemy();
    ~CBasicEnemy() override;

    void setup() override;
    void process(float dt) override;
    int render() override;
    int renderSecondPass() override;
    void archive() override;
    int isFoe(CVantorActor* other) override;
    int takeHit(SDamageInfo* damage) override;
    int getDeathState() override;

    // Added operations, in their fixed order.
    virtual int thinkExtra(float dt) { return (void)dt, 0; } // called last in process
    virtual void burnState(float dt);
    virtual void advanceMotion(float dt);
    // Mode 0 declares the states, mode 1 runs the current one.
    virtual void stateTable(float dt, int mode);
    // Gravity, the collision move (only while in motion), turn, pose, hit reaction, look-at, animation.
    // (The character's per-frame step length keeps its name; reach it as CCharacter::moveStep.)
    virtual void moveStep(float dt);
    virtual void handleMotionSignal(int signal);
    virtual void startBurning(const CVector& direction, float seconds);
    virtual void animationState(float dt);
    virtual void deathState(float dt) = 0;
    virtual void chasingState(float dt);
    virtual int checkVictim();

    // Script effects.
    int requestAIState(const char* name) { return aiStates.requestState(name); }
    void setAnimation(int motionState) { AnimationState = motionState; }
    void setFade(float start, float end, float seconds);
    void startFade();
    void resetInitialPos();

    // Strikes the victim at the bone's world position with a blow of this amount dealt by this enemy; 0 while
    // stunned or when it misses.
    int strikeWithBone(float amount, int bone, float margin);

    // "(<name>)\n<AI state>:[<motion>] (<FadeVal>)" into text.
    void stateText(char* text, int size);
    // The state text above the head bone, one unit up.
    void drawStateText();

    // The body plays the motion state; nothing for a negative number or one the body lacks.
    void playMotionState(int state);

  protected:
    void alertState(float dt);
    void alertInvisibleState(float dt);
    void patrolState(float dt);
    // Requests the initial state.
    void requestInitialState();
};

CBasicEnemy* asBasicEnemy(CVantorActor* actor);
