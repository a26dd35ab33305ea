// gFire, the effect manager: fixed ring pools of short-lived effects (created zeroed, never allocated
// while playing; a spawn overwrites the oldest slot), processed once a frame after the gore pass, drawn
// in each of the set's colour and shadow passes, bullet holes baked into the current backdrop. The
// spawn operations start an effect in the next slot of its pool. Main thread only.
#pragma once

#include "core/fire/beam_kinds.h"
#include "core/fire/fire_kinds.h"
#include "core/model/keyframed_manager.h"

#include <cstdint>
#include <string>

class CInStream;
class COutStream;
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

extern SFirePool<CStake, 256> gStakePool; // counted: the first count records are walked
extern SFirePool<CToss, 20> gTossPool;
extern SFirePool<CExplosion, 10> gExplosionPool;
extern SFirePool<CCrater, 20> gCraterPool;
extern SFirePool<CLightningBolt, 10> gBoltPool;
constexpr int kMaxTrails = 100;
extern SFirePool<CTrail, kMaxTrails> gTrailPool;
extern SFirePool<CBulletTrail, 10> gBulletTrailPool;

// The frame's laser beams: emptied at the start of each process, the 65th beam of a frame dropped.
constexpr int kMaxLaserBeams = 64;
extern CLaserBeam gLaserBeams[kMaxLaserBeams];
extern int32_t gLaserBeamCount;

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
extern STextureHandle gExplosionTextures[54]; // "ZG01100.RAW".."ZG01135.RAW", "ZG01140.RAW".."ZG01157.RAW"
extern STextureHandle gBlastTexture;          // "BLAST1.RAW", the craters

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
    // Draws the world's bullet holes, resting stakes and craters into the backdrop being built (see the
    // flag pairs in fire.cpp).
    void renderDecals(int all, int clear);
    // 1 when the point lies within radius of a blast in its first half second, with the push (40 units
    // away from the centre; straight up at the very centre) and the blast's damage.
    int testExplosionHit(const CVector& point, float radius, CVector* push, float* damage);
    // The "Fire state" block of a saved game: the 20 craters. 1 when written.
    int save(COutStream* stream);
    // Reads the block (the pools are reset first). 0 with the problem in `error` when a line is missing,
    // too long, does not read or holds a number that is not finite; the pools are then left reset.
    int load(CInStream* stream, std::string* error = nullptr);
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

// Laser beams (one frame each). Colours 0..255; angles in radians; a normal of none leaves the beam's.
void addLaserBeamEx(const CVector& start, const CVector& end, float width, float glow, const CVector* normal,
                    int red, int green, int blue, float fuzz);
void addLaserBeam(const CVector& start, const CVector& end, float width, int red, int green, int blue,
                  float cone);
// A chain of short beams along the flight of a point launched at `direction` under gravity 32; a length
// that is not finite adds nothing.
void addCurvedLaserBeam(const CVector& start, const CVector& direction, float width, float glow,
                        const CVector* normal, float length, int red, int green, int blue);
void initLaserBeamParams(SLaserBeamParams* params);
// Traces the beam through the set (callers set up its ray state first and pass depth 0): one beam per
// leg, reflected and passed-through legs first, at most three legs deep.
void traceLaserBeam(const CVector& start, const CVector& vector, SLaserBeamParams params, int depth);

// Stakes, thrown dynamite, explosions and craters. Surface kinds are GroundType values; angles radians.
void spawnStake(const CVector& point, const CVector& angles, const CVector& normal, int surfaceKind);
void spawnToss(const CVector& point, const CVector& angles, const CVector& velocity, float fuse,
               SfxHandle sound);
void createExplosion(const CVector& point, float size, float damage, float craterRadius);
void spawnCrater(const CVector& point, float radius);

// Lightning bolts, glow trails (the texture is the caller's and must outlive the trail) and bullet trails.
void spawnLightningBolt(const CVector& point, float height, int shake, float width);
void spawnLightningBoltFrom(const CVector& start, const CVector& end, int shake, float width,
                            float endFactor);
void spawnTrail(const CVector& point, float size, float intensity, float life, STextureHandle* texture);
// One sprite every eighth of the size along the line; a size not above 0 or a value not finite lays none.
void spawnTrailLine(const CVector& from, const CVector& to, float size, float intensity, float life,
                    STextureHandle* texture);
void spawnBulletTrail(const CVector& start, const CVector& end, CKeyFramedModel* model, float spacing);
