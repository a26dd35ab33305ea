// CCrossbow: one stake per pull along the shot trace's stake form, the string drawn back over the fire
// delay, and a small flame on the bolt while fire stakes are loaded and the bow is drawn and cocked.
#pragma once

#include "core/actor/weapon.h"
#include "core/items/flame.h"

class CCrossbow : public CWeapon {
    DECLARE_ACTOR_TYPE(CCrossbow)
    int boltFlameLit = 0; // the bolt's flame shows this frame
    CFlame boltFlame;     // driven here; never set up

    CCrossbow();
    // The base, then the bolt flame: placed at the muzzle, lit or hidden, processed; the bow is drawn in
    // the second pass only while it shows.
    void process(float dt) override;
    // The model at the string's frame: 0 right after a shot, 11 when cocked.
    int render() override;
    int renderSecondPass() override;
    // 1 when a stake left; 0 when empty (silently) or refused by a character first in line.
    int fire() override;
    // A fresh randomFloat(10, 15).
    float getShotDamage() override;

    // The string's frame for a fire delay: trunc((0.666 - delay) / 0.666 x 11).
    static int stringFrame(float fireDelay);
};
