// CCharacterProps: what a character asks of the game's classes above it: the door a scripted walk opens, the
// flames that burn on its body and the body parts cut off it. The items lend theirs at start-up
// (setCharacterProps); until then every call does nothing and answers none.
#pragma once

#include "core/math/vector.h"

class CBodyPartMesh;
class CFlame;
class CVantorActor;

class CCharacterProps {
  public:
    // Doors: 1 with the point to stand at to open the door from `from` (offset in the door's own space), 0
    // when the actor is not a door.
    virtual int getDoorStandPoint(CVantorActor*, const CVector&, const CVector&, CVector*) { return 0; }
    // 1 with the door's handle point, 0 when the actor is not a door.
    virtual int getDoorHandle(CVantorActor*, CVector*) { return 0; }
    // Sends the door's open event; nothing when the actor is not a door.
    virtual void openDoor(CVantorActor*) {}

    // Body flames: one made for each fire slot with the character (fatal without memory), deleted with it.
    virtual CFlame* newFlame() { return nullptr; }
    virtual void deleteFlame(CFlame*) {}
    // Places the flame at a world point with its size (width, height, depth).
    virtual void placeFlame(CFlame*, const CVector&, const CVector&) {}
    // The flame's kind (0 torch, 1 candle, 2 body fire, 3 light only, 4 faint).
    virtual void setFlameKind(CFlame*, int) {}
    // The size of the glow globe about the flame.
    virtual void setFlameGlobe(CFlame*, float) {}
    virtual void processFlame(CFlame*, float) {}
    virtual void renderFlame(CFlame*) {}

    // Body parts: a new one in the mission at the position and angles, thrown by the velocity (none: a
    // random throw), lit like the source and bleeding its blood kind; the mesh the caller fills (null
    // when there are none).
    virtual CBodyPartMesh* newBodyPart(const CVector&, const CVector&, const CVector*, CVantorActor*, int) {
        return nullptr;
    }
    // Carries a key-framed model at an offset and angles in the part's own space.
    virtual void attachBodyPartModel(CBodyPartMesh*, const char*, const CVector&, const CVector&) {}
    // A fire burning at a point in the part's own space.
    virtual void addBodyPartFire(CBodyPartMesh*, const CVector&) {}
    // Sets the filled part up (turned, centred, its normals and its throw); one without a mesh is destroyed.
    virtual void setupBodyPartMesh(CBodyPartMesh*) {}

  protected:
    ~CCharacterProps() = default;
};

// The props in use: the do-nothing set until the items lend theirs. Main thread only.
CCharacterProps& characterProps();
// Lends the props (the caller keeps them alive); null puts the do-nothing set back.
void setCharacterProps(CCharacterProps* lent);
