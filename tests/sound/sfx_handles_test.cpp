// Start options, handles of playing sounds, voice allocation, channels and the debug texts.
#include <cstring>
#include <thread>

#include "tests/fixtures/fatal_catch.h"
#include "tests/sound/sound_test_support.h"

namespace {
// Gives each test an open 16-bit stereo device at 22050 Hz and two sounds. "loop.wav" has a ".klp"
// companion and doesn't end by itself, so tests that need a voice to stay alive use it; "once.wav"
// plays through once.
class SfxHandles : public SoundCoreTest {
  protected:
    // The base class goes first because the sound files and the driver used here belong to it.
    void SetUp() override {
        SoundCoreTest::SetUp();
        writeSound("loop.wav", wavFile(pcm16Bytes(noise16(4000, 1))));
        writeSound("loop.klp", klpFile());
        writeSound("once.wav", wavFile(pcm16Bytes(noise16(1000, 1))));
        device = openPullDevice(driver, 16, 2, 22050);
        ASSERT_NE(device, nullptr);
    }
    CPullDevice* device = nullptr;
};
} // namespace

TEST_F(SfxHandles, HandlesNameOnlyTheirOwnVoice) {
    const SfxHandle first = startSfx2D("loop.wav");
    EXPECT_EQ(first, 64); // generation 1, slot 0
    const struct {
        SfxHandle handle;
        int live;
    } cases[] = {{0, 0}, {63, 0}, {64, 1}, {0x3fffffbf, 0}, {0x3fffffc0, 0}, {-64, 0}, {int(0x80000040u), 0}};
    // The low 6 bits of a handle are the slot and the bits above them the generation. 63 is slot
    // 63 in generation 0, and 0x3fffffc0 is slot 0 in a generation not reached yet. The last one
    // differs from the live handle 64 only in its sign bit and must still be refused.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.handle);
        EXPECT_EQ(isSfxPlaying(c.handle), c.live);
        EXPECT_EQ(setSfxVol(c.handle, 0.5f), c.live);
    }
    // Stale after reuse: the slot plays another sound under a new generation.
    EXPECT_EQ(killSfx(first), 1);
    EXPECT_EQ(killSfx(first), 0);
    const SfxHandle second = startSfx2D("loop.wav");
    // Slot 0 is reused and its generation goes from 1 to 2, so the handle is 2 * 64 = 128. That is
    // why the old 64 can't reach the new sound.
    EXPECT_EQ(second, (2 << 6) | 0);
    EXPECT_EQ(isSfxPlaying(first), 0);
    EXPECT_EQ(killSfx(first), 0);
    EXPECT_EQ(isSfxPlaying(second), 1);
    // A dead handle answers -1, which can't be confused with position 0 of a sound that has just
    // started.
    EXPECT_EQ(getSfxPlaybackPos(first, kSfxPosSamples), -1.0);
}

TEST_F(SfxHandles, SixtyFifthVoiceIsRefusedAndNothingIsStolen) {
    std::vector<SfxHandle> handles;
    for (int i = 0; i < kSfxVoices; ++i) {
        handles.push_back(startSfx2D("loop.wav"));
        ASSERT_NE(handles.back(), 0) << i;
        // Free slots are handed out from the lowest up, so the low 6 bits count along with i.
        EXPECT_EQ(handles.back() & 63, i);
    }
    EXPECT_EQ(startSfx2D("loop.wav"), 0);
    EXPECT_EQ(getNumActiveSfx(), kSfxVoices);
    // A pass of the mixer must not end a voice either, so the handles are checked after it.
    pollSound();
    for (SfxHandle h : handles)
        EXPECT_EQ(isSfxPlaying(h), 1);
    // The walk over live voices visits all of them in slot order.
    int walked = 0;
    for (SfxHandle h = getFirstSfxHandle(); h; h = getNextSfxHandle(h))
        EXPECT_EQ(h, handles[size_t(walked++)]);
    EXPECT_EQ(walked, kSfxVoices);
    killAllSfx();
    EXPECT_EQ(getNumActiveSfx(), 0);
    EXPECT_EQ(getFirstSfxHandle(), 0);
}

TEST_F(SfxHandles, PopReturnsTheHandleAndRestoresTheOptions) {
    setNextSfxVol(0.25f);
    pushSfxOptions();
    setNextSfxVol(0.75f);
    setNextSfxChannel(1);
    // The argument is evaluated before the call, so the sound starts with the inner options. Then
    // the pop restores the outer ones and passes the handle through.
    const SfxHandle h = popSfxOptions(startSfx("once.wav"));
    EXPECT_NE(h, 0);
    EXPECT_FLOAT_EQ(currentSfxOptions().volume, 0.25f);
    EXPECT_EQ(currentSfxOptions().channel, 0);
    SfxOptions o;
    // The voice keeps its own options: 0.75 and channel 1 are still there after the pop.
    ASSERT_EQ(getSfxOptions(h, &o), 1);
    EXPECT_FLOAT_EQ(o.volume, 0.75f);
    EXPECT_EQ(o.channel, 1);
    SampleInfo info;
    ASSERT_EQ(getSfxSampleInfo(h, &info), 1);
    EXPECT_STREQ(info.name, "once.wav");
    EXPECT_EQ(info.length, 1000);
}

TEST_F(SfxHandles, DisablingAChannelKillsItsVoicesAndRefusesStarts) {
    setNextSfxChannel(2);
    const SfxHandle speech = startSfx2D("loop.wav");
    // The options for the next sound stay in force until changed, so the channel must be set back
    // or the second sound would land on channel 2 too.
    setNextSfxChannel(0);
    const SfxHandle effect = startSfx2D("loop.wav");
    ASSERT_NE(speech, 0);
    enableSfxChannel(2, 0);
    EXPECT_EQ(isSfxPlaying(speech), 0);
    EXPECT_EQ(isSfxPlaying(effect), 1);
    setNextSfxChannel(2);
    EXPECT_EQ(startSfx2D("loop.wav"), 0);
    enableSfxChannel(2, 1);
    // Needs no new channel setting: channel 2 is still the chosen one, and only enabling it makes
    // the difference.
    EXPECT_NE(startSfx2D("loop.wav"), 0);
}

TEST_F(SfxHandles, MissingSampleIsReportedAndFreesTheVoice) {
    EXPECT_EQ(startSfx("none.wav"), 0);
    EXPECT_TRUE(logged("SOUND: startSfx - can't get sample none.wav"));
    // The failed start must not leave a voice occupied, or missing files would use up the slots.
    EXPECT_EQ(getNumActiveSfx(), 0);
    EXPECT_EQ(startSfx(""), 0);
    EXPECT_EQ(startSfx(nullptr), 0);
    stopSound();
    EXPECT_EQ(startSfx("once.wav"), 0); // output not active
}

TEST_F(SfxHandles, DebugTexts) {
    const float where[3] = {1, 2, 3};
    SfxOptions o;
    o.channel = 2;
    o.pos[0] = 1.5, o.pos[1] = -2, o.pos[2] = 100;
    o.volume = 0.5f;
    o.frequency = 1.25f;
    o.startDelay = 0.1f;
    char text[300];
    // The mask selects which options are printed. 0x3f prints all six, while the 2 further down
    // leaves just the position, which then appears as the pointer because posPtr is set.
    formatSfxOptions(text, sizeof text, "door.wav", o, 0x3f);
    EXPECT_STREQ(text, "door.wav channel=2 pos=1.5,-2,100 vel=0,0,0 vol=0.5 freq=1.25 delay=0.1");
    o.posPtr = where;
    o.posKind = 1;
    formatSfxOptions(text, sizeof text, "door.wav", o, 2);
    char expected[100];
    // How %p looks depends on the C library, so the expected text is built with the same format.
    std::snprintf(expected, sizeof expected, "door.wav posPtrFloat=%p", static_cast<const void*>(where));
    EXPECT_STREQ(text, expected);

    const SfxHandle h = startSfx2D("loop.wav");
    startSfx2D("once.wav");
    killSfx(h);
    char lines[400];
    describeActiveSfx(lines, sizeof lines);
    // The killed voice in slot 0 is left out. No pass has run, so the other is still at position 0
    // of 1000.
    EXPECT_STREQ(lines, "sfx slot 1: once.wav, pos     0.0/ 1000.0\n");
}

TEST_F(SfxHandles, ListenerAndMute) {
    setListenerPos(10, 0, 0);
    // The offset (3, 4, 0) is exactly 5 long, so the limit itself counts as near. With 4.1 the
    // distance is about 5.08.
    EXPECT_EQ(isNearListener(13, 4, 0, 5.0f), 1);
    EXPECT_EQ(isNearListener(13, 4.1, 0, 5.0f), 0);
    EXPECT_EQ(isSoundMuted(), 0);
    const SfxHandle h = startSfx2D("loop.wav");
    muteSound(1);
    EXPECT_EQ(isSoundActive(), 0);
    EXPECT_EQ(isSfxPlaying(h), 0);
    EXPECT_EQ(startSound(), 1); // muted: stopping answers for it
    EXPECT_EQ(isSoundActive(), 0);
    muteSound(0);
    EXPECT_EQ(startSound(), 1);
    EXPECT_EQ(isSoundActive(), 1);
}

TEST_F(SoundCoreTest, OptionStackAndRangeErrorsAreFatal) {
    ScopedFatalThrow fatalThrows;
    // Returns the text of the fatal error, or an empty string if the call goes through, which
    // matches none of the expected texts.
    auto text = [](auto&& call) -> std::string {
        try {
            call();
        } catch (const FatalErrorException& e) {
            return e.what();
        }
        return "";
    };
    EXPECT_EQ(text([] { popSfxOptions(0); }), "popSfxOptions - stack empty");
    // Channels run from 0 to 31, so 32 is the first bad index, and 33 channels are one too many.
    // User data has the indices 0 and 1.
    EXPECT_EQ(text([] { setNextSfxChannel(32); }), "setNextSfxChannel - invalid channel index: 32");
    EXPECT_EQ(text([] { setSfxChannelVol(-1, 1); }), "setSfxChannelVol - invalid channel index: -1");
    EXPECT_EQ(text([] { getSfxChannelVol(40); }), "getSfxChannelVol - invalid channel index: 40");
    EXPECT_EQ(text([] { enableSfxChannel(32, 0); }), "enableSfxChannel - invalid channel index: 32");
    EXPECT_EQ(text([] { isSfxChannelEnabled(99); }), "isSfxChannelEnabled - invalid channel index: 99");
    EXPECT_EQ(text([] { setNextSfxUserData(2, nullptr); }),
              "setNextSfxUserData - invalid user data index: 2");
    EXPECT_EQ(text([] { setSfxUserData(64, -1, nullptr); }), "setSfxUserData - invalid user data index: -1");
    EXPECT_EQ(text([] { setNumberOfSfxChannels(33); }), "setNumberOfSfxChannels - too many!");
}

// Runs in a child process without ScopedFatalThrow, so the fatal error really exits with status 1.
// The overfull option stack dies with the child and can't disturb other tests.
TEST(SoundCoreDeath, NinePushesAreFatal) {
    EXPECT_EXIT(
        {
            for (int i = 0; i < 9; ++i)
                pushSfxOptions();
        },
        ::testing::ExitedWithCode(1), "pushSfxOptions - stack full");
}

TEST(SoundCoreDeath, HundredthLockIsFatal) {
    EXPECT_EXIT(
        {
            for (int i = 0; i < 100; ++i)
                lockSound();
        },
        ::testing::ExitedWithCode(1), "lockSound - lock imbalance\\?");
}

TEST(SoundCoreDeath, StrayUnlockIsFatal) {
    EXPECT_EXIT(unlockSound(), ::testing::ExitedWithCode(1), "unlockSound - sound was not locked!");
}

// The lock belongs to a thread. Although the sound is locked, the other thread gets the same
// message as if it were not.
TEST(SoundCoreDeath, UnlockOnAThreadThatDoesNotHoldTheLockIsFatal) {
    EXPECT_EXIT(
        {
            lockSound();
            std::thread other([] { unlockSound(); });
            other.join();
        },
        ::testing::ExitedWithCode(1), "unlockSound - sound was not locked!");
}
