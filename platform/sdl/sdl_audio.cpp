// SDL2 audio streams: devices opened without a callback, fed and drained through SDL's queue.
#include "platform/common/audio_local.h"

#include "platform/clock.h"

#include "platform/sdl/sdl_library.h"

#include <algorithm>
#include <mutex>
#include <string>

namespace platform {
using detail::sdl;

namespace {

bool startAudio() {
    static std::once_flag once;
    static bool started = false;
    std::call_once(once, [] {
        if (!sdl().loaded) return;
        // Audio alone (a headless run's, a test program's) leaves SIGINT and SIGTERM as they are: only
        // the window session hands them to the window, and SDL took them already when it opened.
        const char* before = sdl().SDL_GetHint(SDL_HINT_NO_SIGNAL_HANDLERS);
        const std::string kept = before ? before : "";
        sdl().SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        started = sdl().SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
        sdl().SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, before ? kept.c_str() : nullptr);
    });
    return started;
}

// Under the program's manual clock (a scripted run) an output counts as played what that clock says, as a
// headless one does, not what the device drained in real time: what the game reads back of its output
// then follows nothing but the program's clock. The device still plays every byte queued.
class ClockPacer {
  public:
    ClockPacer(int rate, size_t frameBytes) : rate_(rate), frameBytes_(frameBytes) {}
    void queued(size_t bytes) {
        advance();
        if (!started_) openNanos_ = nanos();
        started_ = true;
        pending_ += bytes;
    }
    size_t pending() {
        advance();
        return pending_;
    }
    void clear() {
        advance();
        pending_ = 0;
    }

  private:
    static int64_t nanos() { return int64_t(millisecondClock()) * 1000000; }
    void advance() {
        if (!started_) return;
        const int64_t elapsed = std::max<int64_t>(0, nanos() - openNanos_);
        const int64_t due = int64_t(static_cast<__int128>(elapsed) * rate_ / 1000000000) - playedFrames_;
        if (due <= 0) return;
        const size_t played = std::min(pending_ / frameBytes_, size_t(due)) * frameBytes_;
        pending_ -= played;
        playedFrames_ += due;
    }
    int rate_;
    size_t frameBytes_;
    bool started_ = false;
    int64_t openNanos_ = 0, playedFrames_ = 0;
    size_t pending_ = 0;
};

class SdlStream final : public AudioStream {
  public:
    SdlStream(SDL_AudioDeviceID device, bool capture, const AudioFormat& format)
        : device_(device), capture_(capture), frameBytes_(size_t(format.frameBytes())),
          pacer_(format.rate, frameBytes_) {}
    ~SdlStream() override { sdl().SDL_CloseAudioDevice(device_); }
    bool queue(const void* bytes, size_t size) override {
        if (capture_ || size % frameBytes_ != 0 || size > 0x7FFFFFFF) return false;
        if (sdl().SDL_QueueAudio(device_, bytes, Uint32(size)) != 0) return false;
        if (paused_) sdl().SDL_PauseAudioDevice(device_, 0);
        paused_ = false;
        std::lock_guard lock(mutex_);
        pacer_.queued(size);
        return true;
    }
    size_t queued() override {
        if (isManualClock() && !capture_) {
            std::lock_guard lock(mutex_);
            return pacer_.pending();
        }
        return sdl().SDL_GetQueuedAudioSize(device_) / frameBytes_ * frameBytes_;
    }
    size_t dequeue(void* bytes, size_t size) override {
        if (!capture_) return 0;
        size = size / frameBytes_ * frameBytes_;
        if (size > 0x7FFFFFFF) size = 0x7FFFFFFF / frameBytes_ * frameBytes_;
        return sdl().SDL_DequeueAudio(device_, bytes, Uint32(size));
    }
    void clear() override {
        sdl().SDL_ClearQueuedAudio(device_);
        std::lock_guard lock(mutex_);
        pacer_.clear();
    }

  private:
    SDL_AudioDeviceID device_;
    bool capture_;
    size_t frameBytes_;
    bool paused_ = true; // an output waits for its first bytes, so it does not open with silence
    std::mutex mutex_;
    ClockPacer pacer_;
};

} // namespace

namespace detail {
std::vector<std::string> sdlAudioDevices(bool capture) {
    std::vector<std::string> names;
    if (!startAudio()) return names;
    names.push_back("Default");
    const int n = sdl().SDL_GetNumAudioDevices(capture ? 1 : 0);
    for (int i = 0; i < n; ++i) {
        const char* name = sdl().SDL_GetAudioDeviceName(i, capture ? 1 : 0);
        if (name) names.push_back(name);
    }
    return names;
}

AudioStream* openSdlAudio(int index, bool capture, const AudioFormat& format, std::string* error) {
    if (!startAudio()) {
        if (error) *error = sdl().loaded ? sdl().SDL_GetError() : sdl().error;
        return nullptr;
    }
    std::string name;
    if (index > 0) {
        const auto names = sdlAudioDevices(capture);
        if (index >= int(names.size())) {
            if (error) *error = "no such audio device";
            return nullptr;
        }
        name = names[size_t(index)];
    }
    SDL_AudioSpec want{};
    want.freq = format.rate;
    want.format = format.bits == 8 ? AUDIO_U8 : AUDIO_S16LSB;
    want.channels = Uint8(format.channels);
    want.samples = 1024;
    SDL_AudioSpec have{};
    const SDL_AudioDeviceID device =
        sdl().SDL_OpenAudioDevice(index > 0 ? name.c_str() : nullptr, capture ? 1 : 0, &want, &have, 0);
    if (device == 0) {
        if (error) *error = sdl().SDL_GetError();
        return nullptr;
    }
    if (capture) sdl().SDL_PauseAudioDevice(device, 0);
    return new SdlStream(device, capture, format);
}
} // namespace detail

} // namespace platform
