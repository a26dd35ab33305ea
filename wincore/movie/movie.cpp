/*
 * Plays a video file inside the display's frame buffer, with its sound on a separate audio output.
 * playMovie opens the file, centres it, starts the play clock and then alternates message pumping
 * with serviceMovie. That function pulls one decoded chunk at a time into gNext, queues sound
 * immediately and holds a picture back until the clock reaches its time. Opening must come first,
 * because centring needs the picture size and starting needs the open flag. closeMovie clears the
 * flags that the playing loop tests.
 */
#include "wincore/movie/movie.h"

#include "engine/file/data_path.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/message_box.h"
#include "platform/movie.h"
#include "platform/system.h"
#include "platform/threads.h"
#include "wincore/display/frame_buffer.h"
#include "wincore/input.h"
#include "wincore/window.h"

#include <algorithm>
#include <cstdio>
#include <string>

int gMovieOpen = 0;
int gMoviePlaying = 0;
platform::Window* gMovieWindow = nullptr;
SMovieRect gMovieRect;

namespace {
platform::MovieFile* gFile = nullptr;
platform::MovieInfo gInfo;
platform::MovieChunk gNext;
// The movie's sound plays on an output of its own: the movie runs before the sound system opens.
platform::AudioStream* gMovieSound = nullptr;
bool gHaveNext = false;
bool gReachedEnd = false;
double gEndTime = 0;    // seconds: when the last frame has been shown its time
double gPlayedTime = 0; // seconds played before the current run of playing
uint32_t gRunStart = 0; // millisecond clock at the start of the current run

double playTime() {
    if (!gMoviePlaying) return gPlayedTime;
    // The unsigned difference stays right when the millisecond clock wraps: a start of 4294967290
    // and a reading of 10 give 16 ms.
    return gPlayedTime + static_cast<uint32_t>(platform::millisecondClock() - gRunStart) / 1000.0;
}

double frameDuration() {
    // A file without a usable frame rate counts as 15 frames per second, which also avoids
    // dividing by zero.
    return gInfo.framesPerSecond > 0 ? 1.0 / gInfo.framesPerSecond : 1.0 / 15.0;
}

// Scales the picture into the movie's place on the frame, nearest pixel, cut at the frame's edges.
void showPicture(const std::vector<uint32_t>& pixels) {
    const int width = FrameBuffer.pixels ? FrameBuffer.width : 0;
    const int height = std::min(FrameBuffer.pixels ? FrameBuffer.height : 0, kMaxScreenRows);
    const SMovieRect& r = gMovieRect;
    const auto displayPixel = gDisplay2D.displayPixel;
    // Leaves before the present as well, so nothing is flipped when there is no frame, no area or
    // no pixel converter.
    if (width <= 0 || r.width <= 0 || r.height <= 0 || !displayPixel) return;
    const int bytesPerPixel = FrameBuffer.bitsPerPixel / 8;
    // Starting at 0 for a negative top cuts the picture instead of shifting it: with r.y at -20,
    // frame row 0 shows the picture's scaled row 20.
    for (int y = std::max(0, r.y); y < std::min(height, r.y + r.height); ++y) {
        // For a 240-row picture shown 480 high, row 101 of the place reads source row 101 * 240 /
        // 480 = 50. The offset is below r.height, so the result stays below the picture's height.
        const int sy = static_cast<int>(static_cast<int64_t>(y - r.y) * gInfo.height / r.height);
        const uint32_t* src = pixels.data() + static_cast<size_t>(sy) * gInfo.width;
        uint8_t* dst = FrameBuffer.rows[y];
        if (!dst) continue;
        for (int x = std::max(0, r.x); x < std::min(width, r.x + r.width); ++x) {
            const uint32_t pixel = displayPixel(src[static_cast<int64_t>(x - r.x) * gInfo.width / r.width]);
            if (bytesPerPixel == 4)
                reinterpret_cast<uint32_t*>(dst)[x] = pixel;
            else if (bytesPerPixel == 2)
                reinterpret_cast<uint16_t*>(dst)[x] = static_cast<uint16_t>(pixel);
            else
                dst[x] = static_cast<uint8_t>(pixel);
        }
    }
    flipScreen();
}
} // namespace

int openMovie(platform::Window* window, const char* path) {
    // Releases a movie that is still open before its file and sound handles are replaced.
    closeMovie(window);
    std::string error;
    gFile = platform::openMovieFile(path, error);
    if (!gFile) {
        platform::showMessageBox("Error", "Unable to open .AVI!", platform::MessageBoxButtons::Ok,
                                 platform::MessageBoxIcon::Exclamation);
        gMovieOpen = 0;
        return 0;
    }
    gInfo = platform::movieFileInfo(gFile);
    if (gInfo.hasAudio && gInfo.audioChannels > 0)
        gMovieSound = platform::openAudioOutput(0, {16, gInfo.audioChannels, gInfo.audioRate});
    gMovieOpen = 1;
    gMovieWindow = window;
    gHaveNext = gReachedEnd = false;
    gPlayedTime = 0;
    gEndTime = 0;
    return 1;
}

void centreMovieWindow(platform::Window*) {
    // The client area is the frame of the display mode; none before a mode is set.
    const int clientWidth = FrameBuffer.pixels ? FrameBuffer.width : 0;
    const int clientHeight = FrameBuffer.pixels ? FrameBuffer.height : 0;
    int width = gInfo.width, height = gInfo.height;
    // Exceeding either limit doubles both sides: in an 800 x 600 frame a 320 x 240 movie becomes
    // 640 x 480 at (80, 60). A result larger than the frame gets negative corners, which
    // showPicture cuts.
    if (clientWidth > 400 || clientHeight > 300) {
        width *= 2;
        height *= 2;
    }
    gMovieRect = {clientWidth / 2 - width / 2, clientHeight / 2 - height / 2, width, height};
}

void toggleMoviePlayback(platform::Window* window, int flag) {
    if (!gMovieOpen) return;
    if (flag == 0 || gMoviePlaying) {
        // The time must be banked while the playing flag is still set, since playTime leaves out
        // the current run once it is clear.
        gPlayedTime = playTime();
        gMoviePlaying = 0;
        return;
    }
    gMovieWindow = window;
    gRunStart = platform::millisecondClock();
    gMoviePlaying = 1;
}

void closeMovie(platform::Window*) {
    if (!gMovieOpen) return;
    platform::closeMovieFile(gFile);
    gFile = nullptr;
    platform::closeAudio(gMovieSound);
    gMovieSound = nullptr;
    // Drops the decoded samples and pixels of a chunk that was read but not yet used.
    gNext = platform::MovieChunk{};
    gHaveNext = false;
    gMoviePlaying = 0;
    gMovieOpen = 0;
    clearFrameBuffer();
}

void serviceMovie() {
    if (!gMovieOpen || !gMoviePlaying) return;
    // Read once per call, so slow drawing cannot make further pictures due within the same loop.
    const double now = playTime();
    for (;;) {
        // A picture that is not yet due stays in gNext between calls, and nothing more is read
        // until it has been shown.
        if (!gHaveNext && !gReachedEnd) {
            platform::MovieChunkType type = platform::readMovieChunk(gFile, gNext);
            if (type == platform::MovieChunkType::End || type == platform::MovieChunkType::Error)
                gReachedEnd = true;
            else
                gHaveNext = true;
        }
        if (gReachedEnd && !gHaveNext) {
            // A read error ends the movie like a normal end. Without any picture gEndTime is still
            // 0, so the close follows at once.
            if (now >= gEndTime) closeMovie(gMovieWindow); // the end notice
            return;
        }
        // Sound is queued as soon as it is decoded: the output plays it at its own pace from the start.
        if (gNext.type == platform::MovieChunkType::Audio) {
            platform::queueAudio(gMovieSound, gNext.samples.data(), gNext.samples.size() * sizeof(int16_t));
            gHaveNext = false;
            continue;
        }
        if (gNext.time > now) return;
        // Late pictures are not skipped: each one due by now is drawn and presented in turn.
        showPicture(gNext.pixels);
        // At 15 frames per second a last picture at 2.0 s keeps the movie open until about 2.067
        // s.
        gEndTime = std::max(gEndTime, gNext.time + frameDuration());
        gHaveNext = false;
    }
}

int playMovie(const char* directory, const char* file) {
    char path[512];
    std::snprintf(path, sizeof path, "%s\\%s", directory ? directory : "", file ? file : "");
    const std::string hostPath = resolveDataPath(CDataPath::normalize(path));
    // Tests for the file first, so a missing one returns 0 without the message box of openMovie.
    std::FILE* probe = std::fopen(hostPath.c_str(), "rb");
    if (!probe) return 0;
    std::fclose(probe);

    clearFrameBuffer();
    flipScreen();
    closeMovie(gMainWindow);
    if (openMovie(gMainWindow, hostPath.c_str())) {
        centreMovieWindow(gMainWindow);
        toggleMoviePlayback(gMainWindow, 1);
    }

    platform::Thread* self = platform::currentThread();
    platform::setThreadPriority(self, platform::ThreadPriority::Idle);
    for (;;) {
        pumpMessages();
        serviceMovie();
        // After a failed open the playing flag is 0, so the loop ends on its first pass and the
        // function still returns 1.
        if (!gMoviePlaying || typedKeyAvailable() || !gMovieOpen || gQuitRequested) break;
        platform::sleepMilliseconds(20);
    }
    // Sets the level WinMain gives the main thread, not one saved before the loop.
    platform::setThreadPriority(self, platform::ThreadPriority::AboveNormal);
    closeMovie(gMainWindow);
    clearFrameBuffer();
    flipScreen();
    // Discards the key that ended the movie, so the caller does not read it as its own input.
    flushInput();
    return 1;
}
