/*
 * Checks audio output and capture on two backends. The headless one plays nothing: a hand-stepped
 * clock decides how many frames are due, and the played samples and underruns are recorded for
 * comparison. Its tests share a fixture that selects the backend and the manual clock, and puts
 * both back afterwards. The last test goes through SDL's disk driver instead, where the
 * environment must be set before the backend is used and the bytes are waited for by polling,
 * since a driver thread moves them.
 */
#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/system.h"
#include "tests/fixtures/temp_tree.h"
#include "tests/fixtures/wav_writer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace {

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The headless bottom on a manual clock, restored afterwards.
class HeadlessAudio : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::setAudioBackend(platform::AudioBackend::Headless);
        // Playback advances only when a test calls stepClock, so the expected frame counts are
        // exact. Recorded outputs are dropped as well, because the tests look for their own stream
        // at index 0.
        platform::setManualClock(true);
        platform::clearHeadlessAudioOutputs();
    }
    void TearDown() override {
        platform::setManualClock(false);
        platform::clearHeadlessAudioOutputs();
        platform::setAudioBackend(platform::AudioBackend::Auto);
    }
};

TEST_F(HeadlessAudio, OutputPlaysRateTimesStepFramesAndKeepsEverySample) {
    platform::AudioFormat format{16, 2, 22050};
    platform::AudioStream* out = platform::openAudioOutput(0, format);
    ASSERT_NE(out, nullptr);
    // 22050 stereo frames of 4 bytes are 88200 bytes, one full second. The test plays 0.35 s, so
    // the queue can't run dry and no underrun is expected.
    const std::string bytes = pcm16Bytes(noise16(22050, 2));
    ASSERT_TRUE(platform::queueAudio(out, bytes.data(), bytes.size()));
    EXPECT_EQ(platform::queuedAudioBytes(out), bytes.size());
    // 0.1 s plays 2205 frames; 0.25 s more plays 5512 (of 7717.5 due in all: 7717).
    platform::stepClock(100000000);
    EXPECT_EQ(platform::queuedAudioBytes(out), bytes.size() - 2205 * 4);
    platform::stepClock(250000000);
    // 7717 frames of 4 bytes are 30868 bytes, which leaves 57332 of the 88200 queued.
    EXPECT_EQ(platform::queuedAudioBytes(out), bytes.size() - 7717 * 4);
    auto outputs = platform::headlessAudioOutputs();
    ASSERT_EQ(outputs.size(), 1u);
    EXPECT_EQ(outputs[0].playedFrames, 7717);
    EXPECT_EQ(outputs[0].underruns, 0);
    EXPECT_EQ(std::string(outputs[0].played.begin(), outputs[0].played.end()), bytes.substr(0, 7717 * 4));
    platform::closeAudio(out);
}

TEST_F(HeadlessAudio, AnEmptyQueuePlaysSilenceAndCountsOneUnderrunPerStretch) {
    platform::AudioStream* out = platform::openAudioOutput(0, {8, 1, 10000});
    ASSERT_NE(out, nullptr);
    // With 8-bit mono at 10000 Hz one byte is one frame and 10 ms are 100 frames, so these lengths
    // can be read as frame counts.
    const std::string a(100, '\x10'), b(50, '\x20');
    platform::queueAudio(out, a.data(), a.size());
    platform::stepClock(20000000); // 200 frames due: 100 queued, then 100 of silence
    EXPECT_EQ(platform::queuedAudioBytes(out), 0u);
    platform::stepClock(10000000); // still dry: the same stretch
    // New data ends the dry stretch, so the shortfall in the next step counts as a second
    // underrun.
    platform::queueAudio(out, b.data(), b.size());
    platform::stepClock(10000000); // 50 queued, then 50 of silence: a second stretch
    auto played = platform::headlessAudioOutputs()[0];
    EXPECT_EQ(played.underruns, 2);
    // Unsigned 8-bit silence is 0x80, not 0. The 200 silent frames are 100 from the first step and
    // 100 from the second; with b and the last 50 the total is 400 frames, as 40 ms require.
    const std::string expect = a + std::string(200, '\x80') + b + std::string(50, '\x80');
    EXPECT_EQ(std::string(played.played.begin(), played.played.end()), expect);
    platform::closeAudio(out);
}

TEST_F(HeadlessAudio, CaptureDeliversWhatWasQueuedInWholeFrames) {
    platform::AudioStream* in = platform::openAudioCapture(0, {16, 2, 22050});
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(platform::queuedAudioBytes(in), 0u);
    const std::string bytes = pcm16Bytes(noise16(10, 2));
    // Ten stereo 16-bit frames are 40 bytes. Only 38 are queued, so the stream may report just the
    // nine whole frames, 36 bytes.
    platform::queueHeadlessCapture(bytes.data(), bytes.size() - 2); // the last frame is incomplete
    EXPECT_EQ(platform::queuedAudioBytes(in), 36u);
    char got[64] = {};
    // A request for 10 bytes is cut to two whole 4-byte frames, so 8 bytes arrive and no frame is
    // split between reads.
    EXPECT_EQ(platform::dequeueAudio(in, got, 10), 8u);
    EXPECT_EQ(std::string(got, 8), bytes.substr(0, 8));
    platform::clearAudio(in);
    EXPECT_EQ(platform::queuedAudioBytes(in), 0u);
    platform::closeAudio(in);
}

TEST_F(HeadlessAudio, DumpFolderGetsEachOutputAsAWave) {
    CTempTree tree(false);
    const char* old = std::getenv("MORVALE_AUDIO_DUMP");
    // The value is copied first because a later setenv may invalidate the pointer that getenv
    // returned.
    const std::string saved = old ? old : "";
    setenv("MORVALE_AUDIO_DUMP", tree.root().c_str(), 1);
    platform::AudioStream* out = platform::openAudioOutput(0, {16, 1, 8000});
    const std::string bytes = pcm16Bytes(noise16(800, 1));
    platform::queueAudio(out, bytes.data(), bytes.size());
    platform::stepClock(150000000); // 400 frames of silence follow: the 800 queued are written
    platform::closeAudio(out);
    // Puts the variable back as it was, unset included, so outputs opened by later tests are not
    // dumped into this test's folder.
    if (old)
        setenv("MORVALE_AUDIO_DUMP", saved.c_str(), 1);
    else
        unsetenv("MORVALE_AUDIO_DUMP");
    SWavOptions options;
    options.rate = 8000;
    bool found = false;
    // The number in the name is not fixed here, so the first 64 are tried and the first one
    // present is compared.
    for (int n = 0; n < 64 && !found; ++n)
        if (tree.exists("output-" + std::to_string(n) + ".wav")) {
            EXPECT_EQ(tree.read("output-" + std::to_string(n) + ".wav"), wavFile(bytes, options));
            found = true;
        }
    EXPECT_TRUE(found);
}

TEST_F(HeadlessAudio, ListsCanBeEmptyAndBadIndicesOrFormatsFail) {
    EXPECT_EQ(platform::audioOutputDevices(), std::vector<std::string>{"Default"});
    // With no devices even index 0 is out of range, so opening must fail and give a reason.
    platform::setHeadlessAudioDevices(0, 0);
    EXPECT_TRUE(platform::audioOutputDevices().empty());
    EXPECT_TRUE(platform::audioCaptureDevices().empty());
    std::string error;
    EXPECT_EQ(platform::openAudioOutput(0, {16, 2, 22050}, &error), nullptr);
    EXPECT_FALSE(error.empty());
    // One device each makes index 0 valid again, so the two refusals below come from the format
    // alone: 12 bits, then three channels.
    platform::setHeadlessAudioDevices(1, 1);
    EXPECT_EQ(platform::openAudioOutput(0, {12, 2, 22050}, &error), nullptr);
    EXPECT_EQ(platform::openAudioCapture(0, {16, 3, 22050}, &error), nullptr);
}

// SDL2's disk driver: the output file holds the queued bytes, the capture reads its input file.
// SDL reads its driver choice once, so this one test does both directions.
TEST(SdlDiskAudio, OutputWritesTheQueuedBytesAndCaptureReadsTheInputFile) {
    CTempTree tree(false);
    const std::string outFile = tree.root() + "/out.raw", inFile = tree.root() + "/in.raw";
    const std::string recorded = pcm16Bytes(noise16(4096, 1, 7));
    tree.write("in.raw", recorded);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", outFile.c_str(), 1);
    setenv("SDL_DISKAUDIOFILEIN", inFile.c_str(), 1);
    // A fixed delay of 2 ms per buffer replaces the driver's real-time pace, so the test need not
    // last as long as the sound.
    setenv("SDL_DISKAUDIODELAY", "2", 1);
    platform::setAudioBackend(platform::AudioBackend::Sdl);

    ASSERT_FALSE(platform::audioOutputDevices().empty());
    EXPECT_EQ(platform::audioOutputDevices()[0], "Default");
    const std::string bytes = pcm16Bytes(noise16(11025, 2, 3));
    platform::AudioStream* out = platform::openAudioOutput(0, {16, 2, 22050});
    ASSERT_NE(out, nullptr);
    ASSERT_TRUE(platform::queueAudio(out, bytes.data(), bytes.size()));
    // Waits for the driver's thread to take the queue; no timing is asserted.
    for (int i = 0; i < 30000 && platform::queuedAudioBytes(out) > 0; ++i)
        platform::sleepMilliseconds(1);
    // The wait above gives up after 30000 sleeps, so a stuck driver fails here instead of hanging
    // the run.
    EXPECT_EQ(platform::queuedAudioBytes(out), 0u);
    platform::closeAudio(out);
    // A paused SDL device still writes silence, so on a busy machine the queued bytes may follow some:
    // silence, the bytes whole, then silence only.
    const std::string written = readAll(outFile);
    const size_t at = written.find(bytes);
    ASSERT_NE(at, std::string::npos);
    // This holds only while the first queued byte is not zero: a leading zero would put the first
    // nonzero byte after the start of the match. Keep that in mind when changing the seed.
    EXPECT_EQ(written.find_first_not_of('\0'), at);
    EXPECT_EQ(written.find_first_not_of('\0', at + bytes.size()), std::string::npos);

    platform::AudioStream* in = platform::openAudioCapture(0, {16, 1, 22050});
    ASSERT_NE(in, nullptr);
    std::string got;
    char buffer[4096];
    for (int i = 0; i < 30000 && got.size() < recorded.size(); ++i) {
        // A read may return less than the buffer or nothing at all, so the pieces are joined, and
        // the loop sleeps only when nothing came.
        size_t n = platform::dequeueAudio(in, buffer, sizeof buffer);
        got.append(buffer, n);
        if (n == 0) platform::sleepMilliseconds(1);
    }
    platform::closeAudio(in);
    // The last read may go past the 8192 recorded bytes, so only that many are compared.
    ASSERT_GE(got.size(), recorded.size());
    EXPECT_EQ(got.substr(0, recorded.size()), recorded);

    platform::setAudioBackend(platform::AudioBackend::Auto);
    // Left in place, these would steer SDL in any later test of the same process.
    for (const char* name :
         {"SDL_AUDIODRIVER", "SDL_DISKAUDIOFILE", "SDL_DISKAUDIOFILEIN", "SDL_DISKAUDIODELAY"})
        unsetenv(name);
}

} // namespace
