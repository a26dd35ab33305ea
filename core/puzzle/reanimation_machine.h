// CFrankenstienMachine: one moving part of the laboratory machine (the bed with its body, three cranes,
// the stitcher, the arm, two flaps and the ramp). All parts run one 2300-frame cycle at 30 frames a second,
// advanced by the first machine part in the set; each part plays its own sounds at fixed cue frames.
#pragma once

#include "core/actor/actor.h"
#include "core/course/course.h"
#include "core/model/keyframed_manager.h"
#include "sound/sfx_handle.h"

constexpr int kMachineParts = 9;
constexpr float kMachineCycle = 2300.0f;
constexpr float kMachineFps = 30.0f;

class CFrankenstienMachine : public CVantorActor {
    DECLARE_ACTOR_TYPE(CFrankenstienMachine)
  public:
    int whichPart = 0; // 0 bed, 1-3 cranes, 4 stitcher, 5 arm, 6-7 flaps, 8 ramp
    float masterFrame = 0.0f;
    char courseName[32] = "";
    float modelFrame = 0.0f;
    CKeyFramedModelInstance model;
    CCourse course;
    CKeyFramedModelInstance bodyModel; // the bed's only
    int anchorVertex = 0;              // where the part's sounds play
    float steamAccumulator = 0.0f;
    CVector anchorPoint{0, 0, 0}; // world space

    // Binds the part's models from the table, loads its course (fatal when missing) and places it. A part
    // number outside 0..8 is fatal "WTF!".
    void setup() override;
    void process(float dt) override;
    // The part model at its frame; the bed also draws the body.
    int render() override;
    // The part model's box at the frame nearest the current one.
    CBoundingBox3D getLocalBox() override;
    CollisionType getCollisionInfo(SCollisionInfo*) override { return eCollisionNone; }
    // A loaded master frame outside the cycle (or not a number) starts the cycle again at 0.
    void archive() override;

    // The first machine part in the set's actor list; fatal when there is none.
    static CFrankenstienMachine* findLeader();
    // The part on its course between the two master frames; fatal when the course has no keys.
    void setCourseFrame(float startFrame, float endFrame);
    // The body's model frame for the current master frame (a twitch between 99 and 199 from 2000 on).
    float bodyFrame() const;

    // The effects of a step, one call each; tests record them.
    virtual SfxHandle playCue(const char* sound, const CVector& point);
    virtual void emitSteamPuff(const CVector& point, float size);
    virtual void emitSpark(const CVector& point);

  private:
    void place();
    void emitSteam(float dt);
};
