// CCross, the holy cross: a melee weapon that charges while a living character holds it, shows the charge
// as a pulsing glow and glints from its arms, and on release sets the burning monsters near it alight.
#pragma once

#include "core/items/melee.h"

class CCross : public CMelee {
    DECLARE_ACTOR_TYPE(CCross)
    float charge = 0.0f;     // 0..1: chargeTime / 5
    float chargeTime = 0.0f; // seconds, 0..5
    float glow = 0.7f;       // the light's pulse factor
    float pulseTime = 0.0f;  // within the 2-second pulse
    float blastStrength = 0.0f;
    float blastTimer = 0.0f; // set by a release; the next process throws the ring
    int lightAdded = 0;

    CCross();

    // The weapon base's, then drawn in the translucent pass (where the glow light is placed).
    void setup() override;
    // Charge, pulse, the weapon base's process, then (outside weapon state 1) glints and the blast ring.
    void process(float dt) override;
    int render() override;
    // Places the glow light shared by every cross; answers whether the cross was drawn.
    int renderSecondPass() override;

    // Called by the hero's attack: the blast sound, and every living monster of the AI family that can
    // burn within charge x 15 (horizontally) burns for charge x 5 s and takes the carrier as its victim.
    // Refused while the last release's ring is pending.
    void releaseBlast();
};

// The one glow light of every cross.
extern SPointLight gCrossLight;
