// Platforms: timed runs from events and scripts, stops and resumed runs with their sounds, riders on a
// turning course, attached actors, pushing and crushing, the camera list, baking, and the saved block at
// every version with a run resumed from it.
#include "core/actor/property_io.h"
#include "core/items/platform.h"
#include "core/script/script_context.h"
#include "engine/render/renderer.h"
#include "tests/core/actor/block_text.h"
#include "tests/core/character/test_character.h"
#include "tests/core/items/mover_world.h"
#include "tests/fixtures/fatal_catch.h"
#include "tests/fixtures/mover_writer.h"

#include <Eigen/Geometry>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using CRecordingPlatform = CSoundRecordingMover<CPlatform>;

class Platforms : public MoverWorld {
  protected:
    CRecordingPlatform* lift(const char* model = "question.kfm", const char* course = "") {
        CRecordingPlatform* p = add<CRecordingPlatform>("Lift", {0, 0, 0});
        std::snprintf(p->model.modelName, sizeof p->model.modelName, "%s", model);
        std::snprintf(p->courseFilename, sizeof p->courseFilename, "%s", course);
        std::strcpy(p->toEndEvent, "liftUp");
        std::strcpy(p->toStartEvent, "liftDown");
        std::strcpy(p->stopEvent, "liftStop");
        p->endPos = CVector(0, 8, 0);
        p->setup();
        return p;
    }
    // Frames of dt after the frame that sees the event, until the platform rests (at most 1000).
    static int framesToRest(CPlatform* p, const char* event, float dt) {
        if (event) gEventList.runScript(event);
        frame({p}, dt);
        int frames = 0;
        while ((p->state == 3 || p->state == 4) && frames < 1000) {
            frame({p}, dt);
            ++frames;
        }
        return frames;
    }
};

CXForm relativeTo(const CVantorActor* a, const CVantorActor* platform) {
    return multiplyXForm(actorXForm(a), inverse(actorXForm(platform)));
}

void expectXFormNear(const CXForm& a, const CXForm& b, float tolerance, const std::string& what) {
    for (int i = 0; i < 12; ++i)
        EXPECT_NEAR(a.m[i], b.m[i], tolerance) << what << " element " << i;
}

} // namespace

TEST_F(Platforms, RunsTakeTheirTravelTimeOrTheScriptedRate) {
    struct Case {
        float travelTime, scriptRate, dt;
        int frames; // moving frames after the one that starts the run
        const char* what;
    } cases[] = {
        {4.0f, 0.0f, 0.25f, 16, "4 s run at quarter seconds"},
        {4.0f, 0.0f, 1.0f / 30.0f, 120, "4 s run at 1/30 s"},
        {4.0f, 0.5f, 0.25f, 8, "movePlatform at rate 0.5 takes 2 s"},
        {4.0f, 0.5f, 1.0f / 30.0f, 60, "movePlatform at rate 0.5 at 1/30 s"},
        {0.0f, 0.0f, 1.0f / 30.0f, 1, "no travel time: done on the first moving frame"},
        {-1.0f, 0.0f, 0.0f, 1, "a negative time at dt 0: done, not stuck on a NaN"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CRecordingPlatform* p = lift();
        p->travelTimeToEnd = c.travelTime;
        int frames = 0;
        if (c.scriptRate > 0.0f) {
            scriptContext()->movePlatform(p, 1.0f, c.scriptRate);
            EXPECT_EQ(p->state, 3);
            frames = framesToRest(p, nullptr, c.dt) + 1;
        } else {
            frames = framesToRest(p, "liftUp", c.dt);
        }
        // Summing 1/30 s in floats may leave the last step a hair short: one frame either way.
        EXPECT_NEAR(frames, c.frames, c.dt == 0.25f || c.frames == 1 ? 0 : 1);
        EXPECT_EQ(p->state, 1);
        EXPECT_EQ(p->param, 1.0f);
        EXPECT_EQ(p->position, CVector(0, 8, 0));
        forget(p);
    }
}

TEST_F(Platforms, AStopKillsTheLoopOnItsFrameAndAResumedRunTakesTheEndRate) {
    CRecordingPlatform* p = lift();
    std::strcpy(p->startSound, "start.wav");
    std::strcpy(p->stopSound, "stop.wav");
    std::strcpy(p->activeSound, "hum.wav");
    p->travelTimeToEnd = 4.0f;
    gEventList.runScript("liftUp");
    frame({p}, 0.25f);
    frame({p}, 0.25f);
    frame({p}, 0.25f);
    EXPECT_EQ(p->param, 0.125f);
    EXPECT_NE(p->activeSoundHandle, 0);
    EXPECT_EQ(p->sounds[0], "start.wav");
    EXPECT_EQ(p->sounds[1], "~hum.wav");
    gEventList.runScript("liftStop");
    frame({p}, 0.25f);
    EXPECT_EQ(p->state, 2);
    EXPECT_EQ(p->param, 0.125f);
    EXPECT_EQ(p->activeSoundHandle, 0); // though the platform stood still on that frame
    EXPECT_EQ(p->sounds.back(), "stop.wav");

    // A scripted stop half way, then the end event carries on at the end rate (0.25 a second).
    scriptContext()->movePlatform(p, 0.5f, 1.0f);
    EXPECT_EQ(framesToRest(p, nullptr, 0.25f), 1);
    EXPECT_EQ(p->state, 2);
    EXPECT_EQ(p->param, 0.5f);
    EXPECT_EQ(p->activeSoundHandle, 0);
    EXPECT_EQ(framesToRest(p, "liftUp", 0.25f), 8);
    EXPECT_EQ(p->state, 1);
    // Goals outside 0..1 are clamped; the same goal leaves the state.
    p->moveTo(7.0f, 1.0f);
    EXPECT_EQ(p->goalParam, 1.0f);
    EXPECT_EQ(p->state, 3);
}

TEST_F(Platforms, RidersOnATurningCourseKeepTheirPlaceAndTurnExactly) {
    CRecordingPlatform* p = lift("question.kfm", "turn.pth");
    p->travelTimeToEnd = 2.0f;
    EXPECT_EQ(p->course.loop, 0);
    CTestMan* man = add<CTestMan>("Rider", p->localToWorld({1, 0.5f, 0.5f}), 0.3f);
    const CVector local = p->worldToLocal(man->position);
    const float relativeHeading = wrapAngle(man->orient.y - p->orient.y);
    gEventList.runScript("liftUp");
    float turned = 0.0f;
    for (int i = 0; i < 70; ++i) {
        man->platform = p; // what the man's floor query finds under him
        const float headingBefore = p->orient.y;
        frame({p}, 1.0f / 30.0f);
        // The man's own update applies what the platform hands him.
        man->position = man->position + man->platformMove;
        man->orient.y += man->platformTurn.y;
        man->updateOrientation();
        man->platformMove = man->platformTurn = CVector(0, 0, 0);
        turned += wrapAngle(p->orient.y - headingBefore);
        const CVector now = p->worldToLocal(man->position);
        EXPECT_NEAR(now.x, local.x, 1e-4f) << i;
        EXPECT_NEAR(now.y, local.y, 1e-4f) << i;
        EXPECT_NEAR(now.z, local.z, 1e-4f) << i;
        EXPECT_NEAR(wrapAngle(man->orient.y - p->orient.y), relativeHeading, 1e-4f) << i;
    }
    EXPECT_EQ(p->state, 1);
    // The course turns a quarter turn over its keys; the last fifth of the run rests on the last key.
    EXPECT_NEAR(std::fabs(turned), 1.5707963f, 1e-4f);
    EXPECT_NEAR(p->position.x, 4.0f, 1e-5f);
}

TEST_F(Platforms, TenAttachedActorsKeepTheirTransformAndAnEleventhIsFatal) {
    CRecordingPlatform* p = lift();
    p->endPos = CVector(10, 5, -3);
    p->endOrient = quatFromAngles(CVector(0.3f, 1.2f, -0.2f));
    CBoxProp* props[kMaxPlatformAttachments];
    CXForm start[kMaxPlatformAttachments];
    for (int i = 0; i < kMaxPlatformAttachments; ++i) {
        const float f = static_cast<float>(i);
        char name[16];
        std::snprintf(name, sizeof name, "Crate%d", i);
        props[i] = add<CBoxProp>(name, {f - 4.0f, 0.5f + 0.1f * f, 3.0f - f}, 0.4f * f);
        props[i]->orient.x = 0.05f * f;
        props[i]->updateOrientation();
        scriptContext()->attachToPlatform(props[i], p);
        start[i] = relativeTo(props[i], p);
    }
    p->attachActor(props[3]); // already held: no second slot
    EXPECT_EQ(fatalTextOf([&] {
                  p->attachActor(add<CBoxProp>("OneTooMany", {0, 0, 0}));
              }),
              "CPlatform::attachActor - too many!");
    gEventList.runScript("liftUp");
    for (int i = 0; i < 40; ++i) {
        frame({p}, 1.0f / 30.0f);
        for (int k = 0; k < kMaxPlatformAttachments; ++k)
            expectXFormNear(relativeTo(props[k], p), start[k], 1e-5f, props[k]->name);
    }
    // A detached actor stays where it was left; the freed slot takes the next one.
    p->detachActor(props[0]);
    const CVector left = props[0]->position;
    frame({p}, 1.0f / 30.0f);
    EXPECT_EQ(props[0]->position, left);
    CBoxProp* late = add<CBoxProp>("Late", {1, 1, 1});
    p->attachActor(late);
    EXPECT_EQ(p->attached[0].actor.get(), late);
    // A freed actor's slot is dropped.
    forget(late);
    EXPECT_EQ(p->attached[0].actor.get(), nullptr);
}

TEST_F(Platforms, TheStraightWayTurnsAsEigensSlerp) {
    CRecordingPlatform* p = lift();
    const CQuaternion a = quatFromAngles(CVector(0.2f, -0.7f, 0.1f));
    const CQuaternion b = quatFromAngles(CVector(-0.4f, 2.5f, 0.3f));
    p->origOrient = a;
    p->endOrient = b;
    const Eigen::Quaterniond ea(a.w, a.x, a.y, a.z), eb(b.w, b.x, b.y, b.z);
    for (int i = 0; i <= 20; ++i) {
        const float t = static_cast<float>(i) / 20.0f;
        p->param = t;
        p->reposition();
        const Eigen::Matrix3d ref = ea.slerp(t, eb).toRotationMatrix();
        const CXForm xf = actorXForm(p);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(xf.r(r, c), ref(r, c), 1e-5) << t;
        EXPECT_NEAR(p->position.y, 8.0f * t, 1e-6f);
    }
}

TEST_F(Platforms, PushingCrushingAndTheGap) {
    struct Case {
        const char* model;
        int pushFlag;
        float bank;       // the platform's tilt
        CVector man;      // where the man stands
        float from, to;   // the platform's run, in param (the end is 8 up)
        int killed;       // crushed
        CVector pushedTo; // where a pushed man ends (unpushed: where he stood)
        const char* what;
    } cases[] = {
        // The slab passes his head (top 6) this frame: from 5.6 down to 5.33.
        {"question.kfm", 0, 0.0f, {0, 0, 0}, 0.7f, 0.0f, 1, {0, 0, 0}, "level, moving down onto his head"},
        {"question.kfm", 0, 0.0f, {0, 0, 0}, 0.9f, 0.0f, 0, {0, 0, 0}, "still above his head"},
        {"question.kfm",
         0,
         0.0f,
         {2.4f, 0, 0},
         0.7f,
         0.0f,
         0,
         {2.4f, 0, 0},
         "his circle overlaps, his centre not"},
        {"plainlift.kfm",
         0,
         0.0f,
         {2.4f, 0, 0},
         0.5f,
         0.0f,
         1,
         {2.4f, 0, 0},
         "no geometry: the overlap crushes"},
        {"plainlift.kfm",
         0,
         0.0f,
         {2.6f, 0, 0},
         0.5f,
         0.0f,
         0,
         {2.6f, 0, 0},
         "no geometry, clear of the edge"},
        {"question.kfm", 0, 0.0f, {0, 0, 0}, 0.6f, 0.7f, 0, {0, 0, 0}, "moving up never crushes"},
        {"question.kfm", 0, 0.1f, {0, 0, 0}, 0.7f, 0.0f, 0, {0, 0, 0}, "a tilted platform does not crush"},
        {"gaplift.kfm", 0, 0.0f, {0, 0, 0}, 0.7f, 0.0f, 0, {0, 0, 0}, "under the gap: the model ray misses"},
        {"gaplift.kfm", 0, 0.0f, {2, 0, 0}, 0.7f, 0.0f, 1, {2, 0, 0}, "under a slab of the gap lift"},
        {"question.kfm", 1, 0.0f, {2.3f, 3, 0}, 0.5f, 0.49f, 0, {2.55f, 3, 0}, "pushed out to radius + 0.05"},
        {"question.kfm", 1, 0.0f, {0, 3, -2.2f}, 0.5f, 0.49f, 0, {0, 3, -2.55f}, "pushed out on the -z side"},
        {"question.kfm", 1, 0.0f, {2.6f, 3, 0}, 0.5f, 0.49f, 0, {2.6f, 3, 0}, "beyond his radius: left"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CRecordingPlatform* p = lift(c.model);
        p->pushFlag = c.pushFlag;
        p->origOrient = p->endOrient = quatFromAngles(CVector(0, 0, c.bank));
        p->param = c.from;
        p->reposition();
        CTestMan* man = add<CTestMan>("Man", c.man);
        p->moveTo(c.to, 1.0f); // 8 units a second: 0.27 a frame
        frame({p}, 1.0f / 30.0f);
        EXPECT_EQ(man->kills.size(), static_cast<size_t>(c.killed));
        if (c.killed && !man->kills.empty()) EXPECT_EQ(man->kills[0], kCrushedDeath);
        EXPECT_NEAR(man->position.x, c.pushedTo.x, 1e-5f);
        EXPECT_EQ(man->position.y, c.pushedTo.y);
        EXPECT_NEAR(man->position.z, c.pushedTo.z, 1e-5f);
        forget(man);
        forget(p);
    }
}

TEST_F(Platforms, TheCameraListAndBaking) {
    const int savedCount = gSet->cameraCount, savedCurrent = gSet->currentCamera;
    const int savedHold = gSet->cameraOnHold;
    const float savedHoldTime = gSet->holdTime;
    char savedNames[3][sizeof gSet->cameras[0].name];
    for (int i = 0; i < 3; ++i)
        std::memcpy(savedNames[i], gSet->cameras[i].name, sizeof savedNames[i]);
    gSet->cameraCount = 3;
    std::strcpy(gSet->cameras[0].name, "Hall");
    std::strcpy(gSet->cameras[1].name, "LiftCam");
    std::strcpy(gSet->cameras[2].name, "Yard");
    gSet->currentCamera = 1;
    gSet->cameraOnHold = -1;
    gSet->holdTime = 0.0f;

    CRecordingPlatform* p = lift();
    p->renderInBackgroundWhenNotMovingFlag = 1;
    p->bakedIntoBackground = 1;
    // "Missing" is not in the set and "LiftCam" is the current one: "Yard" is taken.
    std::strcpy(p->cameraWhileMoving, "Missing;LiftCam;Yard;Hall");
    p->travelTimeToEnd = 0.5f;
    gEventList.runScript("liftUp");
    frame({p}, 0.25f);
    EXPECT_EQ(gSet->cameraOnHold, 2);
    EXPECT_EQ(gSet->holdTime, 999.0f);
    EXPECT_EQ(p->bakedIntoBackground, 0);
    frame({p}, 0.25f);
    EXPECT_EQ(gSet->holdTime, 999.0f);
    frame({p}, 0.25f);
    EXPECT_EQ(p->state, 1);
    EXPECT_LT(gSet->holdTime, 1e-10f); // cancelled on arrival
    EXPECT_GT(gSet->holdTime, 0.0f);

    // At rest and with no event holding it is drawn into the background, then not live.
    p->renderToBackground(0);
    EXPECT_EQ(p->bakedIntoBackground, 0);
    gEventList.runScript("liftDown");
    gEventList.process();
    p->renderToBackground(1);
    EXPECT_EQ(p->bakedIntoBackground, 0);
    gEventList.process();
    p->renderToBackground(1);
    EXPECT_EQ(p->bakedIntoBackground, 1);
    EXPECT_EQ(p->render(), 0);

    // A one-shot platform freezes on arrival and is baked once.
    CRecordingPlatform* once = lift();
    std::strcpy(once->name, "Once");
    once->oneShot = 1;
    once->travelTimeToEnd = 0.0f;
    EXPECT_EQ(framesToRest(once, "liftUp", 0.25f), 1);
    EXPECT_EQ(once->oneShot, 2);
    gEventList.runScript("liftDown");
    frame({once}, 0.25f);
    EXPECT_EQ(once->state, 1);
    once->renderToBackground(1);
    EXPECT_EQ(once->oneShot, 3);
    EXPECT_EQ(once->render(), 0);

    gSet->cameraCount = savedCount;
    gSet->currentCamera = savedCurrent;
    gSet->cameraOnHold = savedHold;
    gSet->holdTime = savedHoldTime;
    for (int i = 0; i < 3; ++i)
        std::memcpy(gSet->cameras[i].name, savedNames[i], sizeof savedNames[i]);
}

TEST_F(Platforms, TheBlockAtEveryVersion) {
    // The current text byte for byte, with and without a course, with 0 and 10 attachments.
    std::vector<std::string> crates;
    for (int i = 0; i < kMaxPlatformAttachments; ++i) {
        crates.push_back("Crate" + std::to_string(i));
        add<CBoxProp>(crates.back().c_str(), {0, 0, 0});
    }
    for (const char* course : {"", "turn.pth"})
        for (size_t attached : {size_t{0}, crates.size()}) {
            SPlatformText w;
            w.course = course;
            w.endPos = "0,8,0";
            w.attached.assign(crates.begin(), crates.begin() + static_cast<long>(attached));
            const std::string text = writePlatformBlock(w);
            CPlatform read;
            setLoadedVersionsToCurrent();
            loadText(read, text);
            EXPECT_EQ(saveText(read), text) << course << " " << attached;
        }

    for (int version = 1; version <= 11; ++version)
        for (const char* course : {"", "turn.pth"}) {
            SCOPED_TRACE(std::to_string(version) + " " + course);
            SPlatformText w;
            w.version = version;
            w.course = course;
            w.endPos = "0,8,0";
            w.travelTimeToStart = 3.0f;
            w.travelTimeToEnd = 5.0f;
            w.goalParam = 0.5f;
            w.attached = {"Crate1", "Crate2"};
            w.pushFlag = 1;
            CPlatform read;
            setLoadedVersionsToCurrent();
            CPlatform::loadedVersion = version;
            loadText(read, writePlatformBlock(w) + writePlatformBlock(SPlatformText{}));
            setLoadedVersionsToCurrent();
            EXPECT_EQ(read.travelTimeToStart, 3.0f);
            EXPECT_EQ(read.travelTimeToEnd, version >= 7 ? 5.0f : 3.0f);
            EXPECT_EQ(read.endPos, course[0] ? CVector(0, 0, 0) : CVector(0, 8, 0));
            EXPECT_EQ(read.goalParam, version >= 8 ? 0.5f : 0.0f);
            EXPECT_EQ(read.attached[1].actor.get(), version >= 8 ? gSit.findActor("Crate2") : nullptr);
            EXPECT_EQ(read.pushFlag, version >= 9 ? 1 : 0);
        }

    // The count is checked before a slot is filled: eleven is fatal, a negative count reads none.
    SPlatformText eleven;
    eleven.attached = crates;
    eleven.attached.push_back("Crate0");
    CPlatform tooMany;
    EXPECT_EQ(fatalTextOf([&] { loadText(tooMany, writePlatformBlock(eleven)); }),
              "CPlatform::archive - too many attached actors.");
    resetPropertyIo();
    EXPECT_EQ(tooMany.attached[0].actor.get(), nullptr);
    SPlatformText negative;
    negative.attachCount = -3;
    CPlatform none;
    loadText(none, writePlatformBlock(negative));
    for (const SPlatformAttachment& a : none.attached)
        EXPECT_EQ(a.actor.get(), nullptr);
}

TEST_F(Platforms, ARunSavedMidwayResumesFromItsBlock) {
    CRecordingPlatform* p = lift();
    p->travelTimeToEnd = 4.0f;
    CBoxProp* crate = add<CBoxProp>("Crate", {1, 0.5f, 1});
    p->attachActor(crate);
    gEventList.runScript("liftUp");
    frame({p}, 0.25f);
    for (int i = 0; i < 5; ++i)
        frame({p}, 0.25f);
    const std::string text = saveText(*p);
    forget(p);
    CRecordingPlatform* back = add<CRecordingPlatform>("Lift", {0, 0, 0});
    loadText(*back, text);
    back->setup();
    EXPECT_EQ(back->state, 3);
    EXPECT_EQ(back->param, 0.3125f);
    EXPECT_EQ(back->currentMovementRate, 0.25f);
    EXPECT_EQ(framesToRest(back, nullptr, 0.25f), 10);
    EXPECT_EQ(back->state, 1);
    EXPECT_NEAR(crate->position.y, 8.5f, 1e-5f);
}

// A character's own frame finds the platform under it (its floor query) and applies what the platform
// hands it: it rises with a lift and turns with a turning one.
TEST_F(Platforms, ACharactersOwnFrameRidesTheRealPlatform) {
    CRecordingPlatform* p = lift("question.kfm", "turn.pth");
    p->travelTimeToEnd = 2.0f;
    addHero("Hero", {1, 0, 9}); // near enough to keep the walker active, clear of him
    CTestWalker* walker = add<CTestWalker>("Walker", p->localToWorld({1, 0.5f, 0.5f}));
    walker->radius = 0.5f;
    walker->stepHeight = 0.5f;
    walker->collisionTop = 6.0f;
    gSet->buildCollisionActorList();
    for (int i = 0; i < 3; ++i)
        frame({p, walker});
    ASSERT_EQ(walker->platform, p);
    const CVector local = p->worldToLocal(walker->position);
    const float relativeHeading = wrapAngle(walker->orient.y - p->orient.y);
    gEventList.runScript("liftUp");
    for (int i = 0; i < 70; ++i) {
        frame({p, walker});
        const CVector now = p->worldToLocal(walker->position);
        EXPECT_NEAR(now.x, local.x, 1e-3f) << i;
        EXPECT_NEAR(now.y, local.y, 1e-3f) << i;
        EXPECT_NEAR(now.z, local.z, 1e-3f) << i;
        EXPECT_NEAR(wrapAngle(walker->orient.y - p->orient.y), relativeHeading, 1e-3f) << i;
    }
    EXPECT_EQ(p->state, 1);
    gSet->collisionActors.count = 0;
}

TEST_F(Platforms, ShadowPassRules) {
    CRecordingPlatform* p = lift();
    const int32_t savedShadow = gRenderer->shadowMode;
    gRenderer->shadowMode = 1;
    p->plotInShadowFlag = 0;
    EXPECT_EQ(p->render(), 0); // kept out of the shadow maps
    // Nothing is drawn into the background in the shadow pass: a finished one-shot stays unbaked.
    p->oneShot = 2;
    p->renderToBackground(1);
    EXPECT_EQ(p->oneShot, 2);
    p->renderInBackgroundWhenNotMovingFlag = 1;
    p->renderToBackground(1);
    EXPECT_EQ(p->bakedIntoBackground, 0);
    gRenderer->shadowMode = 0;
    p->renderInBackgroundWhenNotMovingFlag = 0;
    p->oneShot = 3;
    EXPECT_EQ(p->render(), 0); // baked: drawn only into shadow maps from now on
    gRenderer->shadowMode = savedShadow;
}
