// Stand-ins for the props the characters and heroes use until the items, props and enemies land: the
// flame a character's body fires are drawn with, the door and lever a hero operates, the place a carried
// object goes, and the vehicle and mobster the hero's aim skips. The items and enemies issues replace
// this file.
#pragma once

#include "core/actor/actor.h"
#include "core/character/character.h"
#include "core/event/rule_list.h"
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

// A door a character can walk to and open, and a hero opens with the action button: where to stand,
// what to face, its state, lock, rules and open event, how a character may pass, its locked sound.
class CDoor : public CVantorActor {
    DECLARE_ACTOR_TYPE(CDoor)
    int doorState = 0; // 0 closed, 1 opening, 2 open, 3 closing
    char openEvent[100] = "";
    CRuleList openRules;
    char lockedSound[100] = "door-locked.wav";
    int keyMask = 0;    // lock bits; 0 unlocked
    CVector openPoint;  // the handle point the hero's door search measures to (world)
    int moveType = 2;   // stand-in: what getMoveType answers (0 cannot pass, 1 open event, else key check)
    int openEvents = 0; // how many times the open event ran (stand-in)
    int lockedSounds = 0;

    // The world point where a character coming from `from` stands to open the door, `offset` in front of
    // it in the door's space. Stand-in: the door's position plus the offset on the side of `from`.
    virtual CVector getOpenStandPos(const CVector& offset, const CVector& from);
    // The world point a character turns to face before opening. Stand-in: openPoint.
    virtual CVector getHandlePosition();
    // Runs the door's open event statements. Stand-in: counts the call and the door is open.
    virtual int triggerOpenEvent();
    // How the character passes: 0 not now, 1 through the open event, other values through the key check.
    int getMoveType(CVantorActor* character, int ignoreSides);
    // Starts lockedSound unless the last locked sound of any door still plays.
    void playLockedSound();
    void setDoorState(int state) { doorState = state; }
    CPathMap* getPathMap() override;
    void archive() override;
};

// A lever, switch or button a hero pulls: its position runs from 0 (off) to 1 (on).
class CLever : public CVantorActor {
    DECLARE_ACTOR_TYPE(CLever)
    int leverType = 0;
    float param = 0.0f;
    char onEvent[100] = "";
    char offEvent[100] = "";
    char sound[100] = "";
    int momentaryFlag = 1;
    ActorRef linkedLever;
    int endVertexIndex = 23;
    int moving = 0;
    float moveToPct = 0.0f;
    CRuleList rules;
    int allowedSides = 2; // 0 only from +z, 1 only from -z, 2 both
    int enableCollision = 1;

    // Starts a travel to the other end. Stand-in: arrives at once and runs onEvent or offEvent.
    void toggle();
    // 1 when a character at the (world) point may use the lever.
    int isSideAllowed(const CVector& point);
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
