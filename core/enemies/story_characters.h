// The story characters with one special behaviour each: Ezra, who waits behind his pane of glass until the
// script has him killed; the high priest, who cannot be hurt and bursts apart when the script says so; and
// the two musicians, who play holding their instruments and drop dead when shot.
#pragma once

#include "core/character/npc.h"

class CEzra : public CNPC {
    DECLARE_ACTOR_TYPE(CEzra)
    char killCondition[kCharacterTextSize] = "killEzra";
    int queuedForDeletion = 0; // signal 666 may come twice before the mission empties its queue

    CEzra();
    void setup() override;
    void process(float dt) override;
};

class CHighPriestOfGardath : public CNPC {
    DECLARE_ACTOR_TYPE(CHighPriestOfGardath)
    char killCondition[kCharacterTextSize] = "killPriest";

    CHighPriestOfGardath();
    void process(float dt) override;
    int takeHit(SDamageInfo* damage) override;
    void archive() override;
};

// The musicians' common part: both hand bones, hit points only, death in motion state 3.
class CMusician : public CNPC {
  public:
    int leftHand = -1;
    int rightHand = -1;
    void setup() override;
    int takeHit(SDamageInfo* damage) override;
};

class CBassPlayer : public CMusician {
    DECLARE_ACTOR_TYPE(CBassPlayer)
    CBassPlayer();
    CXForm getCarryObjToBodyXForm(int hand) override;
};

class CDrummer : public CMusician {
    DECLARE_ACTOR_TYPE(CDrummer)
    CDrummer();
    void setup() override;
    CXForm getCarryObjToBodyXForm(int hand) override;
};
