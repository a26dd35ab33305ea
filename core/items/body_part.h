// CBodyPart: a piece cut off a character that lives on as an actor: its own copy of the cut triangles,
// tumbling as a rigid box, hurting characters it hits while fast, carrying key-framed models and fires,
// bleeding, carried by characters, and once at rest drawn into the pre-rendered background.
#pragma once

#include "core/actor/actor.h"
#include "core/items/flame.h"
#include "core/model/body_part_mesh.h"
#include "core/model/box.h"
#include "core/model/keyframed_manager.h"

constexpr int kMaxBodyPartModels = 3;
constexpr int kMaxBodyPartFires = 2;

struct SBodyPartModel {
    CVector offset{0, 0, 0};
    CVector angles{0, 0, 0};
    CKeyFramedModelInstance instance;
};

struct SBodyPartFire {
    CVector point{0, 0, 0};
    CFlame flame; // embedded: set up, processed and drawn by the part, never in the mission
};

// The mesh (CBodyPartMesh) is a base of its own, so that the models fill it without the actor.
class CBodyPart : public CVantorActor, public CBodyPartMesh {
    DECLARE_ACTOR_TYPE(CBodyPart)
    int32_t backgroundState = 0;
    CBoundingBox3D localBox{{0, 0, 0}, {0, 0, 0}};
    CVector throwVelocity{0, 0, 0};
    int32_t modelCount = 0;
    SBodyPartModel models[kMaxBodyPartModels];
    int32_t fireCount = 0;
    SBodyPartFire fires[kMaxBodyPartFires];
    int32_t dontUseNormals = 0;
    int32_t transparentGeometryFlag = 0;
    int32_t bloodType = 0;
    float simTimer = 5.0f;
    int32_t shade = 0xFFFF;
    int32_t dontPickMeUp = 0;
    float fireTimer = 0;
    CBox simBox;
    ActorRef carriedByActor;
    int32_t wasVisible = 0;

    CBodyPart() = default;

    void setupMesh();
    void attachModel(const char* modelName, const CVector& offset, const CVector& angles);
    void addFire(const CVector& point);
    void drawMesh(int32_t renderMode);

    void setup() override;
    void process(float dt) override;
    int render() override;
    int renderSecondPass() override;
    void renderToBackground(int allowed) override;
    CBoundingBox3D getLocalBox() override { return localBox; }
    CollisionType getCollisionInfo(SCollisionInfo*) override { return eCollisionNone; }
    int classifyShape() override;
    // The base record with an amount drawn from 5 to 15 and a per-weapon factor of 0.02.
    void getDamageInfo(int strike, SDamageInfo* info, CVantorActor* target) override;
    int canBePickedUpBy(CVantorActor*) override;
    void pickedUp(CVantorActor* carrier) override { carriedByActor = carrier; }
    void dropped(const CVector* velocity) override;
    CVantorActor* getCarrier() override { return carriedByActor.get(); }
    void archive() override;

  private:
    bool hasMesh() const { return vertexCount >= 3 && triCount > 0; }
    void destroyMesh();
    void setupBox();
    void placeFlames();
};

// A new body part in the mission at the position, thrown by the velocity (none: a random throw of speed
// 10), lit like the source actor. The caller fills the mesh and calls setupMesh.
CBodyPart* createBodyPart(const CVector& position, const CVector& angles, const CVector* velocity,
                          CVantorActor* source, int dontUseNormals, int transparentGeometryFlag,
                          int bloodType);
