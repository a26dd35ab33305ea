// CWerewolf: a fast beast that idles or patrols upright or on all fours, chases with lunges, bites and
// claws, eats its kill and growls. Type 1 lunges from closer; type 2, the alpha, alternates between chasing
// and running to one of two way points behind its victim. A chain anchor holds it: a trap pins it in place,
// any other anchor keeps its head within the chain's length.
#pragma once

#include "core/character/enemy.h"
#include "sound/sfx_handle.h"

#include <initializer_list>

class CWerewolf : public CEnemy {
    DECLARE_ACTOR_TYPE(CWerewolf)

    enum { bSpine3, bLFinger, bRFinger, bJaw, bHead, kWerewolfBones };

    int type = 0; // 0 plain, 1 short reach, 2 alpha
    int bones[kWerewolfBones] = {-1, -1, -1, -1, -1};
    int lightUpEyes = 1;
    SfxHandle growlSound = 0;
    float growlTimer = 0.0f;
    SfxHandle crySound = 0;
    SfxHandle eatSound = 0;
    ActorRef chainAnchor; // the actor holding the werewolf's chain; none when free
    float chainLength = 5.0f;
    ActorRef alpha1, alpha2;
    int phase = 0;
    float phaseTimer = 10.0f;
    float eyePhase = 0.0f;

    CWerewolf();

    void setup() override;
    void process(float dt) override;
    int getTargetPoints(CVector* out) override;
    // The glowing eyes (lit 1.6 s of every 2), then the character's second pass.
    int renderSecondPass() override;
    void archive() override;
    int takeHit(SDamageInfo* damage) override;
    int getDeathState() override;
    void walkTo(CVantorActor* destination, float stopDistance, float farDistance) override;

    // The motion state the body plays now (-1 without motions).
    int state() const;
    // Holds the head within the chain (a trap on the ground pins the body to it).
    void applyChain();
    void growl();

  private:
    void drawEyes();
    void handleSignal(int signal);
    void strikeBones(std::initializer_list<int> which, float margin);
    void chase(int s, float dt);
    bool anchoredByTrap() const;
    // With an anchor, a victim beyond the guard distance or 32 is let go.
    bool tooFarForChain() const;
    bool anotherWerewolfLunging() const;
    bool queuedForDeletion = false;
};
