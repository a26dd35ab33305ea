// Stand-ins for the props the characters use until the items and props subsystem lands: the flame a
// character's body fires are drawn with, and the door a character walks to and opens. The items issue
// replaces this file; the hero base may extend it.
#pragma once

#include "core/actor/actor.h"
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

// A door a character can walk to and open: where to stand, what to face, its open event and its path map.
class CDoor : public CVantorActor {
    DECLARE_ACTOR_TYPE(CDoor)
    int doorState = 0;  // 0 closed, 1 opening, 2 open, 3 closing
    int openEvents = 0; // how many times the open event ran (stand-in)

    // The world point where a character coming from `from` stands to open the door, `offset` in front of
    // it in the door's space. Stand-in: the door's position plus the offset on the side of `from`.
    virtual CVector getOpenStandPos(const CVector& offset, const CVector& from);
    // The world point a character turns to face before opening. Stand-in: the door's position.
    virtual CVector getHandlePosition();
    // Runs the door's open event. Stand-in: the door counts it and is open.
    virtual void triggerOpenEvent();
    CPathMap* getPathMap() override;
};
