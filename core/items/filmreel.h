// CFilmReel, a carried reel that names a movie, and CFilmProjector, the destination that plays the movie of
// the reel placed on it through the projected-movie filter, with its start, loop and end sounds.
#pragma once

#include "core/items/destination.h"
#include "core/model/keyframed_manager.h"
#include "sound/sfx_handle.h"

class CFilmReel : public CVantorActor {
    DECLARE_ACTOR_TYPE(CFilmReel)
    CKeyFramedModelInstance model;
    ActorRef carrier;
    char movieName[32] = "movie3";

    CFilmReel();
    void setup() override;
    int render() override;
    CBoundingBox3D getLocalBox() override;
    // A box while free, nothing while carried.
    CollisionType getCollisionInfo(SCollisionInfo*) override {
        return carrier.get() ? eCollisionNone : eCollisionBox;
    }
    int canBePickedUpBy(CVantorActor* actor) override;
    void pickedUp(CVantorActor* by) override { carrier = by; }
    void dropped(const CVector*) override { carrier = ActorRef(); }
    CVantorActor* getCarrier() override { return carrier.get(); }
    void archive() override;
};

// What the projector calls beyond the actor's own sound operations; tests replace them.
struct SProjectorHooks {
    int (*isSfxPlaying)(SfxHandle handle);
    void (*killSfx)(SfxHandle handle);
    void (*loadMovie)(const char* name); // null: the blank screen
};
extern SProjectorHooks gProjectorHooks;
const SProjectorHooks& defaultProjectorHooks();

class CFilmProjector : public CActorDestination {
    DECLARE_ACTOR_TYPE(CFilmProjector)
    CKeyFramedModelInstance model;
    ActorRef keyReel;
    char keyEvent[100] = "none";
    float reelAngle = 0.0f;
    int wasPlaying = 0;
    SfxHandle soundHandle = 0;

    CFilmProjector();
    void setup() override;
    // The reels turn and the movie plays while a reel is in place (as last frame's arrival saw it); then the
    // destination's step.
    void process(float dt) override;
    int render() override;
    CBoundingBox3D getLocalBox() override { return {{-1.0f, 0.0f, -0.1f}, {1.0f, 3.0f, 0.1f}}; }
    void archive() override;
};
