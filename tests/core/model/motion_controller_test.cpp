// The motion controller over small motion lists: loops, signals, tweens, desired states, the five-pass
// limit, key frames, markers and the state line.
#include "core/model/motion_controller.h"

#include "core/event/event_list.h"
#include "support/stream/stream.h"
#include "tests/fixtures/fatal_catch.h"
#include "tests/fixtures/skeleton_writer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace fixture;

namespace {

struct Span {
    float from, to, weight;
};

// Stands in for the two virtual calls: played spans are kept for the tests to compare, and the
// search for a matching frame answers 2 every time, which makes a run-time matched jump
// predictable.
class CRecordingController : public CMotionController {
  public:
    std::vector<Span> spans;
    void framesPlayed(float from, float to, float weight) override { spans.push_back({from, to, weight}); }
    int findPatchToFrame(int, float, int) override { return 2; }
};

// The list goes through the real writer and reader, so the tests run on what the parser makes of
// it. Controllers get only a raw pointer to the result, so the caller must keep it alive while
// they use it.
std::unique_ptr<CMotionList> readList(const SkeletonMotionList& list) {
    auto out = std::make_unique<CMotionList>();
    const std::string text = writeMotionList(list);
    CInStreamMemory in(text.data(), static_cast<int>(text.size()));
    char error[200];
    // EXPECT and not ASSERT, since ASSERT needs a function that returns void.
    EXPECT_EQ(out->read(&in, error, sizeof error), 1) << error;
    return out;
}

// Ten frames at 10 fps last one second, then the exit at frame 10 leads to frame 0 of motion
// `index`. For a motion to loop on itself, `index` must be its own position in the list.
SkeletonMotion loop(const char* name, int state, int index, int start) {
    SkeletonMotion m;
    m.name = name;
    m.fps = 10;
    m.state = state;
    m.frameStart = start;
    m.frameCount = 10;
    m.exitFrom = 10;
    m.exit = {0, 1, index, 0, 0, 0};
    return m;
}

// States IDLE (0), WALK (1), SHARED (2); motions "idle" (0, frames 0..9), "walk" (1, 10..19), "a" and "b"
// (2 and 3, both SHARED).
SkeletonMotionList baseList() {
    SkeletonMotionList list;
    list.states = {"IDLE", "WALK", "SHARED"};
    // The starts lie ten apart so the frame ranges don't overlap, and a frame number in the list's
    // numbering tells which motion it belongs to.
    list.motions = {loop("idle", 0, 0, 0), loop("walk", 1, 1, 10), loop("a", 2, 2, 20), loop("b", 2, 3, 30)};
    return list;
}

} // namespace

TEST(MotionController, LoopsSignalsAndTheFivePassLimit) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> signals;
        float time;
        int result;
        float frame;
        float remaining;
        std::vector<Span> spans;
    };
    // At 10 fps, 1.5 s is 15 frames: 0 to 10, then 0 to 5 after the loop. A signal stops the
    // advance just past its frame, at 4.001, so 0.4001 s is used and 0.5999 s handed back. Of two
    // signals on one frame the later one's number is returned.
    const Case cases[] = {
        {"almost no time", {}, 0.00001f, 0, 0.0f, 0.0f, {}},
        {"loop past the exit", {}, 1.5f, 0, 5.0f, 0.0f, {{0, 10, 1}, {0, 5, 1}}},
        {"signal at 4", {{4, 3}}, 1.0f, 3, 4.001f, 0.5999f, {{0, 4.001f, 1}}},
        {"two signals at 4", {{4, 3}, {4, 8}}, 1.0f, 8, 4.001f, 0.5999f, {{0, 4.001f, 1}}},
    };
    for (const Case& c : cases) {
        SkeletonMotionList list = baseList();
        list.motions[0].signals = c.signals;
        auto motions = readList(list);
        CRecordingController controller;
        controller.setMotionList(motions.get());
        // advance() takes the time by pointer and lowers it by what it used, so each case works on
        // a copy.
        float time = c.time;
        // The event list is global; without this an event raised by an earlier case could satisfy
        // the check below.
        gEventList.clear();
        EXPECT_EQ(controller.advance(&time), c.result) << c.what;
        EXPECT_NEAR(controller.curFrameNumber, c.frame, 1e-4) << c.what;
        EXPECT_NEAR(time, c.remaining, 1e-4) << c.what;
        // ASSERT, because the loop below indexes the recorded spans by the expected count.
        ASSERT_EQ(controller.spans.size(), c.spans.size()) << c.what;
        for (size_t i = 0; i < c.spans.size(); ++i) {
            EXPECT_NEAR(controller.spans[i].from, c.spans[i].from, 1e-4) << c.what;
            EXPECT_NEAR(controller.spans[i].to, c.spans[i].to, 1e-4) << c.what;
        }
        if (c.result) {
            const std::string event = "signal" + std::to_string(c.result);
            EXPECT_TRUE(gEventList.isRaised(event.c_str())) << c.what;
        }
    }
    gEventList.clear();

    // One-frame motions exiting into each other: five passes of 0.1 s each, the rest dropped.
    SkeletonMotionList chain = baseList();
    // One frame lasts 0.1 s, so 10 s would take a hundred passes; the limit stops after five and
    // still sets the time to 0.
    chain.motions[0].frameCount = chain.motions[0].exitFrom = 1;
    chain.motions[0].exit.toMotion = 0;
    auto motions = readList(chain);
    CRecordingController controller;
    controller.setMotionList(motions.get());
    float time = 10.0f;
    EXPECT_EQ(controller.advance(&time), 0);
    EXPECT_EQ(time, 0.0f);
    EXPECT_EQ(controller.spans.size(), 5u);
}

TEST(MotionController, TweenTurnsAtItsMidpointAndEnds) {
    SkeletonMotionList list = baseList();
    // From "idle", state 1 is reached by a type 3 tween into motion 1 at frame 0, lasting 0.5 s.
    list.motions[0].transitions = {{1, 3, 1, 0, 0.5, 1}};
    // Asking for state 0 leads from "a" to motion 3, "b", which has the same state as "a"; this
    // gives a tween inside a single state.
    list.motions[2].transitions = {{0, 6, 3, 0, 0.5, 0}};
    auto motions = readList(list);
    CRecordingController controller;
    controller.setMotionList(motions.get());
    EXPECT_EQ(controller.setDesiredState(1, 0), 0);
    // A negative position means that no tween is running.
    EXPECT_LT(controller.tweenPosition, 0.0f); // nothing starts before the next advance
    EXPECT_EQ(controller.setDesiredState(1, 1), 0);
    EXPECT_FLOAT_EQ(controller.tweenPosition, 0.001f);
    EXPECT_EQ(controller.tweenType, 3);
    EXPECT_FLOAT_EQ(controller.getStateWeight(1), 0.001f);
    // During the tween the weights of the two states add up to 1.
    EXPECT_FLOAT_EQ(controller.getStateWeight(0), 0.999f);
    // Type 3 holds both motions: 0.2495 s to the turn, where "walk" becomes the current motion.
    float time = 0.2f;
    controller.advance(&time);
    EXPECT_EQ(controller.curMotionNumber, 0);
    // A 0.5 s tween moves the position by 2 per second: 0.001 + 0.2 * 2 = 0.401.
    EXPECT_NEAR(controller.tweenPosition, 0.401f, 1e-4);
    time = 0.1f;
    controller.advance(&time);
    EXPECT_EQ(controller.curMotionNumber, 1);
    EXPECT_EQ(controller.tweenMotionNumber, 0);
    EXPECT_EQ(controller.tweenTurned, 1);
    // The remaining 0.099 to the midpoint takes 0.0495 s. There the two motions swap roles and the
    // position runs back down, so the other 0.0505 s brings it from 0.5 to 0.399.
    EXPECT_NEAR(controller.tweenPosition, 0.5f - (0.1f - 0.0495f) * 2.0f, 1e-4);
    EXPECT_EQ(controller.desiredState, 1);
    EXPECT_TRUE(controller.spans.empty()); // type 3 plays no frames
    time = 0.3f;
    // advance() may return with time unspent, as it does at a signal, so it is called until the
    // time is gone.
    while (time > 0.0f)
        controller.advance(&time);
    EXPECT_LT(controller.tweenPosition, 0.0f);
    EXPECT_EQ(controller.curMotionNumber, 1);
    EXPECT_FLOAT_EQ(controller.getStateWeight(1), 1.0f);
    // The time left after the tween may have played frames of "walk"; they must not count in the
    // size check below.
    controller.spans.clear();

    // Two motions of one state: the weight of that state is the tween position, not 1.
    controller.setMotion(2, 0.0f);
    controller.setDesiredState(0, 1);
    EXPECT_EQ(controller.tweenType, 6);
    EXPECT_FLOAT_EQ(controller.getStateWeight(2), 0.001f);
    time = 0.1f;
    controller.advance(&time);
    ASSERT_EQ(controller.spans.size(), 2u); // type 6 plays both, weighted
    // Spans are in the list's frame numbering, so "a" starts at 20 and "b" at 30; 0.1 s is one
    // frame.
    EXPECT_NEAR(controller.spans[0].from, 20.0f, 1e-4);
    EXPECT_NEAR(controller.spans[0].to, 21.0f, 1e-4);
    // The weights are those from before the step, 0.999 and 0.001, not those of the position the
    // step leads to.
    EXPECT_NEAR(controller.spans[0].weight, 0.999f, 1e-4);
    EXPECT_NEAR(controller.spans[1].from, 30.0f, 1e-4);
    EXPECT_NEAR(controller.spans[1].weight, 0.001f, 1e-4);
}

TEST(MotionController, DesiredStatesAndTransitionCommands) {
    SkeletonMotionList list = baseList();
    // State 1 is reached by command 1 with target frame -1, which asks for a matched frame; state
    // 2 by command 2 into motion 2 at frame 4.
    list.motions[0].transitions = {{1, 1, 1, -1, 0, 1}, {2, 2, 2, 4, 0, 0}};
    auto motions = readList(list);
    CRecordingController controller;
    controller.setMotionList(motions.get());
    controller.setDesiredState(0, 1); // the current state: nothing but the setting
    EXPECT_EQ(controller.desiredState, 0);
    EXPECT_EQ(controller.pendingTransition, nullptr);
    // The result is 1 because the jump happens inside the call; frame 2 below comes from the
    // recording controller's fixed answer.
    EXPECT_EQ(controller.setDesiredState(1, 1), 1); // a jump, the frame matched at run time
    EXPECT_EQ(controller.curMotionNumber, 1);
    EXPECT_EQ(controller.curFrameNumber, 2.0f);
    controller.setMotion(0, 6.0f);
    controller.setDesiredState(2, 1); // command 2 waits for the exit, then goes to its target
    ASSERT_NE(controller.pendingTransition, nullptr);
    float time = 0.5f;
    controller.advance(&time);
    EXPECT_EQ(controller.curMotionNumber, 2);
    // Of the 5 frames in 0.5 s, 4 take "idle" from 6 to its exit at 10, and the last one moves "a"
    // on from its target frame 4 to 5.
    EXPECT_NEAR(controller.curFrameNumber, 4.0f + 1.0f, 1e-4);
    EXPECT_EQ(controller.pendingTransition, nullptr);
    {
        // Fatal errors throw only while this object lives. State 3 is one past the last of the
        // three states.
        ScopedFatalThrow fatal;
        EXPECT_THROW(controller.setDesiredState(3, 0), FatalErrorException);
    }
    // Unlike 3, the index -1 is accepted and stored as it is.
    EXPECT_EQ(controller.setDesiredState(-1, 1), 0);
    EXPECT_EQ(controller.desiredState, -1);
}

TEST(MotionController, KeyFramesAndMarkers) {
    SkeletonMotionList list = baseList();
    list.motions[1].exit.toFrame = -1;
    list.motions[2].markers = {2, 6};
    // An exit that tweens into motion 0 over 0.2 s.
    list.motions[3].exit = {0, 3, 0, 0, 0.2, 0};
    auto motions = readList(list);
    CMotionController controller;
    controller.setMotionList(motions.get());
    struct Case {
        int motion;
        float frame;
        int keyA, keyB;
        float fraction;
    };
    // The frame given counts within the motion, the keys returned in the whole list: frame 9.5 of
    // motion 1 lies between 19 and, through the exit, 10. Frames below 0 are held at 0.
    const Case cases[] = {
        {0, -1.0f, 0, 0, 0.0f},  {0, 3.25f, 3, 4, 0.25f}, {0, 9.5f, 9, 0, 0.5f},
        {0, 10.0f, 0, 0, 0.0f},  {1, 9.5f, 19, 10, 0.5f}, // -1 blends into the target's first frame
        {3, 9.5f, 39, 39, 0.0f},                          // a tweened exit holds the last frame
    };
    for (const Case& c : cases) {
        // No case expects -2, so an output that was never written shows up as a mismatch.
        int a = -2, b = -2;
        float f = -2;
        controller.getKeyFrames(c.motion, c.frame, &a, &b, &f);
        EXPECT_EQ(a, c.keyA) << c.motion << " " << c.frame;
        EXPECT_EQ(b, c.keyB) << c.motion << " " << c.frame;
        EXPECT_NEAR(f, c.fraction, 1e-5) << c.motion << " " << c.frame;
    }
    // Spans 0..2, 2..6, 6..10 of motion "a".
    controller.setMotion(2, 4.0f);
    // Frame 4 is halfway through the second span, 2 to 6, hence 1 + 0.5.
    EXPECT_FLOAT_EQ(controller.getMarkerPosition(), 1.5f);
    controller.setMotion(2, 10.0f);
    EXPECT_FLOAT_EQ(controller.getMarkerPosition(), 3.0f);
    EXPECT_FLOAT_EQ(controller.getFrameAtMarker(2, 1.5f), 4.0f);
    // A quarter into the third span: 6 + 0.25 * 4 = 7.
    EXPECT_FLOAT_EQ(controller.getFrameAtMarker(2, 2.25f), 7.0f);
    // The end is held at the last frame, 9, so frame 10 does not survive the trip to a marker
    // position and back.
    EXPECT_FLOAT_EQ(controller.getFrameAtMarker(2, 3.0f), 9.0f);
    EXPECT_FLOAT_EQ(controller.getFrameAtMarker(0, 0.5f), 5.0f); // no markers: one span
}

TEST(MotionController, StateLineBothFormsAndRoundTrip) {
    auto motions = readList(baseList());
    auto load = [](CMotionController& c, const std::string& text) {
        CInStreamMemory in(text.data(), static_cast<int>(text.size()));
        return c.read(&in);
    };
    CMotionController controller;
    // Without a list the number can't be checked, so 12 is kept as read until setMotionList().
    ASSERT_EQ(load(controller, "  12,3.5 // comment\n"), 1);
    EXPECT_EQ(controller.curMotionNumber, 12);
    EXPECT_EQ(controller.curFrameNumber, 3.5f);
    controller.setMotionList(motions.get()); // a number the list lacks falls back to motion 0
    EXPECT_EQ(controller.curMotionNumber, 0);
    controller.detachMotionList();
    // A name can't be looked up yet either; it waits in savedMotionName, and setMotionList()
    // resolves and clears it.
    ASSERT_EQ(load(controller, "\"WALK\" , 2.5\n"), 1);
    EXPECT_STREQ(controller.savedMotionName, "WALK");
    controller.setMotionList(motions.get());
    EXPECT_EQ(controller.curMotionNumber, 1);
    EXPECT_STREQ(controller.savedMotionName, "");
    controller.detachMotionList();
    // No motion is called "run", so the lookup ends at motion 0.
    ASSERT_EQ(load(controller, "\"run\",1\n"), 1);
    controller.setMotionList(motions.get());
    EXPECT_EQ(controller.curMotionNumber, 0);
    controller.detachMotionList();
    // Detaching stores the current motion's name, which lets the next list find the motion again
    // by name.
    EXPECT_STREQ(controller.savedMotionName, "idle");
    // A name must be quoted, and the frame after it is required.
    EXPECT_EQ(load(controller, "walk 3\n"), 0);
    EXPECT_EQ(load(controller, "\"walk\"\n"), 0);

    controller.setMotionList(motions.get());
    controller.setMotion(3, 7.25f);
    COutStreamMemory out;
    controller.save(&out, "\t");
    const std::string line(reinterpret_cast<const char*>(out.bytes()), static_cast<size_t>(out.written()));
    EXPECT_EQ(line, "\t\"b\",7.25 // current motion name, curFrameNumber\n");
    CMotionController copy;
    copy.setMotionList(motions.get());
    // With the list already attached the name is resolved during the read, and the comment that
    // save() appends is accepted.
    ASSERT_EQ(load(copy, line), 1);
    EXPECT_EQ(copy.curMotionNumber, 3);
    EXPECT_EQ(copy.curFrameNumber, 7.25f);

    // Lives to the end of the test, so both fatal errors below arrive as exceptions; ADD_FAILURE
    // is reached only if nothing was thrown.
    ScopedFatalThrow fatal;
    CMotionController bare;
    try {
        COutStreamMemory sink;
        bare.save(&sink, "");
        ADD_FAILURE();
    } catch (const FatalErrorException& e) {
        EXPECT_STREQ(e.what(), "Tried to save motion controller state without setting motion list pointer!");
    }
    try {
        // The same kind of bad line that makes read() return 0 is fatal in load().
        CInStreamMemory in("x\n", 2);
        bare.load(&in);
        ADD_FAILURE();
    } catch (const FatalErrorException& e) {
        EXPECT_STREQ(e.what(), "CMotionController::load - error parsing file");
    }
}
