// CMarquee: a row of bulbs at the key points of a course, drawn as glowing sprites that chase along the row
// (type 0) or light up one after another (type 1), like the lights framing a theatre sign.
#pragma once

#include "core/actor/actor.h"
#include "core/course/course.h"
#include "engine/2d/display_list.h"

class CMarquee : public CVantorActor {
    DECLARE_ACTOR_TYPE(CMarquee)
    char courseName[32] = "menu1.pth";
    float totalTime = 10.0f; // seconds a cycle
    float param = 0.0f;
    int phase = 3; // chaser: every phase-th bulb is dark
    CBoundingBox3D bounds{{0, 0, 0}, {0, 0, 0}};
    int visible = 0;
    int type = 1; // 0 chaser, 1 filling row
    CCourse course;

    CMarquee();
    // Loads the course (missing or bad: fatal) and the bulbs' box. A chaser phase below 1 or a cycle time
    // of 0 or less cannot step: every bulb of such a chaser stays lit, the cycle position stays put, and
    // the console says so.
    void setup() override;
    void process(float dt) override;
    // Nothing in shadow mode; otherwise whether the bulbs' box is in view (kept for the second pass).
    int render() override;
    // The lit bulbs as additive sprites of "SPARK.RAW".
    int renderSecondPass() override;
    CBoundingBox3D getLocalBox() override { return bounds; }
    CollisionType getCollisionInfo(SCollisionInfo*) override { return eCollisionNone; }
    void archive() override;

    // Whether the bulb at key i is lit at the current cycle position.
    int isBulbLit(int i) const;
    // Whether the cycle position moves at all (see setup).
    int isRunning() const;
};

// The renderer calls of the bulbs; tests record them.
struct SMarqueeRenderHooks {
    void (*selectSpark)();
    void (*setAdditive)(int on);
    void (*setShade)(int32_t level);
    int (*texturedPoly)(const SPolyRecord* poly, int32_t mode);
};
extern SMarqueeRenderHooks gMarqueeRender;
const SMarqueeRenderHooks& defaultMarqueeRenderHooks();

// Half the side of a bulb sprite on the screen, 16.16 pixels.
constexpr int32_t kBulbHalfSize = 8 << 16;
// The bulbs' render mode: textured, translucent, blended, depth-tested without depth writes.
constexpr int32_t kBulbRenderMode = 99;
