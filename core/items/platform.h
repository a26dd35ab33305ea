// CPlatform: a key-framed lift, drawbridge or boat that travels between a start and an end along a course
// or a straight way with a turn, driven by event conditions and scripts; it carries riders, moves the
// actors attached to it rigidly, pushes or crushes characters below it, and bakes into the background.
#pragma once

#include "core/actor/actor.h"
#include "core/course/course.h"
#include "core/math/quaternion.h"
#include "core/math/xform.h"
#include "core/model/keyframed_manager.h"
#include "sound/sfx_handle.h"

constexpr int kMaxPlatformAttachments = 10;
constexpr int kCrushedDeath = 8; // DeathType Crushed

struct SPlatformAttachment {
    ActorRef actor;  // none when the slot is free
    CXForm relative; // the actor's transform in platform space
};

class CPlatform : public CVantorActor {
    DECLARE_ACTOR_TYPE(CPlatform)
    CKeyFramedModelInstance model;
    int state = 0; // 0 at start, 1 at end, 2 stopped between, 3 moving up, 4 moving down
    int groundType = 0;
    float param = 0.0f;
    float goalParam = 0.0f;
    float currentMovementRate = 0.0f;
    float travelTimeToEnd = 2.0f;
    float travelTimeToStart = 2.0f;
    char courseFilename[32] = "";
    CCourse course;
    CVector startPos{0, 0, 0}, endPos{0, 0, 0};
    CQuaternion origOrient{1, 0, 0, 0}, endOrient{1, 0, 0, 0};
    char toStartEvent[100] = "";
    char toEndEvent[100] = "";
    char stopEvent[100] = "";
    char startSound[20] = "";
    char stopSound[20] = "";
    char activeSound[20] = "";
    SfxHandle activeSoundHandle = 0;
    int oneShot = 0; // 1 moves once; 2 once arrived; 3 once drawn into the background
    int blockVirtualDirectorFlag = 0;
    int renderInBackgroundWhenNotMovingFlag = 0;
    char cameraWhileMoving[64] = "";
    int plotAsBoxInShadow = 0;
    int pushFlag = 0;
    int recomputeFog = 0;
    int plotInShadowFlag = 1;
    SPlatformAttachment attached[kMaxPlatformAttachments];
    int bakedIntoBackground = 0;

    CPlatform();
    // Loads the course (looping off), places the platform from param, binds the model and takes every
    // attached actor's relative transform again from where it stands now.
    void setup() override;
    void process(float dt) override;
    int render() override;
    void renderToBackground(int flag) override;
    CBoundingBox3D getLocalBox() override;
    CollisionType getCollisionInfo(SCollisionInfo* info) override;
    int getGroundType() override { return groundType; }
    int blocksCamera() override { return blockVirtualDirectorFlag; }
    int acceptsBulletHoles() override { return 1; }
    void archive() override;

    // Starts a movement toward goal (clamped to 0..1) at rate param units a second.
    void moveTo(float goal, float rate);
    // Holds the actor rigidly in its current place relative to the platform; nothing for none or an actor
    // already held; an eleventh is fatal.
    void attachActor(CVantorActor* actor);
    void detachActor(CVantorActor* actor);
    // Places the platform from param (clamped to 0..1) along its course or straight way.
    void reposition();
    // Whether the platform, moving down, crushes the character (a level platform over its cylinder).
    int crushTest(CVantorActor* character);

  protected:
    int drawModel(bool boxInShadow); // frame 0 when the box is visible; answers whether it was
    void startMovement(float goal, float travelTime);
    void switchMovingCamera();
    void pushCharacter(CVantorActor* character, const CXForm& inverseNow, const CBoundingBox3D& box);
};

// The actor's transform from its position and angles.
CXForm actorXForm(const CVantorActor* actor);
