// The demo bodies that share a skeleton: each finds on its family's skeleton what its class plays of its
// own recipe (the states by number with their lengths, exits, signals and markers, the motions it asks for
// by name, the bones it looks up), read back through the game's skeleton loader.
#include "core/model/skeleton.h"
#include "tests/fixtures/monster_models.h"
#include "tests/fixtures/temp_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The first motion of the state: the one a state change plays.
int stateMotion(const fixture::SkeletonMotionList& list, int state) {
    for (size_t m = 0; m < list.motions.size(); ++m)
        if (list.motions[m].state == state) return static_cast<int>(m);
    return -1;
}

int stateMotion(const CMotionList& list, int state) {
    for (int m = 0; m < list.motionCount; ++m)
        if (list.motions[m].state == state) return m;
    return -1;
}

struct SBodyCase {
    const char* model;
    std::vector<int> states; // the states its class plays by number; empty: every state of its recipe
    std::vector<const char*> motions; // motions its class asks for by name
    const char* unusedBone = "";      // a bone of its recipe its class never looks up
};

TEST(SharedSkeletons, EveryBodyFindsWhatItsClassPlaysOnItsFamilysSkeleton) {
    // The zombie dog's mouth takes the place of the right hand's fingers, which no hostage looks up.
    const char* const kHostageFingers = "Bip01 R Finger1";
    const SBodyCase cases[] = {
        // The set pieces play a state their block names: standing or moving.
        {"armour", {0, 1}, {}},
        {"beast", {0, 1}, {}},
        // Stand and walk, three hurts back into stand, dying into dead.
        {"mortlock", {0, 1, 4, 5, 6, 7, 8}, {}},
        {"cow", {0, 1, 2, 3, 4, 5}, {}},
        {"blackdog", {0, 1, 2, 3, 4, 5, 6, 7}, {}},
        // The priest and the musicians stand (play) and die into dead.
        {"priest", {0, 3, 4}, {}},
        {"bassplayer", {0, 3, 4}, {}},
        {"drummer", {0, 3, 4}, {}},
        // The rest share a skeleton made from the same recipe as theirs.
        {"ostrow", {}, {"flinch"}},
        {"Bill", {}, {"flinch"}},
        {"Harwick", {}, {"flinch"}},
        {"Grandma", {}, {"flinch"}},
        {"Robin", {}, {"flinch"}},
        {"SM_TWIG", {}, {"flinch"}},
        {"union_kestor", {}, {"flinch"}},
        {"unzombie_kestor", {}, {"flinch"}},
        {"batcreat", {}, {}},
        {"worm", {}, {}},
        {"hotdemonx", {}, {}},
        {"succubus", {}, {}},
        {"succubusx", {}, {}},
        {"hickboy", {}, {}, kHostageFingers},
        {"hickho", {}, {}, kHostageFingers},
        {"preacher", {}, {}, kHostageFingers},
        {"hickgirl", {}, {}, kHostageFingers},
    };
    CTempTree tree(false);
    std::error_code ec;
    const std::filesystem::path previous = std::filesystem::current_path(ec);
    std::filesystem::current_path(tree.root(), ec);
    ASSERT_FALSE(ec);
    flushSkeletons();
    for (const SBodyCase& k : cases) {
        SCOPED_TRACE(k.model);
        const std::string shared = monsterSkeletonName(k.model);
        EXPECT_NE(shared, std::string(k.model) + ".skl") << "the body has a skeleton of its own";
        ASSERT_TRUE(writeMonsterModel(tree.root(), k.model));
        const fixture::SkeletonFile own = monsterOwnSkeleton(k.model);
        const CSkeleton* skeleton = loadSkeleton(shared.c_str());
        ASSERT_NE(skeleton, nullptr);
        for (const fixture::SkeletonBoneSpec& bone : own.bones)
            if (bone.name != k.unusedBone)
                EXPECT_GE(skeleton->findBone(bone.name.c_str(), 0), 0) << bone.name;
        for (const char* motion : k.motions)
            EXPECT_GE(skeleton->findMotion(motion, 0), 0) << motion;
        std::vector<int> states = k.states;
        if (states.empty())
            for (int s = 0; s < static_cast<int>(own.motionList.states.size()); ++s)
                states.push_back(s);
        for (int state : states) {
            SCOPED_TRACE("state " + std::to_string(state));
            const int mine = stateMotion(own.motionList, state), theirs = stateMotion(*skeleton, state);
            ASSERT_GE(mine, 0);
            ASSERT_GE(theirs, 0);
            const fixture::SkeletonMotion& a = own.motionList.motions[static_cast<size_t>(mine)];
            const SMotion& b = skeleton->motions[theirs];
            EXPECT_EQ(b.frameCount, a.frameCount);
            EXPECT_FLOAT_EQ(b.fps, static_cast<float>(a.fps));
            // Where its end leads: the state it runs into, and whether that becomes the state wanted.
            EXPECT_EQ(skeleton->motions[b.exitForward.toMotionNumber].state,
                      own.motionList.motions[static_cast<size_t>(a.exit.toMotion)].state);
            EXPECT_EQ(b.exitForward.setNewStateAsDesired, a.exit.setsState);
            for (const auto& [frame, value] : a.signals) {
                bool found = false;
                for (int i = 0; i < b.signalCount; ++i)
                    found = found || (b.signals[i].frameNumber == frame && b.signals[i].value == value);
                EXPECT_TRUE(found) << "signal " << value << " at frame " << frame;
            }
            for (int marker : a.markers)
                EXPECT_NE(std::find(b.markers, b.markers + b.markerCount, marker), b.markers + b.markerCount)
                    << "marker " << marker;
        }
    }
    flushSkeletons();
    std::filesystem::current_path(previous, ec);
}

} // namespace
