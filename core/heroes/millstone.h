// CMillstone: a companion hero who fights with his fists, alternating left and right punches; swing and
// punch sounds come from his motions' signals.
#pragma once

#include "core/heroes/companion.h"

class CMillstone : public CCompanionHero {
    DECLARE_ACTOR_TYPE(CMillstone)
    int punchSide = 0; // 0: the next punch is state 15, 1: state 14

    CMillstone();
    const SCompanionTraits& traits() const override;
    void setup() override;
    void process(float dt) override;
    // A blow of 10 at the hand bone's point to every other character of the set whose shape it is in.
    void punch(int handBone);
    // Within 40 of the listener.
    bool nearListener() const;

  protected:
    void handleSignal(int signal) override;
    int attackState(int wanted) override;
    void moveStepFrame(float dt) override;
    bool skipsHeadLook() const override;
};

extern const SCompanionTraits kMillstoneTraits;
