/*
 * Checks what the game lays over or shows in place of its scene: developer text, timed messages
 * and health bars, fades, the circular transition, the loading bar and queued pictures, along with
 * slew flight, cheat code matching, movie frames and screenshots. Most cases set the game's
 * globals by hand, with the frame time as their clock, run an update or draw step, and read the
 * result from fields, frame buffer pixels or the last presented frame. The image writers are also
 * checked by running an external convert command on their files. Since the globals are shared by
 * the whole process, cases put back the values that later ones depend on.
 */
#include <gtest/gtest.h>

#include "core/game/cheat_codes.h"
#include "core/game/game.h"
#include "core/game/game_loop_local.h"
#include "core/game/queued_picture.h"
#include "core/game/slew.h"
#include "core/mission/mission.h"
#include "core/set/loading_indicator.h"
#include "core/set/set.h"
#include "core/set/view_camera.h"
#include "engine/2d/palette.h"
#include "engine/raster/rasterizer.h"
#include "engine/raster/span.h"
#include "engine/raster/span_kernels.h"
#include "engine/raster/texture_cache.h"
#include "engine/render/renderer.h"
#include "platform/display.h"
#include "sound/sndmain.h"
#include "tests/core/camera/camera_fixture.h"
#include "tests/engine/raster/raster_target.h"
#include "tests/fixtures/art_texture_writer.h"
#include "tests/fixtures/fatal_catch.h"
#include "tests/fixtures/picture_writer.h"
#include "tests/fixtures/stand_in_hero.h"
#include "tests/fixtures/temp_tree.h"
#include "tests/fixtures/toolkit_screen.h"
#include "tests/fixtures/wav_writer.h"
#include "wincore/display/frame_buffer.h"
#include "wincore/input.h"

#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// Starts with no local hero, where the line must still be readable and a slew pass must do
// nothing, then creates one and puts it in the global hero list.
TEST(DeveloperOverlay, NamesTheSetTheCameraAndTheLocalHeroesPlace) {
    char line[256];
    overlayHeroLine(line, sizeof line);
    EXPECT_STREQ(line, "Hero : (none)");
    runSlew(); // with no local hero the slew has nothing to fly
    CHero* hero = static_cast<CHero*>(createActor("CStandInHero"));
    heroes[0] = hero;
    heroCount = 1;
    localHeroIndex = 0;
    constexpr float kRadian = 3.14159265f / 180.0f;
    hero->position = CVector(1.5f, 2.0f, -3.0f);
    hero->orient = CVector(10 * kRadian, 30 * kRadian, 20 * kRadian); // pitch, heading, bank
    overlayHeroLine(line, sizeof line);
    // The text gives pitch, bank, heading, while orient stores pitch, heading, bank. The stored
    // 10, 30, 20 degrees therefore print as 10, 20, 30; three different angles make a swapped pair
    // show up.
    EXPECT_STREQ(line, "Hero : 1.50,2.00,-3.00 xyz and 10.00,20.00,30.00 pbh");
    // The slew flies the local hero: half a second of Q lifts it 4 units and keeps its orientation.
    const float savedFrameTime = gGame.frameTime;
    // At 8 units a second, half a second lifts the hero by 4, from y 2.0 to 6.0.
    gGame.frameTime = 0.5f;
    gKeyState->pressKey(16);
    runSlew();
    gKeyState->releaseKey(16);
    gGame.frameTime = savedFrameTime;
    EXPECT_FLOAT_EQ(hero->position.y, 6.0f);
    EXPECT_FLOAT_EQ(hero->position.x, 1.5f);
    EXPECT_FLOAT_EQ(hero->orient.y, 30 * kRadian);
    destroyActor(hero);
    heroCount = 0;

    const int savedSet = gSit.currentSet, savedCount = gSit.setCount;
    const int savedCameras = gSet->cameraCount, savedCamera = gSet->currentCamera;
    gSit.setCount = 1;
    std::strcpy(gSit.setNames[0], "demo.set");
    gSit.currentSet = 0;
    gSet->cameraCount = 1;
    gSet->currentCamera = 0;
    std::strcpy(gSet->cameras[0].name, "Hall");
    gSet->cameras[0].cameraGroup = 3;
    overlaySetLine(line, sizeof line);
    EXPECT_STREQ(line, "Set: demo.set Camera: \"Hall\" group 3");
    // An index of -1 stands for none, for the set as well as the camera. The group must then print
    // as 0 even though camera 0 still holds group 3, so the line may not read a camera without
    // checking the index.
    gSet->currentCamera = -1;
    gSit.currentSet = -1;
    overlaySetLine(line, sizeof line);
    EXPECT_STREQ(line, "Set: (none) Camera: \"(none)\" group 0");
    gSit.currentSet = savedSet;
    gSit.setCount = savedCount;
    gSet->cameraCount = savedCameras;
    gSet->currentCamera = savedCamera;
    // Only the count and the current index were saved, so the camera's name and group are emptied
    // by hand.
    gSet->cameras[0].name[0] = 0;
    gSet->cameras[0].cameraGroup = 0;
}

// A slew click puts the local hero on the surface drawn under the mouse, from the set camera's depth
// buffer, keeping its orientation; a click where nothing was drawn leaves it in place.
TEST(Slew, AClickPutsTheHeroOnTheSurfaceUnderTheMouse) {
    CRasterTarget target(640, 480, 32);
    SCameraStateGuard guard;
    CVantorCamera& camera = gSetViewCamera;
    const CVector savedPosition = camera.position;
    const auto savedOrientation = camera.orientation;
    // The camera is set up for 480 lines, placed and turned before beginScene, and the scene stays
    // open until both clicks are done. The projection below has to use the same view as the slew
    // does.
    camera.init(480);
    camera.position = {10.0f, 2.0f, -5.0f};
    camera.orientation.fromEulerAngles({0.2f, 0.7f, 0.0f});
    camera.beginScene(0);
    CHero* hero = static_cast<CHero*>(createActor("CStandInHero"));
    heroes[0] = hero;
    heroCount = 1;
    localHeroIndex = 0;
    const CVector orient(0.1f, 0.4f, 0.0f);
    // The hero starts away from the surface and with a turn of its own, so the checks can tell a
    // real move from none and a kept orientation from a reset one.
    hero->setPositionAndOrient(CVector(1, 0, 1), orient);

    // The surface 30 units along the ray through pixel (200, 300).
    const CVector surface = camera.position + camera.getPixelRay(200, 300) * 30.0f;
    int32_t fixed[3];
    surface.toFixed(fixed);
    const SFixedPoint screen = camera.projectPoint(fixed);
    // The depth must be positive: the surface has to lie in front of the camera, and the next line
    // divides by this value.
    ASSERT_GT(screen.z, 0);
    // The depth buffer holds a reciprocal, 0x7FFFFFFF / z, so nearer surfaces have larger values
    // and 0 is left to mean that nothing was drawn.
    target.depth(200, 300) = 0x7FFFFFFFu / static_cast<uint32_t>(screen.z);
    gMouseX = 200;
    gMouseY = 300;
    gMouseButtons = 1;
    runSlew();
    // The position comes back through fixed point and an integer reciprocal, so it is compared
    // with a tolerance of 0.05 units and not exactly.
    EXPECT_NEAR(hero->position.x, surface.x, 0.05);
    EXPECT_NEAR(hero->position.y, surface.y, 0.05);
    EXPECT_NEAR(hero->position.z, surface.z, 0.05);
    EXPECT_FLOAT_EQ(hero->orient.x, orient.x);
    EXPECT_FLOAT_EQ(hero->orient.y, orient.y);
    // The slew takes the click by clearing its button bit, so the next pass does not act on the
    // same click again.
    EXPECT_EQ(gMouseButtons & 1, 0);

    // The place reached by the first click is the reference: after the second click the hero must
    // still be exactly there.
    const CVector placed = hero->position;
    target.depth(400, 100) = 0; // nothing drawn there
    gMouseX = 400;
    gMouseY = 100;
    gMouseButtons = 1;
    runSlew();
    EXPECT_FLOAT_EQ(hero->position.x, placed.x);
    EXPECT_FLOAT_EQ(hero->position.y, placed.y);
    EXPECT_FLOAT_EQ(hero->position.z, placed.z);
    EXPECT_EQ(gMouseButtons & 1, 0);

    destroyActor(hero);
    heroCount = 0;
    gMouseX = gMouseY = 0;
    // Closes the scene begun above before the shared view camera gets its old place and
    // orientation back.
    camera.endScene(1);
    camera.position = savedPosition;
    camera.orientation = savedOrientation;
}

// The game's overlay state is put back after each case.
class Overlays : public ::testing::Test {
  protected:
    // Messages, fade and transition are cleared here as well as in TearDown, so a case starts
    // empty even after a test outside this fixture has left something behind.
    void SetUp() override {
        gGame.clearMessages();
        gGame.stopFade();
        gGame.stopScreenTransition();
        savedFrameTime_ = gGame.frameTime;
    }
    void TearDown() override {
        gGame.clearMessages();
        gGame.stopFade();
        gGame.stopScreenTransition();
        gGame.frameTime = savedFrameTime_;
        gGame.pendingPicture[0] = '\0';
    }
    // One updateMessages pass ages the message and the health bars alike, by the frame time set
    // here, so a single call stands for any length of time.
    static void age(float seconds) {
        gGame.frameTime = seconds;
        gGame.updateMessages();
    }
    float savedFrameTime_ = 0.0f;
};

// The times are exact in binary: 0.5 less 0.25 leaves 0.25, and the next 0.5 would give -0.25,
// which must be held at 0.
TEST_F(Overlays, AMessageFadesInItsLastSecondAndEnds) {
    gGame.showMessage("The door is locked.", 0.5f);
    EXPECT_STREQ(gGame.message, "The door is locked.");
    EXPECT_FLOAT_EQ(gGame.messageTime, 0.5f);
    age(0.25f);
    EXPECT_FLOAT_EQ(gGame.messageTime, 0.25f);
    age(0.5f);
    EXPECT_FLOAT_EQ(gGame.messageTime, 0.0f); // not below 0
    gGame.showMessage("again", 3.0f);
    gGame.showMessage("", 3.0f); // empty text clears
    EXPECT_FLOAT_EQ(gGame.messageTime, 0.0f);
    // At most 255 characters are kept.
    const std::string longText(400, 'x');
    gGame.showMessage(longText.c_str(), 1.0f);
    EXPECT_EQ(std::strlen(gGame.message), 255u);
}

// The bars start with 2, 3, 4, 5 and 6 seconds, in the order of the names. A sixth name is dropped
// while five are showing and does not push one out.
TEST_F(Overlays, HealthBarsRefreshByNameAndHoldFive) {
    const char* names[] = {"Ghoul", "Wraith", "Hound", "Bat", "Crow"};
    for (int i = 0; i < 5; ++i)
        gGame.showHealthBar(names[i], 0.1f * (i + 1), 2.0f + i);
    gGame.showHealthBar("Sixth", 1.0f, 5.0f); // ignored
    EXPECT_EQ(gGame.healthBarCount, 5);
    // A match refreshes the bar in its place: value and time are replaced, here by 0.9 and 10 s,
    // while the spelling first given is kept.
    gGame.showHealthBar("WRAITH", 0.9f, 10.0f); // same name without regard to case
    EXPECT_EQ(gGame.healthBarCount, 5);
    EXPECT_FLOAT_EQ(gGame.healthBarValues[1], 0.9f);
    EXPECT_STREQ(gGame.healthBarNames[1], "Wraith");
    gGame.showHealthBar("Zero time", 1.0f, 0.0f);
    gGame.showHealthBar("", 1.0f, 1.0f);
    gGame.showHealthBar(nullptr, 1.0f, 1.0f);
    EXPECT_EQ(gGame.healthBarCount, 5);
    // After 2.5 s the first bar (2 s) is gone and the others move up.
    age(2.5f);
    ASSERT_EQ(gGame.healthBarCount, 4);
    EXPECT_STREQ(gGame.healthBarNames[0], "Wraith");
    EXPECT_STREQ(gGame.healthBarNames[1], "Hound");
    // "Hound" began with 4 s, so 1.5 s are left after 2.5 s. The checks go by index because the
    // names, values and times are parallel arrays that must move up together when a bar is
    // removed.
    EXPECT_FLOAT_EQ(gGame.healthBarTimes[1], 1.5f);
    age(1.5f); // "Hound" reaches exactly 0 and goes; "Wraith", "Bat" and "Crow" stay
    EXPECT_EQ(gGame.healthBarCount, 3);
    EXPECT_STREQ(gGame.healthBarNames[1], "Bat");
}

// Ten steps of 0.5 s make up the 5 s fade, and five of them reach 0.5. At the end the fade
// switches itself off but keeps its amount at 1.0, so the screen stays covered until stopFade sets
// the amount back to 0.
TEST_F(Overlays, AFadeReachesHalfWayAtHalfItsTime) {
    gGame.setFade(0.0f, 1.0f, 5.0f, 0.0f, 0.0f, 0.0f, 0);
    gGame.startFade();
    gGame.frameTime = 0.5f;
    for (int i = 0; i < 5; ++i)
        gGame.updateFade();
    EXPECT_FLOAT_EQ(gGame.fadeAmount, 0.5f);
    EXPECT_EQ(gGame.fadeActive, 1);
    for (int i = 0; i < 5; ++i)
        gGame.updateFade();
    EXPECT_FLOAT_EQ(gGame.fadeAmount, 1.0f);
    EXPECT_EQ(gGame.fadeActive, 0);
    gGame.stopFade();
    EXPECT_FLOAT_EQ(gGame.fadeAmount, 0.0f);
}

// The fade is one quad over the whole frame: the fade texture (white here) tinted by the fade colour and
// laid over the frame at the fade's opacity.
TEST_F(Overlays, TheFadeCoversTheFrameInItsColourAtItsOpacity) {
    // Palette entry 1, bytes 3 to 5, is white and the texture holds nothing but index 1, so the
    // colour on screen comes from the fade colour alone.
    CTempTree tree;
    std::vector<uint8_t> palette(768, 0);
    palette[3] = palette[4] = palette[5] = 0xFF;
    writeArtTexture8(tree.root(), "FADE0.RAW", std::vector<uint8_t>(64 * 64, 1), palette);
    CRasterTarget target(640, 480, 32);
    initTexture();
    initSpanKernels();
    // Drawing the quad may change the cull mode and the clipping; both are noted here and must be
    // back once the fades are drawn.
    const int32_t cullBefore = gCullMode;
    const int clippingBefore = gRenderer->clipping;
    const struct {
        float colour[3];
        float amount;
        uint32_t expected; // over a blue frame
    } cases[] = {
        {{0, 0, 0}, 1.0f, 0x000000},    // the usual fade to black, complete
        {{1, 0, 0}, 0.5f, 0x800080},    // half way to red
        {{1, 0.5f, 0}, 1.0f, 0xFF8000}, // orange, complete
        {{1, 1, 1}, 0.0f, 0x0000FF},    // no fade: nothing drawn
    };
    // Compares red, green and blue separately and allows a difference of 4 in each, because
    // blending rounds. Half of red over blue is 127.5 in both channels, for example, and the table
    // gives it as 0x80.
    auto near = [](uint32_t got, uint32_t want) {
        for (int shift : {0, 8, 16})
            if (std::abs(static_cast<int>((got >> shift) & 0xFF) - static_cast<int>((want >> shift) & 0xFF)) >
                4)
                return false;
        return true;
    };
    for (const auto& c : cases) {
        // The frame is filled with blue again for each case, since the fade blends with what is
        // already there and one case would otherwise tint the next.
        target.fillColour(0x0000FF);
        gGame.fadeColour[0] = c.colour[0];
        gGame.fadeColour[1] = c.colour[1];
        gGame.fadeColour[2] = c.colour[2];
        gGame.fadeAmount = c.amount;
        gGame.drawFade();
        // The centre and the four corner pixels show that the quad reaches the edges of the frame,
        // without reading all of it.
        for (auto [x, y] : {std::pair{0, 0}, {320, 240}, {639, 0}, {0, 479}, {639, 479}})
            EXPECT_TRUE(near(target.pixel(x, y) & 0xFFFFFF, c.expected))
                << std::hex << c.expected << " at " << std::dec << x << "," << y << ": " << std::hex
                << target.pixel(x, y);
    }
    EXPECT_EQ(gCullMode, cullBefore);
    EXPECT_EQ(gRenderer->clipping, clippingBefore);
    // Pairs with initTexture above, so the fade texture from the temporary tree is not left loaded
    // for later tests.
    close3DTextures();
}

TEST_F(Overlays, TheTransitionOpensClosesAndReportsDone) {
    // This case draws nothing, so it has no screen and sets the frame size by hand. The step
    // length depends on the number of lines, which makes a known height necessary.
    const int savedWidth = FrameBuffer.width, savedHeight = FrameBuffer.height;
    FrameBuffer.width = 640;
    FrameBuffer.height = 480;
    gGame.frameTime = 1.0f; // 256 pixels a step at 480 lines
    gGame.startTransitionOpen();
    const struct {
        int state;
        float radius;
        int done;
    } opening[] = {{2, 0.0f, 0}, {2, 256.0f, 0}, {2, 512.0f, 0}, {0, 768.0f, 1}};
    // The first update shows radius 0 and the growth starts with the second: 0, 256, 512, 768. On
    // the last one the state falls to 0 and the transition reports that it is done.
    for (const auto& o : opening) {
        gGame.updateScreenTransition();
        EXPECT_EQ(gScreenTransition.state, o.state);
        EXPECT_FLOAT_EQ(gScreenTransition.radius, o.radius);
        EXPECT_EQ(gGame.isScreenTransitionDone(), o.done);
    }
    gGame.startTransitionClose();
    EXPECT_EQ(gGame.isScreenTransitionDone(), 0);
    // Closing stays in state 3 for two updates, then passes through 4 to 5. Only state 5 counts as
    // done, so a caller that waits for the end also waits through state 4.
    const int closing[] = {3, 3, 4, 5};
    for (int state : closing) {
        gGame.updateScreenTransition();
        EXPECT_EQ(gScreenTransition.state, state);
        EXPECT_EQ(gGame.isScreenTransitionDone(), state == 5 ? 1 : 0);
    }
    FrameBuffer.width = savedWidth;
    FrameBuffer.height = savedHeight;
}

TEST_F(Overlays, TheTransitionBrightensOnlyOutsideItsCircle) {
    CToolkitScreen screen(32);
    // Pixels with red 0xF8 and unused byte 0 carry into the unused byte.
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            reinterpret_cast<uint32_t*>(FrameBuffer.rows[y])[x] = 0x00F81020;
    // State 2 with radius 100 about the centre (320, 240). Column 420 is exactly 100 away and
    // still inside; column 421 is the first one outside.
    gScreenTransition = {2, 100.0f, 320, 240};
    gGame.drawScreenTransition();
    auto at = [](int x, int y) { return reinterpret_cast<uint32_t*>(FrameBuffer.rows[y])[x]; };
    EXPECT_EQ(at(320, 240), 0x00F81020u);
    EXPECT_EQ(at(420, 240), 0x00F81020u); // exactly on the radius
    // Outside the circle 0x00100000 is added to the whole pixel: 0x00F81020 becomes 0x01081020.
    // Red is not held at its maximum but runs over into the byte above it.
    EXPECT_EQ(at(421, 240), 0x01081020u);
    EXPECT_EQ(at(0, 0), 0x01081020u);
    gScreenTransition.state = 0;
}

TEST(LoadingIndicator, TheBarGrowsWithTheStepsAndNeverBeyondFull) {
    CToolkitScreen screen(32);
    // The backdrop is filled with palette index 1, whose colour differs from the black around the
    // bar, so the last check in the loop can tell the picture from an empty screen.
    screen.write("art/loadscreen.raw", std::string(640 * 480, '\x01'));
    std::string palette(768, '\0');
    palette[3] = '\x40'; // entry 1: a dark red backdrop
    screen.write("art/loadscreen.act", palette);
    const int before = platform::presentCount();
    // A step outside begin and end must not present a frame, which is why the present count is
    // taken before it.
    gLevelIndicator.step("Loading mission", 0); // before begin: nothing
    EXPECT_EQ(platform::presentCount(), before);
    gLevelIndicator.begin(4, 0);
    const uint32_t bar = screen.paletteRgb(4), black = screen.paletteRgb(0);
    // The bar's last column at each step: (640 - 2) x steps before it / 4, truncated (none at first).
    const int expectedEnd[] = {-1, 159, 319, 478, 638, 638};
    // Six steps are made although begin announced four. With 638 columns the bar ends at 159, 319
    // and 478 for one, two and three finished steps, the halves being cut off, and the last two
    // steps both stop at 638.
    for (int i = 0; i < 6; ++i) {
        gLevelIndicator.step("Setting up actors", 0);
        platform::PresentedFrame frame;
        ASSERT_TRUE(platform::readPresentedFrame(frame));
        EXPECT_EQ(frame.at(1, 10), black) << i;
        // The bar's first column is 2, so a smaller end means an empty bar, and column 2 must then
        // still be black.
        if (expectedEnd[i] >= 2) {
            EXPECT_EQ(frame.at(2, 10), bar) << i;
            EXPECT_EQ(frame.at(expectedEnd[i], 10), bar) << i;
            EXPECT_EQ(frame.at(2, 2), bar) << i;
        } else {
            EXPECT_EQ(frame.at(2, 10), black) << "the first step shows an empty bar";
        }
        if (expectedEnd[i] < 639) EXPECT_EQ(frame.at(expectedEnd[i] + 1, 10), black) << i;
        EXPECT_EQ(frame.at(2, 19), black) << i;
        EXPECT_NE(frame.at(320, 100), black) << "the picture shows below the bar";
    }
    // The count stops at the number announced, and this is what keeps the bar from growing past
    // its frame.
    EXPECT_EQ(gLevelIndicator.stepCount, 4);
    gLevelIndicator.end();
    const int after = platform::presentCount();
    gLevelIndicator.step("late", 0);
    EXPECT_EQ(platform::presentCount(), after);
    // Zero expected steps draws an empty bar.
    gLevelIndicator.begin(0, 0);
    // With no steps announced there is nothing to divide by, yet the step must still present a
    // frame with an empty bar.
    gLevelIndicator.step("none", 0);
    platform::PresentedFrame frame;
    ASSERT_TRUE(platform::readPresentedFrame(frame));
    EXPECT_EQ(frame.at(2, 10), black);
    gLevelIndicator.end();
}

TEST(CheatCodes, ACodeMatchesOnTheNewestCharactersOnly) {
    // The history is newest first.
    auto typed = [](const std::string& text) {
        // Builds a history as the game keeps it: full length, zeros behind the text and the last
        // typed character at index 0. Text longer than the history would lose its oldest
        // characters.
        std::string history(kTypedHistorySize, '\0');
        for (size_t i = 0; i < text.size() && i < history.size(); ++i)
            history[i] = text[text.size() - 1 - i];
        return history;
    };
    // 12 is the place of this code in the code table, and -1 means no match. Letters typed before
    // the code and the case of its letters make no difference, but one extra character after it or
    // a missing first letter does.
    EXPECT_EQ(matchCheatCode(typed("IRONWILL").data(), kTypedHistorySize), 12);
    EXPECT_EQ(matchCheatCode(typed("xyzzyIRONWILL").data(), kTypedHistorySize), 12);
    EXPECT_EQ(matchCheatCode(typed("ironwill").data(), kTypedHistorySize), 12);
    EXPECT_EQ(matchCheatCode(typed("IRONWILLx").data(), kTypedHistorySize), -1);
    EXPECT_EQ(matchCheatCode(typed("RONWILL").data(), kTypedHistorySize), -1);
    // Each code must find its own index, not that of another. A new code that repeats an existing
    // one, or ends with one, could be taken for it and would show up here.
    for (int i = 0; i < kCheatCodeCount; ++i) {
        const std::string code = cheatCode(i);
        EXPECT_GT(code.size(), 3u);
        EXPECT_EQ(matchCheatCode(typed(code).data(), kTypedHistorySize), i) << code;
    }
}

TEST(CheatCodes, TypedCodesActThroughDebugKeys) {
    const int savedGod = gGame.godMode;
    clearTypedKeys();
    // The word before the code shows that it also works in the middle of other typing, since the
    // match looks back from the newest character.
    for (const char* c = "look IRONWILL"; *c; ++c)
        pushTypedKey(*c);
    gGame.debugKeys();
    EXPECT_EQ(gGame.godMode, !savedGod);
    EXPECT_STREQ(gGame.message, gGame.godMode ? "God mode enabled" : "God mode disabled");
    // Without this, the next debugKeys pass would find the same code again and switch god mode
    // straight back.
    EXPECT_EQ(gTypedHistory[0], '\0'); // a match clears the history
    gGame.godMode = savedGod;
    gGame.clearMessages();
}

// The raw file carries no size of its own, so its byte count is checked against width times
// height: 3 x 2 fits the 6 bytes, 4 x 2 asks for 8. A failure returns 0 and leaves the reason in
// the error buffer, naming the file at fault: the pixels for a wrong size, the palette when it is
// absent.
TEST(QueuedPicture, TheSizeMustMatchAndThePaletteMustBeThere) {
    const uint8_t pixels[6] = {0, 1, 2, 3, 4, 5};
    uint8_t palette[768] = {};
    SQueuedPicture picture;
    char error[256];
    EXPECT_EQ(parseQueuedPicture("art\\pic.raw", "art\\pic.act", 3, 2, pixels, 6, palette, 768, picture,
                                 error, sizeof error),
              1);
    EXPECT_EQ(parseQueuedPicture("art\\pic.raw", "art\\pic.act", 4, 2, pixels, 6, palette, 768, picture,
                                 error, sizeof error),
              0);
    EXPECT_STREQ(error, "art\\pic.raw is 6 bytes, but expected 4x2=8 byte file");
    EXPECT_EQ(parseQueuedPicture("art\\pic.raw", "art\\pic.act", 3, 2, pixels, 6, nullptr, 0, picture, error,
                                 sizeof error),
              0);
    EXPECT_STREQ(error, "Can't open art\\pic.act");
}

TEST(QueuedPicture, ScalingTakesTheNearestPixel) {
    SQueuedPicture picture;
    picture.width = 3;
    picture.height = 2;
    picture.pixels = {1, 2, 3, 4, 5, 6};
    uint8_t screen[6 * 4] = {};
    // Doubling both sides turns each source pixel into a block of 2 x 2, so each source row
    // appears twice in the expected bytes.
    scaleQueuedPicture(picture, 6, 4, screen);
    const uint8_t expected[6 * 4] = {1, 1, 2, 2, 3, 3, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 4, 4, 5, 5, 6, 6};
    EXPECT_EQ(0, std::memcmp(screen, expected, sizeof screen));
    // Shrinking: screen column x takes x * 3 / 2.
    uint8_t small[2 * 1] = {};
    // Column 0 takes source column 0 and column 1 takes 3 / 2 = 1 in whole numbers, which gives
    // the pixels 1 and 2 of the top row.
    scaleQueuedPicture(picture, 2, 1, small);
    EXPECT_EQ(small[0], 1);
    EXPECT_EQ(small[1], 2);
}

TEST(QueuedPicture, APictureNameLeavingArtIsNotFound) {
    CToolkitScreen screen(32);
    // This file really exists above the art directory and has the 4 bytes that a 2 x 2 picture
    // needs, so neither its absence nor its size explains the refusal.
    screen.write("secret.raw", std::string(4, '\x01'));
    screen.write("art/ok.raw", std::string(4, '\x01'));
    screen.write("art/ok.act", std::string(768, '\0'));
    SQueuedPicture picture;
    char error[256];
    // The plain name has to load first; otherwise the refusals below could come from a broken
    // setup.
    EXPECT_EQ(loadQueuedPicture("ok.raw", 2, 2, picture, error, sizeof error), 1);
    // The names leave the directory in four ways: up with a backslash, up with a slash, from the
    // root, and by a drive letter. Each must be reported like a picture that cannot be opened.
    for (const char* name : {"..\\secret.raw", "../secret.raw", "\\secret.raw", "c:secret.raw"}) {
        EXPECT_EQ(loadQueuedPicture(name, 2, 2, picture, error, sizeof error), 0) << name;
        EXPECT_EQ(std::string(error).rfind("Can't open", 0), 0u) << error;
    }
}

TEST(QueuedPicture, AQueuedPictureFillsTheScreenUntilItsTimeRunsOut) {
    CToolkitScreen screen(32);
    writeArtTexture8(screen.root(), "stripes.raw", stripeIndices(320, 240), stripePalette());
    const float savedFrameTime = gGame.frameTime;
    gGame.frameTime = 0.1f;
    // A skip request left over from before must not cut the picture short: the flag is set on
    // purpose, the picture still runs its full time, and the flag is clear afterwards.
    gGame.skipCinematic = 1;
    // This call only queues the name, size and time; showPendingBitmap then loads the picture and
    // presents frames until the time has run out.
    gGame.displayBitmap("stripes.raw", 320, 240, 0.25f);
    const int before = platform::presentCount();
    gGame.showPendingBitmap();
    // The cleared screen, then three frames of 0.1 s until 0.25 s have gone below 0.
    EXPECT_EQ(platform::presentCount() - before, 4);
    EXPECT_EQ(gGame.skipCinematic, 0);
    EXPECT_EQ(gGame.pendingPicture[0], '\0');
    platform::PresentedFrame frame;
    ASSERT_TRUE(platform::readPresentedFrame(frame));
    // Stripes a quarter of the screen wide: red, green, blue, white.
    EXPECT_EQ(frame.at(0, 0), 0xFF0000u);
    // The 320 x 240 picture is stretched to 640 x 480, so a stripe of 80 columns covers 160 on
    // screen. Columns 159 and 160 lie on either side of the first edge, and 479 is the last blue
    // one.
    EXPECT_EQ(frame.at(159, 479), 0xFF0000u);
    EXPECT_EQ(frame.at(160, 0), 0x00FF00u);
    EXPECT_EQ(frame.at(479, 240), 0x0000FFu);
    EXPECT_EQ(frame.at(639, 479), 0xFFFFFFu);
    // A file of the wrong size is refused with its message and dropped.
    gGame.displayBitmap("stripes.raw", 320, 200, 0.25f);
    // 320 x 200 asks for 64000 bytes where the file has 76800. The queue must be emptied after a
    // refusal too, because a name left in it would make the next displayBitmap fatal.
    gGame.showPendingBitmap();
    EXPECT_EQ(gGame.pendingPicture[0], '\0');
    gGame.frameTime = savedFrameTime;
}

TEST(QueuedPicture, QueuingASecondPictureIsFatal) {
    gGame.pendingPicture[0] = '\0';
    gGame.displayBitmap("first.raw", 640, 480, 2.0f);
    // Turns the fatal error into an exception for this scope, so the test can read its message and
    // the process goes on.
    ScopedFatalThrow fatal;
    try {
        gGame.displayBitmap("second.raw", 640, 480, 2.0f);
        FAIL();
    } catch (const FatalErrorException& e) {
        EXPECT_NE(
            std::string(e.what()).find("CGame::displayBitmap - tried to queue second.raw, but first.raw "
                                       "already queued!"),
            std::string::npos);
    }
    // The first picture is still queued, and there is no fixture here to clear it; left alone, it
    // would make the next test that queues one fail.
    gGame.pendingPicture[0] = '\0';
}

TEST(Slew, OneSecondOfKeypadEightMovesEightyUnitsWithShiftAndFourTenthsWithAlt) {
    const float savedFrameTime = gGame.frameTime;
    const struct {
        int modifier;
        float distance;
    } cases[] = {{0, 8.0f}, {42, 80.0f}, {56, 0.4f}};
    // Ten steps of 0.1 s make one second. The plain speed is 8 units a second; key 42 makes it ten
    // times as fast and key 56 a twentieth. Each case starts from a fresh slew, so the distance
    // travelled is simply its x position.
    for (const auto& c : cases) {
        SSlew slew;
        initSlew(slew);
        slew.heading = static_cast<float>(M_PI / 2); // facing +x
        if (c.modifier) gKeyState->pressKey(c.modifier);
        gKeyState->pressKey(72);
        gGame.frameTime = 0.1f;
        for (int i = 0; i < 10; ++i)
            applySlewKeys(slew);
        gKeyState->releaseKey(72);
        if (c.modifier) gKeyState->releaseKey(c.modifier);
        // The tolerance grows with the distance, since the rounding of ten added steps does too; z
        // must stay near 0 because the slew faces along x.
        EXPECT_NEAR(slew.position.x, c.distance, c.distance * 1e-4f) << c.modifier;
        EXPECT_NEAR(slew.position.z, 0.0f, 1e-3f);
    }
    // Turning wraps the heading back into -pi .. pi.
    SSlew slew;
    initSlew(slew);
    slew.heading = 3.0f;
    gKeyState->pressKey(81);
    gGame.frameTime = 0.1f; // + 0.314
    applySlewKeys(slew);
    gKeyState->releaseKey(81);
    // Turning runs at pi radians a second, so 0.1 s takes 3.0 to about 3.314. That is past pi, and
    // one full turn is taken off, leaving about -2.969.
    EXPECT_NEAR(slew.heading, 3.0f + 0.1f * M_PI - 2 * M_PI, 1e-5);
    gGame.frameTime = savedFrameTime;
}

TEST(MovieFrames, EachOutputPixelAveragesItsBox) {
    CToolkitScreen screen(32);
    // A 640 x 480 frame: the left half red 200, the right half red 100; green is the row's parity x 50.
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            reinterpret_cast<uint32_t*>(FrameBuffer.rows[y])[x] =
                ((x < 320 ? 200u : 100u) << 16) | ((y % 2) * 50u << 8);
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    // 3 x 2 output: columns cover 0..212, 213..425 (half each side: 107 x 200 + 106 x 100), 426..639.
    writeMovieFrame(file, 3, 2);
    // The frame was written through this same handle, so it has to go back to the start before the
    // bytes can be read.
    std::rewind(file);
    uint8_t rgb[18] = {};
    // 3 x 2 pixels of 3 bytes make 18; a short read stops the test before it compares bytes that
    // were not filled.
    ASSERT_EQ(std::fread(rgb, 1, sizeof rgb, file), sizeof rgb);
    std::fclose(file);
    EXPECT_EQ(rgb[0], 200);
    // Each output row covers 240 lines, half with green 0 and half with 50, so the average is 25.
    // A writer that picked a single line would give 0 or 50.
    EXPECT_EQ(rgb[1], 25);
    // The middle box lies across the colour edge: 32000 / 213 is about 150.2 and is cut to 150.
    // Weighing the halves by their true widths matters because 213 columns cannot be split evenly.
    EXPECT_EQ(rgb[3], (107 * 200 + 106 * 100) / 213);
    EXPECT_EQ(rgb[6], 100);
    EXPECT_EQ(rgb[9 + 6], 100);
}

// Runs a shell command and returns what it printed, without trailing newlines and spaces, so the
// result can be compared with a plain string. If the pipe cannot be opened the result is empty.
// The callers add 2>&1, so an error message from the tool appears in the failed comparison.
std::string runCommand(const std::string& command) {
    std::string out;
    if (std::FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe))
            out += buffer;
        pclose(pipe);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}

// Raw RGB has no header, so the size and depth are given on the command line and must agree with
// the 4 x 3 frame written here. Each output pixel covers 160 columns and none lies across the edge
// at column 320, so the two colours come back unmixed: 0xC81E0A reads as 200, 30, 10.
TEST(MovieFrames, ImageMagickReadsAFrameAsRawRgb) {
    CToolkitScreen screen(32);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            reinterpret_cast<uint32_t*>(FrameBuffer.rows[y])[x] = x < 320 ? 0x00C81E0Au : 0x00326496u;
    const std::string path = screen.root() + "/mor00000.raw";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    writeMovieFrame(file, 4, 3);
    std::fclose(file);
    EXPECT_EQ(
        runCommand("convert -size 4x3 -depth 8 'rgb:" + path + "' -format '%[pixel:p{0,0}]' info:- 2>&1"),
        "srgb(200,30,10)");
    EXPECT_EQ(
        runCommand("convert -size 4x3 -depth 8 'rgb:" + path + "' -format '%[pixel:p{3,2}]' info:- 2>&1"),
        "srgb(50,100,150)");
}

// An empty directory gives 1. Afterwards 7 is the highest number that counts, found in an
// upper-case name, and the gaps below it are not filled. The 12 has another extension and vantorx
// has no number, so neither raises the result.
TEST(Screenshots, TheNumberFollowsTheHighestExistingOne) {
    CToolkitScreen screen(32);
    EXPECT_EQ(nextScreenshotNumber(screen.root().c_str()), 1);
    screen.write("vantor1.pcx", "x");
    screen.write("VANTOR7.PCX", "x");
    screen.write("vantor3.RAW", "x");
    screen.write("vantor12.txt", "x");
    screen.write("vantorx.pcx", "x");
    EXPECT_EQ(nextScreenshotNumber(screen.root().c_str()), 8);
}

// Screens of 16 and 32 bits are written as 24-bit PCX at the frame size. The left half holds a colour
// below 192 in every channel, the right half one with channels of 192 and more (stored behind a run
// byte), so every 640-pixel plane is coded as runs of 63 and a remainder.
TEST(Screenshots, ImageMagickReadsThe16And32BitPcxAtTheFrameSize) {
    struct Case {
        int bits;
        uint32_t left[3], right[3]; // channel values in the display's own bits
        const char* leftSeen;
        const char* rightSeen;
    };
    // For the 16-bit screen, 25 x 8 = 200, 7 x 4 = 28 and 1 x 8 = 8. The low bits stay zero and
    // are not filled up, so full red reads as 248 and not 255.
    const Case cases[] = {
        {32, {200, 30, 10}, {255, 192, 65}, "srgb(200,30,10)", "srgb(255,192,65)"},
        // 5-6-5: red and blue x 8, green x 4.
        {16, {25, 7, 1}, {31, 48, 8}, "srgb(200,28,8)", "srgb(248,192,64)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        CToolkitScreen screen(c.bits);
        // Packs a colour with the channel shifts of the current display, so it is used only after
        // the screen of this depth has been set up.
        auto pack = [](const uint32_t rgb[3]) {
            return (rgb[0] << gRedShift) | (rgb[1] << gGreenShift) | (rgb[2] << gBlueShift);
        };
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) {
                // The bottom line is in the left colour all the way across. The pixels (639, 478)
                // and (639, 479) must therefore differ, which shows that the last line is written
                // and that the lines keep their order.
                const uint32_t p = pack(x < 320 || y == 479 ? c.left : c.right);
                if (c.bits == 16)
                    reinterpret_cast<uint16_t*>(FrameBuffer.rows[y])[x] = static_cast<uint16_t>(p);
                else
                    reinterpret_cast<uint32_t*>(FrameBuffer.rows[y])[x] = p;
            }
        const std::string path = screen.root() + "/vantor1.pcx";
        saveScreenshot(path.c_str());
        const std::string read = "convert '" + path + "' -format ";
        EXPECT_EQ(runCommand(read + "'%w %h' info:- 2>&1"), "640 480");
        EXPECT_EQ(runCommand(read + "'%[pixel:p{0,0}]' info:- 2>&1"), c.leftSeen);
        EXPECT_EQ(runCommand(read + "'%[pixel:p{320,0}]' info:- 2>&1"), c.rightSeen);
        EXPECT_EQ(runCommand(read + "'%[pixel:p{639,478}]' info:- 2>&1"), c.rightSeen);
        EXPECT_EQ(runCommand(read + "'%[pixel:p{639,479}]' info:- 2>&1"), c.leftSeen);
    }
}

TEST(DeveloperOverlay, TheSoundLineCountsSamplesInUnitsOf1024Bytes) {
    CToolkitScreen screen(32);
    char line[256];
    // The sample cache is shared by the process, so it is emptied first to make the counts start
    // at zero, and again at the end to drop the two samples made here.
    flushSampleCache();
    overlaySoundLine(line, sizeof line);
    EXPECT_STREQ(line, "SFX: 0 Samples: Active: 0/0.0k Avail: 0/0.0k Total alloc: 0.0k Free: 4096.0k");
    // A sample the caller fills is held (1536 frames of 16-bit mono: 3072 bytes); a loaded one nothing
    // plays is idle (2048 bytes).
    SampleInfo info;
    std::snprintf(info.name, sizeof info.name, "made.wav");
    info.bits = 16;
    info.channels = 1;
    info.rate = 22050;
    info.length = 1536;
    ASSERT_EQ(createSample(info), 1);
    screen.write("sound/idle.wav", wavFile(std::string(2048, '\x01')));
    ASSERT_EQ(preloadSample("idle.wav"), 1);
    overlaySoundLine(line, sizeof line);
    // 3072 and 2048 bytes are 3.0k and 2.0k. Held and idle samples both count as allocated, so
    // 5.0k comes off the 4096.0k that were free, leaving 4091.0k.
    EXPECT_STREQ(line, "SFX: 0 Samples: Active: 1/3.0k Avail: 1/2.0k Total alloc: 5.0k Free: 4091.0k");
    flushSampleCache();
}

} // namespace
