// The weather over recording services and a fake camera ambient, seeded: drops that respawn, rain's
// splashes and sound, strikes and flashes with and without "noLightningFlash", the storm's two outcomes;
// and the train ground's scroll and its inactive draw.
#include "core/event/event_list.h"
#include "core/game/game.h"
#include "core/math/random.h"
#include "core/set/train_ground.h"
#include "core/set/weather.h"
#include "engine/render/renderer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs the weather over a table of recording functions that stand in for sound, effects and camera
// ambient, and checks what was called and in what order. The functions capture nothing, so they
// find the current test's record through a global pointer, which the fixture sets before it
// installs the table. Ambient goes both ways: a level the weather sets is the one it reads next.
// Random choices come from a seeded generator so that runs repeat, and timers are set by hand to
// bring an event on or hold it off.
struct SRecord {
    std::vector<std::string> calls;
    std::vector<CVector> points;
    float ambient = 0.5f;
    std::vector<float> ambientsSet;
    // Raised before it is handed out, so the first sound gets 101 and each later one a different
    // handle.
    SfxHandle nextHandle = 100;
    bool playing = true;
};
SRecord* gRecord = nullptr;

// Entries are matched to the fields of SWeatherServices by position, so a reordered field needs
// the same change here.
const SWeatherServices kRecorder = {
    [](const char* sfx) {
        gRecord->calls.push_back(std::string("2d ") + sfx);
        return ++gRecord->nextHandle;
    },
    [](const char* sfx, const CVector& point) {
        gRecord->calls.push_back(std::string("at ") + sfx);
        gRecord->points.push_back(point);
        return ++gRecord->nextHandle;
    },
    [](SfxHandle) { return gRecord->playing ? 1 : 0; },
    [](SfxHandle handle) { gRecord->calls.push_back("kill " + std::to_string(handle)); },
    [](const CVector& point) {
        gRecord->calls.push_back("splash");
        gRecord->points.push_back(point);
    },
    [](const CVector& point, float length) {
        // The length is cut to a whole number, and the tests look only for the "bolt" at the
        // start.
        gRecord->calls.push_back("bolt " + std::to_string(static_cast<int>(length)));
        gRecord->points.push_back(point);
    },
    [] { return gRecord->ambient; },
    [](float level) {
        gRecord->ambient = level;
        gRecord->ambientsSet.push_back(level);
    },
};

int countOf(const std::vector<std::string>& calls, const std::string& call) {
    int n = 0;
    for (const std::string& c : calls)
        n += c == call;
    return n;
}

class Weather : public ::testing::Test {
  protected:
    SRecord record;
    CWeather weather;
    // Read when the fixture is constructed, before SetUp overwrites both globals.
    int savedSimulate = gGame.inSimulate;
    uint32_t savedSeed = gRandomSeed;
    void SetUp() override {
        gRecord = &record;
        gWeatherServices = kRecorder;
        gGame.inSimulate = 1; // the seeded generator
        setRandomSeed(1234);
        gEventList.resetGameFlags();
    }
    void TearDown() override {
        // The real services go back before the record pointer is cleared, since the recording
        // functions would follow a null pointer.
        gWeatherServices = defaultWeatherServices();
        gGame.inSimulate = savedSimulate;
        gRandomSeed = savedSeed;
        gEventList.resetGameFlags();
        gRecord = nullptr;
    }
    // One drop `above` units over a floor at 0, at (3, ., 4); the others far above their floors.
    void oneLowDrop(float above) {
        // With floors at -1000 the other drops cannot land in one frame, so a splash can come only
        // from drop 7.
        for (SWeatherDrop& d : weather.drops) {
            d.floor = -1000;
            d.position = CVector(0, 0, 0);
        }
        weather.drops[7].floor = 0;
        weather.drops[7].position = CVector(3, above, 4);
    }
};

TEST_F(Weather, DropsReachingTheirFloorReappearAHundredHigherAndOnlyRainSplashes) {
    const struct {
        int mode;
        float speed;
        int splashes;
        int rainSounds;
    } cases[] = {{eWeatherRain, 40, 4, 1}, {eWeatherSnow, 5, 0, 0}, {7, 5, 0, 0}};
    for (const auto& c : cases) {
        record.calls.clear();
        // Splash points are read from index 0, so points of an earlier case must be gone.
        record.points.clear();
        weather.setWeatherMode(c.mode);
        EXPECT_FLOAT_EQ(weather.dropSpeed, c.speed);
        weather.lightningTimer = 50; // no storm event in this frame
        weather.flickerTimer = 50;
        // The start allows for one frame's fall: rain begins at 1 + 40 x 0.1 = 5 and ends at 1,
        // just short of landing.
        oneLowDrop(1.0f + c.speed * 0.1f);
        weather.processWeather(0.1f); // still above its floor
        EXPECT_NEAR(weather.drops[7].position.y, 1.0f, 1e-4f) << c.mode;
        weather.lightningTimer = 50;
        oneLowDrop(0.2f);
        weather.processWeather(0.1f); // falls 4 (rain) or 0.5 (snow) below 0.2
        // The drop is raised by 100 from where it fell to, not placed 100 above its floor: rain
        // goes from 0.2 to -3.8 to 96.2, snow to 99.7.
        EXPECT_NEAR(weather.drops[7].position.y, 100.2f - c.speed * 0.1f, 1e-3f) << c.mode;
        EXPECT_FLOAT_EQ(weather.drops[7].position.x, 3);
        EXPECT_FLOAT_EQ(weather.drops[7].position.z, 4);
        EXPECT_EQ(countOf(record.calls, "splash"), c.splashes) << c.mode;
        if (c.splashes) EXPECT_EQ(record.points[0], CVector(3, 0, 4)); // on the floor
        // Two frames have run, but the sound reports that it is still playing, so rain starts it
        // only once.
        EXPECT_EQ(countOf(record.calls, "2d rain.wav @ .1"), c.rainSounds) << c.mode;
        // The storm's timer counts down in rain alone: 50 - 0.1 = 49.9.
        EXPECT_FLOAT_EQ(weather.lightningTimer, c.mode == eWeatherRain ? 49.9f : 50.0f);
    }
}

TEST_F(Weather, AStrikeFlashesUpToOneAndTheFlashDecaysBack) {
    weather.setWeatherMode(eWeatherRain);
    weather.origin = CVector(1, 2, 3);
    record.ambient = 0.5f;
    weather.lightningStrike(0.1f, 1);
    EXPECT_FLOAT_EQ(record.ambient, 1.0f); // 0.5 + 0.65 clamped
    EXPECT_FLOAT_EQ(weather.savedAmbient, 0.5f);
    ASSERT_EQ(record.calls.size(), 2u);
    EXPECT_EQ(record.calls[0].rfind("bolt ", 0), 0u);
    EXPECT_EQ(record.calls[1], "at light?.wav");
    EXPECT_EQ(record.points[0], record.points[1]); // thunder where the bolt struck
    // A strike sets the wait for the next one itself, somewhere from 10 to 20 seconds.
    EXPECT_GE(weather.lightningTimer, 10.0f);
    EXPECT_LE(weather.lightningTimer, 20.0f);

    // The first flash is still on. The new strike must save 0.2 as the level to return to, in
    // place of the 0.5 saved before; the end of the test depends on it.
    record.ambient = 0.2f;
    weather.lightningStrike(0.1f, 0);
    EXPECT_FLOAT_EQ(record.ambient, 0.85f);
    // A flash under way must still fade and end after the weather has been switched off.
    weather.mode = eWeatherNone;
    weather.processWeather(0.05f);
    EXPECT_NEAR(record.ambient, 0.80f, 1e-6f); // decays by one per second
    EXPECT_EQ(weather.flashOn, 1);
    // 0.05 s of the 0.1 s flash are left, so 0.06 ends it. The ambient goes straight back to the
    // saved 0.2; fading alone would leave about 0.74.
    weather.processWeather(0.06f); // the flash time is used up
    EXPECT_FLOAT_EQ(record.ambient, 0.2f);
    EXPECT_EQ(weather.flashOn, 0);
}

TEST_F(Weather, NoLightningFlashKeepsTheAmbientButNotTheThunder) {
    gEventList.setGameFlag("noLightningFlash", 1);
    weather.setWeatherMode(eWeatherRain);
    record.ambient = 0.3f;
    weather.lightningStrike(0.1f, 1);
    EXPECT_EQ(countOf(record.calls, "at light?.wav"), 1);
    // A flicker is due in the first frame, while the 100 frames add up to 5 s and cannot reach the
    // strike at 50. So it is the flickers that the flag has to hold back here.
    weather.flickerTimer = 0.01f;
    weather.lightningTimer = 50;
    for (int i = 0; i < 100; ++i)
        weather.processWeather(0.05f);
    // Writing the same level back is allowed; any other value would be a visible flash.
    EXPECT_TRUE(record.ambientsSet.empty() || record.ambientsSet == std::vector<float>{0.3f});
    EXPECT_FLOAT_EQ(record.ambient, 0.3f);
    EXPECT_EQ(weather.flashOn, 0);
}

TEST_F(Weather, AFlickerLiftsTheAmbientForAShortFlash) {
    weather.setWeatherMode(eWeatherRain);
    record.ambient = 0.4f;
    weather.lightningTimer = 50;
    weather.flickerTimer = 0.01f;
    weather.processWeather(0.02f);
    ASSERT_EQ(weather.flashOn, 1);
    // A flicker adds from 0.1 to 0.3 to the 0.4 it started from.
    EXPECT_GE(record.ambient, 0.5f - 1e-6f);
    EXPECT_LE(record.ambient, 0.7f + 1e-6f);
    EXPECT_LE(weather.flashTime, 0.6f * record.ambient);
    EXPECT_GE(weather.flickerTimer, 0.1f);
    EXPECT_LE(weather.flickerTimer, 10.0f);
    // flickerSpread grows toward 15 and stays there.
    weather.flickerSpread = 14.99f;
    weather.flickerTimer = 50;
    weather.processWeather(0.1f);
    // The spread grows by a factor of e to the 0.1 per second, here e to the 0.01. This step ends
    // at about 15.14; the limit of 15 takes hold in the next frame.
    EXPECT_NEAR(weather.flickerSpread, 14.99f * 1.0100502f, 1e-4f);
    weather.processWeather(0.1f);
    EXPECT_FLOAT_EQ(weather.flickerSpread, 15.0f);
}

TEST_F(Weather, TheStormEitherStrikesOrThunders) {
    int strikes = 0, thunders = 0;
    // Which outcome comes up depends on the seed, so many are tried, each with a fresh call list
    // and a strike timer that runs out in the one frame.
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        setRandomSeed(seed);
        record.calls.clear();
        weather.setWeatherMode(eWeatherRain);
        oneLowDrop(50);
        weather.lightningTimer = 0.01f;
        weather.processWeather(0.02f);
        const bool bolt = !record.calls.empty() && record.calls[0].rfind("bolt", 0) == 0;
        const bool thunder = countOf(record.calls, "2d thndr?.wav") == 1;
        // Exactly one of the two must happen, never both and never neither.
        EXPECT_NE(bolt, thunder) << seed;
        // Thunder sets the spread back to 1; the tolerance leaves room for one frame of growth.
        if (thunder) EXPECT_NEAR(weather.flickerSpread, 1.0f, 0.01f);
        EXPECT_EQ(weather.flashOn, bolt ? 1 : 0);
        strikes += bolt;
        thunders += thunder;
    }
    // Loose lower bounds: they show that both outcomes occur and that thunder is no rarity,
    // without fixing the odds.
    EXPECT_GT(strikes, 5);
    EXPECT_GT(thunders, 10);
}

TEST_F(Weather, ModeNoneStopsTheRainSoundAtTheNextFrame) {
    weather.setWeatherMode(eWeatherRain);
    oneLowDrop(50);
    weather.lightningTimer = weather.flickerTimer = 50;
    weather.processWeather(0.01f);
    ASSERT_EQ(record.calls, std::vector<std::string>{"2d rain.wav @ .1"});
    // Kept now, to compare with the handle that is killed later.
    const SfxHandle handle = weather.rainSound;
    weather.processWeather(0.01f); // still playing: not started again
    EXPECT_EQ(record.calls.size(), 1u);
    weather.setWeatherMode(eWeatherNone);
    // Changing the mode makes no service call by itself; the next frame stops the sound.
    EXPECT_EQ(record.calls.size(), 1u);
    weather.processWeather(0.01f);
    EXPECT_EQ(record.calls.back(), "kill " + std::to_string(handle));
    weather.processWeather(0.01f);
    // One start and one kill: a further frame must not kill the same handle again.
    EXPECT_EQ(record.calls.size(), 2u);
}

TEST(TrainGround, ScrollsAtConstantSpeedAndWraps) {
    const STrainGround saved = gTrainGround;
    // Offsets are in 256ths of a unit, as 25200 / 256 = 98.4375. In the third case -100 + 25200
    // leaves 25100 past the wrap, and that remainder is kept so that the ground does not jump.
    const struct {
        int32_t start, ticks, expected;
    } cases[] = {
        {0, 65536, 25200}, // one second: 98.4375 units
        {0, 32768, 12600},
        {kTrainGroundWrap - 100, 65536, 25100},              // past 2^27: wrapped
        {kTrainGroundWrap - 25200, 65536, kTrainGroundWrap}, // reaching it exactly is not past it
    };
    for (const auto& c : cases) {
        gTrainGround.scrollOffset = c.start;
        scrollTrainGround(c.ticks);
        EXPECT_EQ(gTrainGround.scrollOffset, c.expected) << c.start;
    }
    gTrainGround.scrollOffset = 0;
    // 6000 seconds at 30 frames each add roughly 151 million, more than the 134 million of the
    // wrap, so the loop passes it once in small steps.
    for (int frame = 0; frame < 6000 * 30; ++frame) {
        scrollTrainGround(65536 / 30);
        ASSERT_LE(gTrainGround.scrollOffset, kTrainGroundWrap);
        ASSERT_GE(gTrainGround.scrollOffset, 0);
    }
    // An inactive ground draws nothing and leaves the camera where it was.
    gTrainGround.trainGroundActive = 0;
    // Drawing may move the camera, so its position is read on both sides of the call.
    int32_t before[3], after[3];
    gRenderer->getCameraPositionFixed(before);
    drawTrainGround(1);
    gRenderer->getCameraPositionFixed(after);
    EXPECT_EQ(before[0], after[0]);
    EXPECT_EQ(before[2], after[2]);
    gTrainGround = saved;
}

} // namespace
