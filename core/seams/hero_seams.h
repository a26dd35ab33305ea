// Stand-in for the hero base until the heroes land: a minimal abstract CHero, a character (control record,
// aim mode, three inventories with the first one saved in its properties, no weapon drawn) and one
// creatable stand-in hero, made for every hero class name that is not registered. The heroes issue
// replaces this file.
#pragma once

#include "core/actor/actor.h"
#include "core/actor/inventory.h"
#include "core/character/character.h"

class CHero : public CCharacter {
    DECLARE_ACTOR_TYPE(CHero)
    CHero();
    ~CHero() override; // clears every hero slot that points to this hero

    int controlType = 2;
    int aimMode = 0;
    int steeredFromNetwork = 0;
    int weaponDrawn = 0;
    CInventory inventory[3];

    int isWeaponDrawn() const { return weaponDrawn; }
    // The character's set-up, then the first inventory's items.
    void setup() override;
    virtual void resetForMission() {}
    void archive() override;
};

class CStandInHero : public CHero {
    DECLARE_ACTOR_TYPE(CStandInHero)
    // Runs the first inventory's battery and timers with the frame.
    void process(float dt) override;
};

// An actor of the named hero class; the stand-in hero when the class is not registered or not a CHero.
// Null only when creation fails.
CHero* seamCreateHeroOfClass(const char* className);

// Hero list queries over the mission's heroes. closestHeroToPoint: the hero with the smallest 3D distance
// (the first of equals); fatal "closestHeroToPoint - no heros!" with none. isHeroInCylinder: 1 when some hero
// is within halfHeight vertically and closer than radius horizontally.
CHero* closestHeroToPoint(const CVector& point);
int isHeroInCylinder(const CVector& point, float radius, float halfHeight);
// 1 when some hero is closer than the radius (3D), else 0.
int isHeroNearPoint(const CVector& point, float radius);
