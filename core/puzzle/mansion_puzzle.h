// CMansionPuzzleCircle: a ring of twelve slots with sliding coloured panels, gems charged by coloured light
// and beams shining through the open slots; CMirrorHack: a standing mirror the hero turns to steer light.
#pragma once

#include "core/actor/actor.h"
#include "core/math/xform.h"
#include "core/model/keyframed_manager.h"
#include "core/path/triangle.h"
#include "engine/2d/display_list.h"
#include "sound/sfx_handle.h"

constexpr int kMansionSlots = 12;
constexpr float kMansionRingRadius = 12.1391f;

struct SMansionPanel {
    int exists = 0;
    float slidePosition = 0.0f;
    float slideSpeed = 0.0f; // 0 at rest, +1 sliding into the next slot, -1 sliding back from it
    CVector localPosition{0, 0, 0};
    CVector angles{0, 0, 0};
    CMatrix matrix;
    int r = 0, g = 0, b = 0; // colour key
    CVector worldPosition{0, 0, 0};
};

struct SMansionGem {
    float shown[3] = {0, 0, 0};
    float charge[3] = {0, 0, 0};
    float chargeInput[3] = {0, 0, 0}; // gathered during a step
    CVector position{0, 0, 0};        // puzzle space
    CVector angles{0, 0, 0};
    CVantorTriangle triangles[2];
    SfxHandle chargeLoop[3] = {0, 0, 0};
};

struct SMansionReflector {
    CVector lowered{0, 0, 0}, raised{0, 0, 0};
    float progress = 0.0f;
    CVector current{0, 0, 0};
    CVector angles{0, 0, 0};
    CMatrix matrix;
    int slot = 0;
};

class CMansionPuzzleCircle : public CVantorActor {
    DECLARE_ACTOR_TYPE(CMansionPuzzleCircle)
  public:
    CKeyFramedModelInstance panelModel, gemModel, reflectorModel;
    CVector gemPos{0, 0, 0}, gemOrient{0, 0, 0}, emitterPos{0, 0, 0};
    SMansionPanel panels[kMansionSlots];
    SMansionGem gems[kMansionSlots];
    SMansionReflector reflectors[2];
    int beamColour[kMansionSlots][3];
    float beamStrength[kMansionSlots];
    float outerRadius = 0.0f, ringRadius = kMansionRingRadius, panelHeight = 0.0f;
    STextureHandle glowTexture;

    CMansionPuzzleCircle();
    // Stops the gems' charge loops.
    ~CMansionPuzzleCircle() override;

    void setup() override;
    // Only while a hero is within 30 units.
    void process(float dt) override;
    int render() override;
    CBoundingBox3D getLocalBox() override;
    CollisionType getCollisionInfo(SCollisionInfo*) override { return eCollisionCustom; }
    // A beam near a reflector stops there; light near a gem feeds its charge.
    void getParticleResponse(SLaserBeamParams* beam) override;
    // Nearest of the panels' boxes, the gems' triangles and the raised reflectors' boxes; 1.01 for none.
    float customRayIntersect(const CVector& localStart, const CVector& localDelta,
                             CVector* outNormal) override;
    void customIntersectCylinderXZ(SCylinderSweep* sweep) override;
    float customGetFloorHeight(const CVector&, float, float) override { return 0.0f; }
    void archive() override;

    // The operations the rules use; inconsistent moves are fatal.
    void processPanel(int slot, float dt);
    void shiftPanelLeft(int slot);
    void shiftPanelRight(int slot);
    int panelOccupied(int slot);

    void placePanel(int slot);
    void buildGem(int slot);
    void placeReflector(int index);
    void updateBeam(int slot, float dt);
    void chargeGem(int slot, float dt);

  private:
    void stopChargeLoops();
};

class CMirrorHack : public CVantorActor {
    DECLARE_ACTOR_TYPE(CMirrorHack)
  public:
    CKeyFramedModelInstance model;
    ActorRef aimOperator; // not saved

    CMirrorHack();
    void setup() override;
    // Keys 51 and 52 turn every mirror (slower with 56 held), aimed or not.
    void process(float dt) override;
    int render() override;
    CBoundingBox3D getLocalBox() override;
    CollisionType getCollisionInfo(SCollisionInfo*) override { return eCollisionBox; }
    // Light arriving in front of the mirror's plane stops there.
    void getParticleResponse(SLaserBeamParams* beam) override;
    void getManualAimInfo(SManualAimInfo* info) override;
    int startManualAim(CVantorActor* hero) override;
    int updateManualAim(const CVector& orientation, const SPlayerControls* controls) override;
    void stopManualAim(CVantorActor* hero) override;
    void archive() override;
};
