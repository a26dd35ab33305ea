// CVehicle: a car lapping its looping course for ever, with rolling tires and two lamp cones; it runs
// over characters in its way (sparing its own mobsters), honks at those just ahead, and plays engine and
// skid sounds that follow it.
#pragma once

#include "core/actor/actor.h"
#include "core/course/course.h"
#include "core/model/keyframed_manager.h"
#include "sound/sfx_handle.h"

constexpr int kMaxVehicleTires = 4;

struct CTire {
    CVector static_bpos{0, 0, 0}; // the wheel's place in car space
    float radius = 1.25f;
    float width = 0.25f;
    CKeyFramedModelInstance model;
    CVector spin{0, 0, 0}; // pitch, heading, bank; only the pitch rolls
    CVector position{0, 0, 0};
    CVector orientation{0, 0, 0};
};

class CVehicle : public CVantorActor {
    DECLARE_ACTOR_TYPE(CVehicle)
    CKeyFramedModelInstance model;
    CVector velocity{0, 0, 0};
    CVector localVelocity{0, 0, 0};
    int tireCount = 4;
    CTire tires[kMaxVehicleTires];
    CCourse course;
    float curTime = 0.0f;
    float totalTime = 100.0f; // seconds a lap
    char courseName[32] = "chicpath.pth";
    SfxHandle hornHandle = 0, engineHandle = 0, skidHandle = 0;
    CVector soundVelocity{0, 0, 0};
    ActorRef lastMobsterLeft, lastMobsterRight;

    CVehicle();
    // Binds the models, clears the motion and the tires' placement, loads the course and clears the sounds.
    void setup() override;
    void process(float dt) override;
    int render() override;
    int renderSecondPass() override { return 0; }
    void renderToBackground(int) override {}
    CBoundingBox3D getLocalBox() override;
    CollisionType getCollisionInfo(SCollisionInfo*) override { return eCollisionBox; }
    void archive() override;

    // Starts a sound that follows the car, at its position with soundVelocity.
    SfxHandle playCarSound(const char* sfx);

  protected:
    // Whether a sound the car started still plays.
    virtual int soundPlaying(SfxHandle handle);
};

// Whether the character rides the vehicle (any vehicle when null): a vehicle does not run its riders over and
// a hero does not aim at them. The enemies lend the test of their riders (a mobster in its vehicle) at
// start-up; null, the default until then, lets nobody ride.
using VehicleRiderTest = int (*)(CVantorActor* character, CVehicle* vehicle);
void lendVehicleRiders(VehicleRiderTest rides);
int ridesVehicle(CVantorActor* character, CVehicle* vehicle);
