// The movie's sound plays on a headless output of its own: every sample of the file's sound track, in
// order, and the output closes with the movie.
#include "platform/audio.h"
#include "platform/clock.h"
#include "tests/fixtures/avi_writer.h"
#include "tests/fixtures/program_tree.h"
#include "tests/fixtures/temp_tree.h"
#include "tests/wincore/wincore_fixture.h"
#include "wincore/display/frame_buffer.h"
#include "wincore/movie/movie.h"
#include "wincore/timer.h"

#include <cstring>

namespace {
class MovieSoundTest : public WincoreTest {
  protected:
    void SetUp() override {
        WincoreTest::SetUp();
        platform::setManualClock(true);
        platform::setAudioBackend(platform::AudioBackend::Headless);
        platform::clearHeadlessAudioOutputs();
        initTimer();
        ASSERT_TRUE(writeDisplayFiles(tree_.root()));
        init2D();
        ASSERT_TRUE(setScreenResolution(640, 480, 32));
    }
    void TearDown() override {
        closeMovie(gMainWindow);
        shutdown2D();
        platform::clearHeadlessAudioOutputs();
        platform::setAudioBackend(platform::AudioBackend::Auto);
        platform::setManualClock(false);
    }
    CTempTree tree_;
};

TEST_F(MovieSoundTest, TheSoundTrackPlaysWholeOnItsOwnOutput) {
    const SAviMovie movie = testPatternMovie(32, 24, 10, 8, 8000); // 0.8 s
    std::vector<uint8_t> bytes = aviBytes(movie);
    tree_.write("video/opening.avi", std::string(bytes.begin(), bytes.end()));
    EXPECT_EQ(playMovie("video", "opening.avi"), 1);
    const auto outputs = platform::headlessAudioOutputs();
    ASSERT_EQ(outputs.size(), 1u);
    const platform::HeadlessAudioOutput& out = outputs[0];
    EXPECT_FALSE(out.open);
    EXPECT_EQ(out.format.rate, 8000);
    EXPECT_EQ(out.format.channels, 1);
    EXPECT_EQ(out.format.bits, 16);
    EXPECT_EQ(out.underruns, 0);
    // The movie ends with its last picture's time: by then the whole track has played.
    ASSERT_GE(out.played.size(), movie.audio.size() * 2);
    EXPECT_EQ(std::memcmp(out.played.data(), movie.audio.data(), movie.audio.size() * 2), 0);
}

TEST_F(MovieSoundTest, ASilentMovieOpensNoOutput) {
    std::vector<uint8_t> bytes = aviBytes(testPatternMovie(32, 24, 10, 3));
    tree_.write("video/opening.avi", std::string(bytes.begin(), bytes.end()));
    EXPECT_EQ(playMovie("video", "opening.avi"), 1);
    EXPECT_TRUE(platform::headlessAudioOutputs().empty());
}
} // namespace
