// CBoxActor, the general placed prop (a key-framed model that spins, animates, loops a sound, is carried
// or pushed and, with a weight, tumbles as a rigid box that hurts what it strikes), and CLightActor, a box
// prop that carries a shadow-casting spot light or a flickering point light.
#pragma once

#include "core/actor/actor.h"
#include "core/camera/light_buffer.h"
#include "core/camera/point_light.h"
#include "core/model/box.h"
#include "core/model/keyframed_manager.h"
#include "sound/sfx_handle.h"

class CVantorFilter;

class CBoxActor : public CVantorActor {
    DECLARE_ACTOR_TYPE(CBoxActor)
    CKeyFramedModelInstance model;
    char loopWavName[20] = "";
    char collisionWavName[20] = ""; // kept in the block only
    SfxHandle loopSfxHandle = 0;
    CVector rpm{0, 0, 0}; // revolutions a minute: x to pitch, y to heading, z to bank
    float fps = 20.0f;    // frames added per process call
    float frame = 0.0f;
    int pickupType = 0; // 0 nobody, 3 anyone, any other value heroes only
    ActorRef carriedByActor;
    int canBePushed = 0;
    ActorRef pushedByActor;
    ActorRef constrainExtentsActor; // a push never leaves this actor's local box
    SfxHandle pushSfxHandle = 0;
    char pushSound[100] = "";
    float weightInPounds = 0.0f; // 0: the prop never simulates
    CBox simBox;
    int simBoxState = -1; // -1 not set up, 0 set up
    int groundType = 0;
    int plotInShadowFlag = 1;
    int collisionFlag = 1;
    int dontUseNormals = 0;
    char useEvent[100] = ""; // raised as a persistent event by the inventory
    int allowedMeleeAttackTypes = 0;
    int blockVirtualDirectorFlag = 0;
    CVector camOrient{0, 0, 0}; // how the inventory shows the prop

    CBoxActor();
    // Stops the loop and push sounds, which would otherwise play on.
    ~CBoxActor() override;
    // Binds the model, clamps the frame into the model's frames, builds the rigid box when it is not set up.
    void setup() override;
    // The frame advance (fps per call, whatever dt), the spin, the loop sound, then, uncarried and with
    // a weight, the rigid box's step and its blows on characters above speed 3.
    void process(float dt) override;
    // The first pass (nothing for a translucent prop outside shadow maps, nor for one kept out of them).
    int render() override;
    // The same draw at full shade, with vertex normals ignored under dontUseNormals.
    int renderSecondPass() override;
    // The model's box of the current frame; the base box while no model is bound.
    CBoundingBox3D getLocalBox() override;
    CollisionType getCollisionInfo(SCollisionInfo* info) override;
    int getGroundType() override { return groundType; }
    int blocksCamera() override { return blockVirtualDirectorFlag; }
    void setPositionAndOrient(const CVector& newPosition, const CVector& newOrient) override;
    int classifyShape() override { return allowedMeleeAttackTypes; }
    int canBePickedUpBy(CVantorActor* actor) override;
    void pickedUp(CVantorActor* carrier) override { carriedByActor = carrier; }
    // Rebuilds the rigid box; a vector becomes its velocity, with a spin of 3 pi a second about x.
    void dropped(const CVector* vector) override;
    CVantorActor* getCarrier() override { return carriedByActor.get(); }
    void archive() override;

    // Marks the rigid box set up and, with a weight, alive and a bound model, builds it about the model's
    // box at the prop; without a model it stays not set up.
    void initSimBox();
    // Stops the loop and push sounds (a deleted prop falls silent at once).
    void stopSounds();
    // A pusher at the world point moving by the displacement this frame: the part of the movement that
    // enters the box (from outside or from inside) moves the prop, kept inside constrainExtentsActor's box.
    void push(const CVector& point, const CVector& displacement);

  protected:
    // Draws the model under the actor's transform when its box is visible; answers the visibility.
    int drawModel();
};

constexpr int kLanternFilters = 8;

class CLightActor : public CBoxActor {
    DECLARE_ACTOR_TYPE(CLightActor)
    int lightType = 1; // 0 spot by properties, 1 flashlight, 2 lantern, 3 flickering point light
    CVantorLight light{256, 256};
    CVector bLightPos{0, 0, 0};   // in the prop's space
    CVector lightOrient{0, 0, 0}; // relative to the prop
    float flickerTimer = 0.0f;
    SPointLight pointLight;

    CLightActor();
    // Presets by lightType (over loaded values), the box set-up, then the light's buffers.
    void setup() override;
    // The box's frame, then the lantern's flicker, type 3's point light, or the spot light while on.
    void process(float dt) override;
    void archive() override;
};

// The eight lantern filters ("lantern0.raw".."lantern7.raw"), loaded on the first call and shared.
const CVantorFilter* lanternFilter(int index);
// Frees the shared lantern filters; the next lantern set-up loads them again. Program exit does it too.
void freeLanternFilters();
