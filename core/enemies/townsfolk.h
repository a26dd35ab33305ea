// CBasicNPC: a friend of the hero on the basic enemy's state machine. It starts in "Animation" playing the
// motion the script gives it, is never picked by the hero's automatic aim and counts only non-friends as
// foes. The townsfolk COstrow, CSearchParty, CHarwick and CGrandma are a model, a cloth and a few defaults
// on it; Grandma holds what she carries in her right hand and a broom at its own angle.
#pragma once

#include "core/character/basic_enemy.h"

class CBasicNPC : public CBasicEnemy {
    DECLARE_ACTOR_TYPE(CBasicNPC)

    CBasicNPC();

    int getTargetPoints(CVector* out) override;
    int isFoe(CVantorActor* actor) override;
    int thinkExtra(float dt) override;
    void stateTable(float dt, int mode) override;
    void handleMotionSignal(int signal) override;
    void deathState(float dt) override;

  protected:
    // The family's common defaults: model, cloth (none for nullptr), turn factor and the four motions.
    void setTownsfolk(const char* model, const char* cloth, int stand, int walk, int nearChase, int farChase);
};

// The four townsfolk never count as dying or dead, and keep the leader they follow when they die.
class CTownsfolk : public CBasicNPC {
  public:
    int getDeathState() override { return 0; }
    void deathState(float dt) override;
};

class COstrow : public CTownsfolk {
    DECLARE_ACTOR_TYPE(COstrow)
    COstrow();
    // The coat trails against the movement in every state.
    int thinkExtra(float dt) override;
};

class CSearchParty : public CTownsfolk {
    DECLARE_ACTOR_TYPE(CSearchParty)
    CSearchParty();
};

class CHarwick : public CTownsfolk {
    DECLARE_ACTOR_TYPE(CHarwick)
    CHarwick();
};

class CGrandma : public CTownsfolk {
    DECLARE_ACTOR_TYPE(CGrandma)
    CGrandma();
    // Hand 0 moves to "Bip01 R Hand" (fatal when the body lacks it).
    void setup() override;
    // A held box actor whose model is "BROOM.KFM" (any case) sits at the broom's angle on the hand's bone.
    CXForm getCarryObjToBodyXForm(int hand) override;
};
