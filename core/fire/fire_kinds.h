// The effect records that live in gFire's pools: smoke puffs, bullet holes, the glowing particles
// (sparks, fireflies, fireballs), the debris particles (rocks, leaves, glass shards, shells, popcorn,
// rain drops), muzzle flashes, muzzle effects and flame-thrower flames. Main thread only.
#pragma once

#include "core/camera/point_light.h"
#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "core/particle/particle.h"
#include "core/set/actor_ref.h"
#include "engine/2d/display_list.h"
#include "sound/sfx_handle.h"

#include <cstdint>

class CVantorActor;
class CKeyFramedModel;

class CSmokeParticle {
  public:
    int32_t active = 0;
    CVector position{0, 0, 0};
    float riseFactor = 0.0f;
    float size = 0.0f; // half-width, and rise speed per second before the factor
    float age = 0.0f;  // frames at 30 a second; the puff ends at 40
    CVector drift{0, 0, 0};
    int32_t shade = 0; // 0..0xFFFF

    void start(const CVector& point, float size, const CVector* drift, int shade);
    void process();
    void render();
};

class CBulletHole {
  public:
    CVector position{0, 0, 0}; // world, 0.1 in front of the surface
    int32_t pending = 0;       // 1 until the backdrop pass has drawn and cleared it
    ActorRef actor;            // the actor it sits on; a hole whose actor is freed is gone with it
    CVector angles{0, 0, 0};   // facing the normal; relative to the actor when on one
    int32_t variant = 0;       // quarter of the texture: bit 0 right half, bit 1 lower half
    CVector localPosition{0, 0, 0};
    CVector localNormal{0, 0, 0};

    void start(const CVector& point, const CVector& normal, CVantorActor* actor);
    void process();
    void render();
};

class CSpark : public CParticle {
  public:
    int32_t brightness = 0; // 16.16, also the alpha
    int32_t fadeRate = 0;   // 16.16 per second
    int32_t started = 0;
    int32_t colorKind = 0;
    int32_t timeScale = 0x10000;

    void process() override;
    void render() override;
    int hitSurface(const CVector& normal) override;
};

class CFirefly : public CParticle {
  public:
    int32_t brightness = 0;
    int32_t fadeRate = 0;
    float jitter = 0.0f;
    int32_t started = 0;
    float size = 0.0f;
    int32_t colorKind = 0;
    int32_t timeScale = 0x10000;

    void process() override;
    void render() override;
    int hitSurface(const CVector& normal) override;
};

class CFireball : public CParticle {
  public:
    int32_t brightness = 0;
    int32_t fadeRate = 0;
    int32_t started = 0;
    int32_t kind = 0; // 0 big, 1 small, 2 green
    int32_t smokeTimer = 0;
    int32_t spin[3] = {0, 0, 0};
    SfxHandle sound = 0;
    SPointLight light;

    void process() override;
    void render() override;
    int hitSurface(const CVector& normal) override;
    // Stops the sound that follows this fireball (nothing when there is none).
    void stopSound();
};

class CRock : public CParticle {
  public:
    int32_t spin[3] = {0, 0, 0};
    CKeyFramedModel* model = nullptr;

    void process() override;
    void render() override;
    int hitSurface(const CVector& normal) override;
};

class CLeaf : public CParticle {
  public:
    float drag = 0.0f; // fraction of the speed lost per second
    int32_t spin[3] = {0, 0, 0};
    CKeyFramedModel* model = nullptr;

    void process() override;
    void render() override;
    int hitSurface(const CVector& normal) override;
};

class CGlassParticle : public CParticle {
  public:
    int32_t opacity = 0; // 16.16, also the flat shade
    SLongTextureHandle texture;
    CVector angles{0, 0, 0};
    int32_t u[3] = {0, 0, 0};
    int32_t v[3] = {0, 0, 0};
    CVector corners[3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};

    void start(const CVector worldCorners[3], const int32_t u[3], const int32_t v[3],
               const SLongTextureHandle* texture, int opacity);
    void process() override;
    void render() override;
    int hitSurface(const CVector& normal) override;
};

class CShell : public CParticle {
  public:
    CVector angles{0, 0, 0};
    CVector spin{0, 0, 0};
    int32_t bounces = 0;
    CKeyFramedModel* model = nullptr;

    void start(const CVector& point, const CVector& angles, const CVector& velocity, CKeyFramedModel* model);
    void process() override;
    void render() override;
    int hitSurface(const CVector& normal) override;
};

class CPopcorn : public CParticle {
  public:
    void render() override;
    int hitSurface(const CVector& normal) override;
};

class CRainDrop : public CParticle {
  public:
    void render() override;
    int hitSurface(const CVector& normal) override;
};

class CMuzzleFlash {
  public:
    int32_t framesLeft = 0;
    CVector position{0, 0, 0};
    CVector angles{0, 0, 0};
    SPointLight light;
    int32_t drawn = 0; // the model is drawn once, in the first render after the start

    void start(const CVector& point, const CMatrix& orientation);
    void process();
    void render();
};

class CMuzzleEffect {
  public:
    int32_t counter = 0;
    CVector position{0, 0, 0};
    CVector orientation{0, 0, 0};
    SPointLight light;
    int32_t drawn = 0; // as for muzzle flashes

    void start(const CVector& point, const CMatrix& rotation);
    void process();
    void render();
    // Names "gunflash2.kfm" on gGunFlashModel and binds it.
    static void loadModel();
};

constexpr int kMaxFlameCharacters = 50;
constexpr int kMaxFlameCans = 150;

class CGunFlame {
  public:
    float life = 0.0f;
    CVector position{0, 0, 0};
    CVector velocity{0, 0, 0};
    float frame = 0.0f;
    int32_t igniteKind = 0; // 0 none, 1 flammable characters and cans, 2 every living character too

    void start(const CVector& point, CVector angles, int igniteKind);
    void process();
    void render();
    // Lists the living characters near the heroes and the set's flame cans for this frame's flames.
    static void initProcess();
};

// The targets initProcess listed for this frame.
extern CVantorActor* gFlameCharacters[kMaxFlameCharacters];
extern int32_t gFlameCharacterCount;
extern CVantorActor* gFlameCans[kMaxFlameCans];
extern int32_t gFlameCanCount;
// The sounds of the last three shell landings.
extern SfxHandle gShellSounds[3];
