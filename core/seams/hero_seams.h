// Stand-in for the hero base until the heroes land: a minimal abstract CHero (control record, aim mode,
// death state 0, a carried-item list in place of the inventory) and one creatable stand-in hero, made
// for every hero class name that is not registered. The heroes issue replaces this file.
#pragma once

#include "core/actor/actor.h"

constexpr int kStandInMaxItems = 100;

class CHero : public CVantorActor {
    DECLARE_ACTOR_TYPE(CHero)
    CHero();
    ~CHero() override; // clears every hero slot that points to this hero

    int controlType = 2;
    int aimMode = 0;
    int steeredFromNetwork = 0;
    // Carried items (what the first inventory will hold), in order.
    int itemCount = 0;
    CVantorActor* items[kStandInMaxItems] = {};

    int getDeathState() const { return 0; }
    virtual void resetForMission() {}
    void archive() override;
};

class CStandInHero : public CHero {
    DECLARE_ACTOR_TYPE(CStandInHero)
};

// An actor of the named hero class; the stand-in hero when the class is not registered or not a CHero.
// Null only when creation fails.
CHero* seamCreateHeroOfClass(const char* className);
