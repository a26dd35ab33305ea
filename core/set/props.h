// CProps: what the set and the actor base ask of the props among the game's classes (panes, triggers,
// flame cans): blasts and melee strikes on them, and the panes that are mirrors. The classes lend theirs at
// start-up (setProps); until then no actor is a prop and every call does nothing.
#pragma once

#include "core/math/vector.h"

class CVantorActor;
struct SMirror;

class CProps {
  public:
    // An explosion's blast of `amount` on an actor that is no character: a breakable pane shatters, a
    // trigger hurt by blasts takes the damage, a flame can ignites.
    virtual void blast(CVantorActor*, float) {}
    // A held weapon's strike on an actor that is no character, its tip at `tip` (world space): a trigger
    // that accepts the weapon's damage takes it, a pane is struck and a breakable one shatters.
    virtual void meleeHit(CVantorActor*, CVantorActor*, const CVector&, int) {}
    // 1 when the actor is no character but asks to be aimed at (a trigger shot at that says so).
    virtual int isAimTarget(CVantorActor*) { return 0; }
    // 1 when the actor is a pane (drawn into the backdrop after the blood and fire marks).
    virtual int isPane(CVantorActor*) { return 0; }
    // The pane's mirror when the actor is a pane that is a mirror, else null.
    virtual SMirror* mirrorOf(CVantorActor*) { return nullptr; }
    // The mirror pane's own drawing for the set's mirror pass.
    virtual void drawMirrorPane(CVantorActor*) {}

  protected:
    ~CProps() = default;
};

// The props in use: the do-nothing set until the classes lend theirs. Main thread only.
CProps& props();
// Lends the props (the caller keeps them alive); null puts the do-nothing set back.
void setProps(CProps* lent);
