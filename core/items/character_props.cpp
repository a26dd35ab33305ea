// The items' side of what a character asks of them: the doors a scripted walk opens, the flames that burn
// on a body and the body parts cut off it, lent to the characters at start-up.
#include "core/character/character_props.h"
#include "core/base/fatal.h"
#include "core/items/body_part.h"
#include "core/items/door.h"
#include "core/items/flame.h"

#include <new>

namespace {

// Answers null for an actor of another type, so the door calls below use it as their test as well.
CDoor* asDoor(CVantorActor* actor) {
    return static_cast<CDoor*>(asActorOfType(actor, CDoor::actorType.hash));
}

class CItemCharacterProps final : public CCharacterProps {
  public:
    // Answers 0 and leaves *stand untouched when the actor is not a door, so the result must be
    // tested before the point is used.
    int getDoorStandPoint(CVantorActor* actor, const CVector& offset, const CVector& from,
                          CVector* stand) override {
        CDoor* door = asDoor(actor);
        if (!door) return 0;
        *stand = door->getOpenStandPos(offset, from);
        return 1;
    }
    int getDoorHandle(CVantorActor* actor, CVector* handle) override {
        CDoor* door = asDoor(actor);
        if (!door) return 0;
        *handle = door->getHandlePosition();
        return 1;
    }
    void openDoor(CVantorActor* actor) override {
        if (CDoor* door = asDoor(actor)) door->triggerOpenEvent();
    }

    // The caller owns the flame and gives it back through deleteFlame(). The nothrow form turns a
    // failed allocation into a null, so it ends in FATAL with a message and not in an exception.
    CFlame* newFlame() override {
        CFlame* flame = new (std::nothrow) CFlame;
        if (!flame) FATAL("CCharacter::CCharacter - out of memory for the flames");
        return flame;
    }
    void deleteFlame(CFlame* flame) override { delete flame; }
    void placeFlame(CFlame* flame, const CVector& position, const CVector& size) override {
        flame->position = position;
        flame->flameSize = size;
    }
    void setFlameKind(CFlame* flame, int kind) override { flame->whichFlame = kind; }
    void setFlameGlobe(CFlame* flame, float globe) override { flame->globeScalar = globe; }
    void processFlame(CFlame* flame, float dt) override { flame->process(dt); }
    void renderFlame(CFlame* flame) override { flame->renderSecondPass(); }

    // The characters hand back only meshes made here, so each is a body part's.
    CBodyPartMesh* newBodyPart(const CVector& position, const CVector& angles, const CVector* velocity,
                               CVantorActor* source, int bloodType) override {
        return createBodyPart(position, angles, velocity, source, 0, 0, bloodType);
    }
    // The cast is unchecked, here and in the two calls below: they rely on the mesh having come
    // from newBodyPart().
    void attachBodyPartModel(CBodyPartMesh* mesh, const char* model, const CVector& offset,
                             const CVector& angles) override {
        static_cast<CBodyPart*>(mesh)->attachModel(model, offset, angles);
    }
    void addBodyPartFire(CBodyPartMesh* mesh, const CVector& point) override {
        static_cast<CBodyPart*>(mesh)->addFire(point);
    }
    void setupBodyPartMesh(CBodyPartMesh* mesh) override { static_cast<CBodyPart*>(mesh)->setupMesh(); }
};

// constinit has the object ready before dynamic initialisation starts, so the address lent by the
// next line is good whatever order the initialisers of other files run in.
constinit CItemCharacterProps gItemCharacterProps;
// The lending is a side effect of this initialiser; the flag is not read, but removing it would
// leave the characters without these calls.
[[maybe_unused]] const bool gItemCharacterPropsLent = (setCharacterProps(&gItemCharacterProps), true);

} // namespace
