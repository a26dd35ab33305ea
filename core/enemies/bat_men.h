// The two man-bats: CBatCreature stands until it sees the hero, walks up and claws him and may leap at him
// from afar; CBatman also hangs from a ceiling until it sees the hero or its event drops it, dissolves
// into mist and re-forms where the hero stood, has no mirror image, takes heavy damage to the head and a
// stake through the torso twenty-fold, and may burst. Both lose arms and head to hits.
#pragma once

#include "core/character/enemy.h"
#include "sound/sfx_handle.h"

// The bones both classes look up, in this order.
enum EBatManBone {
    bbHead,
    bbLForeArm,
    bbRForeArm,
    bbLUpperArm,
    bbRUpperArm,
    bbLFoot,
    bbRFoot,
    bbLHand,
    bbRHand,
    bbSpine,
    bbSpine1,
    bbSpine2
};
constexpr int kBatManBones = 12;
constexpr int kBatManParts = 14;

class CBatCreature : public CEnemy {
    DECLARE_ACTOR_TYPE(CBatCreature)
    enum EPart {
        eHead,
        eTorso,
        eAss,
        eTail,
        eLThigh,
        eLShin,
        eRThigh,
        eRShin,
        eLArm,
        eL4Arm,
        eRArm,
        eR4Arm,
        eLWing,
        eRWing
    };
    int parts[kBatManParts];
    SfxHandle alertSound = 0, hurtSound = 0, attackSound = 0;
    int alerted = 0;
    static int bones[kBatManBones];

    CBatCreature();
    ~CBatCreature() override;
    void setup() override;
    void process(float dt) override;
    int getTargetPoints(CVector* out) override;
    void archive() override;
    int takeHit(SDamageInfo* damage) override;

  private:
    void aiStep(int state, float dt);
};

class CBatman : public CEnemy {
    DECLARE_ACTOR_TYPE(CBatman)
    enum EPart {
        eHead,
        eTorso,
        eLArm,
        eL4Arm,
        eRArm,
        eR4Arm,
        eAss,
        eTail,
        eLThigh,
        eLShin,
        eRThigh,
        eRShin,
        eLFoot,
        eRFoot
    };
    char fallEvent[100] = "none";
    int parts[kBatManParts];
    int mistState = 0; // 0 solid, 1 dissolving, 2 gone, 3 re-forming
    float vanishTimer = 0.0f;
    CVector newPos{0, 0, 0};
    SfxHandle alertSound = 0, hurtSound = 0, attackSound = 0;
    static int bones[kBatManBones];

    CBatman();
    ~CBatman() override;
    void setup() override;
    void process(float dt) override;
    int render() override;
    CollisionType getCollisionInfo(SCollisionInfo* info) override;
    int getTargetPoints(CVector* out) override;
    void archive() override;
    int takeHit(SDamageInfo* damage) override;

    // Wants walk 1 or 2 at once, with equal chance.
    void pickWalkState();

  private:
    void aiStep(int state, float dt);
};
