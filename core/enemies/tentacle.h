// CTentacle: the fixed monster hidden in a grave that rises when a living target comes within reach, turns
// to it, lashes out, seizes it at the tip, drags it off and destroys it. It never walks.
#pragma once

#include "core/character/enemy.h"
#include "core/math/xform.h"

class CTentacle : public CEnemy {
    DECLARE_ACTOR_TYPE(CTentacle)
    static constexpr int kTipBones = 4;

    float restTimer = 0.0f;         // seconds before it may rise again
    float upTimer = 0.0f;           // seconds risen in the current rise
    ActorRef graveActor;            // forgotten once used
    float holdBlend = 0.0f;         // 0..1: the seized victim slides onto the tip
    CXForm holdStart{};             // the victim in the tip's frame when seized
    CXForm holdEnd{};               // holdStart without its translation
    static int tipBones[kTipBones]; // "bipp02", "bipp05", "bipp06", "bipp09"

    CTentacle();
    void setup() override;
    void process(float dt) override;
    int render() override;
    int isDormant() override;
    void archive() override;
    int pushedBy(CVantorActor* pusher, const CVector& point) override;

    // The first character of the set other than itself of the class expression whose distance, its height
    // counted three times, is below the guard distance becomes the victim; whether one was found.
    bool findVictim(const char* classes);
    // The tip in model space: the half-way blend of the half-way blends of the four tip bones.
    CXForm tipXForm() const;
    // The tentacle's own model-to-world transform.
    CXForm worldXForm() const;

  private:
    void seize();
    // Turns toward the victim by at most rate x dt.
    void turnToVictim(float rate, float dt);
};
