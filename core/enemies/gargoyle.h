// CGargoyle: the stone creature that stands as a statue while the hero faces it and comes alive when he
// looks away; stone it takes no damage, alive it walks or rushes at him and strikes with its right hand,
// goes home when he leaves and shatters at 0 hit points.
#pragma once

#include "core/character/enemy.h"
#include "sound/sfx_handle.h"

class CGargoyle : public CEnemy {
    DECLARE_ACTOR_TYPE(CGargoyle)
    enum EPart { eLArm, eL4Arm, eRArm, eR4Arm, eRThigh, eRShin, eLThigh, eLShin, eAss, eTorso, eHead, eTail };
    static constexpr int kParts = 12;
    enum EBone {
        bHead,
        bLHand,
        bRHand,
        bLForeArm,
        bRForeArm,
        bLUpperArm,
        bRUpperArm,
        bLFoot,
        bRFoot,
        bSpine,
        bSpine1,
        bSpine2
    };
    static constexpr int kBones = 12;
    static constexpr int kStoneState = 5;
    static constexpr int kShatteredState = 8;

    int parts[kParts] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    int stoneRed = 128, stoneGreen = 128, stoneBlue = 128;
    ActorRef homeBase;
    SfxHandle hurtSound = 0, stoneSound = 0;
    int targetColour[3] = {0xFFFF, 0xFFFF, 0xFFFF};
    int returningHome = 0;
    float stoneTimer = 0.0f;
    static int bones[kBones];

    CGargoyle();
    ~CGargoyle() override;
    void setup() override;
    void process(float dt) override;
    int getTargetPoints(CVector* out) override;
    void archive() override;
    int takeHit(SDamageInfo* damage) override;

    // Whether it may be alive now: a victim in the guard distance not facing it, or one farther away while
    // it is away from its home base (which sets returningHome).
    bool aliveTest();
    // Moves the colour multipliers toward the target by dt in 1/65536 s, never past it.
    void fadeColour(float dt);

  private:
    void turnToStone();
    void limbs(SDamageInfo* damage);
    bool partOn(int part) const { return isPartOn(parts[part]); }
};
