// Sound system control: the lock and the sound thread's pass, output start and stop, device lists and
// their default, the Sound settings, and the hardware-mixing path against a fake device.
#include "platform/audio.h"
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <thread>

#include "core/base/fatal.h"
#include "engine/ini/ini.h"
#include "platform/clock.h"
#include "tests/fixtures/fatal_catch.h"
#include "tests/sound/sound_test_support.h"

namespace {
// The script is passed to the shell in single quotes, so it must not contain any itself; strings
// inside it use double quotes. Only standard output is returned, and it is empty if the shell
// can't be started.
std::string runPython(const std::string& script) {
    std::string out;
    FILE* p = popen(("python3 -c '" + script + "'").c_str(), "r");
    if (!p) return out;
    char buf[512];
    while (std::fgets(buf, sizeof buf, p))
        out += buf;
    pclose(p);
    return out;
}

// Builds one entry of a device list. In the cases below kind 0 is block output, and a hwLevel of 1
// stands for hardware voices and 2 for hardware 3D.
SSoundDeviceInfo device(const char* name, int kind, int hwLevel, int primary = 0, int emulated = 0) {
    SSoundDeviceInfo d;
    std::snprintf(d.name, sizeof d.name, "%s", name);
    d.kind = kind;
    d.hwLevel = hwLevel;
    d.primary = primary;
    d.emulated = emulated;
    return d;
}
} // namespace

TEST_F(SoundCoreTest, PassIsSkippedWhileTheMainThreadHoldsTheLock) {
    CPullDevice* d = openPullDevice(driver, 16, 2, 22050);
    ASSERT_NE(d, nullptr);
    lockSound();
    // The pass has to run on another thread: the lock nests, so on this thread pollSound would
    // simply get it again.
    std::thread soundThread([] { pollSound(); }); // waits three periods, then gives the pass up
    soundThread.join();
    EXPECT_EQ(d->polls, 0);
    unlockSound();
    std::thread again([] { pollSound(); });
    again.join();
    // Exactly one poll shows that the skipped pass wasn't made up for later.
    EXPECT_EQ(d->polls, 1);
}

TEST_F(SoundCoreTest, SoundThreadRunsEvenWhenItsPriorityIsRefused) {
    CPullDevice* d = openThreadedPullDevice();
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(startSound(), 1);
    EXPECT_EQ(isSoundThreadRunning(), 1);
    // Root may be granted the priority, so the refusal is expected in the log only for ordinary
    // users.
    if (geteuid() != 0) {
        EXPECT_TRUE(logged("SOUND: startSoundThread - highest thread priority refused"));
    }
    // The thread polls the device: wait for it without any bound on how long a pass takes.
    for (int i = 0; i < 2000; ++i) {
        // The sound thread changes the counter during its pass, so it is read under the lock. The
        // lock is given back before sleeping, or the thread could never finish a pass.
        lockSound();
        const int polls = d->polls;
        unlockSound();
        if (polls >= 2) break;
        std::this_thread::yield();
        usleep(1000);
    }
    // The loop also ends after 2000 rounds without success, so the count is checked once more
    // here.
    lockSound();
    EXPECT_GE(d->polls, 2);
    unlockSound();
    EXPECT_EQ(stopSound(), 1);
    EXPECT_EQ(isSoundThreadRunning(), 0);
    EXPECT_EQ(closeSoundDevice(), 1);
    EXPECT_EQ(isSoundDeviceOpen(), 0);
}

TEST_F(SoundCoreTest, DefaultDeviceChoice) {
    const struct {
        const char* what;
        std::vector<SSoundDeviceInfo> devices;
        const char* chosen;
    } cases[] = {
        {"block output first", {device("ds", 1, 2, 1), device("wave", 0, 0)}, "wave"},
        {"hardware 3D next", {device("emu", 1, 0, 1, 1), device("hw1", 1, 1), device("hw2", 1, 2)}, "hw2"},
        {"then hardware voices", {device("emu", 1, 0, 1, 1), device("hw1", 1, 1)}, "hw1"},
        {"then the primary driver",
         {device("emu", 1, 0, 0, 1), device("plain", 1, 0), device("prim", 1, 0, 1)},
         "prim"},
        {"then any real driver", {device("emu", 1, 0, 1, 1), device("plain", 1, 0)}, "plain"},
        {"else the first", {device("emu", 1, 0, 1, 1), device("emu2", 1, 0, 0, 1)}, "emu"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        driver.outputs = c.devices;
        // The device list is made once per driver setting, so the driver is set again to have the
        // changed outputs listed. Selecting -1 asks for the default.
        setSoundDeviceDriver(&driver);
        selectSoundDevice(-1);
        SSoundDeviceInfo chosen;
        getSoundDeviceInfo(getSelectedSoundDevice(), &chosen);
        EXPECT_STREQ(chosen.name, c.chosen);
    }
    setSoundDeviceDriver(&driver);
    driver.outputs.clear();
    selectSoundDevice(-1);
    // With an empty list there is no default to choose, so the selection stays at -1 and opening
    // fails without a fatal error.
    EXPECT_EQ(getSelectedSoundDevice(), -1);
    EXPECT_EQ(openSoundDevice(), 0);
    // A machine without audio devices: the program is silent.
    platform::setHeadlessAudioDevices(0, 0);
    setSoundDeviceDriver(nullptr);
    EXPECT_EQ(getNumSoundDevices(), 0);
    EXPECT_EQ(openSoundDevice(), 0);
    EXPECT_EQ(startSound(), 0);
    // This setting is global to the process, so it is put back for the tests that follow.
    platform::setHeadlessAudioDevices(1, 1);
}

TEST_F(SoundCoreTest, DeviceListsAreMadeOnce) {
    driver.outputs = {device("a", 0, 0), device("b", 1, 1)};
    driver.recorders.resize(3);
    setSoundDeviceDriver(&driver);
    EXPECT_EQ(getNumSoundDevices(), 2);
    EXPECT_EQ(getNumSoundDevices(), 2);
    // Asking twice for the count must not list the devices a second time.
    EXPECT_EQ(driver.listings, 1);
    EXPECT_EQ(getNumRecordingDevices(), 3);
    driver.recorders.resize(5);
    // The list was made when there were three recorders. The two added since don't show until a
    // driver is set again.
    EXPECT_EQ(getNumRecordingDevices(), 3);
    ScopedFatalThrow fatalThrows;
    // Two devices have the indices 0 and 1, so 2 is the first bad one. The index is refused before
    // the null pointer would matter.
    EXPECT_THROW(getSoundDeviceInfo(2, nullptr), FatalErrorException);
    EXPECT_THROW(getRecordingDeviceInfo(-1, nullptr), FatalErrorException);
}

TEST_F(SoundCoreTest, OutputModeChangesOnlyWhileStopped) {
    ASSERT_NE(openPullDevice(driver, 16, 2, 22050, 1392), nullptr);
    // The mix block is larger than what the device asks for: 1392 frames give 2048, and 2768
    // further down give 4096, in both cases the next power of two.
    EXPECT_EQ(mixBlockLength(), 2048);
    {
        ScopedFatalThrow fatalThrows;
        try {
            // The mode itself is a valid one, so only the running output can be the reason for
            // refusing it.
            setSoundOutputMode(8, 1, 11025);
            ADD_FAILURE();
        } catch (const FatalErrorException& e) {
            EXPECT_STREQ(e.what(), "setSoundOutputMode - can't do this while sound active!");
        }
        EXPECT_THROW(setMaxSwSoundLatency(1), FatalErrorException);
    }
    EXPECT_EQ(stopSound(), 1);
    EXPECT_EQ(mixBlockLength(), 0);
    // The size is changed on the open device while it is stopped, and the next mode setting has to
    // pick it up.
    static_cast<CPullDevice*>(gSoundDevice)->blockFrames = 2768;
    EXPECT_EQ(setSoundOutputMode(16, 2, 44100), 1);
    EXPECT_EQ(mixBlockLength(), 4096);
    // Modes the mixer cannot make are refused and change nothing.
    EXPECT_EQ(setSoundOutputMode(24, 2, 44100), 0);
    EXPECT_EQ(setSoundOutputMode(16, 9, 44100), 0);
    EXPECT_EQ(setSoundOutputMode(16, 2, 0), 0);
    // The values of the last accepted mode are still in force after three refusals.
    EXPECT_EQ(getSoundOutputBits(), 16);
    EXPECT_EQ(getSoundOutputHz(), 44100);
}

TEST_F(SoundCoreTest, SettingsRoundTripThroughAnIniReader) {
    driver.outputs = {device("Speakers", 0, 0), device("Headset", 0, 0)};
    setSoundDeviceDriver(&driver);
    // The device name is in lower case and must still find "Headset". A latency of 0.01 lies below
    // the allowed range and is raised to 0.05; the 5 in the second file is cut to 2.
    tree.write("s.ini", "[Sound]\nDeviceName=headset\nMaxSwLatency=0.01\nBits=8\nChannels=1\nHz=11025\n"
                        "SfxChannel1Enabled=0\nSfxChannel2Vol=0.25\n");
    // Comes before loading, so that channels 1 and 2 exist when their settings are read.
    setNumberOfSfxChannels(3);
    CIniFile ini("s.ini", "Sound");
    loadSoundSettings(ini);
    EXPECT_EQ(getSelectedSoundDevice(), 1);
    EXPECT_FLOAT_EQ(getMaxSwSoundLatency(), 0.05f);
    EXPECT_EQ(getSoundOutputBits(), 8);
    EXPECT_EQ(getSoundOutputChannels(), 1);
    EXPECT_EQ(getSoundOutputHz(), 11025);
    EXPECT_EQ(isSfxChannelEnabled(1), 0);
    EXPECT_FLOAT_EQ(getSfxChannelVol(2), 0.25f);
    tree.write("t.ini", "[Sound]\nMaxSwLatency=5\n");
    CIniFile high("t.ini", "Sound");
    // This file holds only the latency. The other settings keep their values from the first one,
    // as the saved file shows below.
    loadSoundSettings(high);
    EXPECT_FLOAT_EQ(getMaxSwSoundLatency(), 2.0f);

    tree.write("out.ini", "[Sound]\n");
    CIniFile out("out.ini", "Sound");
    saveSoundSettings(out);
    // Python's own reader checks the file, independently of CIniFile. Setting optionxform to str
    // keeps the case of the keys, which would otherwise be lowered, and sorting makes the result
    // independent of the order they were written in.
    const std::string got = runPython(
        "import configparser; c = configparser.ConfigParser(); c.optionxform = str; c.read(\"out.ini\"); "
        "s = c[\"Sound\"]; print(\"|\".join(k + \"=\" + s[k] for k in sorted(s)))");
    EXPECT_EQ(got, "AccelEnabled=2|Bits=8|Channels=1|DeviceName=Headset|Hz=11025|MaxSwLatency=2|Mute=0|"
                   "SfxChannel0Enabled=1|SfxChannel0Vol=1|SfxChannel1Enabled=0|SfxChannel1Vol=1|"
                   "SfxChannel2Enabled=1|SfxChannel2Vol=0.25\n");
}

TEST_F(SoundCoreTest, ShutdownIsSafeAtAnyTimeAndTwice) {
    // Nothing has been opened yet, and the call must cope with that. The one after the playing
    // sound is then repeated to show that a second shutdown does no harm.
    shutdownSound();
    ASSERT_NE(openPullDevice(driver, 16, 2, 22050), nullptr);
    writeSound("a.wav", wavFile(pcm16Bytes(noise16(100, 1))));
    EXPECT_NE(startSfx2D("a.wav"), 0);
    shutdownSound();
    EXPECT_EQ(isSoundDeviceOpen(), 0);
    EXPECT_EQ(isSoundActive(), 0);
    EXPECT_EQ(getNumActiveSfx(), 0);
    shutdownSound();
    EXPECT_EQ(openCdAudio(), 0);
    EXPECT_TRUE(logged("SOUND: Error opening CD device"));
    EXPECT_EQ(stopCdAudio(), 0);
}

TEST_F(SoundCoreTest, RecordingThroughTheSelectedDevice) {
    SRecordingDeviceInfo mic;
    std::snprintf(mic.name, sizeof mic.name, "Microphone");
    driver.recorders = {mic};
    CFakeRecorder* recorder = nullptr;
    // The sound system gets the device from this function, while the captured pointer lets the
    // test look inside it.
    driver.openRecorder = [&recorder](int) { return recorder = new CFakeRecorder; };
    setSoundDeviceDriver(&driver);
    EXPECT_EQ(startRecording(), 0); // nothing open
    ASSERT_EQ(openRecordingDevice(), 1);
    // No device was selected, so opening has chosen the first one.
    EXPECT_EQ(getSelectedRecordingDevice(), 0);
    EXPECT_EQ(setRecordingFormat(16, 2, 22050, 1), 1);
    EXPECT_EQ(recorder->rate, 22050);
    uint8_t buffer[16] = {};
    EXPECT_EQ(readRecording(buffer, 4), -1); // not recording
    ASSERT_EQ(startRecording(), 1);
    EXPECT_EQ(isRecordingActive(), 1);
    // 4 frames of 16-bit stereo are 4 * 2 * 2 = 16 bytes. That fills the buffer exactly, and byte
    // 15 is the last one written.
    EXPECT_EQ(readRecording(buffer, 4), 4);
    EXPECT_EQ(buffer[15], 15);
    {
        ScopedFatalThrow fatalThrows;
        // Neither format nor device may change while recording runs, even if the device chosen is
        // the one already in use.
        EXPECT_THROW(setRecordingFormat(8, 1, 11025, 0), FatalErrorException);
        EXPECT_THROW(selectRecordingDevice(0), FatalErrorException);
    }
    EXPECT_EQ(stopRecording(), 1);
    EXPECT_EQ(readRecording(buffer, 4), -1);
    EXPECT_EQ(closeRecordingDevice(), 1);
    EXPECT_EQ(isRecordingDeviceOpen(), 0);
    int bits, channels, rate, isSigned;
    getRecordingFormat(&bits, &channels, &rate, &isSigned);
    // Packs the four values into one number: 16000000 + 200000 + 22050 + 1. The format is still
    // known after the device is closed.
    EXPECT_EQ(bits * 1000000 + channels * 100000 + rate + isSigned, 16222051);
}

// The fatal error is raised inside a poll, on the sound thread itself. Shutting down from there
// must still reach the exit.
TEST(SoundCoreDeath, FatalErrorOnTheSoundThreadShutsSoundDown) {
    EXPECT_EXIT(
        {
            installFileHooks();
            CTestSoundDriver driver;
            SSoundDeviceInfo info;
            driver.outputs = {info};
            driver.open = [](int, int) {
                auto* d = new CPullDevice;
                d->threaded = true;
                d->onPoll = [] { FATAL("CMP3Decoder - bad stream"); };
                return static_cast<SoundDevice*>(d);
            };
            setSoundDeviceDriver(&driver);
            openSoundDevice();
            startSound();
            for (;;)
                usleep(10000);
        },
        ::testing::ExitedWithCode(1), "CMP3Decoder - bad stream");
}

namespace {
// Runs the sound system on a fake device that mixes by itself and logs each call. The tests
// compare those logs, so the order of calls is part of what they check.
class HardwareMixing : public SoundCoreTest {
  protected:
    void SetUp() override {
        SoundCoreTest::SetUp();
        // With the manual clock time moves only when a test steps it, so the periodic checks don't
        // depend on how fast the test runs.
        platform::setManualClock(true);
        writeSound("h.wav", wavFile(pcm16Bytes(noise16(1000, 1))));
        writeSound("loop.wav", wavFile(pcm16Bytes(noise16(1000, 1))));
        writeSound("loop.klp", klpFile());
    }
    void TearDown() override {
        // Sound is torn down while the clock is still manual; only then does real time return.
        SoundCoreTest::TearDown();
        platform::setManualClock(false);
    }
    // The level goes both into the device list and into the fake device, so the two agree.
    void open(int level) {
        driver.outputs = {device("hw", 1, level)};
        driver.open = [this, level](int, int) { return fake = new CFakeHwDevice(level); };
        setSoundDeviceDriver(&driver);
        ASSERT_EQ(openSoundDevice(), 1);
        ASSERT_EQ(startSound(), 1);
        // Drops the calls made while opening and starting, so a test sees only those it causes
        // itself.
        fake->log.clear();
    }
    // Empties the log as well, so each comparison covers just the calls since the last one.
    std::vector<std::string> takeLog() {
        std::vector<std::string> l = fake->log;
        fake->log.clear();
        return l;
    }
    CFakeHwDevice* fake = nullptr;
};
using Log = std::vector<std::string>;
} // namespace

TEST_F(HardwareMixing, StartIsPushedAtTheOutermostUnlock) {
    open(2);
    EXPECT_EQ(getHwSoundMixingLevel(), 2);
    // The device does the mixing, so there is no software mix block.
    EXPECT_EQ(mixBlockLength(), 0);
    const SfxHandle h = startSfxAt("h.wav", 0, 0, 10);
    ASSERT_NE(h, 0);
    // A new voice has all its change bits set, hence ffffffff, and gets its settings before it
    // starts. Without that order it could be heard for a moment in the wrong place.
    EXPECT_EQ(takeLog(),
              (Log{"allocateSample 1", "allocateSfx 1", "setSfxPos 1 ffffffff", "startSfx 1", "commit3D"}));
    EXPECT_EQ(gSfxSlots[h & 63].changeMask, 0);
    // The sample's bytes went into the device's buffer.
    EXPECT_EQ(fake->samples[1].size(), 2000u);

    lockSound();
    setSfxVol(h, 0.5f);
    setSfxPos(h, 1, 2, 3);
    EXPECT_EQ(takeLog(), Log{}); // nested: nothing pushed yet
    unlockSound();
    // Two changes go out in one call: 0x2 for the position and 0x8 for the volume make 0xa.
    EXPECT_EQ(takeLog(), (Log{"setSfxPos 1 0000000a", "commit3D"}));

    setSfxFreq(h, 2.0f); // pushed at once, and again at the unlock
    EXPECT_EQ(takeLog(), (Log{"setSfxPos 1 00000010", "commit3D"}));
    EXPECT_EQ(isSfxPlaying(h), 1);
}

TEST_F(HardwareMixing, ListenerChangesReachVoicesPlacedByTheDevice) {
    open(1);
    const SfxHandle h = startSfxAt("h.wav", 0, 0, 10);
    const SfxHandle flat = startSfx2D("h.wav");
    ASSERT_TRUE(h && flat);
    // Removes the calls from the two starts, leaving only what the listener's move causes.
    takeLog();
    setListenerPos(5, 0, 0);
    // Level 1: the listener's position bit goes to the placed voice; the flat voice drops it.
    EXPECT_EQ(takeLog(), (Log{"setSfxPos 1 00000002", "setListenerPos 5 0 0", "commit3D"}));
}

TEST_F(HardwareMixing, StoppedHardwareVoiceIsKilled) {
    open(2);
    const SfxHandle once = startSfx2D("h.wav");
    const SfxHandle loop = startSfx2D("loop.wav");
    takeLog();
    fake->playing[1] = false; // the device finished it
    // Asking about the voice is enough to notice that the device has finished it. The voice is
    // released right there, as the killSfx in the log shows.
    EXPECT_EQ(isSfxPlaying(once), 0);
    EXPECT_EQ(takeLog(), (Log{"killSfx 1", "commit3D"}));
    // The periodic step finds a stopped looping voice, at most every 0.1 s.
    fake->playing[2] = false;
    pollSound();
    // The manual clock hasn't moved, so the periodic check isn't due and the dead voice still
    // counts.
    EXPECT_EQ(getNumActiveSfx(), 1);
    // The step is in nanoseconds: 100000000 are the 0.1 s after which the check runs again.
    platform::stepClock(100000000);
    pollSound();
    EXPECT_EQ(getNumActiveSfx(), 0);
    EXPECT_TRUE(logged("SOUND: Killing looped sfx loop.wav, which died??"));
    EXPECT_EQ(isSfxPlaying(loop), 0);
}

// The device path stops at 30 voices, well before the 64 slots run out. Looping sounds are used so
// that none ends in between.
TEST_F(HardwareMixing, ThirtyFirstHardwareVoiceIsRefused) {
    open(2);
    for (int i = 0; i < 30; ++i)
        ASSERT_NE(startSfx2D("loop.wav"), 0) << i;
    EXPECT_EQ(startSfx2D("loop.wav"), 0);
    EXPECT_EQ(getNumActiveSfx(), 30);
}

TEST_F(HardwareMixing, StreamFillsTheDeviceBufferInBatches) {
    open(2);
    const int frames = 1100000; // 2.2 MB of 16-bit mono: streamed
    const std::vector<int16_t> src = noise16(frames, 1, 5);
    const std::string bytes = pcm16Bytes(src);
    writeSound("big.wav", wavFile(bytes));
    const SfxHandle h = startSfx2D("big.wav");
    ASSERT_NE(h, 0);
    const SfxSample* s = gSfxSlots[h & 63].sample;
    ASSERT_TRUE(s->isStream());
    // The ring holds 44100 frames, 2 seconds at 22050 Hz, or 88200 bytes in 16-bit mono.
    ASSERT_EQ(s->bufferLength, 44100);
    const std::vector<uint8_t>& ring = fake->samples[s->hwSample];
    ASSERT_EQ(ring.size(), 88200u);
    // Filled to all but one frame of the ring, from the source's start.
    EXPECT_EQ(s->nextLoadPos, 44099);
    EXPECT_EQ(std::memcmp(ring.data(), bytes.data(), 44099 * 2), 0);
    // The device reports its position: the next refill goes on from the source where it stopped.
    fake->position[1] = 30000;
    pollStreams(0);
    // Refilled to 1.9 s ahead of the play position: source frames 44099 on, wrapping to the ring's start.
    const int filled = int(22050 * double(1.9f)) - (44099 - 30000);
    EXPECT_EQ(s->readPos, 44099 + filled);
    // The first new frame goes into the last place of the ring, index 44099, and the other 27794
    // start again at 0. That stays behind the play position of 30000.
    EXPECT_EQ(s->nextLoadPos, filled - 1);
    EXPECT_EQ(ring[44099 * 2], uint8_t(bytes[44099 * 2]));
    // Source frame 44100 is the first one after the wrap, so it must be at the very start of the
    // ring.
    EXPECT_EQ(std::memcmp(ring.data(), bytes.data() + 44100 * 2, size_t(filled - 1) * 2), 0);
}
