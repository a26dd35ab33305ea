/*
 * Moves one part of a machine whose parts all follow a single repeating master frame. In a step,
 * process finds the leader, advances or copies the master frame, places the part and only then
 * emits steam, sparks and sounds, because these use the fresh position. A part moves either along
 * a course or by its model's own frames, as its table row decides. setup must run first, since
 * placing needs the model and any course loaded.
 */
#include "core/puzzle/reanimation_machine.h"

#include "core/actor/property_io.h"
#include "core/base/console.h"
#include "core/base/fatal.h"
#include "core/fire/fire.h"
#include "core/math/random.h"
#include "core/model/keyframed_model.h"
#include "core/set/set.h"
#include "core/sound/sound.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

IMPLEMENT_ACTOR_TYPE(CFrankenstienMachine, CVantorActor, 1)

namespace {

struct SMachineCue {
    float frame;
    const char* sound;
};

// One table row. start and end are master frames: the part moves between them and rests at its
// first or last pose outside them.
struct SMachinePart {
    const char* model;
    const char* course; // null: placed by model frames
    int anchorVertex;
    float start, end;
    SMachineCue cues[6];
    int cueCount;
};

// Indexed by whichPart, so the order of rows is fixed by the numbers stored in archives. Cues past
// cueCount have a null sound and must not be played.
const SMachinePart kParts[kMachineParts] = {
    {"frankxbed.kfm",
     "frankxbed.pth",
     0,
     0.0f,
     2300.0f,
     {{1.0f, "frankx-bed1.wav"},
      {475.0f, "frankx-bed2.wav"},
      {809.0f, "frankx-bed3.wav"},
      {1050.0f, "frankx-bed4.wav"},
      {1380.0f, "frankx-water-dip.wav"},
      {2040.0f, "frankx-big-ramp-bed5.wav"}},
     6},
    {"frankxcrn1.kfm", nullptr, 174, 131.0f, 671.0f, {{131.0f, "frankx-crane1.wav"}}, 1},
    {"frankxcrn2.kfm", nullptr, 140, 527.0f, 887.0f, {{527.0f, "frankx-crane2.wav"}}, 1},
    {"frankxcrn3.kfm", nullptr, 362, 1089.0f, 1741.0f, {{1089.0f, "frankx-crane3.wav"}}, 1},
    {"frankxstch.kfm", nullptr, 0, 350.0f, 400.0f, {}, 0},
    {"frankxarm.kfm", nullptr, 0, 864.0f, 1044.0f, {{864.0f, "frankx-arm.wav"}}, 1},
    {"frankxflap1.kfm",
     "frankxflap1.pth",
     0,
     1701.0f,
     1930.0f,
     {{1702.0f, "frankx-flap-up.wav"}, {1881.0f, "frankx-flap-down.wav"}},
     2},
    {"frankxflap2.kfm", "frankxflap2.pth", 0, 1701.0f, 1930.0f, {}, 0},
    {"frankxramp.kfm", "frankxramp.pth", 0, 1949.0f, 2300.0f, {{1950.0f, "frankx-big-ramp.wav"}}, 1},
};

const SMachinePart& partOf(int whichPart) {
    if (whichPart < 0 || whichPart >= kMachineParts) FATAL("WTF!");
    return kParts[whichPart];
}

// value x count / span from the start, clamped into 0..count - 1.
float spanFrame(float master, float start, float end, int count) {
    // With 100 frames over 350 to 400, master frame 375 gives 25 * 100 / 50 = 50. At the end the
    // result equals count, one too many, which the clamp brings down to 99. end must differ from
    // start.
    const float f = (master - start) * static_cast<float>(count) / (end - start);
    return std::clamp(f, 0.0f, static_cast<float>(std::max(count - 1, 0)));
}

// The frame wrapped into the cycle (several cycles at once for a step longer than one).
float wrapCycle(float frame) {
    // fmod keeps the sign of its argument, so a negative frame needs one cycle added: 2310 becomes
    // 10 and -5 becomes 2295.
    frame = std::fmod(frame, kMachineCycle);
    return frame < 0.0f ? frame + kMachineCycle : frame;
}

} // namespace

// Takes the first match in list order, so all parts that ask during a step agree on one leader as
// long as the list is unchanged.
CFrankenstienMachine* CFrankenstienMachine::findLeader() {
    if (gSet) {
        const SSetActorList& list = gSet->setActors;
        for (int i = 0; i < list.count && i < kMaxSetActors; ++i)
            if (CVantorActor* a = asActorOfType(list.actors[i], actorType.hash))
                return static_cast<CFrankenstienMachine*>(a);
    }
    FATAL("CFrankenstienMachine::findLeader - no leader found!");
    return nullptr;
}

void CFrankenstienMachine::setCourseFrame(float startFrame, float endFrame) {
    if (course.keyCount <= 0) FATAL("CFrankenstienMachine::setCourseFrame - no course!");
    const float t = spanFrame(masterFrame, startFrame, endFrame, course.keyCount);
    course.getFrame(t, &position, &orient);
}

void CFrankenstienMachine::setup() {
    CVantorActor::setup();
    // Cleared first because setup can run again on the same actor, for instance when a script
    // warps it to another set.
    courseName[0] = 0;
    anchorVertex = 0;
    const SMachinePart& part = partOf(whichPart);
    model.setModelName(part.model);
    if (part.course) std::snprintf(courseName, sizeof courseName, "%s", part.course);
    anchorVertex = part.anchorVertex;
    if (whichPart == 0) {
        bodyModel.setModelName("frankxbody.kfm");
        bodyModel.preCache();
    }
    model.preCache();
    if (courseName[0]) course.load(courseName);
    const CKeyFramedModel* m = model.getModelPtr();
    // Only reported, not fatal: place makes the same test and falls back to the part's position.
    if (anchorVertex >= m->vertexCount)
        gConsole->printf("CFrankenstienMachine::setup - %s: anchor vertex %d is beyond the model's %d "
                         "vertices; its sounds play at its origin\n",
                         name, anchorVertex, m->vertexCount);
    place();
}

void CFrankenstienMachine::place() {
    const SMachinePart& part = partOf(whichPart);
    const CKeyFramedModel* m = model.getModelPtr();
    if (part.course)
        setCourseFrame(part.start, part.end);
    else
        modelFrame = spanFrame(masterFrame, part.start, part.end, m->frameCount);
    updateOrientation();
    if (anchorVertex < 0 || anchorVertex >= m->vertexCount || m->frameCount <= 0) {
        anchorPoint = position;
        return;
    }
    // The frame is truncated here, and vertices are integers in 1/256 units: a stored 512 is 2.0
    // in local space.
    const int32_t(*v)[3] = m->getFrameVertices(m->clampFrame(static_cast<int>(modelFrame)));
    const float k = 1.0f / 256.0f;
    anchorPoint = localToWorld(CVector(static_cast<float>(v[anchorVertex][0]) * k,
                                       static_cast<float>(v[anchorVertex][1]) * k,
                                       static_cast<float>(v[anchorVertex][2]) * k));
}

void CFrankenstienMachine::process(float dt) {
    float previous = masterFrame;
    CFrankenstienMachine* leader = findLeader();
    // Only the leader adds time, otherwise the cycle would run faster with each part. A part
    // processed before the leader copies the frame of the leader's previous step.
    if (leader == this)
        masterFrame = wrapCycle(masterFrame + kMachineFps * dt);
    else
        masterFrame = leader->masterFrame;
    // A smaller new frame means the cycle wrapped. Going from 2295 to 5 turns previous into -5, so
    // the step covers -5 to 5.
    if (previous > masterFrame) previous -= kMachineCycle;

    place();

    if (whichPart == 0) {
        emitSteam(dt);
        // One spark each step, whatever dt is, from the bottom face of the box. The braces make
        // the x draw happen before the z draw; parentheses would leave the order open.
        if (masterFrame >= 1800.0f && masterFrame < 1900.0f) {
            const CBoundingBox3D box = getLocalBox();
            emitSpark(localToWorld(
                CVector{randomFloat(box.min.x, box.max.x), box.min.y, randomFloat(box.min.z, box.max.z)}));
        }
    }

    // A cue near the end of the cycle is also met shifted down by a cycle, so a step that wraps past it
    // still plays it once.
    const SMachinePart& part = partOf(whichPart);
    for (int i = 0; i < part.cueCount; ++i) {
        const float cue = part.cues[i].frame;
        // The interval includes its start but not its end, so a cue exactly on masterFrame waits
        // for the next step and is not played twice.
        const bool inStep = (cue >= previous && cue < masterFrame) ||
                            (cue - kMachineCycle >= previous && cue - kMachineCycle < masterFrame);
        if (inStep) playCue(part.cues[i].sound, anchorPoint);
    }
}

void CFrankenstienMachine::emitSteam(float dt) {
    const float m = masterFrame;
    if (m < 1380.0f || m >= 1580.0f) return;
    // Puffs per second: 20 at frame 1380 rising to 50 at 1480, then falling through 25 at 1530 to
    // 0 at 1580.
    const float rate = m <= 1480.0f ? (m - 1380.0f) * 0.01f * 30.0f + 20.0f : (1580.0f - m) * 0.01f * 50.0f;
    // The fraction is carried over, so the rate holds at any step length: 50 a second over 0.03 s
    // gives 1.5, one puff now and 0.5 kept.
    steamAccumulator += rate * dt;
    const float whole = std::floor(steamAccumulator);
    steamAccumulator -= whole;
    const int puffs = static_cast<int>(whole);
    const CBoundingBox3D box = getLocalBox();
    const float height = box.max.y - box.min.y;
    for (int i = 0; i < puffs; ++i) {
        // x and z across the box first, then the height.
        const float x = randomFloat(box.min.x, box.max.x);
        const float z = randomFloat(box.min.z, box.max.z);
        const float y = box.min.y + randomFloat(0.0f, 0.4f) * height;
        const CVector local(x, y, z);
        emitSteamPuff(localToWorld(local), randomFloat(0.5f, 1.5f));
    }
}

float CFrankenstienMachine::bodyFrame() const {
    const float m = masterFrame;
    if (m < 515.0f) return 201.0f;
    if (m < 1800.0f) return 0.0f;
    if (m < 1900.0f) return m - 1800.0f;
    if (m < 2000.0f) return 100.0f;
    const float t = 3.0f * (m - 2000.0f);
    // A triangle wave: u runs 0 to 200 and its upper half is folded back. At master frame 2050, t
    // is 150, which folds to 50 and gives body frame 149.
    float u = t - 200.0f * std::floor(t / 200.0f);
    if (u > 100.0f) u = 200.0f - u;
    return u + 99.0f;
}

SfxHandle CFrankenstienMachine::playCue(const char* sound, const CVector& point) {
    return gSound.playSfxAt(this, sound, point);
}

void CFrankenstienMachine::emitSteamPuff(const CVector& point, float size) {
    spawnSmoke(point, size, nullptr, 0xFFFF);
}

void CFrankenstienMachine::emitSpark(const CVector& point) {
    spawnSpark(point, nullptr, 0x4000, 0x10000, 0, 0xFFFF);
}

int CFrankenstienMachine::render() {
    pushTransform();
    // The box is in local space, so the test needs the transform pushed above; the pop below must
    // run whether or not anything is drawn.
    const int visible = getLocalBox().isVisible(false) ? 1 : 0;
    if (visible) {
        model.draw(modelFrame, -1);
        if (whichPart == 0) bodyModel.draw(bodyFrame(), -1);
    }
    popTransform();
    return visible;
}

CBoundingBox3D CFrankenstienMachine::getLocalBox() {
    const CKeyFramedModel* m = model.getModelPtr();
    // Models without boxes for each frame use their single overall box.
    if (!m->frameBoxList || m->frameCount <= 0) return m->boundingBox;
    return m->frameBoxList[m->clampFrame(static_cast<int>(std::lround(modelFrame)))];
}

void CFrankenstienMachine::archive() {
    CVantorActor::archive();
    propInt(&whichPart, "whichPart");
    propFloat(&masterFrame, "masterFrame");
    // Written as a negated range test because every comparison with NaN is false, so NaN is caught
    // as well.
    if (propertyMode() == ePropLoad && !(masterFrame >= 0.0f && masterFrame < kMachineCycle))
        masterFrame = 0.0f;
}
