// CCompanionHero: the frame the smaller hero classes share. Each class describes itself once in an
// SCompanionTraits table (its motion states, control states, hit immunity, AI variant and extra bones);
// the frame gives the update steps (motion advance with the signal loop, script walk, controls and the
// action button, being grabbed, movement, head look), the companion AI that steers a hero no player
// controls, and the family's takeHit. The classes call the steps in their own order from process and
// override the hooks for their attacks, signals and hit extras.
#pragma once

#include "core/character/hero.h"

#include <cstdint>
#include <functional>

// How the built-in AI behaves for a class.
enum CompanionAIVariant {
    eCompanionAIBasic = 0,   // follow and fight; nothing put away
    eCompanionAIPutAway = 1, // puts the weapon away when no enemy is near
    eCompanionAIFull = 2,    // also steps out of the leader's way and widens its radius while he aims
};

// The seventeen bones every class looks up, in lookup order; a class's extra bones follow from index 17.
enum CompanionBone {
    eBoneHead,
    eBoneLClavicle,
    eBoneRClavicle,
    eBoneLUpperArm,
    eBoneRUpperArm,
    eBoneLForeArm,
    eBoneRForeArm,
    eBoneLFoot,
    eBoneRFoot,
    eBoneLThigh,
    eBoneRThigh,
    eBoneLCalf,
    eBoneRCalf,
    eBoneLHand,
    eBoneRHand,
    eBoneSpine2,
    eBoneSpine,
    eCompanionCommonBones
};
constexpr int kCompanionMaxBones = eCompanionCommonBones + 4;
extern const char* const kCompanionBoneNames[eCompanionCommonBones];

// One class's numbers. A state of -1: the class has no such state.
struct SCompanionTraits {
    const char* modelName;
    int stand, walk, run, backUp, ready, hurt, hurtReady, dying, dead, struggle;
    uint64_t controlStates; // bit n: state n obeys the control record
    float hitImmunity;      // seconds
    CompanionAIVariant ai;
    int extraBoneCount;
    const char* const* extraBones;
    int* bones; // the class-wide indices, kCompanionMaxBones of them
};

constexpr uint64_t companionStates(std::initializer_list<int> states) {
    uint64_t mask = 0;
    for (int s : states)
        mask |= uint64_t{1} << s;
    return mask;
}

class CCompanionHero : public CHero {
  public:
    int weaponDrawn = 0;
    float headLook[4] = {0.0f, 0.0f, 0.0f, 1.0f}; // pitch, heading, bank (radians), weight

    CCompanionHero();

    void setWeaponDrawn(int drawn) override { weaponDrawn = drawn; }
    int isWeaponDrawn() override { return weaponDrawn; }
    // The family rule: immunity, god mode and allowDamageFlag, hurt or dying states, one fly swarm, then
    // the character's reactions.
    int takeHit(SDamageInfo* damage) override;

    virtual const SCompanionTraits& traits() const = 0;

    // The motion state playing now; -1 without a motion list.
    int currentState() const;
    // Asks for a state with the transition chosen at once.
    void askState(int state);
    bool isControlState(int state) const;
    int bone(int which) const { return traits().bones[which]; }
    // A bone's position in world space (the built bone matrices).
    CVector boneWorld(int which) const;

    // The update steps, called by the classes in their order.
    // CHero::setup, the class-wide bones by the skeleton's fatal lookup, weaponDrawn cleared.
    void setupFrame();
    void countImmunity(float dt);
    // Clears the motion's displacement and advances by dt, handing each signal to handleSignal; the loop
    // ends when the time is used or a step uses none and gives no signal.
    void advanceMotion(float dt);
    void copyForwardMove() { moveStep = modelInstance.rootMotion.z; }
    // The companion AI when controlType is 2 (nothing otherwise).
    void runAI(float dt);
    // The script walk: false when none is under way; otherwise the state follows the walk's result.
    // discardMove drops the motion's displacement first.
    bool scriptWalk(float dt, bool discardMove);
    // In a control state on a floor: the control record turned into a wanted state and the turn.
    void controlStep();
    // Grabbed: turn, be held, struggle. Otherwise the class's movement.
    void grabbedOrMove(float dt);
    // Pending turn, bone posing, head look (while alive unless the class skips it), animation step.
    void finishFrame(float dt);

    // Offers a fresh damage record, filled by fill, to every character of the set but this hero, in list
    // order, through test (a point or segment hit test); true when any was hit.
    bool strikeOthers(const std::function<void(SDamageInfo&)>& fill,
                      const std::function<int(CCharacter*, SDamageInfo&)>& test);
    // The action button with the weapon away: actor-specific, door, talk, lever; 1 when one was found.
    int actionButton();
    void applyHeadLook();

  protected:
    // Hooks the classes fill in.
    virtual void handleSignal(int signal) { handleMotionEvent(signal); }
    // The state controls start from (the ready state while drawn, else stand).
    virtual int restingState();
    // fire with the weapon drawn, or under the AI: the wanted state (default: fire cleared, no attack).
    virtual int attackState(int wanted);
    // Called when the control step asks for a new state, before it is asked.
    virtual void onNewControlState(int) {}
    // Family movement: gravity, then move, strafe and push; keepMove leaves move and strafe as they are.
    virtual void moveStepFrame(float dt);
    virtual bool keepsMoveAfterMoving() const { return false; }
    virtual bool skipsHeadLook() const { return false; }
    // After the head look, before the animation step (a class's own posing).
    virtual void afterHeadLook(float) {}
    virtual void beforeHit() {}
    virtual void deathBeforeFlies() {}
    virtual void deathAfterFlies() {}
    virtual void hurtExtras() {}
    // The grabbed-hero step of the family; false when the grab ended this frame.
    void beingGrabbed(float dt);
};

// The attack radius of the AI toward enemies, and when the class widens it while the leader aims.
constexpr float kCompanionAttackRadius = 20.0f;
constexpr float kCompanionWideAttackRadius = 30.0f;
