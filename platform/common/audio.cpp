/*
 * Routes audio calls to the SDL or the headless bottom and writes WAV files. The bottom is chosen
 * when devices are listed or a stream is opened; after that the stream's own virtual methods do
 * the work, so a later change of backend does not affect open streams. The caller owns an opened
 * stream and ends it with closeAudio.
 */
#include "platform/common/audio_local.h"

#include "platform/common/backend.h"

#include <atomic>
#include <cstdio>

namespace platform {
namespace {
std::atomic<AudioBackend> gChosen{AudioBackend::Auto};

bool useHeadless() {
    // Reads the atomic once so that the whole decision rests on one value. Auto is resolved afresh
    // on each call and never stored, so it follows the running platform backend.
    AudioBackend chosen = gChosen;
    if (chosen == AudioBackend::Auto)
        chosen =
            detail::backend().kind() == BackendKind::Headless ? AudioBackend::Headless : AudioBackend::Sdl;
    return chosen == AudioBackend::Headless;
}

bool validFormat(const AudioFormat& f) {
    return (f.bits == 8 || f.bits == 16) && (f.channels == 1 || f.channels == 2) && f.rate >= 1000 &&
           f.rate <= 384000;
}

AudioStream* open(int index, bool capture, const AudioFormat& format, std::string* error) {
    // Checked before either bottom is reached, so both reject the same formats. The error pointer
    // may be null.
    if (!validFormat(format)) {
        if (error) *error = "unsupported sample format";
        return nullptr;
    }
    return useHeadless() ? detail::openHeadlessAudio(index, capture, format, error)
                         : detail::openSdlAudio(index, capture, format, error);
}

// Writes the low byte first, as WAV requires, whatever the machine's byte order: 0x01020304 is
// stored as 04 03 02 01.
void put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}
void put16(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
} // namespace

namespace detail {
bool audioIsHeadless() {
    return useHeadless();
}
} // namespace detail

void setAudioBackend(AudioBackend backend) {
    gChosen = backend;
}

std::vector<std::string> audioOutputDevices() {
    return useHeadless() ? detail::headlessAudioDevices(false) : detail::sdlAudioDevices(false);
}
std::vector<std::string> audioCaptureDevices() {
    return useHeadless() ? detail::headlessAudioDevices(true) : detail::sdlAudioDevices(true);
}

AudioStream* openAudioOutput(int index, const AudioFormat& format, std::string* error) {
    return open(index, false, format, error);
}
AudioStream* openAudioCapture(int index, const AudioFormat& format, std::string* error) {
    return open(index, true, format, error);
}

// A null stream, such as a failed open returns, is accepted here and in the calls below: it queues
// nothing, holds 0 bytes and closes without effect.
bool queueAudio(AudioStream* stream, const void* bytes, size_t size) {
    return stream && stream->queue(bytes, size);
}
size_t queuedAudioBytes(AudioStream* stream) {
    return stream ? stream->queued() : 0;
}
size_t dequeueAudio(AudioStream* stream, void* bytes, size_t size) {
    return stream ? stream->dequeue(bytes, size) : 0;
}
void clearAudio(AudioStream* stream) {
    if (stream) stream->clear();
}
void closeAudio(AudioStream* stream) {
    delete stream;
}

bool writeWavFile(const std::string& path, const AudioFormat& format, const void* bytes, size_t size) {
    // The RIFF size field has 32 bits and holds the data size plus 36, the 44 header bytes less
    // the first 8, so larger data cannot be described.
    if (size > 0xFFFFFFFFu - 36) return false;
    uint8_t header[44] = {'R', 'I', 'F', 'F', 0, 0, 0,   0,   'W', 'A', 'V', 'E', 'f', 'm', 't',
                          ' ', 16,  0,   0,   0, 1, 0,   0,   0,   0,   0,   0,   0,   0,   0,
                          0,   0,   0,   0,   0, 0, 'd', 'a', 't', 'a', 0,   0,   0,   0};
    put32(header + 4, uint32_t(36 + size));
    put16(header + 22, uint32_t(format.channels));
    put32(header + 24, uint32_t(format.rate));
    put32(header + 28, uint32_t(format.rate * format.frameBytes()));
    put16(header + 32, uint32_t(format.frameBytes()));
    put16(header + 34, uint32_t(format.bits));
    put32(header + 40, uint32_t(size));
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    // With a size of 0 the second write is skipped, so bytes may then be null.
    bool ok = std::fwrite(header, 1, sizeof header, f) == sizeof header &&
              (size == 0 || std::fwrite(bytes, 1, size, f) == size);
    // fclose comes first in the expression so that the file is closed even after a failed write.
    // It also flushes buffered data, so its own failure counts as a failed write.
    return std::fclose(f) == 0 && ok;
}

} // namespace platform
