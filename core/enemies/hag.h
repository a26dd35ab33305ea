// CHag: an old crone on the basic enemy. Outside fire she takes a tenth of every hit and heals herself all
// the time she is hurt; only while she burns does a hit count in full. She chases her victim and fights
// with a far and a near hand attack, and wears a dress, hair and a shawl of cloth.
#pragma once

#include "core/character/basic_enemy.h"
#include "sound/sfx_handle.h"

class CHag : public CBasicEnemy {
    DECLARE_ACTOR_TYPE(CHag)

    int headBone = -1;       // "Bip01 Head"
    int handBone = -1;       // "Bip01 R Hand": the striking hand
    SfxHandle healSound = 0; // the healing sound while it plays

    CHag();
    ~CHag() override;

    void setup() override;
    int renderSecondPass() override;
    int takeHit(SDamageInfo* damage) override;
    int getDeathState() override;

    int thinkExtra(float dt) override;
    void burnState(float dt) override;
    void stateTable(float dt, int mode) override;
    void handleMotionSignal(int signal) override;
    void startBurning(const CVector& direction, float seconds) override;
    void deathState(float dt) override;

    virtual void hagAlert(float dt);
    virtual void meleeAttack();
    virtual void healing(float dt);

  private:
    // The self-healing of one step: hit points, the healing sound, the heal and ring particles.
    void heal(float dt);
};
