// The game sound layer over a fake world: sound-effect strings, the random choice, zone digits, the wind,
// water and ambience levels, the train noises, menu music and reverb presets.
#include "core/base/crt_rand.h"
#include "core/script/script_context.h"
#include "core/sound/sound.h"
#include "core/sound/sound_world.h"
#include "tests/fixtures/fatal_catch.h"
#include "tests/fixtures/toolkit_screen.h"
#include "tests/sound/sound_test_support.h"

#include <set>

namespace {

// Stands in for the game's world by answering each query from a public field, so a test changes a
// field between two calls of gSound.process() to stage what the layer sees next.
class CFakeSoundWorld : public CSoundWorld {
  public:
    const char* setName() override { return name.c_str(); }
    int isTrainSet() override { return train; }
    float waterValue() override { return water; }
    int currentCameraIndex() override { return cameraIndex; }
    // The point asked about is kept so that a test can check which position the layer looked up,
    // not only which zone came back.
    int roomTypeAt(const CVector& p) override {
        lastRoomQuery = p;
        return zone;
    }
    // The height is relative to the queried point: with the default of 10, a point at y 3 has its
    // ceiling at 13, so moving the camera never changes the clearance.
    float ceilingHeight(const CVector& p) override { return p.y + ceiling; }
    // The ends of the tested segment are ignored. The counter is what lets the train test show
    // that a second step under the same camera asks nothing.
    bool gridBlocks(const CVector&, const CVector&) override {
        ++gridQueries;
        return roof;
    }
    float frameTime() override { return dt; }
    bool headViewActive() override { return false; }
    bool headViewEye(CVector*, float*) override { return false; }
    // The identity rows (right, up, front) make the view look down +z, which agrees with the point
    // that cameraPointAt puts straight ahead in z.
    bool cameraView(CVector* position, float rows[9]) override {
        *position = camera;
        const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        std::copy(identity, identity + 9, rows);
        return true;
    }
    void screenSize(int* w, int* h) override { *w = 640, *h = 480; }
    // The pixel is ignored, so the whole screen is either background or one point seenDistance
    // ahead of the camera. That gives a fully open or a uniformly closed view.
    bool cameraPointAt(int, int, CVector* world) override {
        if (background) return false;
        *world = CVector(camera.x, camera.y, camera.z + seenDistance);
        return true;
    }
    void restartEventSounds() override { ++restarts; }
    void* setSource() override { return this; }

    std::string name = "test";
    int train = 0, cameraIndex = 0, zone = 0, restarts = 0, gridQueries = 0;
    float water = 0, dt = 0.1f, ceiling = 10, seenDistance = 10;
    // The defaults describe open country: no roof, and nothing drawn at any pixel.
    bool roof = false, background = true;
    CVector camera{0, 0, 0};
    CVector lastRoomQuery{0, 0, 0};
};

// Gives each test a freshly reset gSound that reads the fake world. Tests set up the fake, call
// start() with the files they need and then drive the layer by hand.
class SoundLayerTest : public SoundCoreTest {
  protected:
    // The base set-up comes first, since it prepares the sound core and the file tree that the
    // rest of the fixture works on.
    void SetUp() override {
        SoundCoreTest::SetUp();
        gSound.resetForTests();
        setSoundWorld(&world);
    }
    void TearDown() override {
        // The fake is a member of the fixture and dies with it, so the global pointer to it has to
        // be withdrawn here. The remaining steps undo SetUp in reverse order.
        setSoundWorld(nullptr);
        gSound.resetForTests();
        SoundCoreTest::TearDown();
    }
    // Writes short sounds of these names, lists them and starts output on a pull device.
    void start(std::initializer_list<std::string> names) {
        // The files have to exist before gSound.init() builds its list, otherwise the name
        // patterns would find nothing. Each holds 2205 frames, a tenth of a second at 22050 Hz.
        for (const std::string& n : names)
            writeSound(n, wavFile(pcm16Bytes(noise16(2205, 1))));
        pull = openPullDevice(driver, 16, 2, 22050);
        gSound.init(); // the file list; the device is opened anew
        // A failed ASSERT in a helper leaves only the helper, so the calling test would still run
        // on after a failure here.
        ASSERT_EQ(startSound(), 1);
    }
    // A handle without sample information gives an empty string, so comparing with a file name
    // also proves that the sound exists.
    std::string sampleOf(SfxHandle handle) {
        SampleInfo info;
        return getSfxSampleInfo(handle, &info) ? info.name : "";
    }
    // Returns the message of the fatal error that playing the string raises, or an empty string if
    // it raises none. The scope object turns the fatal exit into an exception while it lives.
    std::string fatalOf(const char* string) {
        ScopedFatalThrow scoped;
        try {
            gSound.playSfx2D(nullptr, string);
        } catch (const FatalErrorException& e) {
            return e.what();
        }
        return "";
    }

    CFakeSoundWorld world;
    CPullDevice* pull = nullptr;
};

// The game lends its world at start-up; without it (a null lend) the sound layer reads a world with no set,
// and a test's own world still comes first.
TEST(SoundWorldLending, TheGamesWorldIsLentAndANullLendLeavesAWorldWithoutASet) {
    CSoundWorld* game = gameSoundWorld();
    // With no test world set, soundWorld() falls through to the game's world; this is also why the
    // fixture hands back a null pointer when it ends.
    EXPECT_EQ(soundWorld(), game);
    setGameSoundWorld(nullptr);
    CSoundWorld* none = gameSoundWorld();
    EXPECT_NE(none, game); // the game had lent its own
    EXPECT_STREQ(none->setName(), "");
    EXPECT_EQ(none->currentCameraIndex(), -1);
    EXPECT_EQ(none->setSource(), nullptr);
    CVector at;
    float rows[9];
    EXPECT_FALSE(none->cameraView(&at, rows));
    EXPECT_FALSE(none->cameraPointAt(0, 0, &at));
    EXPECT_FALSE(none->gridBlocks(CVector(0, 0, 0), CVector(1, 0, 0)));
    // There is no result to check: the call only has to return when there is no set behind it.
    none->restartEventSounds();
    // The lent world is global and outlives this test, so the game's own is put back for the tests
    // that follow.
    setGameSoundWorld(game);
    EXPECT_EQ(soundWorld(), game);
}

TEST(SfxStrings, NamesRangesAndOptions) {
    struct Case {
        const char* string;
        const char* name;
        float volume, pitch;
    };
    // A range turns into one question mark per digit of its upper bound: [1,4] gives one and
    // [1,12] gives two. A name without an extension gets .wav, while .mp3 is kept. Options may
    // come in either order, with or without spaces, and default to 1.
    const Case cases[] = {
        {"step[1,4].wav", "step?.wav", 1, 1},
        {"step[1,12]", "step??.wav", 1, 1},
        {"shot @0.5 *1.2", "shot.wav", 0.5f, 1.2f},
        {"shot*2@0", "shot.wav", 0, 2},
        {"music.mp3", "music.mp3", 1, 1},
        {"door!  @ 0.25", "door!.wav", 0.25f, 1},
        {"[0,9]x", "?x.wav", 1, 1},
    };
    for (const Case& c : cases) {
        char name[128];
        const char* rest = nullptr;
        parseSfxName(c.string, name, sizeof name, &rest);
        EXPECT_STREQ(name, c.name) << c.string;
        // Neither -5 is a legal result, so the rows that expect 1 prove that the parser writes the
        // defaults itself when the string has no options.
        float volume = -5, pitch = -5;
        parseSfxOptions(rest, c.string, &volume, &pitch);
        EXPECT_FLOAT_EQ(volume, c.volume) << c.string;
        EXPECT_FLOAT_EQ(pitch, c.pitch) << c.string;
    }
    char name[128];
    // The name is cut to 99 characters before the extension is added, so 150 letters end as 103
    // characters, which fit the buffer of 128 with the terminator.
    const std::string longName(150, 'a');
    parseSfxName(longName.c_str(), name, sizeof name, nullptr);
    EXPECT_EQ(std::string(name), std::string(99, 'a') + ".wav");
}

TEST(SfxStrings, BadStringsAreFatal) {
    // The cases are a reversed range, a range with one bound, bounds that aren't numbers, a
    // negative volume, a zero pitch, stray text, marks without a number and a number without a
    // mark. A volume of 0, by contrast, is accepted in the table above.
    const char* bad[] = {"step[4,2].wav", "step[1].wav", "step[a,b]", "shot @-1",     "shot *0",
                         "shot x",        "shot @",      "shot *",    "shot @0.5 0.5"};
    for (const char* string : bad) {
        ScopedFatalThrow scoped;
        // The text stays empty if neither parser objects, so a bad string that is let through
        // fails the comparison below.
        std::string text;
        try {
            char name[128];
            const char* rest = nullptr;
            float v, p;
            // Name and options are parsed in sequence as for a real sound, and the error must
            // quote the whole string whichever half is at fault.
            parseSfxName(string, name, sizeof name, &rest);
            parseSfxOptions(rest, string, &v, &p);
        } catch (const FatalErrorException& e) {
            text = e.what();
        }
        EXPECT_EQ(text, std::string("Invalid sfx string: ") + string);
    }
}

TEST_F(SoundLayerTest, RangesMatchAnyDigitsAndOptionsReachTheVoice) {
    start({"step1.wav", "step7.wav", "step12.wav", "shot.wav"});
    // The bounds set only the number of digits, not their value: step7 is a valid pick for [1,4],
    // and step12 is not because it has one digit too many.
    const std::set<std::string> one = {"step1.wav", "step7.wav"};
    for (int i = 0; i < 10; ++i) {
        SfxHandle h = gSound.playSfx2D(nullptr, "step[1,4].wav");
        ASSERT_NE(h, 0);
        EXPECT_EQ(one.count(sampleOf(h)), 1u) << sampleOf(h);
        killSfx(h);
    }
    EXPECT_EQ(sampleOf(gSound.playSfx2D(nullptr, "step[1,12]")), "step12.wav");
    // Only the address of this variable matters: it is the owner tag that should come back in
    // userData[0].
    int source = 0;
    SfxHandle shot = gSound.playSfx2D(&source, "shot @0.5 *1.2");
    SfxOptions o;
    ASSERT_TRUE(getSfxOptions(shot, &o));
    EXPECT_FLOAT_EQ(o.volume, 0.5f);
    EXPECT_FLOAT_EQ(o.frequency, 1.2f);
    EXPECT_EQ(o.userData[0], &source);
    EXPECT_EQ(o.flags & kSfxFlagFlat, kSfxFlagFlat);
    // A missing file is an ordinary result, handle 0, whereas a malformed string is fatal.
    EXPECT_EQ(gSound.playSfx2D(nullptr, "missing"), 0);
    EXPECT_EQ(fatalOf("step[4,2].wav"), "Invalid sfx string: step[4,2].wav");
    EXPECT_EQ(fatalOf("shot @-1"), "Invalid sfx string: shot @-1");
    EXPECT_EQ(fatalOf("shot *0"), "Invalid sfx string: shot *0");
    // The file exists and was played above, so the 0 here comes from the mute alone. Sound is
    // switched on again before the test ends.
    muteSound(1);
    EXPECT_EQ(gSound.playSfx2D(nullptr, "shot"), 0);
    muteSound(0);
}

TEST_F(SoundLayerTest, ZoneDigitsAreTriedNearestFirst) {
    // Ties in distance go to the higher digit: from zone 3, door5 beats door1 although both are
    // two away. Zone 7 lies past the last digit, and door5 wins there because it is nearer than
    // door3.
    struct Case {
        int zone;
        std::initializer_list<std::string> files;
        const char* played;
    };
    // From zone 3 the digits go 3, 4, 2, 5, 1, 0.
    const Case cases[] = {
        {3, {"door0.wav", "door1.wav", "door5.wav"}, "door5.wav"},
        {3, {"door2.wav", "door4.wav"}, "door4.wav"},
        {3, {"door0.wav", "door1.wav"}, "door1.wav"},
        {3, {"door0.wav"}, "door0.wav"},
        {0, {"door3.wav", "door2.wav"}, "door2.wav"},
        {7, {"door5.wav", "door3.wav"}, "door5.wav"},
    };
    for (const Case& c : cases) {
        // Each case needs its own set of files, so the sound core and the layer are reset and the
        // door files of the case before are removed; a leftover would be listed and could win.
        resetSoundForTests();
        gSound.resetForTests();
        for (const char* n : {"door0.wav", "door1.wav", "door2.wav", "door3.wav", "door4.wav", "door5.wav"})
            std::remove((tree.root() + "/sound/" + n).c_str());
        start(c.files);
        world.zone = c.zone;
        const CVector followed(1, 2, 3);
        SfxHandle h = gSound.playSfxFollow(nullptr, "door!", &followed);
        EXPECT_EQ(sampleOf(h), c.played) << c.zone;
        // The zone is taken at the followed point: its z of 3 must be what reached roomTypeAt.
        EXPECT_FLOAT_EQ(world.lastRoomQuery.z, 3);
    }
    world.zone = 3;
    const CVector point(5, 6, 7);
    EXPECT_EQ(gSound.playSfxAt(nullptr, "gate!", point), 0); // no gate file at all
    // The room was looked up at the given point even though no digit led to a file.
    EXPECT_FLOAT_EQ(world.lastRoomQuery.x, 5);
}

TEST_F(SoundLayerTest, OnlyTheFirstFortyMatchesCanBeChosen) {
    std::vector<std::string> names;
    for (int i = 0; i < 60; ++i) {
        char n[16];
        std::snprintf(n, sizeof n, "n%02d.wav", i);
        writeSound(n, wavFile(pcm16Bytes(noise16(100, 1))));
    }
    start({});
    // The matches are gathered in the order of the layer's own list, because the cut at forty
    // depends on that order and not on the numbers in the names.
    std::vector<std::string> matches;
    for (int i = 0; i < gSound.fileList().getCount(); ++i)
        if (gSound.fileList().get(i)[0] == 'n' || gSound.fileList().get(i)[0] == 'N')
            matches.push_back(gSound.fileList().get(i));
    ASSERT_EQ(matches.size(), 60u);
    const std::set<std::string> first40(matches.begin(), matches.begin() + 40);
    // The first draw of the generator seeded with 1 is 41: 41 mod 40 picks the second match.
    crtSrand(1);
    char out[64];
    gSound.findRandomWav("n??.wav", out, sizeof out);
    EXPECT_EQ(std::string(out), matches[1]);
    std::set<std::string> seen;
    // The chance of missing one given name of forty in 2000 even draws is (39/40)^2000, about 1 in
    // 10^22. The seed above also makes the sequence the same on each run.
    for (int i = 0; i < 2000; ++i) {
        // The pattern is now in capitals, so the search also has to ignore case.
        gSound.findRandomWav("N??.WAV", out, sizeof out);
        seen.insert(out);
    }
    EXPECT_EQ(seen, first40);
    // The buffer still holds the last pick, so the empty string shows that a search without a
    // match clears it.
    gSound.findRandomWav("zz*.wav", out, sizeof out);
    EXPECT_STREQ(out, "");
}

TEST_F(SoundLayerTest, WindStartsAtOnceOnAnOpenCastleViewAndIsFullAfterTwoSeconds) {
    start({"wind-ctl.wav"});
    world.name = "CASTLE_Keep";
    gSound.startGameSound();
    world.dt = 0.1f;
    gSound.process();
    EXPECT_FLOAT_EQ(gSound.openness(), 1.0f);
    ASSERT_TRUE(isSfxPlaying(gSound.windHandle()));
    // The level moves by dt / 2 s per step: 0.1 / 2 = 0.05. Openness, in contrast, jumps to its
    // new value at once.
    EXPECT_NEAR(gSound.windLevel(), 0.05f, 1e-6);
    // Nineteen further steps make twenty in all, and 20 x 0.05 = 1.
    for (int i = 1; i < 20; ++i)
        gSound.process();
    EXPECT_NEAR(gSound.windLevel(), 1.0f, 1e-5);
    SfxOptions o;
    ASSERT_TRUE(getSfxOptions(gSound.windHandle(), &o));
    EXPECT_NEAR(o.volume, 1.0f, 1e-5);
    EXPECT_EQ(std::string(sampleOf(gSound.windHandle())), "wind-ctl.wav");

    // A closed view nearby (walls 10 units away, a ceiling 10 units up): the wind dies away.
    world.background = false;
    world.camera = CVector(1, 0, 0);
    gSound.process();
    EXPECT_FLOAT_EQ(gSound.openness(), 0.0f);
    // With the step above this makes 26 steps of 0.05, or 1.3 in all, more than the full level of
    // 1. The level therefore has to stop at exactly 0, and the loop is then ended as well.
    for (int i = 0; i < 25; ++i)
        gSound.process();
    EXPECT_EQ(gSound.windLevel(), 0.0f);
    EXPECT_FALSE(isSfxPlaying(gSound.windHandle()));

    // Not a castle set: no wind however open.
    world.name = "town";
    world.background = true;
    world.camera = CVector(2, 0, 0);
    gSound.process();
    EXPECT_EQ(gSound.openness(), 0.0f);
}

TEST_F(SoundLayerTest, WaterPlaysOnlyOnNdunSets) {
    start({"water-2.wav"});
    gSound.startGameSound();
    world.water = 36 * 36 * 0.25f; // square root 18: 18 / 36 + 0.2 = 0.7
    world.dt = 1.0f;
    gSound.process();
    // The set is still called "test", so the large visible area has no effect.
    EXPECT_EQ(gSound.waterLevel(), 0.0f);
    world.name = "ndun04";
    gSound.process();
    // One second at half a unit per second gives 0.5, on the way to the target of 0.7.
    EXPECT_NEAR(gSound.waterLevel(), 0.5f, 1e-6);
    EXPECT_TRUE(isSfxPlaying(gSound.waterHandle()));
    gSound.process();
    // A second full step would reach 1.0, so this shows the level stopping at its target.
    EXPECT_NEAR(gSound.waterLevel(), 0.7f, 1e-6);
}

TEST_F(SoundLayerTest, AmbienceFadeToZeroOverTwoSecondsIsHalfAfterOne) {
    start({"amb.wav"});
    setSfxChannelVol(0, 0.8f);
    gSound.startGameSound();
    EXPECT_EQ(world.restarts, 1);
    gSound.setAmbientSound("amb @0.5");
    EXPECT_TRUE(isSfxPlaying(getFirstSfxHandle()));
    // The arguments are the target factor and the seconds to reach it. Two steps of 0.5 s cover
    // half of the fade.
    gSound.fadeAmbientSound(0, 2);
    world.dt = 0.5f;
    gSound.process();
    gSound.process();
    EXPECT_NEAR(gSound.ambientFactor(), 0.5f, 1e-6);
    // Channel 3 follows channel 0 scaled by the ambience factor: 0.8 x 0.5 = 0.4.
    EXPECT_NEAR(getSfxChannelVol(3), 0.4f, 1e-6);
    // Channel 0's switch is carried over to channel 3 by process(). The fade goes on meanwhile and
    // reaches 0 after two seconds in all.
    enableSfxChannel(0, 0);
    gSound.process();
    gSound.process();
    EXPECT_EQ(isSfxChannelEnabled(3), 0);
    EXPECT_NEAR(gSound.ambientFactor(), 0.0f, 1e-6);
}

TEST_F(SoundLayerTest, TrainNoisesFollowInsideAndOutside) {
    start({"railnoiz.wav", "trainext.wav", "bump1.wav", "rail1int.wav", "rail1ext.wav"});
    world.train = 1;
    // A blocked grid line stands for a roof over the camera, which makes the layer choose the
    // interior sounds.
    world.roof = true;
    gSound.startGameSound();
    gSound.process();
    EXPECT_STREQ(gSound.trainWord(), "int");
    SfxOptions o;
    ASSERT_TRUE(getSfxOptions(gSound.trainExteriorHandle(), &o));
    EXPECT_FLOAT_EQ(o.volume, 0.4f);
    EXPECT_EQ(o.channel, 3);
    ASSERT_TRUE(getSfxOptions(gSound.railNoiseHandle(), &o));
    // Inside, the rail noise is played at 1.05, above full volume; the outside view below brings
    // it to 0.6.
    EXPECT_NEAR(o.volume, 0.7f * 1.5f, 1e-6);
    EXPECT_EQ(o.flags & kSfxFlagFlat, kSfxFlagFlat);
    // The same camera: no new roof test. A new camera outside: the exterior loop stops.
    const int queries = world.gridQueries;
    gSound.process();
    EXPECT_EQ(world.gridQueries, queries);
    // The roof is tested again only because the index changes; altering roof alone would go
    // unnoticed, as the unchanged query count has just shown.
    world.cameraIndex = 2;
    world.roof = false;
    gSound.process();
    EXPECT_STREQ(gSound.trainWord(), "ext");
    EXPECT_EQ(gSound.trainExteriorHandle(), 0);
    ASSERT_TRUE(getSfxOptions(gSound.railNoiseHandle(), &o));
    EXPECT_NEAR(o.volume, 0.6f, 1e-6);
    // Rail clicks come within 1 to 5 seconds and move along z at 30 units a second.
    world.dt = 0.25f;
    // Forty steps of 0.25 s are ten seconds, twice the longest gap, so a click must fall inside.
    // The count adds up slots in use per step, so one long click counts several times; only its
    // being above zero has meaning.
    int clicks = 0;
    for (int i = 0; i < 40; ++i) {
        gSound.process();
        for (int k = 0; k < kTrainNoises; ++k)
            if (gSound.trainNoise(k).handle) ++clicks;
    }
    EXPECT_GT(clicks, 0);
    gSound.stopGameSound();
    EXPECT_EQ(gSound.railNoiseHandle(), 0);
    // Stopping ends the clicks as well as the loops, so no voice is left.
    EXPECT_EQ(getNumActiveSfx(), 0);
}

TEST_F(SoundLayerTest, MenuMusicLowersChannelsAndPlaysOnChannelOne) {
    start({"XCORVASTMENU.wav"});
    // The three volumes tell the cases apart: 0.1 is already under the limit of 0.25 and stays,
    // 0.8 is brought down to it, and channel 2 keeps 0.5 because the limit doesn't apply there.
    setSfxChannelVol(0, 0.1f);
    setSfxChannelVol(1, 0.8f);
    setSfxChannelVol(2, 0.5f);
    gSound.setReverb(0.5f, 1, 1);
    gSound.startMenuMusic();
    EXPECT_FLOAT_EQ(getSfxChannelVol(0), 0.1f);
    EXPECT_FLOAT_EQ(getSfxChannelVol(1), 0.25f);
    EXPECT_FLOAT_EQ(getSfxChannelVol(2), 0.5f);
    float v, d, m;
    gSound.getReverb(&v, &d, &m);
    EXPECT_EQ(v, 0.0f);
    ASSERT_EQ(getNumActiveSfx(), 1);
    SfxOptions o;
    ASSERT_TRUE(getSfxOptions(getFirstSfxHandle(), &o));
    EXPECT_EQ(o.channel, 1);
    EXPECT_EQ(o.flags & kSfxFlagFlat, kSfxFlagFlat);
    EXPECT_EQ(sampleOf(getFirstSfxHandle()), "XCORVASTMENU.wav");
    muteSound(1);
    setSfxChannelVol(1, 0.9f);
    gSound.startMenuMusic();
    EXPECT_FLOAT_EQ(getSfxChannelVol(1), 0.25f); // muted: the channels are limited, nothing plays
    EXPECT_EQ(getNumActiveSfx(), 0);
    muteSound(0);
}

TEST_F(SoundLayerTest, ReverbPresetsAndLengths) {
    EXPECT_EQ(gSound.getNumReverbPresets(), 27);
    EXPECT_STREQ(gSound.getReverbPresetName(0), "OFF");
    EXPECT_STREQ(gSound.getReverbPresetName(26), "PSYCHOTIC");
    // The valid indices are 0 to 26. Asking for a name outside them gives a placeholder on either
    // side, while setting such a preset is fatal.
    EXPECT_STREQ(gSound.getReverbPresetName(27), "????");
    EXPECT_STREQ(gSound.getReverbPresetName(-1), "????");
    gSound.setReverbPreset(9);
    float v, d, m;
    gSound.getReverb(&v, &d, &m);
    EXPECT_FLOAT_EQ(v, 0.5f);
    EXPECT_FLOAT_EQ(d, 2.886f);
    EXPECT_FLOAT_EQ(m, 1.304f);
    {
        ScopedFatalThrow scoped;
        EXPECT_THROW(gSound.setReverbPreset(27), FatalErrorException);
    }
    writeSound("half.wav", wavFile(pcm16Bytes(noise16(11025, 1))));
    // 11025 frames at 22050 Hz last half a second. The option in the string is a volume and has no
    // part in the length. Output was never started, so the length doesn't depend on a device.
    EXPECT_DOUBLE_EQ(gSound.getSfxLength("half.wav @0.5"), 0.5);
    EXPECT_DOUBLE_EQ(gSound.getSfxLength("none.wav"), -1.0);
}

} // namespace

// The mission script's speech through the game's own context: flat, on channel 2, with the caller's
// next-sound options left as they were; its length is the sample's.
TEST_F(SoundLayerTest, ScriptSpeechPlaysFlatOnChannelTwo) {
    start({"hello.wav"});
    // Clearing the override makes scriptContext() return the game's own context; the earlier one
    // is kept and put back at the end.
    CScriptContext* saved = setScriptContext(nullptr);
    // A pending option for the caller's next sound. Speech must neither use it, since it belongs
    // on channel 2, nor clear it.
    setNextSfxChannel(5);
    const SfxHandle handle = scriptContext()->playSpeech("hello.wav");
    EXPECT_EQ(currentSfxOptions().channel, 5);
    ASSERT_NE(handle, 0u);
    SfxOptions o;
    ASSERT_TRUE(getSfxOptions(handle, &o));
    EXPECT_EQ(o.channel, 2);
    EXPECT_EQ(o.flags & kSfxFlagFlat, kSfxFlagFlat);
    EXPECT_EQ(sampleOf(handle), "hello.wav");
    EXPECT_NEAR(scriptContext()->sfxLength("hello.wav"), 0.1, 1e-6); // 2205 frames at 22050 Hz
    EXPECT_LT(scriptContext()->sfxLength("missing.wav"), 0.0);
    // The pending channel 5 was never used up, so it is cleared here before it can reach another
    // test's sound.
    resetSfxOptions();
    setScriptContext(saved);
}

// The reverb preset pick list: the presets in order from the one given, Enter takes the marked one and
// Esc keeps the index.
TEST(ReverbPresetPick, EnterTakesTheMarkedPresetAndEscKeepsTheIndex) {
    CToolkitScreen screen;
    int index = 2;
    // The keys are queued first because the pick list runs its own loop and returns only when it
    // ends. Two steps down from 2 mark preset 4.
    screen.thenKey(kKeyDown);
    screen.thenKey(kKeyDown);
    screen.thenKey(kKeyEnter, '\r');
    EXPECT_EQ(gSound.pickReverbPreset("Reverb", &index), 1);
    EXPECT_EQ(index, 4);
    EXPECT_STREQ(gSound.getReverbPresetName(index), "BATHROOM");
    // The mark moves on to 5 before Esc, so the unchanged 4 shows that the index is written on
    // Enter alone.
    screen.thenKey(kKeyDown);
    screen.thenKey(kKeyEsc, 27);
    EXPECT_EQ(gSound.pickReverbPreset("Reverb", &index), 0);
    EXPECT_EQ(index, 4);
    EXPECT_FALSE(screen.stuck);
}
