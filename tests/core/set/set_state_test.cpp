// The set's saved-game block (round trip, more or fewer cameras than saved, bad version, cut blocks) and
// the script hooks that find and enable cameras and rooms.
#include "core/set/set.h"
#include "core/set/set_state.h"
#include "engine/toolkit/toolkit_frame.h"
#include "support/stream/stream.h"
#include "tests/fixtures/fatal_catch.h"
#include "tests/fixtures/set_state_writer.h"
#include "tests/fixtures/toolkit_screen.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// Checks the set's saved-game block by passing it through memory streams, and the script hooks on
// a set filled by hand. Both start from a helper that enables each camera, names them cam00, cam01
// and so on, and deals out groups 0, 1, 2 in turn, so a flag found at 0 was cleared by the block
// or the hook under test. A load reports through the toolkit dialog log or a fatal error, and the
// tests read both.
std::unique_ptr<CVantorSet> setWithCameras(int count) {
    auto set = std::make_unique<CVantorSet>();
    set->cameraCount = count;
    for (int i = 0; i < count; ++i) {
        std::snprintf(set->cameras[i].name, sizeof set->cameras[i].name, "cam%02d", i);
        set->cameras[i].enabled = 1;
        set->cameras[i].cameraGroup = i % 3;
    }
    return set;
}

void load(CVantorSet* set, const std::string& text) {
    CInStreamMemory in(text.data(), static_cast<int>(text.size()));
    set->loadState(&in);
}

class SetState : public ::testing::Test {
  protected:
    CToolkitScreen screen;
    void SetUp() override {
        clearToolkitDialogLog();
        // Types a Return whenever the toolkit screen is presented, so a warning dialog that waits
        // for a key can close during the test.
        setToolkitPresentHook([](int) { CToolkitScreen::typeChar('\r'); });
    }
    // The hook is global and would go on typing into later tests if left in place.
    void TearDown() override { setToolkitPresentHook(nullptr); }
};

TEST_F(SetState, SavedFlagsComeBackAndAChangedSetWarns) {
    auto saved = setWithCameras(4);
    saved->cameras[1].enabled = 0;
    saved->cameras[3].enabled = 0;
    COutStreamMemory out;
    ASSERT_EQ(saved->saveState(&out), 1);
    const std::string text(reinterpret_cast<const char*>(out.bytes()), static_cast<size_t>(out.written()));
    // Pins the format: a comment line before the version, another before the count, then one flag
    // per line in camera order. Cameras 1 and 3 are the two zeros.
    EXPECT_EQ(text, "// Set state version\n1\n// Camera count, enabled list\n4\n1\n0\n1\n0\n");
    auto same = setWithCameras(4);
    load(same.get(), text);
    EXPECT_EQ(same->cameras[1].enabled, 0);
    EXPECT_EQ(same->cameras[2].enabled, 1);
    EXPECT_TRUE(toolkitDialogLog().empty());

    // Twelve saved, ten in the set: a warning and the first ten flags; the next block still reads.
    std::vector<int> twelve(12, 0);
    // Flag 9 is the last one a ten-camera set can take, so a 1 there among zeros shows that the
    // list is neither shifted nor ended early.
    twelve[9] = 1;
    auto ten = setWithCameras(10);
    load(ten.get(), setStateText(twelve) + setStateText({1, 1}));
    ASSERT_EQ(toolkitDialogLog().size(), 1u);
    EXPECT_EQ(toolkitDialogLog()[0].text,
              "The set has changed since you saved you game last.\nThere might be problems with the virtual "
              "director.");
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(ten->cameras[i].enabled, i == 9 ? 1 : 0) << i;
    // Fewer saved than the set holds: the rest keep their flags.
    auto five = setWithCameras(5);
    load(five.get(), setStateText({0, 0}));
    EXPECT_EQ(five->cameras[1].enabled, 0);
    EXPECT_EQ(five->cameras[2].enabled, 1);
    // The log is not cleared between the loads, so 2 means that the shorter list added a warning
    // of its own.
    EXPECT_EQ(toolkitDialogLog().size(), 2u);
}

TEST_F(SetState, BadVersionsAndCutBlocksAreFatal) {
    const struct {
        std::string text;
        const char* fatal;
    } cases[] = {
        {setStateText({1, 1}, 2), "Set saveState info is invalid version 2"},
        {setStateText({1, 1}, 0), "Set saveState info is invalid version 0"},
        {"// Set state version\n", "Set saveState info is cut short at the version"},
        {"// Set state version\n1\n// Camera count, enabled list\n",
         "Set saveState info is cut short at the camera count"},
        {"// Set state version\n1\n// Camera count, enabled list\n3\n1\n0\n",
         "Set saveState info is cut short at the enabled list"},
        {"// Set state version\n1\n// Camera count, enabled list\n-3\n",
         "Set saveState info has a negative camera count -3"},
    };
    for (const auto& c : cases) {
        auto set = setWithCameras(3);
        EXPECT_EQ(fatalTextOf([&] { load(set.get(), c.text); }), c.fatal) << c.text;
        // The cut list is the telling case: its block holds a 0 for camera 1 before it ends, so a
        // flag still at 1 means that nothing is applied until the whole list has been read.
        EXPECT_EQ(set->cameras[1].enabled, 1) << "nothing restored from a refused block";
    }
}

TEST(SetHooks, CamerasByNameAndGroupAndRoomsInFileOrder) {
    auto set = setWithCameras(6);
    // Names match without regard to case; a name not in the list gives -1.
    EXPECT_EQ(set->findCamera("CAM01"), 1);
    EXPECT_EQ(set->findCamera("cam05"), 5);
    EXPECT_EQ(set->findCamera("cam06"), -1);
    set->enableCameraGroup(1, 0); // cameras 1 and 4
    const int expected[] = {1, 0, 1, 1, 0, 1};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(set->cameras[i].enabled, expected[i]) << i;
    set->enableCamera(4, 1);
    set->enableCamera(6, 0); // outside the list: nothing
    EXPECT_EQ(set->cameras[4].enabled, 1);
    set->setSunlight(0, -2, 0, 0.5f);
    EXPECT_EQ(set->sunDirection, CVector(0, -2, 0)); // kept as given
    set->roomCount = 2;
    set->defaultRoomType = 7;
    for (int i = 0; i < 2; ++i) {
        // Centres 0 and 4 with half extents of 3 give x ranges of -3 to 3 and 1 to 7. So x = 2
        // lies in both rooms, 6 in the second alone, and 20 in neither, which yields the default
        // type.
        set->rooms[i].centre = CVector(static_cast<float>(i) * 4, 0, 0);
        set->rooms[i].halfExtents = CVector(3, 3, 3);
        set->rooms[i].orientation.fromEulerAngles(CVector(0, 0, 0));
        set->rooms[i].value = 20 + i;
    }
    EXPECT_EQ(set->getRoomTypeAt(CVector(2, 0, 0)), 20); // in both: the first
    EXPECT_EQ(set->getRoomTypeAt(CVector(6, 0, 0)), 21);
    EXPECT_EQ(set->getRoomTypeAt(CVector(20, 0, 0)), 7);
}

} // namespace
