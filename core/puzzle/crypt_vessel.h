// CCryptVessel: one of the magic vessels of the river-crossing riddle. The hero carries them one at a time
// between their start and end markers; a vessel left on one of its places with its prey in reach, and the
// hero and its neutral partner farther away, devours the prey, which fades and returns to its start. Three
// vessels on their end places win. Each shows an orb above its base: clouds, a flame or water.
#pragma once

#include "core/actor/actor.h"
#include "core/items/flame.h"
#include "core/model/keyframed_manager.h"

class CActorDestination;

class CCryptVessel : public CVantorActor {
    DECLARE_ACTOR_TYPE(CCryptVessel)
  public:
    CKeyFramedModelInstance model; // the base
    ActorRef carrier;
    ActorRef prey;    // only another CCryptVessel counts
    ActorRef neutral; // only another CCryptVessel counts
    char destroyedEvent[100] = "none";
    char winEvent[100] = "none";
    ActorRef startLoc, endLoc; // only CActorDestination markers count
    float eatDistance = 10.0f;
    int visualType = 0; // 0 clouds, 1 flame, 2 water
    int state = 0;      // 0 resting, 1 devoured, 2 returning, 3 misplaced
    float timer = 0.0f;
    int skipStep = 1; // the step after construction or set-up does nothing
    CFlame flame;     // driven here for visual type 1; never in the mission
    float cloudSpin = 0.0f;
    CKeyFramedModelInstance orbModel;
    int visible = 1;
    float waterFrame = 0.0f; // 0..16
    int finished = 0;

    CCryptVessel();
    // Binds both models; a vessel within 0.5 of its start marker snaps onto it; the flame is prepared.
    // References of the wrong class are reported on the console and count as none.
    void setup() override;
    void process(float dt) override;
    // The base at full shade, or fading while devoured or returning; answers (and keeps) the visibility.
    int render() override;
    // The flame and the orb, only when the base was visible.
    int renderSecondPass() override;
    void renderToBackground(int) override {}
    // The base model's box of its first frame.
    CBoundingBox3D getLocalBox() override;
    CollisionType getCollisionInfo(SCollisionInfo*) override;
    // 4 for a hero while the riddle is unsolved and the vessel rests; else 0.
    int canBePickedUpBy(CVantorActor* actor) override;
    void pickedUp(CVantorActor* by) override { carrier = by; }
    // Stands upright, no longer carried.
    void dropped(const CVector* vector) override;
    CVantorActor* getCarrier() override { return carrier.get(); }
    // A loaded state outside 0..3 rests; a timer that is not a number is 0.
    void archive() override;

    CCryptVessel* preyVessel() const;
    CCryptVessel* neutralVessel() const;
    CActorDestination* startMarker() const;
    CActorDestination* endMarker() const;
    // Whether the place's marker reports its actor arrived; none is never occupied.
    static bool occupied(const CActorDestination* marker);
    // Takes the start marker's position and orientation; stays where it is without one.
    void returnToStart();
    // The orb's texture name for the current visual type and water frame.
    void orbTextureName(char* out, int size) const;

    // The misplaced vessel's blast; tests record it.
    virtual void explode(const CVector& point);

  private:
    // False while a devoured vessel is still fading (the step ends there).
    bool processState(float dt);
    void processPlaces();
};
