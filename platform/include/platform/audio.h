// Audio streams: an output that plays queued PCM bytes and a capture that collects recorded bytes, each at
// the exact format asked for (the backend converts). A window session uses SDL2 (SDL_AUDIODRIVER picks its
// driver); headless runs use an output that plays by the platform clock and a capture that tests fill.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// 8-bit samples are unsigned, 16-bit samples signed little-endian; channels interleaved.
struct AudioFormat {
    int bits = 16;
    int channels = 2;
    int rate = 22050;
    int frameBytes() const { return bits / 8 * channels; }
};

struct AudioStream; // opaque

// The devices of the machine, the system default first ("Default"), then the named ones. Empty when
// there is no audio at all (the program is then silent). Main thread.
std::vector<std::string> audioOutputDevices();
std::vector<std::string> audioCaptureDevices();

// Opens device `index` of its list at that format; null with the reason in `error` when it cannot. An
// output starts playing with its first queued bytes (silence whenever its queue runs dry); a capture
// starts recording at once.
AudioStream* openAudioOutput(int index, const AudioFormat& format, std::string* error = nullptr);
AudioStream* openAudioCapture(int index, const AudioFormat& format, std::string* error = nullptr);
// Output: appends whole frames to the queue. False when the stream refused them.
bool queueAudio(AudioStream* stream, const void* bytes, size_t size);
// Output: bytes queued and not played yet. Capture: bytes recorded and not taken yet.
size_t queuedAudioBytes(AudioStream* stream);
// Capture: takes up to `size` recorded bytes (whole frames); the count taken.
size_t dequeueAudio(AudioStream* stream, void* bytes, size_t size);
// Drops whatever is queued (output) or recorded (capture).
void clearAudio(AudioStream* stream);
// Ends the stream; null is allowed. An output's unplayed bytes are dropped.
void closeAudio(AudioStream* stream);
// Any thread may use a stream, one call at a time per stream.

// Which bottom the streams use: chosen once from the platform's backend unless a test picks one.
enum class AudioBackend { Auto, Sdl, Headless };
void setAudioBackend(AudioBackend backend);

// Headless test hooks. The output plays rate x elapsed-clock frames from its queue; frames due while the
// queue is empty are silence and count as an underrun (one per stretch). Everything it played, silence
// included, is kept; with MORVALE_AUDIO_DUMP naming a folder (when the output opens) every byte queued on
// it is written there as "output-<n>.wav" (n counting the outputs from 0) when it closes or the program
// ends.
struct HeadlessAudioOutput {
    AudioFormat format;
    std::vector<uint8_t> played;
    int64_t playedFrames = 0;
    int underruns = 0;
    bool open = false;
};
// The outputs opened so far in this process (closed ones included), in opening order. Each call brings
// the open ones up to the clock first.
std::vector<HeadlessAudioOutput> headlessAudioOutputs();
void clearHeadlessAudioOutputs();
// Bytes the headless capture delivers next (whole frames of the format it is opened with).
void queueHeadlessCapture(const void* bytes, size_t size);
// Devices the headless lists show (default: one output and one capture, "Default"); tests may set none.
void setHeadlessAudioDevices(int outputs, int captures);
// Headless opens at these formats fail, as a device that cannot take them would.
void setHeadlessCaptureRefused(std::vector<AudioFormat> refused);

// Writes interleaved PCM as a RIFF WAVE file. False when it cannot be written.
bool writeWavFile(const std::string& path, const AudioFormat& format, const void* bytes, size_t size);

} // namespace platform
