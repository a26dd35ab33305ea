// CRobin: a small ghostly girl on the hero's side, drawn translucent. She plays scripted animations, can
// chase a victim and strike it, carries a bowl or a doll in her right hand, and wears two particle effects
// the script starts and stops: a cloud of embers around her (system 0) and a wide ring (system 1).
#pragma once

#include "core/enemies/townsfolk.h"

class CRobin : public CBasicNPC {
    DECLARE_ACTOR_TYPE(CRobin)

    int robinHeadBone = -1; // "Bip01 Head"
    int handBone = -1;      // "Bip01 R Hand"

    CRobin();
    ~CRobin() override;

    void setup() override;
    int renderSecondPass() override;
    CXForm getCarryObjToBodyXForm(int hand) override;

    int thinkExtra(float dt) override;
    void stateTable(float dt, int mode) override;

    virtual void meleeAttack();

  private:
    void emitEmbers();
    void emitRing();
};
