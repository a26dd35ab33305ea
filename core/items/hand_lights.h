// The lights a hero carries in hand in place of a gun: the flashlight (a holder for the hero's flashlight
// light, aimed through the weapon base) and the lantern, lit while a hero carries it with the flashlight
// switched on: a flickering spot from the shared flashlight light and a small cone of light.
#pragma once

#include "core/actor/weapon.h"

class CVantorLight;

class CFlashlight : public CWeapon {
    DECLARE_ACTOR_TYPE(CFlashlight)
    CFlashlight();
    // Model space: (half the box's maximum x, its maximum y - 0.2, its maximum z).
    CVector getMuzzlePoint() override;
    int fire() override { return 0; }
    float getShotDamage() override { return 0.0f; }
    void drawLaserSight() override {}
};

class CLantern : public CWeapon {
    DECLARE_ACTOR_TYPE(CLantern)
    float flickerTimer = 0.0f; // seconds to the next flicker step
    CVector lightPosition{0.0f, 0.0f, 0.0f};
    CVector lightOrientation{0.0f, 0.0f, 0.0f}; // Euler angles (pitch, heading, bank)
    float lightReach = 0.0f, lightFov = 0.0f;
    float flicker = 0.0f;    // the current flicker factor
    float brightness = 0.0f; // lit while above 0
    // The hero's flashlight light as the game built it (its buffers are the game's; never set up here).
    CVantorLight* light;

    CLantern();
    // The base, then drawn in the second pass.
    void setup() override;
    // The base; then lit (brightness 1) while a hero carries it with the flashlight switched on: the
    // flicker steps, the light placed and added to the set's dynamic lights. Unlit: no second pass.
    void process(float dt) override;
    // Places the light first when lit, then the base.
    int render() override;
    // The cone of the lit lantern's light; 0 while unlit.
    int renderSecondPass() override;
    // 3 for anyone: carried in a hand, never put into an inventory.
    int canBePickedUpBy(CVantorActor*) override { return 3; }
    CVector getMuzzlePoint() override;
    int fire() override { return 0; }
    float getShotDamage() override { return 0.0f; }
    void drawLaserSight() override {}

  private:
    void placeLight();
};
