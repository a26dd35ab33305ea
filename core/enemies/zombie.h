// CZombie: the graveyard undead. It lies in its grave until a foe comes near while its condition holds,
// rises, chases, grabs and bites, bangs on doors in its way, loses limbs and its head, dies by what is left
// of it, eats the fallen hero on skeletons with the fast chase, and collects severed body parts and sticks
// to club or pelt its victim with. A miner variant carries a head lamp.
#pragma once

#include "core/character/enemy.h"
#include "core/enemies/monster_kit.h"
#include "sound/sfx_handle.h"

constexpr int kZombieConditionSize = 100;

class CZombie : public CEnemy {
    DECLARE_ACTOR_TYPE(CZombie)

    // The part slots, in the order of kZombiePartNames.
    enum { eLArm, eL4Arm, eRArm, eR4Arm, eWaist, eTorso, eHead, kZombieParts };
    using enum monster_kit::EBipedBone;

    float searchRangeScale;
    int partGroup;
    float partGroupTimer = 0.0f;
    float pickTimer = 0.0f;
    ActorRef pickTarget;
    int pickShape = 0;
    ActorRef graveActor;
    ActorRef doorToBang;
    char riseFromGraveCondition[kZombieConditionSize] = "true";
    int isMinerZombie;
    int alwaysChaseFast = 0;
    int femaleVoice = 0;
    int bones[monster_kit::kBipedBones] = {};
    int parts[kZombieParts] = {};
    float painSoundTimer = 0.0f;
    float mutilationTimer = 0.0f;
    SfxHandle painSfx = 0;
    SfxHandle alertSfx = 0;
    float riseCheckTimer = 0.0f;
    float stuckCheckTimer = 0.0f;

    CZombie();

    void setup() override;
    void process(float dt) override;
    int render() override;
    int renderSecondPass() override;
    int getTargetPoints(CVector* out) override;
    int isDormant() override;
    void archive() override;
    int isFoe(CVantorActor* actor) override;
    int canBeGrabbed(CVantorActor* by) override;
    int startGettingGrabbed(CVantorActor* by, int type) override;
    int getPushTarget(CVector* outPoint) override;
    int takeHit(SDamageInfo* damage) override;
    CXForm getCarryObjToBodyXForm(int hand) override;

    // Chase state 22 or 23 on a skeleton with the fast chase (22 always with alwaysChaseFast), else 1.
    void startChase();
    void dropEverything();
    // May cut off the part the record hit, then scales the amount by that part.
    void severOnHit(SDamageInfo* damage);
    // Whether the skeleton's state "CHASE_2" is state 22.
    bool hasFastChase() const;
    bool hasWaist() const { return parts[eWaist] >= 0 && parts[eWaist] != kMissingSlot; }
    bool partOn(int slot) const { return isPartOn(parts[slot]); }
    // The state the body plays now (-1 without motions).
    int state() const;

    // Body parts and sticks: 1 while busy finding or walking to one.
    int seekBodyPart(float dt);
    // 1 long stick, 3 short stick, 0 not carried, by the size of a local box (max - min).
    static int classifyCarryShape(const CVector& size);
    // The hand that carries the shape, -1 for none.
    int handForShape(int shape) const;
    bool isShapeHandIntact(int shape) const;
    // The grip point of an object in its own space.
    static CVector gripPoint(CVantorActor* object);

    static constexpr int kMissingSlot = 29;

  private:
    void handleSignal(int signal);
    // The AI by the current state; answers the approach distance (-1 none).
    float think(int state, float dt, float* walkSpeed);
    void chase(float dt);
    void standStill(float dt);
    void riseCheck(float dt);
    void confinedCheck(float dt);
    void swing();
    void alertSound();
    // The victim becomes the local hero when it is down and the skeleton has the fast chase.
    void takeFallenHero();
    void takeObject();
    void toss(int signal);
    bool nameBegins(const char* prefix) const;
    bool isModel(const char* model) const;
    int strikeWindow = 0; // the carried stick strikes at the end of this frame
};
