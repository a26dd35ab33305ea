// The block output and recording devices over the headless audio bottom on a stepped clock, the machine's
// device list, the recording format choice and the recorder's sample converter.
#include "engine/ini/ini.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/system.h"
#include "sound/wave_devices.h"
#include "sound_test_support.h"

#include <cstring>

namespace {

// Drives the block output and the recorder against a headless backend whose time moves only when a
// test steps the clock. Output tests open a device through the core, start noise, then alternate
// clock steps with pollSound and inspect the bytes the backend has played, in one case against the
// same mix taken from a pull device. Recorder tests refuse chosen formats, queue capture bytes and
// poll for whole blocks. Format choice and sample conversion are checked as plain functions, and a
// last test records a real tone through SDL. Backend, clock and device counts are global, so the
// fixture puts them back after each test.
class WaveDeviceTest : public SoundCoreTest {
  protected:
    void SetUp() override {
        SoundCoreTest::SetUp();
        platform::setAudioBackend(platform::AudioBackend::Headless);
        platform::setManualClock(true);
        platform::clearHeadlessAudioOutputs();
        // Noise makes a dropped, repeated or shifted block show up as a byte mismatch. At 22,050
        // Hz this is four seconds, longer than the three that the reference mix asks for.
        writeSound("noise.wav", wavFile(pcm16Bytes(noise16(22050 * 4, 1, 11))));
    }
    void TearDown() override {
        // The core is reset while the headless backend and manual clock are still in force, so it
        // is not left holding an output of a backend that has been switched away.
        SoundCoreTest::TearDown();
        platform::setManualClock(false);
        platform::clearHeadlessAudioOutputs();
        platform::setHeadlessAudioDevices(1, 1);
        platform::setHeadlessCaptureRefused({});
        platform::setAudioBackend(platform::AudioBackend::Auto);
    }
    // Opens the machine's block output 0 through the core, started (unless asked not to) without a thread.
    WavOutDevice* openWavOut(int bits = 16, int channels = 2, int rate = 22050, bool start = true) {
        WavOutDevice* device = nullptr;
        driver.outputs = {SSoundDeviceInfo()};
        driver.open = [&device](int, int index) {
            device = WavOutDevice::open(index);
            // Without its own thread the device sends blocks only when the test calls pollSound,
            // so what is played depends on the clock steps alone.
            if (device) device->runThread = false;
            return device;
        };
        setSoundDeviceDriver(&driver);
        // The order matters: the mode is set before the device opens, and starting comes last.
        // With start false the device is left open but not started.
        EXPECT_TRUE(setSoundOutputMode(bits, channels, rate) && openSoundDevice() &&
                    (!start || startSound()));
        return device;
    }
    // The core's own mix of the noise, pulled in blocks of `block` frames.
    std::vector<uint8_t> referenceMix(int frames, int block) {
        resetSoundForTests();
        CPullDevice* pull = openPullDevice(driver, 16, 2, 22050, block);
        startSfx2D("noise.wav");
        // A frame is four bytes, two 16-bit channels. Whole blocks are pulled, so the result can
        // be longer than asked for, never shorter.
        while (int(pull->output.size()) < frames * 4)
            pollSound();
        // The bytes are copied out before the reset, since the device belongs to the core and must
        // not be read after it.
        std::vector<uint8_t> out = pull->output;
        resetSoundForTests();
        return out;
    }
    // The backend adds an entry for each output opened, so the last one is the current output. At
    // least one has to have been opened.
    static std::vector<uint8_t> played() { return platform::headlessAudioOutputs().back().played; }
};

TEST(WavOutBlocks, BlockSizeIsAQuarterOfTheLatencyRoundedUpTo16) {
    struct Case {
        float latency;
        int rate, block;
    };
    // First row: 0.5 * 22050 / 4 = 2756.25 frames, and the next multiple of 16 is 2768. The 2.0 s
    // row shows that a whole number is rounded too: 22050 becomes 22064.
    const Case cases[] = {{0.5f, 22050, 2768}, {0.5f, 44100, 5520},  {0.05f, 22050, 288},
                          {0.1f, 22050, 560},  {2.0f, 44100, 22064}, {0.25f, 11025, 704}};
    for (const Case& c : cases)
        EXPECT_EQ(WavOutDevice::blockSamplesFor(c.latency, c.rate), c.block) << c.latency << " " << c.rate;
}

TEST_F(WaveDeviceTest, MachineListNamesOutputsDefaultFirstAndSettingsPickByName) {
    platform::setHeadlessAudioDevices(3, 2);
    // Without a test driver the core lists the machine's own devices, here the three headless
    // outputs.
    setSoundDeviceDriver(nullptr);
    ASSERT_EQ(getNumSoundDevices(), 3);
    const char* names[] = {"WavOutWrite: Default", "WavOutWrite: Headless 1", "WavOutWrite: Headless 2"};
    for (int i = 0; i < 3; ++i) {
        SSoundDeviceInfo info;
        getSoundDeviceInfo(i, &info);
        EXPECT_STREQ(info.name, names[i]);
        EXPECT_EQ(info.kind, 0);
        EXPECT_EQ(info.index, i);
        EXPECT_EQ(info.hwLevel, 0);
    }
    // An index outside the list ends up as device 0.
    selectSoundDevice(99);
    EXPECT_EQ(getSelectedSoundDevice(), 0);
    // The name differs in case from the listed one, so the match has to ignore case to find device
    // 2.
    tree.write("s.ini", "[Sound]\nDeviceName=wavoutwrite: headless 2\n");
    CIniFile ini("s.ini", "Sound");
    loadSoundSettings(ini);
    EXPECT_EQ(getSelectedSoundDevice(), 2);
    ASSERT_EQ(getNumRecordingDevices(), 2);
    SRecordingDeviceInfo rec;
    getRecordingDeviceInfo(1, &rec);
    EXPECT_STREQ(rec.name, "WavIn: Headless 1");
    // Three outputs have indices 0 to 2, so 3 is the first that cannot be opened.
    EXPECT_EQ(WavOutDevice::open(3), nullptr);
}

// Played output equals the core's mix block for block; a stall is silence, then the mix goes on.
TEST_F(WaveDeviceTest, PlaysTheMixWithoutGapOrRepeatAndAStallIsSilence) {
    const std::vector<uint8_t> reference = referenceMix(22050 * 3, 2768);
    WavOutDevice* device = openWavOut();
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->blockSamples(), 2768);
    EXPECT_NEAR(device->threadPeriod(), 0.0418443, 1e-6); // a third of 2768 frames at 22,050 Hz
    // Starting queued four silent blocks: the sound begins with the next mix buffer after them.
    const long mixBlock = mixBlockLength();
    // The four silent blocks take 11072 frames out of whole mix buffers, so the rest of the last
    // buffer is already mixed without the sound. Rounding up to a whole buffer gives the first
    // frame that can carry it; with a mix block of 2048 frames that would be 12288. The final
    // factor turns frames into bytes.
    const long lead = (4 * 2768 + mixBlock - 1) / mixBlock * mixBlock * 4;
    ASSERT_NE(startSfx2D("noise.wav"), 0);
    for (int i = 0; i < 25; ++i) { // a third of a block is 41.8 ms
        platform::stepClock(40000000);
        pollSound();
    }
    std::vector<uint8_t> got = played();
    // 25 steps of 40 ms make one second. Each step is shorter than the thread period, so the queue
    // is refilled in time and no underrun is counted.
    ASSERT_EQ(got.size(), size_t(22050) * 4); // one second
    EXPECT_EQ(platform::headlessAudioOutputs().back().underruns, 0);
    EXPECT_TRUE(std::all_of(got.begin(), got.begin() + lead, [](uint8_t b) { return b == 0; }));
    EXPECT_TRUE(std::equal(got.begin() + lead, got.end(), reference.begin()));

    // The thread stalls for a second: what was queued plays (11 blocks were sent by then), then silence
    // until the next pass at 2 s queues four blocks going on from where the mix stood.
    platform::stepClock(1000000000);
    // The poll comes before the step, so the first refill happens at exactly 2 s. Five steps then
    // add 0.2 s, giving 2.2 * 22050 = 48510 played frames.
    for (int i = 0; i < 5; ++i) {
        pollSound();
        platform::stepClock(40000000);
    }
    got = played();
    EXPECT_EQ(platform::headlessAudioOutputs().back().underruns, 1);
    // By 1 s the output had finished 22050 / 2768 = 7 whole blocks, which were replaced on top of
    // the first four: 11 in all, or 30448 frames. Silence therefore runs from about 1.38 s to 2 s.
    const long sent = 11 * 2768 * 4, resumed = 44100 * 4;
    ASSERT_EQ(got.size(), size_t(48510) * 4);
    EXPECT_TRUE(std::equal(got.begin() + lead, got.begin() + sent, reference.begin()));
    EXPECT_TRUE(std::all_of(got.begin() + sent, got.begin() + resumed, [](uint8_t b) { return b == 0; }));
    // The first 16-bit sample after the stall is not zero, which pins the restart to this very
    // frame.
    EXPECT_NE(got[size_t(resumed)] | got[size_t(resumed) + 1], 0);
    // The stall consumes none of the mix: sent - lead bytes of the sound went out before it, and
    // playback goes on from that offset in the reference.
    EXPECT_TRUE(std::equal(got.begin() + resumed, got.end(), reference.begin() + (sent - lead)));
}

TEST_F(WaveDeviceTest, ARefusedBlockGoesOutSilentNeverAsTheLastBlock) {
    openWavOut();
    startSfx2D("noise.wav");
    platform::stepClock(40000000);
    pollSound();
    // The lock keeps the buffers from being freed while a mix pass is using them.
    lockSound();
    freeMixBuffers(); // the mixer refuses every block from now on
    unlockSound();
    for (int i = 0; i < 30; ++i) {
        platform::stepClock(40000000);
        pollSound();
    }
    const std::vector<uint8_t> got = played();
    const size_t sentBeforeRefusal = size_t(5 * 2768) * 4; // 4 at the start and 1 after the first step
    // all_of holds for an empty range, so the test first makes sure that something was played
    // after the refusal. The steps add up to 1.24 s, or 27342 frames, against the 13840 skipped.
    ASSERT_GT(got.size(), sentBeforeRefusal);
    EXPECT_TRUE(
        std::all_of(got.begin() + long(sentBeforeRefusal), got.end(), [](uint8_t b) { return b == 0; }));
}

// The title menu's backdrop runs a sound pass on every frame, the first before its music starts sound.
TEST_F(WaveDeviceTest, APassBeforeSoundStartsLeavesTheOpenOutputAlone) {
    ASSERT_NE(openWavOut(16, 2, 22050, false), nullptr);
    pollSound();
    EXPECT_FALSE(logged("WavOutDevice::poll"));
    ASSERT_EQ(startSound(), 1);
    startSfx2D("noise.wav");
    platform::stepClock(100000000);
    pollSound();
    EXPECT_FALSE(logged("WavOutDevice::poll"));
    // A tenth of a second at 22,050 Hz, counted from the start rather than from the opening.
    EXPECT_EQ(platform::headlessAudioOutputs().back().playedFrames, 2205);
}

TEST_F(WaveDeviceTest, StopRestartAndModeChangeOpenTheOutputAnew) {
    openWavOut();
    EXPECT_EQ(stopSound(), 1);
    EXPECT_EQ(setSoundOutputMode(8, 1, 11025), 1);
    EXPECT_EQ(startSound(), 1);
    startSfx2D("noise.wav");
    // Starting again queues about half a second of silence first: four blocks of 1392 frames at
    // 11,025 Hz. The 0.6 s stepped here reaches past it into the noise and gives the 6615 frames
    // checked below.
    for (int i = 0; i < 6; ++i) {
        platform::stepClock(100000000);
        pollSound();
    }
    // This is a copy of the list, so the check after closing has to ask the backend again.
    auto outputs = platform::headlessAudioOutputs();
    ASSERT_GE(outputs.size(), 2u);
    const auto& last = outputs.back();
    EXPECT_TRUE(last.open);
    EXPECT_EQ(last.format.bits, 8);
    EXPECT_EQ(last.format.channels, 1);
    EXPECT_EQ(last.format.rate, 11025);
    EXPECT_EQ(last.playedFrames, 6615);
    // Silence in unsigned 8-bit samples is 0x80, not 0.
    EXPECT_TRUE(std::any_of(last.played.begin(), last.played.end(), [](uint8_t b) { return b != 0x80; }));
    EXPECT_EQ(closeSoundDevice(), 1);
    EXPECT_FALSE(platform::headlessAudioOutputs().back().open);
}

TEST(RecordingFormats, PenaltyRuleChoosesTheClosestRow) {
    // Bit n of a mask offers row n of the format table. Even rows are the 8-bit formats, which
    // 0x555 selects, and rows 8 to 11 are those at 44,100 Hz, which 0x0FF leaves out.
    const unsigned all = 0xFFF, eightBitOnly = 0x555, no44k = 0x0FF;
    struct Case {
        int bits, channels, rate;
        unsigned offered;
        int row;
    };
    // With row 5 masked out, 16-bit mono at 22,050 goes to row 9, the same format at twice the
    // rate, and not to row 4, which has the right rate but 8 bits. A single offered row wins
    // however far off it is, and an empty mask gives -1. Rates outside the table, 8000 and 96000,
    // go to its lowest and highest.
    const Case cases[] = {
        {16, 1, 22050, all, 5},   {16, 1, 22050, eightBitOnly, 4},
        {16, 2, 44100, no44k, 7}, {16, 1, 22050, all & ~0x20u, 9},
        {8, 2, 11025, 0x800, 11}, {16, 2, 44100, 0, -1},
        {8, 1, 8000, all, 0},     {16, 2, 96000, all, 11},
        {16, 1, 22050, 0x1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(chooseRecordingFormat(c.bits, c.channels, c.rate, c.offered), c.row)
            << c.bits << "/" << c.channels << "/" << c.rate << " offered " << c.offered;
}

TEST_F(WaveDeviceTest, RecorderDropsFormatsThatFailAndDeliversNothingBeforeTheFirstBlock) {
    std::unique_ptr<WavInDevice> rec(WavInDevice::open(0));
    ASSERT_TRUE(rec);
    // The exact match is refused when tried, so setMode has to go on to the next best row and
    // still succeed.
    platform::setHeadlessCaptureRefused({{16, 1, 22050}});
    ASSERT_EQ(rec->setMode(16, 1, 22050, 1), 1);
    EXPECT_EQ(rec->formatRow(), 9); // 16-bit mono at 44,100: penalty 1
    std::vector<platform::AudioFormat> every;
    for (const SRecordingFormat& f : kRecordingFormats)
        every.push_back({f.bits, f.channels, f.rate});
    platform::setHeadlessCaptureRefused(every);
    EXPECT_EQ(rec->setMode(16, 1, 22050, 1), 0);
    EXPECT_TRUE(logged("WavInDevice::setMode - Can't set any recording modes!"));
    platform::setHeadlessCaptureRefused({});

    // Formats that failed in an earlier call are tried again once the device accepts them.
    ASSERT_EQ(rec->setMode(16, 1, 22050, 1), 1);
    // A block is a twentieth of a second: 22050 / 20 = 1102.5, cut to 1102.
    EXPECT_EQ(rec->blockSamples(), 1102);
    int16_t out[4000];
    EXPECT_EQ(rec->poll(out, 100), -1); // not started
    ASSERT_EQ(rec->start(), 1);
    EXPECT_EQ(rec->poll(out, 100), 0);
    const std::vector<int16_t> tone = noise16(3000, 1, 5);
    platform::queueHeadlessCapture(tone.data(), 1101 * 2);
    EXPECT_EQ(rec->poll(out, 4000), 0); // one frame short of a block
    platform::queueHeadlessCapture(tone.data() + 1101, (3000 - 1101) * 2);
    // The 3000 queued frames hold two blocks of 1102; the other 796 stay behind, as poll hands
    // over whole blocks only. The result counts samples, while the queue and memcmp calls count
    // bytes.
    EXPECT_EQ(rec->poll(out, 4000), 2 * 1102); // two whole blocks
    EXPECT_EQ(std::memcmp(out, tone.data(), 2 * 1102 * 2), 0);
    rec->close();
}

TEST_F(WaveDeviceTest, AnEightBitOnlyDeviceDeliversSixteenBitSamples) {
    std::vector<platform::AudioFormat> sixteen;
    for (const SRecordingFormat& f : kRecordingFormats)
        if (f.bits == 16) sixteen.push_back({f.bits, f.channels, f.rate});
    platform::setHeadlessCaptureRefused(sixteen);
    std::unique_ptr<WavInDevice> rec(WavInDevice::open(0));
    ASSERT_EQ(rec->setMode(16, 1, 22050, 1), 1);
    // With all 16-bit formats refused, 8-bit mono at the rate asked for is the closest. The caller
    // still receives 16-bit samples, converted inside poll.
    EXPECT_EQ(rec->formatRow(), 4);
    rec->start();
    std::vector<uint8_t> bytes(1102);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 7);
    platform::queueHeadlessCapture(bytes.data(), bytes.size());
    int16_t out[1102];
    ASSERT_EQ(rec->poll(out, 1102), 1102);
    for (int i : {0, 1, 37, 1101})
        EXPECT_EQ(out[i], int16_t((bytes[size_t(i)] - 128) * 256)) << i;
}

// Worked examples for every pair of bits and channels, both rate directions and the sign flips.
TEST(ConvertSampleFormat, WorkedExamples) {
    const uint8_t u8Stereo[] = {0x10, 0x30, 0xF0, 0x80};
    const uint8_t u8Mono[] = {0x10, 0xF0};
    const int16_t s16Stereo[] = {1000, 3000, -1000, -3001};
    const int16_t s16Mono[] = {1000, -1000};
    struct Case {
        const char* what;
        // Source bits, channels, rate and a flag that is 1 for signed samples; the destination has
        // the same four, and frames counts output frames.
        int sb, sc, sr, ss;
        const void* src;
        int db, dc, dr, ds, frames;
        std::vector<int> expect; // samples of the output: bytes for 8 bits, 16-bit values
    };
    // Changing the sign flips the top bit: 0x10 becomes 0x90. Stereo to mono averages: 0x10 and
    // 0x30 give 0x20, which as signed 16-bit is 0xA000, or -24576. Plain 16 to 8 bits keeps the
    // high byte, so -1000 (0xFC18) gives 0xFC and then 0x7C. Mixing to mono on the way divides
    // towards zero instead: -4001 / 512 = -7, or 0xF9, which flips to 0x79, where the high byte of
    // the average would lead to 0x78.
    const Case cases[] = {
        {"8 stereo to 8 stereo, unsigned to signed",
         8,
         2,
         100,
         0,
         u8Stereo,
         8,
         2,
         100,
         1,
         2,
         {0x90, 0xB0, 0x70, 0x00}},
        {"8 stereo to 8 mono", 8, 2, 100, 0, u8Stereo, 8, 1, 200, 0, 2, {0x20, 0x20}},
        {"8 mono to 8 stereo", 8, 1, 100, 0, u8Mono, 8, 2, 50, 0, 1, {0x10, 0x10}},
        {"8 mono to 8 mono, half rate", 8, 1, 200, 0, u8Mono, 8, 1, 100, 0, 1, {0x10}},
        {"8 stereo to 16 mono signed", 8, 2, 100, 0, u8Stereo, 16, 1, 100, 1, 2, {-24576, 0x3800}},
        {"8 mono to 16 stereo unsigned",
         8,
         1,
         100,
         0,
         u8Mono,
         16,
         2,
         100,
         0,
         2,
         {0x1000, 0x1000, -4096, -4096}},
        {"16 mono to 8 mono unsigned", 16, 1, 100, 1, s16Mono, 8, 1, 100, 0, 2, {0x83, 0x7C}},
        {"16 stereo to 8 mono unsigned", 16, 2, 100, 1, s16Stereo, 8, 1, 100, 0, 2, {0x87, 0x79}},
        {"16 stereo to 8 stereo signed", 16, 2, 100, 1, s16Stereo, 8, 2, 100, 1, 1, {0x03, 0x0B}},
        {"16 stereo to 16 mono", 16, 2, 100, 1, s16Stereo, 16, 1, 100, 1, 2, {2000, -2000}},
        {"16 mono to 16 stereo, double rate",
         16,
         1,
         100,
         1,
         s16Mono,
         16,
         2,
         200,
         1,
         4,
         {1000, 1000, 1000, 1000, -1000, -1000, -1000, -1000}},
        {"16 mono to 16 mono, unsigned out", 16, 1, 100, 1, s16Mono, 16, 1, 100, 0, 2, {1000 - 32768, 31768}},
    };
    for (const Case& c : cases) {
        uint8_t out[64];
        // The filler shows up any write past the expected end: the byte right after it must still
        // be 0xEE.
        std::memset(out, 0xEE, sizeof out);
        convertSampleFormat(c.sb, c.sc, c.sr, c.ss, c.src, c.db, c.dc, c.dr, c.ds, out, c.frames);
        std::vector<int> got;
        for (size_t i = 0; i < c.expect.size(); ++i) {
            if (c.db == 8) {
                got.push_back(out[i]);
            } else {
                int16_t v;
                // The byte buffer need not be aligned for 16-bit values, so each is copied out.
                // Unsigned 16-bit results are read as signed too, which is why the table lists
                // 0xF000 as -4096.
                std::memcpy(&v, out + 2 * i, 2);
                got.push_back(v);
            }
        }
        EXPECT_EQ(got, c.expect) << c.what;
        const size_t written = c.expect.size() * size_t(c.db / 8);
        EXPECT_EQ(out[written], 0xEE) << c.what << ": wrote past the frames asked for";
    }
    EXPECT_EQ(convertSourceFrames(22050, 44100, 4), 2);
    // Output frames 0 to 3 read source frames 0, 2, 4 and 6, so 7 frames are enough, not 8. In the
    // doubling case they read 0, 0, 1 and 1, which needs 2.
    EXPECT_EQ(convertSourceFrames(44100, 22050, 4), 7);
}

TEST(ConvertSampleFormat, RepeatsEachSourceFrameAboutTwiceFrom22050To44100) {
    int16_t src[100], dst[200];
    for (int i = 0; i < 100; ++i)
        src[i] = int16_t(i * 10);
    convertSampleFormat(16, 1, 22050, 1, src, 16, 1, 44100, 1, dst, 200);
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(dst[i], src[i / 2]) << i;
}

} // namespace

namespace {
// Collects a command's standard output in pieces of up to 255 characters. The result is empty if
// the command cannot be launched, and its exit status is not looked at.
std::string runText(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, p))
            out += buffer;
        pclose(p);
    }
    return out;
}
} // namespace

// A 1 kHz tone made by sox, recorded through SDL2's disk driver, measures 1 kHz with sox.
TEST_F(SoundCoreTest, ToneRecordedThroughTheDiskDriverKeepsItsPitch) {
    if (std::system("command -v sox >/dev/null 2>&1") != 0) GTEST_SKIP() << "sox missing";
    const std::string tone = tree.root() + "/tone.raw";
    // The disk driver plays back raw bytes, so the file has no header and already has the format
    // recorded below: 16-bit signed little-endian mono at 22,050 Hz.
    ASSERT_EQ(std::system(("sox -n -r 22050 -c 1 -b 16 -e signed-integer -L -t raw '" + tone +
                           "' synth 2 sine 1000 vol 0.5")
                              .c_str()),
              0);
    // SDL takes its driver and file names from the environment when audio starts, so these are set
    // before the SDL backend is chosen.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILEIN", tone.c_str(), 1);
    setenv("SDL_DISKAUDIOFILE", (tree.root() + "/out.raw").c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "5", 1);
    platform::setAudioBackend(platform::AudioBackend::Sdl);
    setSoundDeviceDriver(nullptr);
    ASSERT_GE(getNumRecordingDevices(), 1);
    selectRecordingDevice(0);
    ASSERT_EQ(openRecordingDevice(), 1);
    ASSERT_EQ(setRecordingFormat(16, 1, 22050, 1), 1);
    ASSERT_EQ(startRecording(), 1);
    std::vector<int16_t> recorded;
    int16_t buffer[4096];
    // The driver records in its own time: reads go on until a second has come in.
    for (int i = 0; i < 20000 && recorded.size() < 22050; ++i) {
        const int n = readRecording(buffer, 4096);
        ASSERT_GE(n, 0);
        recorded.insert(recorded.end(), buffer, buffer + n);
        // Sleeping only on an empty read lets the driver catch up, while the loop's limit of 20000
        // passes ends the test if no data ever comes.
        if (n == 0) platform::sleepMilliseconds(1);
    }
    stopRecording();
    closeRecordingDevice();
    platform::setAudioBackend(platform::AudioBackend::Auto);
    // The variables belong to the whole process and would steer later tests to the disk driver as
    // well.
    for (const char* name :
         {"SDL_AUDIODRIVER", "SDL_DISKAUDIOFILEIN", "SDL_DISKAUDIOFILE", "SDL_DISKAUDIODELAY"})
        unsetenv(name);
    ASSERT_GE(recorded.size(), 22050u);
    recorded.resize(11025); // the first half second
    const std::string wav = tree.write("recorded.wav", wavFile(pcm16Bytes(recorded)));
    // sox writes its statistics to standard error, so that is redirected for runText to see it.
    const std::string stat = runText("sox '" + wav + "' -n stat 2>&1");
    const size_t at = stat.find("Rough   frequency:");
    ASSERT_NE(at, std::string::npos) << stat;
    const int hz = std::atoi(stat.c_str() + at + std::strlen("Rough   frequency:"));
    // Recording at half or twice the rate would measure near 2000 or 500 Hz, far outside the 20 Hz
    // allowed for a rough estimate.
    EXPECT_NEAR(hz, 1000, 20) << stat;
}
