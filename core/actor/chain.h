// CChain: a placed actor that hangs a string of point masses between itself and a bone of a target
// actor, with gravity, damping, distance constraints, an optional floor, a sound when it snaps taut and
// one while its far end moves, drawn as crossed textured strips.
#pragma once

#include "core/actor/actor.h"
#include "engine/2d/display_list.h"
#include "sound/sfx_handle.h"

constexpr int kMaxChainVertices = 20;
constexpr int kChainWavNameSize = 100;

struct SChainVertex {
    CVector position{0, 0, 0};
    CVector velocity{0, 0, 0};
    CVector prevPosition{0, 0, 0};
};

// The sound layer calls a chain makes (the game sound's by default; tests record them).
struct SChainSounds {
    SfxHandle (*playFollow)(CVantorActor* owner, const char* sound, const CVector* position);
    void (*kill)(SfxHandle handle);
    int (*isPlaying)(SfxHandle handle);
};
extern SChainSounds gChainSounds;
const SChainSounds& defaultChainSounds();

// Where a target's bone is: its origin in the target's actor space, 1 when the target has a posed model
// with that bone. Until characters land the stand-in answers 0 and the chain takes the target's origin.
using ActorBonePositionFunction = int (*)(CVantorActor* target, int bone, CVector* localOut);
extern ActorBonePositionFunction gActorBonePosition;

class CChain : public CVantorActor {
    DECLARE_ACTOR_TYPE(CChain)
    int32_t vertexCount = 10;
    float chainLength = 5.0f;
    float segmentLength = 0;
    ActorRef target;
    int32_t targetBone = 0;
    SLongTextureHandle texture;
    char pullWavName[kChainWavNameSize] = "chain-pull.wav";
    char moveWavName[kChainWavNameSize] = "chain-move.wav";
    SfxHandle sound = 0;
    float soundTimer = 0;
    int32_t groundCollideFlag = 1;
    SChainVertex points[kMaxChainVertices];
    float weight = 1.0f;
    float friction = 0.5f;
    float gravity = 32.0f;
    float dampen = 0.9f;
    float floorHeight = -9999.9f;
    float invTimeStep = 0;
    int32_t visible = 0;

    CChain();
    ~CChain() override;

    void setup() override;
    void process(float dt) override;
    int renderSecondPass() override;
    CBoundingBox3D getLocalBox() override;
    CollisionType getCollisionInfo(SCollisionInfo*) override { return eCollisionNone; }
    void archive() override;

    // The far end's place: the target's bone origin in world space; false without a target.
    bool getTargetPoint(CVector* out);
    // Stops the pull or move sound and clears its timer (the chain is taken out of play).
    void stopSound();
    void constrain(SChainVertex& p, SChainVertex& q);
    float linkLengthSum() const;

  private:
    void pinEnds(bool hasTarget, const CVector& end);
};
