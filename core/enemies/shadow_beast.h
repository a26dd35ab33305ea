// CShadow, a beast of darkness: it idles, runs and lunges at the hero, claws with both hands and runs off
// to a random way point (hit and run). Light drives it off and burns it; it shows only while the hero can
// see it, and dying it swells and fades under a light circling it before it is removed.
#pragma once

#include "core/character/enemy.h"
#include "sound/sfx_handle.h"

struct SPointLight;

class CShadow : public CEnemy {
    DECLARE_ACTOR_TYPE(CShadow)

    // The target point's spine, the claws, the head looked up, then the three damage zones.
    enum { bSpine2, bLFinger, bRFinger, bHeadLookup, bPelvis, bZoneSpine2, bZoneHead, kShadowBones };

    int bones[kShadowBones] = {-1, -1, -1, -1, -1, -1, -1};
    SfxHandle voiceSound = 0;
    float alertTimer = 0.0f;
    float lightAngle = 0.0f;
    ActorRef fleeTarget; // the way point it runs to
    int fleeStatus = 0;
    float fleeTimer = 0.0f;
    float lightCheckTimer = 10.0f;
    int runCount = 0;
    int castsShadow = 0;
    float boneScale = 1.0f;
    int fadeShade = 0;
    int deathLightOn = 0;

    CShadow();
    ~CShadow() override;

    void setup() override;
    void process(float dt) override;
    int render() override;
    int renderSecondPass() override;
    int getTargetPoints(CVector* out) override;
    void archive() override;
    int takeHit(SDamageInfo* damage) override;
    int getDeathState() override;

    int state() const;
    // The death light every shadow beast shares.
    static SPointLight& deathLight();

  private:
    void voice(const char* sfx, float timer);
    void pickIdle(float marker, float after = 0.9f);
    void lungeOnce(float marker);
    // Starts a run to a random way point for the time; false when none is far enough.
    bool startFlight(float seconds);
    void endFlight();
    // Follows the flight; 1 while it goes on (the frame's work is done).
    int followFlight(float dt, int s, float marker);
    void chase(int s, float marker, float dt);
    void dying(float dt, float marker);
    bool anotherShadowLunging() const;
    void lightCheck(float dt);
    void removeDeathLight();
};
