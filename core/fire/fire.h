// gFire, the effect manager: fixed ring pools of short-lived effects (created zeroed, never allocated
// while playing; a spawn overwrites the oldest slot), processed once a frame after the gore pass, drawn
// in each of the set's colour and shadow passes, bullet holes baked into the current backdrop. The
// spawn operations start an effect in the next slot of its pool. Main thread only.
#pragma once

#include "core/fire/fire_kinds.h"
#include "core/model/keyframed_manager.h"

#include <cstdint>

class CVantorActor;

// A ring of records: the next spawn takes the record at `next` whether or not it is still live.
template <class T, int N> struct SFirePool {
    static constexpr int kCapacity = N;
    T records[N];
    int32_t next = 0;
    int32_t count = 0; // walked records of the pools that keep a count (holes)

    T& take() {
        T& record = records[next];
        if (++next == N) next = 0;
        return record;
    }
    // take() that also raises the count while it is below the capacity.
    T& takeCounted() {
        if (count < N) ++count;
        return take();
    }
};

extern SFirePool<CSmokeParticle, 2048> gSmokePool;
extern SFirePool<CBulletHole, 256> gBulletHolePool;
extern SFirePool<CSpark, 256> gSparkPool;
extern SFirePool<CFirefly, 64> gFireflyPool;
extern SFirePool<CMuzzleFlash, 20> gMuzzleFlashPool;
extern SFirePool<CMuzzleEffect, 20> gMuzzleEffectPool;
extern SFirePool<CGlassParticle, 256> gGlassPool;
extern SFirePool<CFireball, 64> gFireballPool;
extern SFirePool<CRock, 64> gRockPool;
extern SFirePool<CLeaf, 64> gLeafPool;
extern SFirePool<CGunFlame, 500> gFlamePool;
extern SFirePool<CShell, 50> gShellPool;
extern SFirePool<CPopcorn, 256> gPopcornPool;
extern SFirePool<CRainDrop, 256> gRainDropPool;

// Shared models, bound by loadModels.
extern CKeyFramedModelInstance gFireballModels[3]; // "fball.kfm", "smfball.kfm", "grnball.kfm"
extern CKeyFramedModelInstance gLeafModels[4];     // "leaf1.kfm" .. "leaf4.kfm"
extern CKeyFramedModelInstance gMuzzleFlashModel;  // "gunflash.kfm"
extern CKeyFramedModelInstance gGunFlashModel;     // "gunflash2.kfm" (muzzle effects)
extern CKeyFramedModelInstance gStakeModel;        // "stake.kfm"
extern CKeyFramedModelInstance gDebrisModels[5];   // "debris01.kfm" .. "debris05.kfm"

// Shared textures.
extern STextureHandle gBulletHoleTexture;
extern STextureHandle gSparkTextures[6]; // SPARK, BLUSPARK, GRNSPARK, SPARK2, REDSPARK, FIREFLY
extern STextureHandle gSmokeTextures[40];
extern STextureHandle gFlameTextures[20];
extern STextureHandle gBoltTextures[6];
extern STextureHandle gPopcornTexture;
extern STextureHandle gRainDropTexture;

class CFire {
  public:
    // The sprite scratch, refreshed by each sprite set-up.
    int32_t billboardAngles[3] = {0, 0, 0}; // the camera's fixed angles with the bank 0
    int32_t facingNormal[3] = {0, 0, 0};    // 16.16, back toward the camera
    struct {
        SPolyRecord head;
        int32_t index[4];
    } quad{};
    int32_t animationPhase = 0; // 0..255, one cycle a second

    CFire();
    // Every pool empty, counts and ring indices 0; the sounds the fireballs own stop.
    void reset();
    // Binds the shared models and selects the shared textures (mission start); a missing model is fatal.
    void loadModels();
    // One frame of every pool.
    void process();
    // Draws the live effects for the current pass (a shadow pass draws only the shadow-casting kinds).
    void render();
    // Draws the world's bullet holes into the backdrop being built (see the flag pairs in fire.cpp).
    void renderDecals(int all, int clear);
    // 1 when a muzzle flash or muzzle effect is in its lit frame.
    int isMuzzleFlashLit() const;

    // The sprite set-ups (public for the effects that draw in their groups).
    void spriteSetup(int sparkCoordinates);
    void bulletHoleSetup();
};

extern CFire gFire;

void spawnSmoke(const CVector& point, float size, const CVector* drift, int shade);
void spawnBulletImpact(const CVector& point, const CVector& normal, int surfaceKind, CVantorActor* actor);
void spawnSpark(const CVector& point, const CVector* velocity, int fadeRate, int brightness, int colorKind,
                int timeScale);
void spawnFirefly(const CVector& point, const CVector* velocity, int fadeRate, int brightness, int colorKind,
                  int timeScale, float jitter, float size);
void spawnFireball(const CVector& point, const CVector* velocity, int kind, SfxHandle sound);
void spawnMuzzleFlash(const CVector& point, const CMatrix& orientation);
void spawnMuzzleEffect(const CVector& point, const CMatrix& orientation);
void spawnGunFlames(const CVector& point, const CVector& angles, int count, int igniteKind);
void spawnGlassParticle(const CVector corners[3], const int32_t u[3], const int32_t v[3],
                        const SLongTextureHandle* texture, int opacity);
void spawnRock(const CVector& point, const CVector* velocity, CKeyFramedModel* model);
void spawnLeaf(const CVector& point, const CVector* velocity, CKeyFramedModel* model, float drag);
void spawnShell(const CVector& point, const CVector& angles, const CVector& velocity, CKeyFramedModel* model);
void spawnPopcorn(const CVector& point, const CVector* velocity);
void spawnRainDrop(const CVector& point, const CVector* velocity);
