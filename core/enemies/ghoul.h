// CGhoul: the flesh-eating monster the other monsters copy. Driven by its body's motion states: it chases,
// swipes, grabs and bites, loses limbs, dies and rises while it has lives, hides at a dark way point to
// heal, turns berserk when hit while hiding, and feeds on a dead hero.
#pragma once

#include "core/character/enemy.h"
#include "sound/sfx_handle.h"

constexpr int kGhoulParts = 11;

class CGhoul : public CEnemy {
    DECLARE_ACTOR_TYPE(CGhoul)

    // The part slots, in the order of kGhoulPartNames.
    enum {
        eRHighArm,
        eRLoArm,
        eLHighArm,
        eLLoArm,
        eRThigh,
        eRShin,
        eLThigh,
        eLShin,
        eLoTorso,
        eHighTorso,
        eHead
    };
    // The bone slots, in the order of kGhoulBoneNames.
    enum {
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
        bSpine2,
        kGhoulBones
    };
    static int bones[kGhoulBones]; // class-wide, filled by every set-up
    static const CVector leftHandOffset;
    static const CVector rightHandOffset;

    SfxHandle walkSound = 0;
    int burpTimer;  // ticks of 1/65536 s
    int spasmTimer; // ticks
    int ariseTimer = 10 * 65536;
    int feedMotion = -1; // 13 or 14, 0 none, -1 not chosen
    float flinchWeight = 0.0f;
    int flinchMotion = 0;
    int livesLeft;
    int spasmCount = 2;
    int parts[kGhoulParts] = {};
    SfxHandle alertSound = 0, madSound = 0, dieSound = 0;
    float idleTimer = 0.0f;
    ActorRef darkPoint;
    float hideTimer = 0.0f;
    int berserk = 0;
    float stuckTimer = 0.0f;
    CVector lastPosition{0, 0, 0};

    CGhoul();

    void setup() override;
    void process(float dt) override;
    void renderToBackground(int flag) override;
    int getTargetPoints(CVector* out) override;
    void archive() override;
    int takeHit(SDamageInfo* damage) override;
    int getPushTarget(CVector* outPoint) override;
    CVector getEyePoint() override;

    // Picks the last reachable free "darkPoint*" way point as darkPoint every 1..2 s (not while berserk).
    void findDarkWayPoint(float dt);

    bool partOn(int slot) const { return isPartOn(parts[slot]); }
    CVector boneWorld(int slot, const CVector& offset = CVector(0, 0, 0)) const {
        return boneToWorld(bones[slot], offset);
    }

  private:
    void handleSignal(int signal);
    // The AI by the current state; answers the approach distance (-1 none).
    float think(int state, float dt);
    void chase(int state, float dt);
    void lieDead(float dt);
    void rise();
    void pickAttack();
};
