// Decoding uncompressed AVI files and the movie player: sizes and centring, playing to the end, a typed
// key or a quit ending it, missing and broken files. The player's time runs on the manual clock.
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/message_box.h"
#include "platform/movie.h"
#include "platform/system.h"
#include "platform/threads.h"
#include "tests/fixtures/avi_writer.h"
#include "tests/fixtures/program_tree.h"
#include "tests/fixtures/temp_tree.h"
#include "tests/wincore/wincore_fixture.h"
#include "wincore/display/frame_buffer.h"
#include "wincore/movie/movie.h"
#include "wincore/timer.h"

#include <cstdlib>
#include <string>

namespace {
// Building from the iterator range keeps the zero bytes that AVI data is full of; going through a
// C string would cut the file at the first one.
std::string bytesOf(const std::vector<uint8_t>& v) {
    return std::string(v.begin(), v.end());
}

// Gives each test a display at 640 x 480 x 32, a manual clock and an empty file tree of its own.
// The tree is a member, so it exists before SetUp and is removed after TearDown: the movie is
// closed and the display shut down while their files are still there.
class MovieTest : public WincoreTest {
  protected:
    void SetUp() override {
        WincoreTest::SetUp();
        // The manual clock comes before initTimer, so the timer starts on the clock that the tests
        // step and not on real time.
        platform::setManualClock(true);
        initTimer();
        ASSERT_TRUE(writeDisplayFiles(tree_.root()));
        init2D();
        ASSERT_TRUE(setScreenResolution(640, 480, 32));
        // Tests count the boxes in this log, so whatever was logged up to here must not be in it.
        platform::clearMessageBoxLog();
    }
    void TearDown() override {
        // A test that stops at a failed ASSERT can leave its movie open. It is closed first, while
        // the display it draws on still exists.
        closeMovie(gMainWindow);
        shutdown2D();
        platform::setManualClock(false);
    }
    CTempTree tree_;
};
} // namespace

// Reads a known file to its end and compares it with what was written: five pictures at 10 a
// second with sound at 8000 samples a second. Picture and sound chunks arrive in one stream, so
// the loop sorts them by type.
TEST(MovieDecode, UncompressedPicturesAndSoundComeBackExactly) {
    CTempTree tree;
    const SAviMovie movie = testPatternMovie(32, 24, 10, 5, 8000);
    const std::string path = tree.write("m.avi", bytesOf(aviBytes(movie)));
    std::string error;
    platform::MovieFile* file = platform::openMovieFile(path.c_str(), error);
    ASSERT_NE(file, nullptr) << error;
    const platform::MovieInfo info = platform::movieFileInfo(file);
    EXPECT_EQ(info.width, 32);
    EXPECT_EQ(info.height, 24);
    EXPECT_DOUBLE_EQ(info.framesPerSecond, 10.0);
    EXPECT_TRUE(info.hasAudio);
    EXPECT_EQ(info.audioRate, 8000);
    EXPECT_EQ(info.audioChannels, 1);

    int pictures = 0;
    size_t samples = 0;
    platform::MovieChunk chunk;
    while (platform::readMovieChunk(file, chunk) != platform::MovieChunkType::End) {
        ASSERT_NE(chunk.type, platform::MovieChunkType::Error);
        if (chunk.type == platform::MovieChunkType::Audio) {
            // Sound is only counted here, and the continue keeps it away from the picture checks
            // and the picture count.
            samples += chunk.samples.size();
            continue;
        }
        ASSERT_EQ(chunk.pixels.size(), 32u * 24u);
        // Times start at zero and follow the frame rate: picture 3 is due at 0.3 s.
        EXPECT_NEAR(chunk.time, pictures / 10.0, 1e-6);
        EXPECT_EQ(chunk.pixels[0], 0xFFFFFFu);                              // the white corner, top left
        // Rows run from the top with no padding, so row 23, column 31 is index 767, the last of
        // the 768 pixels. Its colour differs by picture number, which also catches pictures out of
        // order.
        EXPECT_EQ(chunk.pixels[23 * 32 + 31], testPatternColour(pictures)); // bottom right
        ++pictures;
    }
    EXPECT_EQ(pictures, 5);
    // Five pictures at 10 a second last half a second, which is 4000 samples.
    EXPECT_EQ(samples, 8000u * 5 / 10);
    EXPECT_EQ(platform::readMovieChunk(file, chunk), platform::MovieChunkType::End); // stays at the end
    platform::closeMovieFile(file);
}

// Two outcomes are accepted for each damaged file: it is refused with a reason, or it opens and
// its chunks come to an end. Which of the two happens is left open, so the decoder may become
// stricter or more lenient without breaking this test.
TEST(MovieDecode, BrokenFilesAreRefusedOrEndWithoutHarm) {
    CTempTree tree;
    const std::vector<uint8_t> good = aviBytes(testPatternMovie(16, 16, 10, 4));
    std::vector<uint8_t> garbage(4000);
    // A fixed formula rather than random numbers, so a failure repeats exactly. The bytes begin 7,
    // 138, 13, the third being 269 cut to its low byte.
    for (size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = static_cast<uint8_t>(i * 131 + 7);
    std::vector<uint8_t> badSizes = good;
    // Overwrites bytes 200, 297, 394 and so on, and leaves the first 200 as written, so that
    // damage further in is reached if the file opens.
    for (size_t i = 200; i + 4 < badSizes.size(); i += 97)
        badSizes[i] = 0xFF;
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"garbage", garbage},
        {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 64)},
        {"cut in the middle", std::vector<uint8_t>(good.begin(), good.begin() + good.size() / 2)},
        {"sizes overwritten", badSizes},
    };
    for (const auto& c : cases) {
        const std::string path = tree.write("broken.avi", bytesOf(c.bytes));
        std::string error;
        platform::MovieFile* file = platform::openMovieFile(path.c_str(), error);
        if (!file) {
            EXPECT_FALSE(error.empty()) << c.name;
            continue;
        }
        platform::MovieChunk chunk;
        int chunks = 0;
        // The call fills chunk before the right side of the || looks at chunk.type, so one read
        // serves both tests. Both End and Error leave the loop.
        while (platform::readMovieChunk(file, chunk) == platform::MovieChunkType::Video ||
               chunk.type == platform::MovieChunkType::Audio) {
            if (chunk.type == platform::MovieChunkType::Video) {
                // Even from a damaged file a picture must have exactly the size the file
                // announced, since a reader indexes the pixels by that width and height.
                EXPECT_EQ(chunk.pixels.size(), static_cast<size_t>(platform::movieFileInfo(file).width) *
                                                   platform::movieFileInfo(file).height)
                    << c.name;
            }
            // Bounds the loop: a decoder that kept handing out chunks fails here instead of
            // hanging the test run.
            ASSERT_LT(++chunks, 1000) << c.name;
        }
        platform::closeMovieFile(file);
    }
}

// A missing file is answered with 0 before anything is presented, so even the clearing of the
// screen must not have happened.
TEST_F(MovieTest, MissingFileAnswersZeroAndShowsNothing) {
    const int presents = platform::presentCount();
    EXPECT_EQ(playMovie("video", "opening.avi"), 0);
    EXPECT_EQ(platform::presentCount(), presents);
    EXPECT_TRUE(platform::messageBoxLog().empty());
}

// The answer 1 does not mean that pictures were shown. It is 0 for a file that is missing and 1
// for one that is there, even when it cannot be opened as a movie.
TEST_F(MovieTest, FileThatCannotBePlayedShowsTheBoxAndAnswersOne) {
    tree_.write("video/opening.avi", "RIFF this is not a movie");
    EXPECT_EQ(playMovie("video", "opening.avi"), 1);
    ASSERT_EQ(platform::messageBoxLog().size(), 1u);
    EXPECT_EQ(platform::messageBoxLog()[0].text, "Unable to open .AVI!");
    EXPECT_EQ(gMovieOpen, 0);
}

// The expected corner is half the window less half the shown size. For 200 x 150 that is 100 - 160
// = -60 and 75 - 120 = -45, so the movie hangs over the window on all sides. For 401 the halves
// are 200 and 320, giving -120.
TEST_F(MovieTest, SizeAndCentring) {
    tree_.write("video/m.avi", bytesOf(aviBytes(testPatternMovie(320, 240, 10, 2))));
    struct Case {
        int clientWidth, clientHeight;
        SMovieRect expected;
    };
    const Case cases[] = {
        {640, 480, {0, 0, 640, 480}},     // a large window doubles the movie
        {200, 150, {-60, -45, 320, 240}}, // a small one shows it at its size, centred
        {400, 300, {40, 30, 320, 240}},   // the doubling starts beyond 400 x 300
        {401, 300, {-120, -90, 640, 480}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(setScreenResolution(c.clientWidth, c.clientHeight, 32));
        // The movie is opened anew for each window size and closed at the end of the round, so no
        // rectangle carries over from the case before.
        ASSERT_EQ(openMovie(gMainWindow, (tree_.root() + "/video/m.avi").c_str()), 1);
        centreMovieWindow(gMainWindow);
        EXPECT_EQ(gMovieRect.x, c.expected.x) << c.clientWidth;
        EXPECT_EQ(gMovieRect.y, c.expected.y) << c.clientWidth;
        EXPECT_EQ(gMovieRect.width, c.expected.width) << c.clientWidth;
        EXPECT_EQ(gMovieRect.height, c.expected.height) << c.clientWidth;
        closeMovie(gMainWindow);
    }
}

// Steps the clock by hand and watches one pixel at the bottom right, whose colour tells which
// frame is up. This gives the time of the last frame and of the end separately.
TEST_F(MovieTest, PlaysDoubledToItsLastFrameThenGivesTheEndNotice) {
    tree_.write("video/m.avi", bytesOf(aviBytes(testPatternMovie(320, 240, 20, 4))));
    ASSERT_EQ(openMovie(gMainWindow, (tree_.root() + "/video/m.avi").c_str()), 1);
    centreMovieWindow(gMainWindow);
    toggleMoviePlayback(gMainWindow, 1);
    // With no time passed since the start, one service call already has to show frame 0.
    serviceMovie();
    platform::PresentedFrame frame;
    ASSERT_TRUE(platform::readPresentedFrame(frame));
    EXPECT_EQ(frame.at(15, 15), 0xFFFFFFu); // the 8 x 8 corner, doubled
    EXPECT_EQ(frame.at(16, 16), testPatternColour(0));
    EXPECT_EQ(frame.at(639, 479), testPatternColour(0));

    // Four frames at 20 a second: the last is due at 150 ms and stays up its 50 ms before the notice.
    const uint32_t start = platform::millisecondClock();
    // Stays 0 if the last frame never appears, which then fails the lower bound of 150 below.
    uint32_t shownLast = 0;
    // A hundred steps of 5 ms make 500 ms, well over the 200 ms the movie needs, so a movie that
    // never ends stops the loop and fails the checks after it.
    for (int step = 0; step < 100 && gMovieOpen; ++step) {
        platform::stepClock(5'000'000);
        ASSERT_TRUE(platform::readPresentedFrame(frame));
        // The pixel is read on both sides of the service call: the change dates the frame, and the
        // earlier value tells what was up when the movie closed.
        const uint32_t before = frame.at(639, 479);
        serviceMovie();
        ASSERT_TRUE(platform::readPresentedFrame(frame));
        if (frame.at(639, 479) == testPatternColour(3) && before != frame.at(639, 479))
            shownLast = platform::millisecondClock() - start;
        if (!gMovieOpen) {
            EXPECT_EQ(before, testPatternColour(3)); // the last frame was up before the notice
        }
    }
    EXPECT_GE(shownLast, 150u); // at the first 5 ms step from its time
    EXPECT_LE(shownLast, 155u);
    // Four frames of 50 ms end at 200 ms. The upper bound allows one 5 ms step more.
    EXPECT_GE(platform::millisecondClock() - start, 200u); // the notice, and not before
    EXPECT_LE(platform::millisecondClock() - start, 205u);
    EXPECT_EQ(gMovieOpen, 0);
    EXPECT_EQ(gMoviePlaying, 0);
}

// Movie colours become pixels of the display's depth: exact at 32 bits, within the 5- and 6-bit steps
// at 16 bits.
TEST_F(MovieTest, PicturesFollowTheDisplayDepth) {
    tree_.write("video/m.avi", bytesOf(aviBytes(testPatternMovie(320, 240, 20, 4))));
    // Compares the three 8-bit channels and ignores the top byte. A 5-bit channel moves in steps
    // of 8, so 0xFF may come back as 0xF8, a difference of 7, and still pass.
    auto near = [](uint32_t a, uint32_t b) {
        for (int shift = 0; shift < 24; shift += 8) {
            const int ca = static_cast<int>((a >> shift) & 0xFF), cb = static_cast<int>((b >> shift) & 0xFF);
            if (std::abs(ca - cb) > 8) return false;
        }
        return true;
    };
    for (int depth : {32, 16}) {
        ASSERT_TRUE(setScreenResolution(640, 480, depth));
        ASSERT_EQ(openMovie(gMainWindow, (tree_.root() + "/video/m.avi").c_str()), 1);
        centreMovieWindow(gMainWindow);
        toggleMoviePlayback(gMainWindow, 1);
        serviceMovie();
        platform::PresentedFrame frame;
        ASSERT_TRUE(platform::readPresentedFrame(frame));
        EXPECT_TRUE(near(frame.at(15, 15), 0xFFFFFFu)) << depth << " " << std::hex << frame.at(15, 15);
        EXPECT_TRUE(near(frame.at(320, 240), testPatternColour(0)))
            << depth << " " << std::hex << frame.at(320, 240);
        // At 32 bits nothing is rounded, so the tolerance would hide a real error.
        if (depth == 32) {
            EXPECT_EQ(frame.at(320, 240), testPatternColour(0));
        }
        closeMovie(gMainWindow);
    }
}

// The clock is moved 300 ms, longer than the whole 200 ms movie. If pausing did not hold its time,
// the movie would present frames or close.
TEST_F(MovieTest, PausedMovieStandsStill) {
    tree_.write("video/m.avi", bytesOf(aviBytes(testPatternMovie(32, 24, 20, 4))));
    ASSERT_EQ(openMovie(gMainWindow, (tree_.root() + "/video/m.avi").c_str()), 1);
    toggleMoviePlayback(gMainWindow, 1);
    toggleMoviePlayback(gMainWindow, 0);
    EXPECT_EQ(gMoviePlaying, 0);
    const int presents = platform::presentCount();
    platform::stepClock(300'000'000);
    serviceMovie();
    EXPECT_EQ(platform::presentCount(), presents);
    EXPECT_EQ(gMovieOpen, 1);
}

TEST_F(MovieTest, TypedKeyEndsTheMovieAndIsGoneAfterwards) {
    tree_.write("video/opening.avi", bytesOf(aviBytes(testPatternMovie(64, 48, 10, 50)))); // five seconds
    // The key is queued before the movie starts, so it is there for the first pump.
    platform::pushEvent(platform::charEvent('x'));
    const uint32_t start = platform::millisecondClock();
    EXPECT_EQ(playMovie("video", "opening.avi"), 1);
    EXPECT_LT(platform::millisecondClock() - start, 100u); // the first pump sees the key
    EXPECT_EQ(gMovieOpen, 0);
    // The key that ended the movie must be used up, or the next code to read the keyboard would
    // take it as its own input.
    EXPECT_EQ(typedKeyAvailable(), 0);
    // The movie plays at the lowest priority and the game goes on above normal.
    EXPECT_EQ(priorities_.askedFor(platform::currentThread()),
              (std::vector{platform::ThreadPriority::Idle, platform::ThreadPriority::AboveNormal}));
    platform::PresentedFrame frame;
    ASSERT_TRUE(platform::readPresentedFrame(frame));
    EXPECT_EQ(frame.at(320, 240), 0u); // cleared afterwards
}

// Both the close event and a key stop the movie early, but the quit request has to outlast
// playMovie so that the caller still sees it.
TEST_F(MovieTest, ClosingTheWindowEndsTheMovieAndTheQuitStands) {
    tree_.write("video/opening.avi", bytesOf(aviBytes(testPatternMovie(64, 48, 10, 50)))); // five seconds
    const uint32_t start = platform::millisecondClock();
    platform::pushEvent(platform::closeEvent());
    EXPECT_EQ(playMovie("video", "opening.avi"), 1);
    EXPECT_LT(platform::millisecondClock() - start, 100u);
    EXPECT_EQ(gMovieOpen, 0);
    EXPECT_EQ(gQuitRequested, 1);
}

TEST_F(MovieTest, UntouchedMoviePlaysToItsEnd) {
    tree_.write("video/opening.avi", bytesOf(aviBytes(testPatternMovie(64, 48, 10, 5)))); // half a second
    const uint32_t start = platform::millisecondClock();
    EXPECT_EQ(playMovie("video", "opening.avi"), 1);
    const uint32_t played = platform::millisecondClock() - start;
    // Its half second, then the input flush waits for the next timer step (1/18 s).
    EXPECT_GE(played, 500u);
    // The 20 ms are slack for the player's own steps, and 56 is 1/18 s, 55.6 ms, rounded up: the
    // limit is 576 ms.
    EXPECT_LT(played, 500u + 20u + 56u);
    EXPECT_EQ(gQuitRequested, 0);
}

TEST_F(MovieTest, MouseClickDoesNotEndTheMovie) {
    tree_.write("video/opening.avi", bytesOf(aviBytes(testPatternMovie(64, 48, 10, 5)))); // half a second
    platform::pushEvent(
        platform::mouseButtonEvent(platform::EventType::MouseButtonDown, platform::MouseButton::Left, 5, 5));
    const int presents = platform::presentCount();
    EXPECT_EQ(playMovie("video", "opening.avi"), 1);
    // Five frames and two clears make 7 presents at the least. A click that ended the movie would
    // leave frames out and fall short of that.
    EXPECT_GE(platform::presentCount() - presents, 5 + 2); // every frame, the clear before and after
}
