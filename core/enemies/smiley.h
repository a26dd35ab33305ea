// CSmiley: the brute that hunts the hero, punches, grabs and squeezes its victim in its right hand. Only
// hits of the lower damage types hurt it; the elephant gun does from its third hit on, each further hit
// cutting a limb. Two model variants cannot be hurt at all. While "Capture" holds it stops hunting.
#pragma once

#include "core/character/enemy.h"

constexpr int kSmileyParts = 11;
constexpr int kSmileyBones = 12;

class CSmiley : public CEnemy {
    DECLARE_ACTOR_TYPE(CSmiley)

    // The part slots, in the order of the model's part names.
    enum { eLArm, eL4Arm, eRArm, eR4Arm, eRThigh, eRShin, eLThigh, eLShin, eAss, eTorso, eHead };
    // The bone slots of the class-wide table.
    enum {
        bHead,
        bLForeArm,
        bRForeArm,
        bLUpperArm,
        bRUpperArm,
        bLFoot,
        bRFoot,
        bLHand,
        bRHand,
        bSpine,
        bSpine1,
        bSpine2
    };
    static int bones[kSmileyBones]; // class-wide, filled by every set-up

    float punchTimer = 0.0f;
    float smileyGuardDistance = 100.0f; // its own chase range, saved as "guardDistance"
    int parts[kSmileyParts] = {};
    int squeezeCount = 0;
    int bigGunHits = 0;
    float bigGunCooldown = 0.0f;
    int variant = 1; // 1 normal; 2 "smiley2.dfm" and 3 "smiley3.dfm" cannot be hurt

    CSmiley();

    void setup() override;
    void process(float dt) override;
    int getTargetPoints(CVector* out) override;
    void archive() override;
    int takeHit(SDamageInfo* damage) override;
    int pushedBy(CVantorActor* pusher, const CVector& point) override;
    virtual int smileyExtra() { return 0; }

    bool partOn(int slot) const { return parts[slot] >= 0 && isPartOn(parts[slot]); }

  private:
    void handleSignal(int signal);
    void think(int state, float dt);
    void strikeVictim();
    void letGo();
    bool headingWithin(const CVector& point, float limit) const;
};
