/*
 * Flies a bat round a looping course, beating its wings faster as it climbs and squeaking now and
 * then. process advances param, placeOnCourse turns it into a position, and the change in height
 * sets the flap rate that drives curFrame, which both render and getLocalBox use.
 */
#include "core/items/bat.h"

#include "core/actor/property_io.h"
#include "core/math/random.h"
#include "core/model/keyframed_model.h"
#include "core/sound/sound.h"
#include "sound/sndmain.h"

#include <cmath>

IMPLEMENT_ACTOR_TYPE(CBat, CVantorActor, 4)

namespace {

constexpr float kSqueakRange = 50.0f;
constexpr float kSlowestFlap = 10.0f, kFastestFlap = 60.0f;

int squeakPlaying(SfxHandle handle) {
    return gSound.isSfxPlaying(handle);
}

} // namespace

// Called without a null test, so it must always point to a function.
int (*gBatSoundPlaying)(SfxHandle handle) = squeakPlaying;

CBat::CBat() {
    model.setModelName("bat.kfm");
}

void CBat::placeOnCourse() {
    if (course.keyCount <= 0) return;
    const float keys = static_cast<float>(course.keyCount);
    param = std::fmod(param, keys);
    // With 8 keys, 8.25 wraps to 0.25 and -0.5 to 7.5. A tiny negative value can round up to
    // exactly 8, which the next line also turns into 0.
    if (param < 0.0f) param += keys;
    if (!(param >= 0.0f && param < keys)) param = 0.0f; // a value from a file that is not finite
    course.getFrame(param, &position, &orient);
    updateOrientation();
}

void CBat::setup() {
    model.preCache();
    course.load(courseFilename);
    CVantorActor::setup();
    placeOnCourse();
    soundHandle = 0;
    soundTimer = randomFloat(periodicSoundTimerMin, periodicSoundTimerMax);
}

void CBat::process(float dt) {
    const float oldY = position.y;
    param += courseSpeed * dt;
    placeOnCourse();
    // The wing-beat target divides by dt: a frame without time leaves the rate alone.
    if (dt != 0.0f) {
        // Rising 0.5 in 0.1 s gives 0.5 * 4 / 0.1 + 35 = 55; falling 1 gives -5, raised to 10. The
        // rate covers 70 percent of the gap per call, so from 35 towards 55 it reaches 49.
        float target = (position.y - oldY) * 4.0f / dt + 35.0f;
        if (target < kSlowestFlap) target = kSlowestFlap;
        if (target > kFastestFlap) target = kFastestFlap;
        flapRate += (target - flapRate) * 0.7f;
    }
    const float frames = static_cast<float>(model.getModelPtr()->frameCount);
    curFrame += dt * flapRate * flapSpeedMult;
    if (curFrame >= frames) curFrame = 0.0f;
    // A negative flapSpeedMult plays the frames backwards, so passing the start continues at the
    // last frame.
    if (curFrame < 0.0f) curFrame = frames > 0.0f ? frames - 1.0f : 0.0f;
    if (periodicSound[0]) {
        soundTimer -= dt;
        if (soundTimer <= 0.0f) {
            if (!gBatSoundPlaying(soundHandle) &&
                isNearListener(position.x, position.y, position.z, kSqueakRange))
                soundHandle = playSfxFollow(periodicSound);
            // Drawn again even when nothing was played, so a squeak missed through distance is
            // skipped, not delayed.
            soundTimer = randomFloat(periodicSoundTimerMin, periodicSoundTimerMax);
        }
    }
}

int CBat::render() {
    pushTransform();
    const int visible = getLocalBox().isVisible(false) ? 1 : 0;
    if (visible) model.draw(curFrame, -1);
    popTransform();
    return visible;
}

CBoundingBox3D CBat::getLocalBox() {
    const CKeyFramedModel* m = model.getModelPtr();
    if (m->frameCount <= 0 || !m->frameBoxList) return m->boundingBox;
    // The frame may come from a saved game: limited to the model's frames.
    return m->frameBoxList[m->clampFrame(saturateToInt(curFrame))];
}

void CBat::archive() {
    CVantorActor::archive();
    const int v = loadedVersion;
    propString(courseFilename, sizeof courseFilename, "courseFilename");
    propFloat(&param, "param");
    // Older data has one speed for both: 0.5 loads as a flapSpeedMult of 0.5 and a courseSpeed of
    // 15.
    if (v <= 2) {
        float speed = flapSpeedMult;
        propFloat(&speed, "speed");
        if (propertyMode() == ePropLoad) {
            flapSpeedMult = speed;
            courseSpeed = speed * 30.0f;
        }
    }
    if (v >= 3) {
        propFloat(&flapSpeedMult, "flapSpeedMult");
        propFloat(&courseSpeed, "courseSpeed");
    }
    if (v >= 2) propKeyFramedModel(&model, "modelName");
    if (v >= 4) {
        propString(periodicSound, sizeof periodicSound, nullptr);
        propFloat(&periodicSoundTimerMin, "periodicSoundTimerMin");
        propFloat(&periodicSoundTimerMax, "periodicSoundTimerMax");
    }
}
