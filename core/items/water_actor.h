// CWaterActor: a placed patch of animated, tinted, see-through water (a rectangular grid or a round fan)
// that rises and falls between two heights when mission events fire, and that only laser rays hit.
#pragma once

#include "core/actor/actor.h"
#include "engine/2d/display_list.h"

#include <cstdint>

constexpr int kMaxWaterVertices = 1000;
constexpr int kMaxWaterFaces = 2000;
constexpr int kWaterRimVertices = 32;

struct SWaterVertex {
    CVector local; // actor space
    CVector world; // set at set-up
    int32_t u, v;  // 16.16 texels
};

// The renderer's face record with three corners used (72 bytes, drawn by the face lists).
struct SWaterFace {
    SPolyPrefix prefix;
    SFaceVertex corners[4];
};
static_assert(sizeof(SWaterFace) == 72);

enum WaterPatchState { eWaterDown = 0, eWaterRising = 1, eWaterUp = 2, eWaterFalling = 3 };

class CWaterActor : public CVantorActor {
    DECLARE_ACTOR_TYPE(CWaterActor)
    CVector size{4.0f, 0.1f, 4.0f};
    int32_t opacity = 0x8000; // 16.16, 0x10000 opaque
    float heightDelta = 0.0f;
    float timeToMoveUp = 1.0f;
    float timeToMoveDown = 1.0f;
    char moveUpSound[32] = "";
    char moveDownSound[32] = "";
    char moveUpEvent[100] = "none";
    char moveDownEvent[100] = "none";
    float param = 0.0f; // 0 down .. 1 up
    int32_t state = eWaterDown;
    float patchSize = 1.0f;
    int32_t roundFlag = 0;
    int32_t colR = 255, colG = 255, colB = 255;
    int32_t vertexCount = 0;
    SWaterVertex vertices[kMaxWaterVertices];
    int32_t faceCount = 0;
    SWaterFace faces[kMaxWaterFaces];
    int32_t frame = 0;
    int32_t frameClock = 0; // 16.16
    float baseHeight = 0.0f;

    CWaterActor();

    // Builds the vertex grid or fan and its faces. A patchSize <= 0 becomes 1.0 and the grid has at least
    // one cell each way (console lines).
    void setup() override;
    void process(float dt) override;
    int renderSecondPass() override;
    CBoundingBox3D getLocalBox() override;
    CollisionType getCollisionInfo(SCollisionInfo* info) override;
    int getGroundType() override { return 6; }
    void getParticleResponse(SLaserBeamParams* beam) override;
    float customRayIntersect(const CVector& localStart, const CVector& localDelta,
                             CVector* outNormal) override;
    void archive() override;

  private:
    void buildRound();
    void buildGrid();
};
