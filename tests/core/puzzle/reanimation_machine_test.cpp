// The laboratory machine: parts placed by model frame or course, the shared master frame advanced only by
// the leader, each cue once per cycle whatever the step, the bed's steam, sparks and body frames, the
// fatals, and the block.
#include "core/actor/property_io.h"
#include "core/puzzle/reanimation_machine.h"
#include "support/stream/stream.h"
#include "tests/core/items/items_world.h"
#include "tests/fixtures/kfm_writer.h"
#include "tests/fixtures/property_writer.h"
#include "tests/fixtures/puzzle_props.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

// Swaps a part's three outputs, cues, steam and sparks, for a log and two counters, while setup
// and process run the real code. cues and cuePoints grow together, so entry i of one belongs to
// entry i of the other.
class CRecordingMachine : public CFrankenstienMachine {
  public:
    std::vector<std::string> cues;
    std::vector<CVector> cuePoints;
    int puffs = 0, sparks = 0;
    SfxHandle playCue(const char* sound, const CVector& point) override {
        cues.push_back(sound);
        cuePoints.push_back(point);
        return 0;
    }
    // The size is checked here because the tests only look at the count afterwards; a puff outside
    // 0.5 to 1.5 fails the test that emitted it.
    void emitSteamPuff(const CVector&, float size) override {
        ++puffs;
        EXPECT_GE(size, 0.5f);
        EXPECT_LE(size, 1.5f);
    }
    void emitSpark(const CVector& point) override {
        ++sparks;
        EXPECT_NEAR(point.y, position.y, 1e-4f) << "on the box's bottom face";
    }
};

class Machine : public ItemsWorld {
  protected:
    // As a member, the tree exists before SetUp writes the models into it and goes away only after
    // TearDown has run.
    CTempTree tree;
    void SetUp() override {
        ItemsWorld::SetUp();
        ASSERT_TRUE(fixture::writeMachineModels(tree.root()));
    }
    void TearDown() override {
        ItemsWorld::TearDown();
        // Flushed after the base teardown, so that models loaded from this test's tree do not
        // carry over to the next test, which writes its own set.
        flushKeyFramedModels();
    }
    // Adds a part and sets it up at the given master frame. whichPart must be set before setup,
    // which needs it to choose the part's model or course; a bad number or a missing course file
    // is therefore already fatal in here. The first part added leads, and later ones take its
    // master frame when processed.
    CRecordingMachine* part(int whichPart, float master = 0.0f, const CVector& at = {0, 0, 0}) {
        CRecordingMachine* m = add<CRecordingMachine>("Part", at);
        m->whichPart = whichPart;
        m->masterFrame = master;
        m->setup();
        return m;
    }
};

using MachineDeath = Machine;

} // namespace

TEST_F(Machine, PartsArePlacedByModelFrameOrCourse) {
    const struct {
        int whichPart;
        float master;
        float modelFrame; // model-frame parts
        float courseX;    // course parts: key i lies at x = i
    } cases[] = {
        {1, 401.0f, 5.0f, 0.0f},   // crane 1: (401 - 131) x 10 / 540
        {1, 100.0f, 0.0f, 0.0f},   // before its span
        {1, 700.0f, 9.0f, 0.0f},   // after it: the last frame
        {4, 375.0f, 2.5f, 0.0f},   // stitcher: 25 x 5 / 50
        {0, 1150.0f, 0.0f, 11.5f}, // bed: 1150 x 23 / 2300
        {8, 2124.5f, 0.0f, 5.0f},  // ramp: 175.5 x 10 / 351
        {6, 1000.0f, 0.0f, 0.0f},  // flap before its span
        {7, 2299.0f, 0.0f, 9.0f},  // flap after it: the last key
    };
    for (const auto& c : cases) {
        CRecordingMachine* m = part(c.whichPart, c.master, {0, 0, 50});
        // A step of zero places the part without moving the master frame, so the expected values
        // follow from c.master alone.
        m->process(0.0f);
        EXPECT_NEAR(m->modelFrame, c.modelFrame, 1e-4f) << c.whichPart << " at " << c.master;
        // Part 0 and parts from 6 up ride a course, and since key i lies at x = i, position.x
        // reads back the course frame directly. The others must keep the z of 50 they were given.
        if (c.whichPart == 0 || c.whichPart >= 6)
            EXPECT_NEAR(m->position.x, c.courseX, 1e-4f) << c.whichPart << " at " << c.master;
        else
            EXPECT_EQ(m->position, CVector(0, 0, 50)) << "a model-frame part stays where it was placed";
        // Without this the part would stay the leader, and the next case's part would take its
        // master frame instead of c.master.
        forget(m);
    }
}

TEST_F(Machine, TheAnchorIsTheAnchorVertexOfTheCurrentFrame) {
    // Crane 3's anchor vertex 362 lies at (frame, 2, 0) in the fixture model; 1089 + 652 x 0.55 gives
    // model frame 5.5, drawn (and anchored) as frame 5.
    CRecordingMachine* m = part(3, 1089.0f + 652.0f * 0.55f, {10, 0, 20});
    m->process(0.0f);
    EXPECT_NEAR(m->modelFrame, 5.5f, 1e-3f);
    EXPECT_NEAR(m->anchorPoint.x, 15.0f, 1e-4f);
    EXPECT_NEAR(m->anchorPoint.y, 2.0f, 1e-4f);
    EXPECT_NEAR(m->anchorPoint.z, 20.0f, 1e-4f);
    // The cue plays there.
    m->masterFrame = 1088.5f;
    // One frame takes 1088.5 to 1089.5, across the cue at the start of the crane's span. The model
    // is then back in frame 0, so the anchor lies at x = 10 + 0, no longer at 15.
    m->process(1.0f / 30.0f);
    ASSERT_EQ(m->cues, std::vector<std::string>{"frankx-crane3.wav"});
    EXPECT_NEAR(m->cuePoints[0].x, 10.0f, 1e-4f);
    EXPECT_NEAR(m->cuePoints[0].y, 2.0f, 1e-4f);
}

TEST_F(Machine, AnAnchorVertexBeyondTheModelTakesThePartsOrigin) {
    tree.write("models/frankxcrn1.kfm", fixture::writeKfm(fixture::machinePartKfm(10, 8)));
    // Three different non-zero coordinates tell the part's own origin from the world's, and from
    // an anchor with swapped axes.
    CRecordingMachine* m = part(1, 401.0f, {3, 4, 5});
    m->process(0.0f);
    EXPECT_EQ(m->anchorPoint, CVector(3, 4, 5));
}

TEST_F(Machine, EveryCuePlaysOncePerCycleWhateverTheStep) {
    const std::map<std::string, int> once = {
        {"frankx-bed1.wav", 2},     {"frankx-bed2.wav", 2},      {"frankx-bed3.wav", 2},
        {"frankx-bed4.wav", 2},     {"frankx-water-dip.wav", 2}, {"frankx-big-ramp-bed5.wav", 2},
        {"frankx-crane1.wav", 2},   {"frankx-flap-up.wav", 2},   {"frankx-flap-down.wav", 2},
        {"frankx-big-ramp.wav", 2},
    };
    // Steps of one frame, half a second and 100 frames over two whole cycles, starting (and ending) at
    // master frame 1500, far from any cue.
    for (const float frames : {1.0f, 15.0f, 100.0f}) {
        CRecordingMachine* bed = part(0, 1500.0f);
        CRecordingMachine* crane = part(1, 1500.0f);
        CRecordingMachine* flap = part(6, 1500.0f);
        CRecordingMachine* ramp = part(8, 1500.0f);
        // Rounded to whole steps: 4600, 307 and 46. 307 steps of 15 make 4605 frames, so that run
        // ends at 1505, which is why the check on the bed's master frame below allows one step of
        // error.
        const int steps = static_cast<int>(std::lround(2.0f * kMachineCycle / frames));
        for (int i = 0; i < steps; ++i)
            frame({bed, crane, flap, ramp}, frames / kMachineFps);
        std::map<std::string, int> played;
        for (CRecordingMachine* m : {bed, crane, flap, ramp})
            for (const std::string& cue : m->cues)
                ++played[cue];
        // Comparing whole maps also catches a cue that is missing from the list, not just a wrong
        // count.
        EXPECT_EQ(played, once) << frames << " frames a step";
        EXPECT_NEAR(bed->masterFrame, 1500.0f, frames) << frames;
        for (CRecordingMachine* m : {bed, crane, flap, ramp})
            forget(m);
    }
}

TEST_F(Machine, TheStepThatWrapsPlaysTheCuesOnBothSidesOfTheWrap) {
    // A step plays the cues from its start up to, but not including, its end. The bed's first cue
    // sits at frame 1, so 1 -> 2 plays it; if the end counted too, the one-frame steps of the test
    // above would play it twice, once on arriving at 1 and once on leaving it.
    const struct {
        float from, frames;
        std::vector<std::string> cues;
    } cases[] = {
        {2299.5f, 2.0f, {"frankx-bed1.wav"}},                               // 2299.5 -> 1.5
        {2299.5f, 1.0f, {}},                                                // 2299.5 -> 0.5
        {2000.0f, 400.0f, {"frankx-bed1.wav", "frankx-big-ramp-bed5.wav"}}, // 2000 -> 100
        {1.0f, 1.0f, {"frankx-bed1.wav"}},                                  // the cue's own frame
    };
    for (const auto& c : cases) {
        CRecordingMachine* bed = part(0, c.from);
        bed->process(c.frames / kMachineFps);
        std::vector<std::string> played = bed->cues;
        // The order within a step is left open, and the expected lists are alphabetical. In the
        // 2000 -> 100 case the ramp cue comes earlier in the cycle than the bed's first one, yet
        // is listed second.
        std::sort(played.begin(), played.end());
        EXPECT_EQ(played, c.cues) << c.from << " + " << c.frames;
        forget(bed);
    }
}

TEST_F(Machine, OnlyTheLeaderAdvancesAndTheNextPartTakesOver) {
    CRecordingMachine* first = part(1, 100.0f);
    CRecordingMachine* second = part(0, 50.0f);
    EXPECT_EQ(CFrankenstienMachine::findLeader(), first);
    // A follower copies the leader's master frame as it stands at that moment, so the processing
    // order decides whether it lags. Here second copies 100 before first moves to 101; in the next
    // frame first moves to 102 and second copies that.
    frame({second, first}, 1.0f / 30.0f);
    EXPECT_FLOAT_EQ(second->masterFrame, 100.0f) << "took the leader's frame before it moved";
    EXPECT_FLOAT_EQ(first->masterFrame, 101.0f);
    frame({first, second}, 1.0f / 30.0f);
    EXPECT_FLOAT_EQ(second->masterFrame, 102.0f);
    forget(first);
    EXPECT_EQ(CFrankenstienMachine::findLeader(), second);
    frame({second}, 1.0f);
    EXPECT_FLOAT_EQ(second->masterFrame, 132.0f) << "the cycle goes on from the new leader's frame";
}

TEST_F(Machine, BodyFramesFollowTheMasterFrame) {
    CRecordingMachine* bed = part(0);
    // bodyFrame depends on the master frame alone, so no step is needed. From 1800 the body frame
    // counts up by one per frame to 100. From 2000 it swings between 99 and 199 at three per
    // frame: 2033.3 gives 99 + 33.3 x 3 = 198.9, 2050 is on the way down at 149, and 2066.7 has
    // just turned up again at 99.1.
    const struct {
        float master, body;
    } cases[] = {{514.0f, 201.0f}, {515.0f, 0.0f},    {1799.0f, 0.0f},   {1850.0f, 50.0f}, {1950.0f, 100.0f},
                 {2000.0f, 99.0f}, {2033.3f, 198.9f}, {2050.0f, 149.0f}, {2066.7f, 99.1f}, {2100.0f, 199.0f}};
    for (const auto& c : cases) {
        bed->masterFrame = c.master;
        EXPECT_NEAR(bed->bodyFrame(), c.body, 0.02f) << c.master;
    }
}

TEST_F(Machine, TheBedSteamsAndSparksInItsWindows) {
    // Held at 1480 by a leader that does not move, the bed puffs 50 times a second.
    CRecordingMachine* leader = part(1, 1480.0f);
    CRecordingMachine* bed = part(0, 1480.0f);
    for (int i = 0; i < 30; ++i) {
        // The leader must be processed, or at least exist, for the bed to stay at 1480: the bed's
        // own step of 1/30 s then feeds only the steam. That is 50 / 30 = 1.67 puffs a step, so
        // fractions have to carry over to reach exactly 50 in 30 steps.
        leader->process(0.0f);
        bed->process(1.0f / 30.0f);
    }
    EXPECT_EQ(bed->puffs, 50);
    EXPECT_TRUE(bed->cues.empty()) << "a part that does not move plays nothing";
    // The bed is now the only part, so it leads and its master frame starts to move.
    forget(leader);
    // Leading through the whole window: the rate's integral over 1380..1580 is (3500 + 2500) / 30 = 200.
    bed->masterFrame = 1370.0f;
    // The counters and the carried fraction are cleared so that the first half adds nothing to the
    // second. 220 steps of one frame run from 1370 to 1590, ten frames beyond the window at both
    // ends.
    bed->puffs = bed->sparks = 0;
    bed->steamAccumulator = 0.0f;
    for (int i = 0; i < 220; ++i)
        bed->process(1.0f / 30.0f);
    // The 200 is 100 frames at an average of 35 puffs a second plus 100 at 25, divided by 30
    // frames a second. The rate is applied step by step, hence the margin of 2.
    EXPECT_NEAR(bed->puffs, 200, 2);
    EXPECT_EQ(bed->sparks, 0);
    // One spark a step from 1800 to 1899.
    const int puffs = bed->puffs;
    bed->masterFrame = 1790.0f;
    for (int i = 0; i < 120; ++i)
        bed->process(1.0f / 30.0f);
    EXPECT_EQ(bed->sparks, 100);
    EXPECT_EQ(bed->puffs, puffs) << "no steam outside its window";
}

TEST_F(MachineDeath, BrokenMachinesAreFatal) {
    // Has to run before the first part is added to this process. The parts made inside EXPECT_EXIT
    // live only in the child process, so they never become leaders here.
    EXPECT_EXIT(CFrankenstienMachine::findLeader(), testing::ExitedWithCode(1),
                "CFrankenstienMachine::findLeader - no leader found!");
    EXPECT_EXIT(part(9), testing::ExitedWithCode(1), "WTF!");
    EXPECT_EXIT(part(-1), testing::ExitedWithCode(1), "WTF!");
    CRecordingMachine* crane = part(1);
    // Crane 1 is placed by model frame and so has no course to set.
    EXPECT_EXIT(crane->setCourseFrame(0.0f, 100.0f), testing::ExitedWithCode(1),
                "CFrankenstienMachine::setCourseFrame - no course!");
    EXPECT_EXIT(
        {
            crane->whichPart = 12;
            crane->process(1.0f / 30.0f);
        },
        testing::ExitedWithCode(1), "WTF!");
    // Changes to memory die with the child, but a removed file can stay removed on disk, so no
    // later case may need the ramp's course. The dots in the pattern match any character,
    // including either path separator.
    EXPECT_EXIT(
        {
            std::filesystem::remove(tree.root() + "/data/frankxramp.pth");
            part(8);
        },
        testing::ExitedWithCode(1), "can't open data.frankxramp.pth");
}

TEST_F(Machine, TheBlockKeepsPartAndMasterFrame) {
    const struct {
        std::string master;
        float expected;
    } cases[] = {{"1234.5", 1234.5f}, {"2300", 0.0f}, {"-4", 0.0f}};
    // A master frame outside the cycle loads as 0. 2300 is the cycle's length and already counts
    // as outside, since the last valid frames lie just below it.
    for (const auto& c : cases) {
        CPropertyBlockWriter b("CFrankenstienMachine", "Crane");
        b.baseActor(8, 0, 1, 2, 3, 0, 0, 0);
        b.intValue(3, "whichPart").line(c.master, "masterFrame");
        const std::string block = b.finish();
        CFrankenstienMachine read;
        setLoadedVersionsToCurrent();
        CInStreamMemory in(block.data(), static_cast<int>(block.size()));
        read.load(&in);
        EXPECT_EQ(read.whichPart, 3);
        EXPECT_FLOAT_EQ(read.masterFrame, c.expected) << c.master;
        EXPECT_EQ(read.position, CVector(1, 2, 3));
    }
    // Round trip: a loads the fixture's text, and b loads what a saved. 1800.25 is exact in
    // binary, so a difference would come from the block's text and not from the float.
    fixture::SMachineText w;
    w.whichPart = 6, w.masterFrame = 1800.25f;
    const std::string block = fixture::writeMachineBlock(w);
    CFrankenstienMachine a;
    CInStreamMemory in(block.data(), static_cast<int>(block.size()));
    a.load(&in);
    COutStreamMemory out;
    a.save(&out);
    CFrankenstienMachine b;
    CInStreamMemory back(out.bytes(), out.written());
    b.load(&back);
    EXPECT_EQ(b.whichPart, 6);
    EXPECT_FLOAT_EQ(b.masterFrame, 1800.25f);
}
