// The table of kept actor references: for each class that keeps hold of another actor, its owner is made
// and pointed at a target, the target is freed through the mission's delete queue, and the owner plays on
// for 90 frames, each followed by the reference check of its block. A world mixes this in with its own
// fixture and says how one frame of an owner runs.
#pragma once

#include "core/actor/actor.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

struct SKeptReference {
    std::string what;
    std::function<CVantorActor*()> owner;  // made, set up and in the set
    std::function<CVantorActor*()> target; // made and in the set
    std::function<void(CVantorActor* owner, CVantorActor* target)> point;
    std::function<CVantorActor*(CVantorActor* owner)> read;
    std::string fatal;       // what a freed target ends the game with; empty: it plays on
    bool foundAgain = false; // the owner looks for another such actor: none or a live one at the end
};

// The reference as its field holds it: plain or typed.
inline void pointAt(ActorRef& ref, CVantorActor* target) {
    ref = target;
}
template <class T> void pointAt(TActorRef<T>& ref, CVantorActor* target) {
    ref = static_cast<T*>(target);
}

// Point and read for a reference reached from the owner (`field` answers the reference of an owner).
template <class Owner, class Field> void reachedBy(SKeptReference& row, Field field) {
    row.point = [field](CVantorActor* owner, CVantorActor* target) {
        pointAt(field(static_cast<Owner*>(owner)), target);
    };
    row.read = [field](CVantorActor* owner) -> CVantorActor* {
        return field(static_cast<Owner*>(owner)).get();
    };
}

// Where a row's owner stands, and its target beside it.
const CVector kOwnerAt(0, 0, 0), kTargetAt(3, 0, 3);

class CKeptReferenceWorld {
  protected:
    virtual ~CKeptReferenceWorld() = default;
    // One frame of the owner (and whatever its world moves each frame).
    virtual void frame(CVantorActor* owner) = 0;
    // What the world does with an owner once it is made (a hero stands on the floor as the local hero).
    virtual void placed(CVantorActor*) {}

    // The actors in the set, published as the mission's next pass would.
    std::vector<CVantorActor*> present;
    // Those of them the fixture owns (its heroes): in the set, never freed by the rows.
    std::vector<CVantorActor*> kept;
    void publish();
    // A fixture's actor into the set only.
    void keep(CVantorActor* actor);
    // Into the mission and the set (the mission names it when it has no name).
    CVantorActor* enter(CVantorActor* actor, const CVector& at);
    template <class T>
    T* make(const CVector& at, const std::function<void(T&)>& before = nullptr, bool setUp = true) {
        auto* actor = new T;
        actor->position = at;
        actor->updateOrientation();
        if (before) before(*actor);
        if (setUp) actor->setup();
        enter(actor, at);
        return actor;
    }
    // Out of the set and freed through the mission's delete queue.
    void freeThroughQueue(CVantorActor* actor);
    // A row whose owner is a T made at kOwnerAt (`before` runs ahead of its set-up) and whose target is a U
    // made at kTargetAt (set up when asked); `field` answers the owner's reference.
    template <class T, class U, class Field>
    SKeptReference row(const std::string& what, Field field, const std::function<void(T&)>& before = nullptr,
                       bool targetSetUp = false) {
        SKeptReference r;
        r.what = what;
        r.owner = [this, before] {
            lastOwner = make<T>(kOwnerAt, before);
            placed(lastOwner);
            return lastOwner;
        };
        r.target = [this, targetSetUp] { return make<U>(kTargetAt, nullptr, targetSetUp); };
        reachedBy<T>(r, field);
        return r;
    }
    CVantorActor* lastOwner = nullptr; // the last row owner made

    // Plays each row in turn; every owner and target is gone afterwards.
    void runRows(const std::vector<SKeptReference>& rows);
};
