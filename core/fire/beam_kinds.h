// The heavy effects of gFire's pools: laser beams (one frame each), crossbow stakes, thrown dynamite,
// explosions and their craters, lightning bolts, glow trails and bullet trails. Main thread only.
#pragma once

#include "core/actor/laser_params.h"
#include "core/math/vector.h"
#include "core/model/box.h"
#include "core/model/keyframed_manager.h"
#include "engine/2d/display_list.h"
#include "sound/sfx_handle.h"

#include <cstdint>

class CKeyFramedModel;

class CLaserBeam {
  public:
    CVector start{0, 0, 0};
    CVector end{0, 0, 0};
    float width = 0.0f; // 0 or less: no tube; also the tube's opacity
    float glow = 0.0f;  // above 0: a reticle at the end, this bright
    CVector hitNormal{0, 0, 0};
    int32_t red = 0, green = 0, blue = 0; // 0..255 x 128
    float fuzz = 0.0f;                    // the tube's radius
    float cone = 0.0f;                    // radians; above 0 a cone of that half-angle

    void render();
};

class CStake {
  public:
    int32_t baked = 0; // drawn into the backdrop for good
    CBox body;         // asleep (not active) when the stake lies still

    void process();
    void render();
};

class CToss {
  public:
    int32_t type = 0; // 0 the dynamite stick
    CKeyFramedModelInstance model;
    CBox body;
    float fuse = 0.0f; // seconds; the toss lives while it is above 0
    SfxHandle sound = 0;

    // Starts the toss; an unknown type is fatal. A fuse of 0 or less lasts 5 s.
    void create(int type, const CVector& point, const CVector& angles, const CVector& velocity, float fuse);
    void process();
    void render();
    // Stops the sound that follows the toss (nothing when there is none).
    void stopSound();
};

class CExplosion {
  public:
    CVector position{0, 0, 0};
    float timeLeft = 0.0f; // 1 s at the start; a blast while above 0.5
    float size = 0.0f;     // the sprite's scale and the blast's diameter
    float damage = 0.0f;
    int32_t mirrored = 0;

    void process();
    void render();
};

class CCrater {
  public:
    int32_t active = 0;
    int32_t pending = 0; // to be drawn into the backdrop
    float smokeTimeLeft = 0.0f;
    CVector centre{0, 0, 0};
    float smokeTimer = 0.0f;
    CVector smokePoints[3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    CVector corners[4] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}};

    void start(const CVector& point, float radius);
    void process();
    // Draws the scorch decal (only the decal pass calls it).
    void render();
};

class CLightningBolt {
  public:
    int32_t mode = 0; // 0 upright at start, 1 from start to end
    CVector start{0, 0, 0};
    float height = 0.0f;
    float timeLeft = 0.0f;
    float width = 0.0f; // half-width; mode 0 with 0 or less: height x 0.25
    CVector end{0, 0, 0};
    float endFactor = 0.0f; // the half-width at the end, as a multiple of width

    void process();
    void render();
};

class CTrail {
  public:
    CVector position{0, 0, 0};
    float size = 0.0f;
    float timeLeft = 0.0f;
    float intensity = 0.0f;
    float life = 0.0f;
    float startIntensity = 0.0f;
    STextureHandle* texture = nullptr; // the caller's, not copied

    void process();
    void render();
};

class CBulletTrail {
  public:
    CVector start{0, 0, 0};
    CVector end{0, 0, 0};
    CKeyFramedModel* model = nullptr;
    float spacing = 0.0f;
    int32_t framesLeft = 0;

    void process();
    void render();
};
