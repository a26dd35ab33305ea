// CEffects: the game's effects as the world and the actor framework ask for them (blood and its marks,
// flies on a body, the fire pools' sparks, smoke, explosions and their drawing). The classes that own them
// lend theirs at start-up (setEffects); until then every call does nothing and answers none.
#pragma once

#include "core/math/vector.h"

#include <cstdint>

class CKeyFramedModel;
class CVantorActor;
struct SLongTextureHandle;

class CEffects {
  public:
    // Blood: drops, sprays, pools, footprints and the marks they leave.
    virtual void sprayBlood(const CVector&, const CVector*, int, int) {}
    virtual void spawnBloodParticle(const CVector&, const CVector*, int) {}
    virtual void addBloodPool(const CVector&, int) {}
    virtual void addFootstep(const CVector&, const CVector&, int, int, int) {}
    // 1 and the kind of the blood under the point, else 0.
    virtual int findBloodAt(const CVector&, int*) { return 0; }
    virtual void renderBloodParticles() {}
    virtual void renderBloodDecals(int, int) {}
    virtual void resetBlood() {}
    // The fly swarm that follows the body, else a new one on it (null when there is none).
    virtual CVantorActor* getFlies(CVantorActor*, int, float) { return nullptr; }

    // The fire pools: particles, explosions, their marks and their light.
    virtual void spawnSmoke(const CVector&, float, const CVector*, int) {}
    virtual void spawnLeaf(const CVector&, const CVector*, CKeyFramedModel*, float) {}
    virtual void spawnGlassParticle(const CVector[3], const int32_t[3], const int32_t[3],
                                    const SLongTextureHandle*, int) {}
    virtual void spawnRainDrop(const CVector&, const CVector*) {}
    virtual void spawnLightningBolt(const CVector&, float, int, float) {}
    virtual void createExplosion(const CVector&, float, float, float) {}
    // 1 when the point is inside a live explosion's blast, with its push and damage.
    virtual int testExplosionHit(const CVector&, float, CVector*, float*) { return 0; }
    virtual int isMuzzleFlashLit() { return 0; }
    virtual void renderFireParticles() {}
    virtual void renderFireDecals(int, int) {}
    virtual void resetFire() {}

  protected:
    ~CEffects() = default;
};

// The effects in use: the do-nothing set until the classes lend theirs. Main thread only.
CEffects& effects();
// Lends the effects (the caller keeps them alive); null puts the do-nothing set back.
void setEffects(CEffects* lent);
