// Stand-ins around the hero base until the heroes and enemies land: one creatable stand-in hero on the
// real CHero (made for every hero class name that is not registered) and the basic enemy's allegiance.
// The heroes issue replaces the stand-in hero; the enemies issue the allegiance.
#pragma once

#include "core/character/hero.h"

#include <cstdint>

// A stand-in hero: never draws a weapon unless told, searches for an action every 0.5 s, carries out a
// found action when fire is pressed, and picks up kinds 2 and 3 within 2 units, stowing them at once.
class CStandInHero : public CHero {
    DECLARE_ACTOR_TYPE(CStandInHero)
    int weaponDrawn = 0;

    // With no model the hero's block still carries a motion state: "STAND".
    CStandInHero();
    void setWeaponDrawn(int drawn) override { weaponDrawn = drawn; }
    int isWeaponDrawn() override { return weaponDrawn; }
    int canPickUp(CVantorActor* actor, int kind, float* bestDistance) override;
    // The first inventory's battery and timers, the action search and the fire press.
    void process(float dt) override;
};

// The game object's face drawing mode word (0 normally), read by the set's face drawing once that is
// built; the companion Mirela sets it to 2 for her blade pass and restores it.
extern int32_t gSeamFaceDrawingMode;

// An actor of the named hero class; the stand-in hero when the class is not registered or not a CHero.
// Null only when creation fails.
CHero* seamCreateHeroOfClass(const char* className);
