// CCommodore: the smallest of the companion heroes, with nothing beyond the companion frame.
#pragma once

#include "core/heroes/companion.h"

class CCommodore : public CCompanionHero {
    DECLARE_ACTOR_TYPE(CCommodore)

    CCommodore();
    const SCompanionTraits& traits() const override;
    void setup() override;
    void process(float dt) override;

  protected:
    // Signals 100 and 101 are dropped; the rest are the character's motion events.
    void handleSignal(int signal) override;
};

extern const SCompanionTraits kCommodoreTraits;
