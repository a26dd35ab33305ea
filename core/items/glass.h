// CGlass: a flat rectangular pane (a window, a glass panel or a mirror) drawn as a small textured mesh,
// opaque or translucent, live or into the pre-rendered background. It shatters into textured shards when
// shot, blasted or when its event holds; a background window turns to its cracked texture and a mirror
// shows the cracked-mirror texture once broken.
#pragma once

#include "core/actor/actor.h"
#include "core/light/mirror.h"
#include "engine/2d/display_list.h"

constexpr int kGlassMaxCells = 4;
constexpr int kGlassMaxVertices = 25;
constexpr int kGlassMaxFaces = 16;

struct SGlassFace {
    SFaceRecord head;
    SFaceVertex corners[4];
};

class CGlass : public CVantorActor {
    DECLARE_ACTOR_TYPE(CGlass)
    CVector glassSize{4.0f, 4.0f, 0.1f}; // width x, height y (rising from the base line), thickness z
    STextureHandle glassTexture;         // "HEADLITE.RAW"
    int opacity = 0x8000;                // 0 invisible; above 65000 opaque
    int shattered = 0;
    char breakEvent[100] = "";
    int mirrorFlag = 0;
    SMirror mirror;
    char breakableCondition[100] = "true";
    int backgroundFlag = 0;
    STextureHandle brokenTexture; // "7YEARS.RAW"
    CVector vertices[kGlassMaxVertices];
    int32_t fixedVertices[kGlassMaxVertices][3] = {};                         // 1/256 units
    int32_t vertexU[kGlassMaxVertices] = {}, vertexV[kGlassMaxVertices] = {}; // 16.16 texels
    SGlassFace faces[kGlassMaxFaces] = {};
    int cellsX = 0, cellsY = 0, vertexCount = 0, faceCount = 0;
    int backgroundDirty = 0;

    CGlass();
    // The mesh (1..4 cells a side), the mirror's corners, the pass by opacity, the cracked partner of a
    // known background window.
    void setup() override;
    void process(float dt) override;
    int render() override;
    int renderSecondPass() override;
    void renderToBackground(int flag) override;
    CBoundingBox3D getLocalBox() override;
    CollisionType getCollisionInfo(SCollisionInfo* info) override;
    int getGroundType() override { return 12; } // glass
    void getParticleResponse(SLaserBeamParams* beam) override;
    void archive() override;

    // Whether shots and blasts may break the pane now (an empty or "none" condition never holds).
    int isBreakable();
    // Breaks the pane into shards (once; the point is not used).
    void shatter(const CVector& point);
    // The broken mirror's pane, colour-keyed, for the set's mirror pass.
    void drawPane();
    // Breaks a quad of world corners into triangle shards down to depth 3 or 4; answers the shard count.
    int breakQuad(const CVector corners[4], const int32_t u[4], const int32_t v[4], int depth);

  private:
    void cornersInWorld(CVector out[4], bool shardOrder) const;
    int drawMesh(int32_t shadeLevel, bool texturedFaces, STextureHandle* texture);
};

// The actor as a pane: a CGlass (or a class built on it) by its class record, so an actor that only
// carries the name "CGlass" is not one; null otherwise.
CGlass* asGlass(CVantorActor* actor);
