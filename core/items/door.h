// CDoor: a placed key-framed door that swings, rises, slides or drops as a trapdoor, driven by event
// conditions; held by characters in its way, solid for path finding while shut, lockable, one-way,
// one-shot, and shaken by monsters banging on it.
#pragma once

#include "core/actor/actor.h"
#include "core/event/rule_list.h"
#include "core/model/keyframed_manager.h"
#include "sound/sfx_handle.h"

class CDoor : public CVantorActor {
    DECLARE_ACTOR_TYPE(CDoor)
    CKeyFramedModelInstance model;
    int groundType = 0;
    int doorType = 0; // 0 hinged, 1 rising, 2 sliding, 3 trapdoor
    int doorSide = 1;
    int doorState = 0; // 0 closed, 1 opening, 2 open, 3 closing
    int doorSwing = 0;
    char openEvent[100] = "defaultDoorOpen";
    char closeEvent[100] = "defaultDoorClose";
    char eventToTriggerWhenOpen[100] = "";
    char eventToTriggerWhenClosed[100] = "";
    CRuleList openRules;
    char openSound[100] = "";
    char closeSound[100] = "";
    char lockedSound[100] = "door-locked.wav";
    int keyMask = 0;
    CVector origPos{0, 0, 0};
    CVector origOrient{0, 0, 0};
    float param = 0.0f;
    float maxParam = 1.0f;
    float openSpeed = 1.0f;
    float closeSpeed = 1.0f;
    CVector openPoint{0, 0, 0};
    int oneShot = 0; // 1 moves once; 2 when that movement ended; 3 once drawn into the background
    float shakeAmount = 0.0f;
    int blockVirtualDirectorFlag = 1;
    int plotAsBoxInShadow = 0;
    int allowedSides = 3; // bits: 1 the +z side, 2 the -z side
    int allowBulletHoles = 1;
    float shakeMeStrength = 0.0f;
    char shakeMeEvent[100] = "shakeDoor";
    int handleVertexIndex = 0;

    CDoor();
    // Binds the model; default event names become "<name>Open" and "<name>Close".
    void setup() override;
    void process(float dt) override;
    int render() override;
    void renderToBackground(int flag) override;
    CBoundingBox3D getLocalBox() override;
    CollisionType getCollisionInfo(SCollisionInfo* info) override;
    int getGroundType() override { return groundType; }
    int blocksCamera() override { return blockVirtualDirectorFlag; }
    int acceptsBulletHoles() override { return allowBulletHoles; }
    void onSetChanged() override;
    void archive() override;

    // Runs openEvent as a statement list; the event list's answer.
    int triggerOpenEvent();
    // Sets the state (0 and 2 also the opening) and repositions: no events, sounds or volume marks.
    void setDoorState(int state);
    // Places the door from origPos, origOrient and param, recomputes openPoint and applies a shake.
    void reposition();
    // The world point of the model's handle vertex at the frame param picks; the door's position when the
    // vertex is outside the model or no model is bound.
    CVector getHandlePosition();
    // Where a character at `point` stands to open the door, `offset` in front of it in door space.
    CVector getOpenStandPos(const CVector& offset, const CVector& point);
    // How the character passes: 0 refused, 1 trapdoor, 2/3 hinged, 4/5 sliding, 6/7 rising.
    int getMoveType(CVantorActor* character, int ignoreSides);
    // One locked sound for all doors: nothing while the last one still plays.
    void playLockedSound();
    void shake(float strength) { shakeAmount = strength; }

  private:
    int heldByCharacter();
    int drawModelAtRest(); // frame 0 when the box is visible; whether it was
};

// Whether a circle (centre x, z, radius r) and the rectangle [minX, maxX] x [minZ, maxZ] share a point,
// edges included.
int circleTouchesRectangle(float x, float z, float r, float minX, float maxX, float minZ, float maxZ);
