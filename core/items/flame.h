// CFlame: a burning flame, placed as an actor of its own (torches, braziers) or embedded in other objects
// (body fires, body parts, the flame can), which drive it through setup, process and renderSecondPass:
// an animated camera-facing sprite, a flickering point light, an optional glow, a looping torch sound,
// events that light and put it out, and setting the hero or enemies alight.
#pragma once

#include "core/actor/actor.h"
#include "core/camera/point_light.h"
#include "engine/2d/display_list.h"
#include "sound/sfx_handle.h"

class CCharacter;

constexpr int kFlameKinds = 5;

// How a flame sets a character alight: CCharacter::igniteAtPoint at the point with kind 0 and spread rate
// 2.0 (forced for the hero). Tests install a recorder; defaultFlameIgnite puts the default back.
using FlameIgnite = void (*)(CCharacter* character, const CVector& point, int force);
extern FlameIgnite gFlameIgnite;
void defaultFlameIgnite(CCharacter* character, const CVector& point, int force);
constexpr int kFlameFrames = 8;

class CFlame : public CVantorActor {
    DECLARE_ACTOR_TYPE(CFlame)
    CVector flameSize{1.0f, 2.0f, 1.0f}; // width x, height y, depth z
    float phase = 0.0f;                  // random in [0, 8) at construction; frame = integer part mod 8
    SPointLight light;
    int whichFlame = 0; // 0 torch, 1 candle with a glow, 2 body fire, 3 light only, 4 faint
    float globeScalar = 1.0f;
    SfxHandle sfxHandle = 0;
    int flameState = 1; // 1 burning, 0 out
    char onEvent[100] = "";
    char offEvent[100] = "";
    float intensity = 0.5f;
    float randomness = 0.05f;
    int burnHero = 0;
    int burnEnemy = 0;
    int visible = 1;
    int mirrored = 0; // chosen at setup only; an owner that never calls setup keeps 0
    int recomputeVisibility = 1;
    int enemyIndex = 0;
    int torchSoundOwner = 0;

    // The frames of every kind, in frame order ("F0100.RAW".., "CAN0100.RAW"..,  "BF0100.RAW"..).
    static STextureHandle textures[kFlameKinds][kFlameFrames];
    static STextureHandle glowTexture; // "GLOW1.RAW"

    CFlame();
    // The actor's set-up, every frame of every kind selected once, the mirror choice.
    void setup() override;
    void process(float dt) override;
    // Draws the sprite (and the glow of kind 1); answers `visible`.
    int renderSecondPass() override;
    // Decides whether this flame plays the torch sound of its neighbourhood.
    void renderToBackground(int flag) override;
    CBoundingBox3D getLocalBox() override;
    CollisionType getCollisionInfo(SCollisionInfo*) override { return eCollisionNone; }
    // Stops the torch sound it holds: a deleted torch would keep a voice for ever.
    ~CFlame() override;
    // "onEvent" describes both events: the file is read by position.
    void archive() override;

    void resetVisibility() { visible = 0; }

  private:
    void updateLight();
    void updateTorchSound();
    void burnCharacter(CVantorActor* character, int force);
    int testVisible();
    void drawSprite();
    void drawGlow();
};
