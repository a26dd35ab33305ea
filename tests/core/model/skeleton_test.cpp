// Skeleton files and motion lists: the box-man read field by field, version gates, refusals of data
// beyond the tables, look-ups, the manager's sharing and its full table, and the list's round trip.
#include "core/model/skeleton.h"

#include "support/stream/stream.h"
#include "tests/fixtures/fatal_catch.h"
#include "tests/fixtures/skeleton_writer.h"
#include "tests/fixtures/temp_tree.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

using namespace fixture;

namespace {

// Reads text into a fresh skeleton; answers the fatal text, or "" when it loaded.
std::string readSkeleton(const std::string& text, CSkeleton& skeleton) {
    // While this guard lives, a fatal error arrives as a FatalErrorException instead of ending the
    // run, so it has to be declared before loadStream is called.
    ScopedFatalThrow fatal;
    CInStreamMemory in(text.data(), static_cast<int>(text.size()));
    try {
        skeleton.loadStream(&in);
    } catch (const FatalErrorException& e) {
        // The message is copied into the returned string, so it outlives the exception.
        return e.what();
    }
    return "";
}

// For callers that need only the verdict. The skeleton goes on the heap because its tables are
// arrays held inside the object.
std::string readSkeleton(const std::string& text) {
    auto skeleton = std::make_unique<CSkeleton>();
    return readSkeleton(text, *skeleton);
}

// A small valid skeleton: two bones, three frames, one state and one looping motion.
SkeletonFile twoBones(int version = 2) {
    SkeletonFile file;
    file.version = version;
    file.bones = {{"Root", -1}, {"Arm", 0}};
    // Rotations lie frame by frame, one per bone within a frame, so bone b of frame f is at f *
    // boneCount + b: the arm in frame 2 is at 2 * 2 + 1 = 5. The root tables hold one entry per
    // frame. All three must agree with the frame count, or the file no longer loads.
    for (int f = 0; f < 3; ++f) {
        file.rotations.push_back(quatAxisAngle(0.1 * f, 0, 1, 0));
        file.rotations.push_back(quatAxisAngle(0.2 * f, 1, 0, 0));
        file.rootPositions.push_back({0, 1, 0});
        file.rootDisplacements.push_back({0, 0, 0.5});
    }
    SkeletonMotion m;
    m.name = "idle";
    m.frameCount = 3;
    // An exit frame equal to the frame count is the highest the reader accepts; 4 is refused here.
    m.exitFrom = 3;
    file.motionList.states = {"IDLE"};
    file.motionList.motions = {m};
    return file;
}

// The first message covers the skeleton's own data, the second what the list reader refuses by
// itself. A motion that runs past the skeleton's frames gives the first, although it stands in the
// list.
const char* const kReadError = "CSkeleton::loadStream - error reading file.";
const char* const kListError = "Error reading motion list.";

// A motion of 40 frames in state 0 that leaves at its end.
SkeletonMotion fortyFrames(const char* name) {
    SkeletonMotion m;
    m.name = name;
    m.frameCount = 40;
    m.exitFrom = 40;
    return m;
}

// Answers 1 when the list was read and 0 when it was refused. Nothing is cleared here first, so a
// test can read one list over another.
int readMotionList(const std::string& text, CMotionList& out) {
    CInStreamMemory in(text.data(), static_cast<int>(text.size()));
    char error[200];
    return out.read(&in, error, sizeof error);
}

} // namespace

TEST(Skeleton, BoxManReadsFieldByField) {
    // Kept after writing, because the rotations that were read are checked against it below.
    const SkeletonFile file = boxManSkeleton();
    auto skeleton = std::make_unique<CSkeleton>();
    ASSERT_EQ(readSkeleton(writeSkeleton(file), *skeleton), "");
    EXPECT_EQ(skeleton->boneCount, 25);
    EXPECT_EQ(skeleton->frameCount, 63);
    EXPECT_STREQ(skeleton->bones[24].name, "Bip01 R Foot");
    EXPECT_EQ(skeleton->bones[24].parent, 23);
    EXPECT_EQ(skeleton->bones[0].parent, -1);
    // Walk frame 3 (skeleton frame 13), left calf.
    const Quat& q = file.rotations[13 * 25 + 20];
    // The accessor takes the bone first and then the frame, the reverse of the order in the flat
    // table, where this entry is 13 * 25 + 20 = 345.
    const CQuaternion& r = skeleton->getRotation(20, 13);
    // The values have passed through text, so they are compared within a tolerance and not
    // exactly.
    EXPECT_NEAR(r.w, q.w, 1e-6);
    EXPECT_NEAR(r.x, q.x, 1e-6);
    EXPECT_NEAR(r.y, q.y, 1e-6);
    EXPECT_NEAR(r.z, q.z, 1e-6);
    EXPECT_NEAR(skeleton->rootDisplacements[12].z, 0.15f, 1e-6);
    EXPECT_EQ(skeleton->stateCount, 9);
    EXPECT_STREQ(skeleton->stateNames[5], "DEAD");
    EXPECT_EQ(skeleton->motionCount, 9);
    const SMotion& walk = skeleton->motions[1];
    EXPECT_STREQ(walk.name, "walk");
    // The motion starts at skeleton frame 10, so its own frame 3 is skeleton frame 13, the one
    // checked above.
    EXPECT_EQ(walk.frameStart, 10);
    EXPECT_EQ(walk.frameCount, 10);
    EXPECT_EQ(walk.exitForwardFromFrameNumber, 10);
    EXPECT_EQ(walk.exitForward.cmd, 1);
    // Motion 1 is the walk itself: leaving at its end starts it again.
    EXPECT_EQ(walk.exitForward.toMotionNumber, 1);
    // The counts are asserted before the entries are indexed, so a wrong count ends the test
    // instead of reading past the data.
    ASSERT_EQ(walk.transitionCount, 4);
    EXPECT_EQ(walk.transitions[1].cmd, 6);
    EXPECT_FLOAT_EQ(walk.transitions[1].tweenTime, 0.2f);
    ASSERT_EQ(walk.signalCount, 2);
    EXPECT_EQ(walk.signals[1].frameNumber, 7);
    EXPECT_EQ(walk.signals[1].value, 7);
    ASSERT_EQ(walk.markerCount, 1);
    EXPECT_EQ(walk.markers[0], 5);
    EXPECT_EQ(skeleton->motions[4].exitForward.setNewStateAsDesired, 1);
    // Each frame holds 25 quaternions of 16 bytes and 24 bytes of root position and displacement:
    // 424 * 63 = 26712. Bone names and motions are not counted.
    EXPECT_EQ(skeleton->getMemorySize(), (25 * 16 + 24) * 63);
}

TEST(Skeleton, VersionGatesAndCounts) {
    const std::string v2 = writeSkeleton(twoBones(2));
    // Swaps the second line of the file, where the version stands, and leaves the rest valid, so
    // only the version can decide the outcome.
    auto replaceVersion = [&](const std::string& version) {
        std::string text = v2;
        const size_t at = text.find('\n') + 1;
        text.replace(at, text.find('\n', at) - at, version);
        return text;
    };
    EXPECT_EQ(readSkeleton(replaceVersion("1")), "Old skeleton version 1 not supported");
    EXPECT_EQ(readSkeleton(replaceVersion("abc")), "Invalid skeleton version");
    EXPECT_EQ(readSkeleton(replaceVersion("0")), "Invalid skeleton version");
    EXPECT_EQ(readSkeleton(replaceVersion("4")),
              "Skeleton version 4 is newer than .EXE, which can only process up to version 3");
    EXPECT_EQ(readSkeleton(v2), "");
    // Version 3 carries a comment and one unread line per bone after the list; the stream ends right there.
    const std::string v3 = writeSkeleton(twoBones(3));
    auto skeleton = std::make_unique<CSkeleton>();
    {
        // The stream is opened here and not through readSkeleton, so its position can be checked
        // after the load: -1 means the loader consumed everything.
        ScopedFatalThrow fatal;
        CInStreamMemory in(v3.data(), static_cast<int>(v3.size()));
        skeleton->loadStream(&in);
        EXPECT_EQ(in.get(), -1);
    }
    EXPECT_EQ(readSkeleton(v3.substr(0, v3.rfind("extra 1"))), ""); // the last line may end the stream

    SkeletonFile hundred = twoBones();
    // The 98 added bones share one name and hang from the root; repeated names are accepted. With
    // 3 frames, 100 bones need 300 rotations.
    hundred.bones.resize(100, {"B", 0});
    hundred.rotations.resize(300);
    EXPECT_EQ(readSkeleton(writeSkeleton(hundred)), "");
    hundred.bones.push_back({"B", 0});
    // 101 * 3 = 303 keeps the file consistent, so the bone count is the only thing left to refuse.
    hundred.rotations.resize(303);
    EXPECT_EQ(readSkeleton(writeSkeleton(hundred)), "Too bony!");
}

// Each case breaks one thing of the valid two-bone file; the reader refuses it whole.
TEST(Skeleton, RefusesDataBeyondTheTables) {
    struct Case {
        const char* what;
        std::function<void(SkeletonFile&)> edit;
        // Null means the edited file must still load.
        const char* message;
    };
    // Several limits are tested from both sides: a bone name fits with 31 characters and not with
    // 32, a state name with 29 and not 30, and a motion takes 15 signals and 10 markers but not
    // one more. An exit target frame may be 0 to 2 in this motion of 3 frames, or -1.
    const Case cases[] = {
        {"bone name of 32", [](SkeletonFile& f) { f.bones[1].name = std::string(32, 'n'); }, kReadError},
        {"bone name of 31", [](SkeletonFile& f) { f.bones[1].name = std::string(31, 'n'); }, nullptr},
        {"parent after the bone", [](SkeletonFile& f) { f.bones[1].parent = 1; }, kReadError},
        {"parent below -1", [](SkeletonFile& f) { f.bones[1].parent = -2; }, kReadError},
        {"a frame short", [](SkeletonFile& f) { f.rootDisplacements.pop_back(); }, kReadError},
        {"motion past the frames", [](SkeletonFile& f) { f.motionList.motions[0].frameStart = 1; },
         kReadError},
        {"motion in no state", [](SkeletonFile& f) { f.motionList.motions[0].state = 1; }, kListError},
        {"fps 0", [](SkeletonFile& f) { f.motionList.motions[0].fps = 0; }, kListError},
        {"exit to no motion", [](SkeletonFile& f) { f.motionList.motions[0].exit.toMotion = 1; }, kListError},
        {"exit past the frames", [](SkeletonFile& f) { f.motionList.motions[0].exitFrom = 4; }, kListError},
        {"exit target frame past the motion",
         [](SkeletonFile& f) { f.motionList.motions[0].exit.toFrame = 3; }, kListError},
        {"exit target frame -1", [](SkeletonFile& f) { f.motionList.motions[0].exit.toFrame = -1; }, nullptr},
        {"transition to no state",
         [](SkeletonFile& f) {
             // The first value is the state, and the file has only state 0.
             f.motionList.motions[0].transitions = {{1, 1, 0, 0, 0, 0}};
         },
         kListError},
        {"transition to no motion",
         [](SkeletonFile& f) {
             // The third value is the target motion, and the file has only motion 0.
             f.motionList.motions[0].transitions = {{0, 1, 2, 0, 0, 0}};
         },
         kListError},
        {"16 signals", [](SkeletonFile& f) { f.motionList.motions[0].signals.resize(16); }, kListError},
        {"15 signals", [](SkeletonFile& f) { f.motionList.motions[0].signals.resize(15); }, nullptr},
        {"11 markers", [](SkeletonFile& f) { f.motionList.motions[0].markers.resize(11); }, kListError},
        {"10 markers", [](SkeletonFile& f) { f.motionList.motions[0].markers.resize(10); }, nullptr},
        {"motion name of 32", [](SkeletonFile& f) { f.motionList.motions[0].name = std::string(32, 'm'); },
         kListError},
        {"state name of 30", [](SkeletonFile& f) { f.motionList.states[0] = std::string(30, 'S'); },
         kListError},
        {"state name of 29", [](SkeletonFile& f) { f.motionList.states[0] = std::string(29, 'S'); }, nullptr},
        {"241 states", [](SkeletonFile& f) { f.motionList.states.resize(241, "S"); }, kListError},
        {"list version 3", [](SkeletonFile& f) { f.motionList.version = 3; },
         "Can't read motion list - it's version 3, and I can only handle up to version 2.  (Probably you "
         "have "
         "an old .exe)"},
    };
    for (const Case& c : cases) {
        // A fresh file for each case, so that edits don't pile up.
        SkeletonFile file = twoBones();
        c.edit(file);
        EXPECT_EQ(readSkeleton(writeSkeleton(file)), c.message ? c.message : "") << c.what;
    }
    // Counts below zero.
    std::string text = writeSkeleton(twoBones());
    // This is the line with 2 bones and 3 frames. If the writer changed its layout, find would
    // answer npos and replace would throw, so the check can't pass unnoticed.
    text.replace(text.find("2,3\n"), 4, "-2,3\n");
    EXPECT_EQ(readSkeleton(text), kReadError);
    SkeletonFile many = twoBones();
    // The copies are valid one by one; the refusal comes from their number.
    many.motionList.motions.resize(401, many.motionList.motions[0]);
    EXPECT_EQ(readSkeleton(writeSkeleton(many)), kListError);
}

TEST(Skeleton, BonesAndRotations) {
    auto skeleton = std::make_unique<CSkeleton>();
    ASSERT_EQ(readSkeleton(writeSkeleton(boxManSkeleton()), *skeleton), "");
    // Names match without regard to case. With 0 as the second argument a missing bone answers -1;
    // with 1 it is fatal.
    EXPECT_EQ(skeleton->findBone("bip01 l foot", 0), 21);
    EXPECT_EQ(skeleton->findBone("Bip01 Tail", 0), -1);
    {
        ScopedFatalThrow fatal;
        // The fatal text quotes the skeleton's name, so it is set by hand for a skeleton read from
        // a stream.
        std::strcpy(skeleton->name, "boxman.skl");
        EXPECT_THROW(
            {
                try {
                    skeleton->findBone("Bip01 Tail", 1);
                } catch (const FatalErrorException& e) {
                    EXPECT_STREQ(e.what(), "Can't find bone Bip01 Tail in skeleton boxman.skl!");
                    // Thrown again after its text is checked, because EXPECT_THROW must still see
                    // it leave the block.
                    throw;
                }
            },
            FatalErrorException);
    }
    // Steps are counted upwards through the parents. -1 stands above the root, so the root itself
    // is one step from it; a target that is not an ancestor answers -1.
    EXPECT_EQ(skeleton->countBoneSteps(21, 21), 0);
    EXPECT_EQ(skeleton->countBoneSteps(0, -1), 1);
    EXPECT_EQ(skeleton->countBoneSteps(21, -1), 6); // foot, calf, thigh, spine, pelvis, root
    EXPECT_EQ(skeleton->countBoneSteps(21, 2), 3);
    EXPECT_EQ(skeleton->countBoneSteps(21, 22), -1); // the other leg
    const CQuaternion a = skeleton->getInterpolatedRotation(19, 12, 13, 0.0f);
    const CQuaternion b = skeleton->getInterpolatedRotation(19, 12, 13, 1.0f);
    // At weights 0 and 1 the stored rotation must come back bit for bit. A negated quaternion,
    // though the same turn, would fail here.
    EXPECT_EQ(std::memcmp(&a, &skeleton->getRotation(19, 12), sizeof a), 0);
    EXPECT_EQ(std::memcmp(&b, &skeleton->getRotation(19, 13), sizeof b), 0);
    // Halfway between two turns about x by 0.5 sin(2pi 2/10) and 0.5 sin(2pi 3/10): their mean angle.
    const CQuaternion h = skeleton->getInterpolatedRotation(19, 12, 13, 0.5f);
    const double mean = 0.5 * (0.5 * std::sin(2 * 3.14159265358979323846 * 0.2) +
                               0.5 * std::sin(2 * 3.14159265358979323846 * 0.3));
    // A quaternion holds half the angle: the mean is about 0.4755, so w is near 0.9719 and x near
    // 0.2355.
    EXPECT_NEAR(h.w, std::cos(mean / 2), 1e-5);
    EXPECT_NEAR(h.x, std::sin(mean / 2), 1e-5);
}

TEST(MotionList, VersionsMarkersAndLookups) {
    SkeletonMotionList list;
    list.states = {"A"};
    SkeletonMotion m = fortyFrames("first");
    m.markers = {10, 20, 30};
    list.motions = {m, m, m};
    list.motions[1].name = "FIRST";
    list.motions[1].markers = {};
    // Version 1 carries no markers, so the count is 0 even though the motion has three. The same
    // list object is then read again as version 2.
    list.version = 1;
    auto motions = std::make_unique<CMotionList>();
    ASSERT_EQ(readMotionList(writeMotionList(list), *motions), 1);
    EXPECT_EQ(motions->motions[0].markerCount, 0);
    list.version = 2;
    ASSERT_EQ(readMotionList(writeMotionList(list), *motions), 1);
    ASSERT_EQ(motions->motions[0].markerCount, 3);
    EXPECT_EQ(motions->motions[0].markers[2], 30);
    EXPECT_EQ(motions->motions[1].markerCount, 0); // a line of only 0
    // The motion after the one without markers still gets its own, so the reader stays in step.
    EXPECT_EQ(motions->motions[2].markerCount, 3);
    EXPECT_EQ(motions->motions[1].transitions, nullptr);
    EXPECT_EQ(motions->findMotion("First", 0), 0); // the lower of two equal names
    EXPECT_EQ(motions->findMotion("second", 0), -1);
    EXPECT_EQ(motions->findState("a", 0), 0);
    ScopedFatalThrow fatal;
    try {
        motions->findMotion("second", 1);
        // Reached only when the look-up returns instead of throwing.
        ADD_FAILURE();
    } catch (const FatalErrorException& e) {
        EXPECT_STREQ(e.what(), "Can't find motion \"second\" in motion list");
    }
    try {
        motions->findState("B", 1);
        ADD_FAILURE();
    } catch (const FatalErrorException& e) {
        EXPECT_STREQ(e.what(), "Can't find state \"B\" in motion list");
    }
}

// Freeing clears only the counted motions (the rest were never written): a shorter list read over a longer
// one, or over one refused part way, leaves nothing of the earlier motions past its own.
TEST(MotionList, AShorterListReadOverALongerLeavesNoOldMotions) {
    SkeletonMotionList list;
    list.states = {"A"};
    SkeletonMotion m = fortyFrames("walk");
    // Markers and transitions are filled in so that leftovers of more than the name would show up
    // in the byte comparison.
    m.markers = {10, 20};
    m.transitions = {{0, 1, 0, 0, 0, 0}};
    auto motions = std::make_unique<CMotionList>();
    const SMotion zero{};
    // Both rounds use the same list object, so the second also reads over what the first left
    // behind.
    for (bool refusedFirst : {false, true}) {
        SCOPED_TRACE(refusedFirst ? "over a refused list" : "over a longer list");
        list.motions = {m, m, m, m};
        std::string longer = writeMotionList(list);
        if (refusedFirst) longer.resize(longer.size() - 8); // the last motion cut short
        ASSERT_EQ(readMotionList(longer, *motions), refusedFirst ? 0 : 1);
        list.motions = {m};
        ASSERT_EQ(readMotionList(writeMotionList(list), *motions), 1);
        ASSERT_EQ(motions->motionCount, 1);
        EXPECT_STREQ(motions->motions[0].name, "walk");
        // Runs to the end of the table, not just over the four motions used before.
        for (int i = 1; i < kMaxMotions; ++i)
            ASSERT_EQ(std::memcmp(&motions->motions[i], &zero, sizeof zero), 0) << i;
    }
}

TEST(MotionList, SaveThenLoadGivesTheSameList) {
    auto skeleton = std::make_unique<CSkeleton>();
    ASSERT_EQ(readSkeleton(writeSkeleton(boxManSkeleton()), *skeleton), "");
    COutStreamMemory out;
    // The qualified name calls the list's own save, so only the motion list is written.
    skeleton->CMotionList::save(&out);
    CInStreamMemory in;
    memoryOutToIn(out, in);
    auto copy = std::make_unique<CMotionList>();
    char error[200];
    ASSERT_EQ(copy->read(&in, error, sizeof error), 1) << error;
    ASSERT_EQ(copy->stateCount, skeleton->stateCount);
    ASSERT_EQ(copy->motionCount, skeleton->motionCount);
    // Compares the whole table, including the entries past stateCount.
    EXPECT_EQ(std::memcmp(copy->stateNames, skeleton->stateNames, sizeof copy->stateNames), 0);
    for (int i = 0; i < copy->motionCount; ++i) {
        SMotion a = copy->motions[i];
        SMotion b = skeleton->motions[i];
        ASSERT_EQ(a.transitionCount, b.transitionCount);
        // Without transitions the pointer is null and must not be handed to memcmp.
        if (a.transitionCount)
            EXPECT_EQ(
                std::memcmp(a.transitions, b.transitions, sizeof(SMotionTransition) * a.transitionCount), 0);
        // The pointers differ between the two lists even when their contents agree. They are
        // cleared in the local copies only, so both lists keep their transitions.
        a.transitions = b.transitions = nullptr;
        EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << i;
    }
}

TEST(SkeletonManager, SharesByNameAndFillsUp) {
    CTempTree tree;
    const std::string text = writeSkeleton(twoBones());
    // One file more than the manager's 40 places, so s40.skl exists on disk and can fail only
    // because the table is full.
    for (int i = 0; i < 41; ++i)
        tree.write("data/s" + std::to_string(i) + ".skl", text);
    // The manager is shared by the whole program, so skeletons left by earlier tests would take up
    // places.
    flushSkeletons();
    CSkeleton* first = loadSkeleton("s0.skl");
    EXPECT_EQ(loadSkeleton("S0.SKL"), first);
    // The name stays as first asked for; the second request in capitals does not change it.
    EXPECT_STREQ(first->name, "s0.skl");
    for (int i = 1; i < 40; ++i)
        loadSkeleton(("s" + std::to_string(i) + ".skl").c_str());
    {
        ScopedFatalThrow fatal;
        try {
            loadSkeleton("s40.skl");
            ADD_FAILURE();
        } catch (const FatalErrorException& e) {
            EXPECT_STREQ(e.what(), "Can't load s40.skl because skeleton manager is full.  (Size is 40)");
        }
        try {
            // The full table is reported even for a file that does not exist, so that check comes
            // before the file is opened.
            loadSkeleton("missing.skl");
            ADD_FAILURE();
        } catch (const FatalErrorException& e) {
            EXPECT_STREQ(e.what(), "Can't load missing.skl because skeleton manager is full.  (Size is 40)");
        }
    }
    const uint32_t generation = first->generation;
    flushSkeletons();
    // The object can still be read through the old pointer after a flush. Its changed generation
    // tells a holder that the contents are gone.
    EXPECT_NE(first->generation, generation);
    EXPECT_EQ(first->boneCount, 0);
    EXPECT_EQ(first->motionCount, 0);
    ScopedFatalThrow fatal;
    try {
        // With places free again, the same request gets as far as opening the file and reports
        // that instead.
        loadSkeleton("missing.skl");
        ADD_FAILURE();
    } catch (const FatalErrorException& e) {
        EXPECT_STREQ(e.what(), "CSkeleton::load - Can't open missing.skl");
    }
    flushSkeletons();
}
