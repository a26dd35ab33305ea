// CSimpleParticleSystem: a ring of camera-facing, additively blended squares that fly with a constant
// acceleration, grow or shrink and fade over their life, and fade as a group. Every actor carries five
// (attached and driven by the class that uses them); gParticleSystem is the one standalone system of 8192
// that pick-ups emit into. Main thread only; nothing is allocated after attach or construction.
#pragma once

#include "core/math/vector.h"
#include "core/set/actor_ref.h"

#include <cstdint>

class CSimpleParticleSystem;
struct STextureHandle;

struct SSimpleParticle {
    int32_t alive = 0;
    float life = 1.0f;     // seconds, the whole life
    float lifeLeft = 0.0f; // seconds
    float startAlpha = 1.0f, endAlpha = 0.0f;
    float startSize = 0.1f, endSize = 0.1f; // half the square's side, world units
    int32_t texture = 0;                    // 0..3
    CVector position{0, 0, 0};
    CVector velocity{0, 0, 0};
    CVector acceleration{0, 0, 0};
    float red = 1.0f, green = 1.0f, blue = 1.0f;
    CSimpleParticleSystem* system = nullptr;
};

// "BLUSPARK.RAW", "FLAMETEX.RAW", "SPFB0050.RAW", "SKULL.RAW".
extern STextureHandle gSimpleParticleTextures[4];

class CSimpleParticleSystem {
  public:
    CVector position{0, 0, 0};
    float fadeValue = 1.0f;
    int32_t active = 0;
    ActorRef owner;
    int32_t capacity = 64;
    int32_t nextSlot = 0;
    float fadeFrom = 1.0f, fadeTo = 1.0f, fadeTime = 1.0f;
    float fadeTimeLeft = 0.0f;
    int32_t stopAtFadeEnd = 0;
    int32_t standalone = 0;
    SSimpleParticle* particles = nullptr;

    // Capacity 64, idle, unattached, no buffer.
    CSimpleParticleSystem() = default;
    // A standalone system: its buffer of default particles allocated now, active from the start.
    explicit CSimpleParticleSystem(int count);
    virtual ~CSimpleParticleSystem();
    CSimpleParticleSystem(const CSimpleParticleSystem&) = delete;
    CSimpleParticleSystem& operator=(const CSimpleParticleSystem&) = delete;

    virtual void reserved() {}

    // Ignored while the system has a buffer.
    void setNumParticles(int count);
    // Only when unattached: the owner, a buffer of `capacity` default particles, the owner's position, idle.
    // The owner's position is asked of the set's actor pass, here and at each emit.
    void attach(ActorRef actor);
    // Unattached, idle, the buffer freed.
    void detach();
    // Only when attached: with the flag the fade restarts; active.
    void start(int restart);
    // Only when attached: with the flag it fades out and stops as the fade time runs out (at once with a
    // fade time of 0); without it it stops at once.
    void stop(int fadeOut);
    int isActive() const { return active; }
    // Takes effect at the next restart.
    void setFade(float from, float to, float seconds);
    void restartFade();
    float updateFade();
    void process(float dt);
    // Kills every particle and starts the ring again at the first slot.
    void clear();
    // Nothing while inactive; a life not above 0 or not finite emits nothing. Offset, velocity and
    // acceleration may be null.
    void emit(float life, float startAlpha, float endAlpha, float startSize, float endSize, float red,
              float green, float blue, const CVector* offset, const CVector* velocity,
              const CVector* acceleration, int texture);
    void render();
};

extern CSimpleParticleSystem gParticleSystem;

// True when a random integer 0..65535 is below the particleDensity setting.
bool testParticleDensity();
