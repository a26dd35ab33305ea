// CConveyor: an invisible, motionless box that moves what stands on it (a belt, a walkway, a current),
// switched on and off by event conditions; it keeps its own state and stop condition beside the platform's.
#pragma once

#include "core/items/platform.h"

class CConveyor : public CPlatform {
    DECLARE_ACTOR_TYPE(CConveyor)
    CVector size{1.0f, 0.1f, 1.0f};
    CVector direction{0.0f, 0.0f, 1.0f}; // conveyor space, world units a second
    char startEvent[100] = "none";
    char stopEvent[100] = "none"; // the conveyor's own, beside the platform's
    int state = 0;                // 1 running, 0 stopped; the conveyor's own
    char actorClass[100] = "";    // a class expression; empty carries every rider

    // Pins the platform's ends where the conveyor stands, then the platform's set-up; drawn as transparent.
    void setup() override;
    // Never moves itself: switches on and off (off wins) and hands riders their displacement.
    void process(float dt) override;
    int render() override { return 0; }
    int renderSecondPass() override { return 0; }
    void renderToBackground(int) override {}
    CBoundingBox3D getLocalBox() override;
    CollisionType getCollisionInfo(SCollisionInfo*) override { return eCollisionBox; }
    void archive() override;
};
