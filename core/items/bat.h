// CBat: a flapping creature that flies its looping course for ever, beating its wings faster as it climbs
// and squeaking now and then when the listener is near.
#pragma once

#include "core/actor/actor.h"
#include "core/course/course.h"
#include "core/model/keyframed_manager.h"
#include "sound/sfx_handle.h"

class CBat : public CVantorActor {
    DECLARE_ACTOR_TYPE(CBat)
    char courseFilename[32] = "batpath.pth";
    CCourse course;
    float curFrame = 0.0f;
    CKeyFramedModelInstance model;
    float param = 0.0f;        // course time, in keys
    float courseSpeed = 30.0f; // keys a second
    float flapSpeedMult = 1.0f;
    float flapRate = 30.0f; // frames a second, smoothed
    char periodicSound[100] = "";
    float periodicSoundTimerMin = 15.0f, periodicSoundTimerMax = 30.0f;
    SfxHandle soundHandle = 0;
    float soundTimer = 0.0f;

    CBat();
    // Binds the model, loads the course (a missing or bad course is fatal), places the bat on it.
    void setup() override;
    void process(float dt) override;
    int render() override;
    // The model's box for the frame shown.
    CBoundingBox3D getLocalBox() override;
    void archive() override;

    // param wrapped into [0, key count), then the course's pose at param.
    void placeOnCourse();
};

// Whether the bat's last squeak still plays; tests replace it.
extern int (*gBatSoundPlaying)(SfxHandle handle);
