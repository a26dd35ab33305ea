// Stand-ins for the props the characters and heroes use until the items, props and enemies land: the
// flame a character's body fires are drawn with, the place a carried object goes, and the vehicle and
// mobster the hero's aim skips. The door and lever a hero operates are the real ones. The items and
// enemies issues replace this file.
#pragma once

#include "core/actor/actor.h"
#include "core/character/character.h"
#include "core/items/door.h"
#include "core/items/lever.h"
#include "core/seams/box_actor_seams.h"
#include "sound/sfx_handle.h"

class CPathMap;

// A burning flame: its fields, set-up, frame and translucent pass as far as an embedding owner drives them.
class CFlame : public CVantorActor {
    DECLARE_ACTOR_TYPE(CFlame)
    CVector flameSize{1.0f, 2.0f, 1.0f};
    float phase = 0.0f; // random in [0, 8) at construction
    int whichFlame = 0;
    float globeScalar = 1.0f;
    SfxHandle sfxHandle = 0;
    int flameState = 1; // 1 burning, 0 out
    char onEvent[100] = "";
    char offEvent[100] = "";
    float intensity = 0.5f;
    float randomness = 0.05f;
    int burnHero = 0;
    int burnEnemy = 0;
    int visible = 1;
    int mirrored = 0;
    int recomputeVisibility = 1;
    int enemyIndex = 0;
    int torchSoundOwner = 0;

    CFlame();
    void setup() override;
    // While burning: the phase runs at 16 frames a second, wrapping at 8, and the flame stands upright.
    void process(float dt) override;
    // Stand-in: no sprite is drawn; answers visible while burning, 0 when out.
    int renderSecondPass() override;
    CBoundingBox3D getLocalBox() override;
    CollisionType getCollisionInfo(SCollisionInfo*) override { return eCollisionNone; }
    void archive() override;
};

// An invisible marker where an actor, or any actor of a class expression, is to be placed.
class CActorDestination : public CVantorActor {
    DECLARE_ACTOR_TYPE(CActorDestination)
    ActorRef destActor;
    char destClass[40] = "";
    int arrived = 0;
    char whatEvent[100] = "none";
    int persistantEventFlag = 1;
    int firstFrame = 1;

    // 0 while arrived. With no destClass: whether the actor is destActor; else whether it matches
    // destClass (it then becomes destActor).
    int accepts(CVantorActor* actor);
    CollisionType getCollisionInfo(SCollisionInfo*) override { return eCollisionNone; }
    void archive() override;
};

// A car that brings mobsters (stand-in: nothing but its class).
class CVehicle : public CVantorActor {
    DECLARE_ACTOR_TYPE(CVehicle)
};

// A gangster enemy (stand-in: riding in a vehicle or not).
class CMobster : public CCharacter {
    DECLARE_ACTOR_TYPE(CMobster)
    ActorRef vehicle;
    int inVehicle = 0; // non-zero while it rides a vehicle
    void archive() override;
};

// --- Stand-ins for the main hero until the platform, fire and boxactor issues land: the ladder, the
// crate, the light actor and the crypt vessel. ---
class CLadder : public CVantorActor {
    DECLARE_ACTOR_TYPE(CLadder)
    CVector ladderSize{2.0f, 12.0f, 0.5f}; // y is the height
    int groundType = 0;
    // Actor space: the top of the ladder.
    CVector topPoint() const { return CVector(0, ladderSize.y, 0); }
    int getGroundType() override { return groundType; }
    CBoundingBox3D getLocalBox() override;
    void archive() override;
};

class CCrate : public CBoxActor {
    DECLARE_ACTOR_TYPE(CCrate)
    int canBePickedUpBy(CVantorActor* actor) override { return standInPickUpKind(actor) ? 4 : 0; }
};

class CLightActor : public CBoxActor {
    DECLARE_ACTOR_TYPE(CLightActor)
    int on = 0;
    int lightType = 1; // 1 the flashlight model, 2 the lantern model, 3 another light
    void archive() override;
};

class CCryptVessel : public CVantorActor {
    DECLARE_ACTOR_TYPE(CCryptVessel)
    CKeyFramedModelInstance model;
};
