// CHeroPlaceholder: the marker a mission file places where a hero appears; at mission start it makes
// the hero of its class. Draws nothing.
#pragma once

#include "core/actor/actor.h"

class CHero;

class CHeroPlaceholder : public CVantorActor {
    DECLARE_ACTOR_TYPE(CHeroPlaceholder)
    CHeroPlaceholder();
    ~CHeroPlaceholder() override = default;

    int index = 0;
    char heroName[32] = "CRook";

    int renderSecondPass() override { return 0; }
    CBoundingBox3D getLocalBox() override;
    void archive() override;
    // A hero of the class heroName (the stand-in hero while that class is not built) at this marker,
    // uniquely named; the caller adds it to the mission. Fatal when it cannot be made.
    CHero* createHero();
    // The same for a given hero class (the mission's hero class table decides which one).
    CHero* createHeroOfClass(const char* className);
};
