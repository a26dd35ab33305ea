// Headless audio: an output that plays its queue by the platform clock and keeps what it played, and a
// capture that hands out what a test queued.
#include "platform/clock.h"
#include "platform/common/audio_local.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

namespace platform {
namespace {

// Simulates audio devices in memory, with the platform clock standing in for the sound card.
// Opening an output creates a shared state that both the stream and a process-wide list hold, so
// its record can still be read after the stream is closed. No thread plays anything: each stream
// call or query first runs a catch-up step that moves the due frames from the queue into the
// record. Captures have no state of their own beyond a frame size and draw from one common byte
// buffer that tests fill.
struct OutputState {
    std::mutex mutex;
    HeadlessAudioOutput record;
    int number = 0;
    int64_t openNanos = 0;
    std::vector<uint8_t> queue;
    size_t readPos = 0;
    bool starving = false;
    bool dumped = false;
    bool started = false; // the clock runs from the first queued bytes
    bool dumping = false;
    std::string dumpFolder;
    std::vector<uint8_t> everyQueued; // what the dump writes: every byte queued, in order
};

// Guards the globals below. Code needing this lock and an output's own mutex takes this one first;
// the opposite order could deadlock against headlessAudioOutputs.
std::mutex gRegistryMutex;
std::vector<std::shared_ptr<OutputState>> gOutputs;
std::vector<uint8_t> gCaptureBytes;
int gOutputDevices = 1, gCaptureDevices = 1;
std::vector<AudioFormat> gRefused;
int gNextNumber = 0;
bool gExitHook = false;

// Without a usable counter the millisecond clock is scaled up instead. The floating-point product
// avoids 64-bit overflow: 25000000 counts at 10 MHz become 2500000000 ns.
int64_t clockNanos() {
    const int64_t frequency = counterFrequency();
    if (frequency <= 0) return int64_t(millisecondClock()) * 1000000;
    return int64_t(static_cast<long double>(readCounter()) * 1e9L / static_cast<long double>(frequency));
}

// Plays the frames that are due by the clock: queued ones first, silence for the rest. Holds s.mutex.
void advance(OutputState& s) {
    if (!s.record.open || !s.started) return;
    const int frameBytes = s.record.format.frameBytes();
    // A clock reading earlier than openNanos counts as no time passed, so playback never runs
    // backwards.
    const int64_t elapsed = std::max<int64_t>(0, clockNanos() - s.openNanos);
    // Due frames come from the total since the start minus those already played, so rounding never
    // accumulates. At 22050 Hz, 100 ms in with 2000 frames played, 2205 - 2000 = 205 are due. The
    // 128-bit product matters because 64 bits would overflow after about 4.8 days at that rate.
    const int64_t due =
        int64_t(static_cast<__int128>(elapsed) * s.record.format.rate / 1000000000) - s.record.playedFrames;
    if (due <= 0) return;
    const int64_t available = int64_t((s.queue.size() - s.readPos) / size_t(frameBytes));
    const int64_t fromQueue = std::min(due, available);
    if (fromQueue > 0) {
        const size_t bytes = size_t(fromQueue) * size_t(frameBytes);
        s.record.played.insert(s.record.played.end(), s.queue.begin() + long(s.readPos),
                               s.queue.begin() + long(s.readPos + bytes));
        s.readPos += bytes;
        s.starving = false;
        // Played bytes are dropped only once they are over 64 KiB and more than half of the queue,
        // which keeps the cost of shifting the rest low. With readPos 70000 of 100000 bytes, the
        // remaining 30000 move to the front.
        if (s.readPos > 65536 && s.readPos * 2 > s.queue.size()) {
            s.queue.erase(s.queue.begin(), s.queue.begin() + long(s.readPos));
            s.readPos = 0;
        }
    }
    const int64_t silent = due - fromQueue;
    if (silent > 0) {
        // A stretch of silence counts once however many calls it spans, until queued frames play
        // again. With 205 due and 150 available, 150 play, 55 are silent and one underrun is
        // added.
        if (!s.starving) ++s.record.underruns;
        s.starving = true;
        // Unsigned 8-bit samples rest at 0x80, the middle of their range; signed 16-bit ones rest
        // at zero.
        s.record.played.insert(s.record.played.end(), size_t(silent) * size_t(frameBytes),
                               s.record.format.bits == 8 ? 0x80 : 0);
    }
    // Silence counts as played too, otherwise the same elapsed time would fall due again on the
    // next call.
    s.record.playedFrames += due;
}

// Writes the output once into MORVALE_AUDIO_DUMP. Holds s.mutex.
void dump(OutputState& s) {
    if (s.dumped || !s.dumping) return;
    // Set before writing, so the destructor and the exit hook together write at most once, and a
    // failed write is not retried.
    s.dumped = true;
    const std::string path = s.dumpFolder + "/output-" + std::to_string(s.number) + ".wav";
    writeWavFile(path, s.record.format, s.everyQueued.data(), s.everyQueued.size());
}

void dumpAtExit() {
    std::lock_guard registry(gRegistryMutex);
    for (auto& s : gOutputs) {
        std::lock_guard lock(s->mutex);
        if (s->record.open) dump(*s);
    }
}

class HeadlessOutput final : public AudioStream {
  public:
    explicit HeadlessOutput(std::shared_ptr<OutputState> state) : s_(std::move(state)) {}
    ~HeadlessOutput() override {
        std::lock_guard lock(s_->mutex);
        // Must run before open is cleared, because advance ignores a closed record and the last
        // due frames would be missing from it.
        advance(*s_);
        dump(*s_);
        s_->record.open = false;
        s_->queue.clear();
        s_->readPos = 0;
    }
    bool queue(const void* bytes, size_t size) override {
        std::lock_guard lock(s_->mutex);
        // Partial frames are refused before anything changes, so the queue holds whole frames and
        // readPos stays on a frame boundary.
        if (size % size_t(s_->record.format.frameBytes()) != 0) return false;
        // Time passed so far is charged to the old queue contents. Appending first would let the
        // new bytes fill a gap that has already gone by as silence.
        advance(*s_);
        // The clock starts here rather than at opening, so the wait before the first bytes is
        // neither recorded as silence nor counted as an underrun.
        if (!s_->started) s_->openNanos = clockNanos();
        s_->started = true;
        const auto* p = static_cast<const uint8_t*>(bytes);
        s_->queue.insert(s_->queue.end(), p, p + size);
        if (s_->dumping) s_->everyQueued.insert(s_->everyQueued.end(), p, p + size);
        return true;
    }
    size_t queued() override {
        std::lock_guard lock(s_->mutex);
        advance(*s_);
        return s_->queue.size() - s_->readPos;
    }
    size_t dequeue(void*, size_t) override { return 0; }
    void clear() override {
        std::lock_guard lock(s_->mutex);
        // Frames due before the clear still count as played; only the rest is dropped. The dump
        // keeps the dropped bytes, since everyQueued is untouched.
        advance(*s_);
        s_->queue.clear();
        s_->readPos = 0;
    }

  private:
    std::shared_ptr<OutputState> s_;
};

class HeadlessCapture final : public AudioStream {
  public:
    explicit HeadlessCapture(const AudioFormat& format) : frameBytes_(size_t(format.frameBytes())) {}
    bool queue(const void*, size_t) override { return false; }
    size_t queued() override {
        std::lock_guard lock(gRegistryMutex);
        // Rounds down to whole frames: 10 bytes with 4-byte frames report 8, and the other 2 wait
        // for more to arrive.
        return gCaptureBytes.size() / frameBytes_ * frameBytes_;
    }
    size_t dequeue(void* bytes, size_t size) override {
        std::lock_guard lock(gRegistryMutex);
        // Both the caller's size and the bytes at hand limit the count, which is then cut to whole
        // frames, so a read never splits one.
        const size_t n = std::min(size, gCaptureBytes.size()) / frameBytes_ * frameBytes_;
        std::memcpy(bytes, gCaptureBytes.data(), n);
        gCaptureBytes.erase(gCaptureBytes.begin(), gCaptureBytes.begin() + long(n));
        return n;
    }
    void clear() override {
        std::lock_guard lock(gRegistryMutex);
        gCaptureBytes.clear();
    }

  private:
    size_t frameBytes_;
};

} // namespace

namespace detail {
// Index 0 is "Default", the next "Headless 1" and so on; a count of zero gives an empty list.
std::vector<std::string> headlessAudioDevices(bool capture) {
    std::lock_guard lock(gRegistryMutex);
    const int n = capture ? gCaptureDevices : gOutputDevices;
    std::vector<std::string> names;
    for (int i = 0; i < n; ++i)
        names.push_back(i == 0 ? "Default" : "Headless " + std::to_string(i));
    return names;
}

// The caller owns the returned stream. Index and refused formats are checked before any state is
// created, so a failed open uses up no number and leaves no record.
AudioStream* openHeadlessAudio(int index, bool capture, const AudioFormat& format, std::string* error) {
    std::lock_guard registry(gRegistryMutex);
    if (index < 0 || index >= (capture ? gCaptureDevices : gOutputDevices)) {
        if (error) *error = "no such audio device";
        return nullptr;
    }
    for (const AudioFormat& f : gRefused)
        if (capture && f.bits == format.bits && f.channels == format.channels && f.rate == format.rate) {
            if (error) *error = "format refused";
            return nullptr;
        }
    if (capture) return new HeadlessCapture(format);
    auto state = std::make_shared<OutputState>();
    state->record.format = format;
    state->record.open = true;
    // Numbers are not reused, even after clearHeadlessAudioOutputs, so dump names stay distinct
    // within a process.
    state->number = gNextNumber++;
    const char* dumpFolder = std::getenv("MORVALE_AUDIO_DUMP");
    state->dumping = dumpFolder && *dumpFolder;
    if (state->dumping) state->dumpFolder = dumpFolder;
    gOutputs.push_back(state);
    // One handler covers all outputs, so it is registered only on the first output open.
    if (!gExitHook) {
        gExitHook = true;
        std::atexit(dumpAtExit);
    }
    return new HeadlessOutput(state);
}
} // namespace detail

// Returns copies, so the caller can examine them without a lock while streams go on playing.
std::vector<HeadlessAudioOutput> headlessAudioOutputs() {
    std::lock_guard registry(gRegistryMutex);
    std::vector<HeadlessAudioOutput> out;
    for (auto& s : gOutputs) {
        std::lock_guard lock(s->mutex);
        advance(*s);
        out.push_back(s->record);
    }
    return out;
}

void clearHeadlessAudioOutputs() {
    std::lock_guard registry(gRegistryMutex);
    for (auto it = gOutputs.begin(); it != gOutputs.end();) {
        std::lock_guard lock((*it)->mutex);
        if (!(*it)->record.open) {
            it = gOutputs.erase(it);
        } else {
            // Catches up before emptying, so sound already due does not appear in the next record.
            // playedFrames must stay, because advance subtracts it from the total elapsed frames;
            // at zero, the whole past would play again.
            advance(**it);
            (*it)->record.played.clear();
            ++it;
        }
    }
}

// The bytes may be queued before a capture is opened; they stay until some capture takes or clears
// them.
void queueHeadlessCapture(const void* bytes, size_t size) {
    std::lock_guard lock(gRegistryMutex);
    const auto* p = static_cast<const uint8_t*>(bytes);
    gCaptureBytes.insert(gCaptureBytes.end(), p, p + size);
}

// The counts are read only when listing and opening, so streams already open carry on.
void setHeadlessAudioDevices(int outputs, int captures) {
    std::lock_guard lock(gRegistryMutex);
    gOutputDevices = outputs;
    gCaptureDevices = captures;
}

// Replaces the earlier list; an empty one refuses nothing.
void setHeadlessCaptureRefused(std::vector<AudioFormat> refused) {
    std::lock_guard lock(gRegistryMutex);
    gRefused = std::move(refused);
}

} // namespace platform
