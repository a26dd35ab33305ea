// CBride: the undead bride. She walks up to the hero, howls now and then, and beats him with her forearms
// in a short or long strike whose blows are timed by the strike motion's markers. Arms and head come off;
// a lost head kills her. Dead, she leaves one blood pool and draws flies.
#pragma once

#include "core/character/enemy.h"
#include "core/enemies/monster_kit.h"
#include "sound/sfx_handle.h"

class CBride : public CEnemy {
    DECLARE_ACTOR_TYPE(CBride)

    // The part slots, in the order of the model's part names.
    enum { eLShoulder, eL4Arm, eRShoulder, eR4Arm, eLShin, eRShin, eTorso, eLowerBody, eHead };
    static constexpr int kParts = 9;
    using enum monster_kit::EBipedBone;
    static int bones[monster_kit::kBipedBones]; // class-wide, filled by every set-up
    static const CVector strikeOffset;          // in a hand bone's own frame

    int parts[kParts] = {-1, -1, -1, -1, -1, -1, -1, -1, -1};
    float howlTimer = 0.0f;
    SfxHandle hurtSound = 0;
    SfxHandle attackSound = 0;

    CBride();
    ~CBride() override;
    // The model prepared, the bones and parts looked up (fatal when missing), the enemy's set-up, a howl
    // in 2..20 s.
    void setup() override;
    void process(float dt) override;
    int getTargetPoints(CVector* out) override;
    void archive() override;
    int takeHit(SDamageInfo* damage) override;
    CVector getEyePoint() override;

    // The limb rule of a hit: may sever the part the record names (or one of the five at random), and
    // scales the amount by the part hit.
    void checkLimbLoss(SDamageInfo* damage);
    // The AI of a strike state (5 short, 6 long): answers the follow distance (-1 none).
    float strike(int state);

    bool partOn(int slot) const { return isPartOn(parts[slot]); }

  private:
    float think(int state, float dt);
    void attackCry();
};
