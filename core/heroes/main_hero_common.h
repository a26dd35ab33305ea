// What both main heroes (CRook and CDrifter) do alike, each routine fed by a small description of the
// hero's class: his class-wide bones and his upper-body layer actions.
#pragma once

#include "core/heroes/rook.h"

// One upper-body layer action: from and to layer state, the draw motion, and whether it runs one way.
struct SMainHeroLayerAction {
    int from, to;
    const char* motion;
    int oneWay;
};

// A main hero class as the shared routines see it.
struct SMainHeroClass {
    SRookBones* bones; // the class-wide bones (the last set-up wins)
    const SMainHeroLayerAction* layerActions;
    int layerActionCount;
};

// Adds the class's layer actions to the hero in table order.
void mainHeroAddLayerActions(CCharacter& hero, const SMainHeroClass& heroClass);

// Looks up the class's bones and turn motions in the hero's skeleton (fatal on a missing one), binds the
// hands to the hand bones, and records where the right hand and upper arm stand at frame 22 of "pickup".
void mainHeroFindBones(CCharacter& hero, const SMainHeroClass& heroClass, CVector& pickupHandPos,
                       CVector& pickupArmPos);

// One step of the glide onto a ladder: moves the hero by the share of the rest of snapMove that dt covers
// of the remaining snap time, and turns him that share of the way to snapHeading. Nothing while the snap
// time is over.
void mainHeroLadderGlide(CCharacter& hero, float dt, float& snapTime, CVector& snapMove, float snapHeading);

// Letting go of a hand or a held actor: when it is the drawn weapon, the weapon is forgotten and put away
// (setWeaponDrawn(0)) before the character lets go.
void mainHeroReleaseHand(CHero& hero, ActorRef& weapon, int hand, const CVector* releaseVector);
void mainHeroDropHeldActor(CHero& hero, ActorRef& weapon, CVantorActor* actor);

// The main hero's part of the mission reset, after the hero base's: no ladder to descend, no weapon, no
// pending action, the first layer action, and standing where he has motions.
void mainHeroResetForMission(CHero& hero, ActorRef& ladderToDescend, ActorRef& weapon, int& actionPending);

// Advances the hero's motions by dt and hands every signal they pass to onSignal in frame order, for at
// most 64 passes. Nothing without motions.
template <class OnSignal> void mainHeroAdvanceMotion(CCharacter& hero, float dt, OnSignal onSignal) {
    constexpr int kMaxSignalPasses = 64;
    if (!hero.modelInstance.getMotionList()) return;
    float remaining = dt;
    for (int pass = 0; pass < kMaxSignalPasses && remaining > 0.0f; ++pass) {
        const int signal = hero.modelInstance.advance(&remaining);
        if (signal != 0) onSignal(signal);
    }
}

// The weight of a motion state and the current motion's state: 0 and -1 without motions.
float mainHeroStateWeight(const CCharacter& hero, int state);
int mainHeroCurrentState(const CCharacter& hero);
