// Stand-ins around the hero base until the heroes and enemies land: one creatable stand-in hero on the
// real CHero (made for every hero class name that is not registered) and the basic enemy's allegiance.
// The heroes issue replaces the stand-in hero; the enemies issue the allegiance.
#pragma once

#include "core/actor/weapon.h"
#include "core/character/hero.h"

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

// An actor of the named hero class; the stand-in hero when the class is not registered or not a CHero.
// Null only when creation fails.
CHero* seamCreateHeroOfClass(const char* className);

// CLucinda's dynamite throw velocity, kept for the stand-in stick until the dynamite class lands (it
// owns the field): written while her throw charges; a stick with a non-zero velocity is moving.
void seamSetDynamiteThrowVelocity(CWeapon* stick, const CVector& velocity);
CVector seamDynamiteThrowVelocity(CWeapon* stick);
int seamDynamiteIsMoving(CWeapon* stick);
