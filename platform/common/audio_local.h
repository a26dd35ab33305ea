// The two bottoms of the audio streams (SDL2 and headless) behind platform/audio.h.
#pragma once

#include "platform/audio.h"

namespace platform {

struct AudioStream {
    virtual ~AudioStream() = default;
    virtual bool queue(const void* bytes, size_t size) = 0;
    virtual size_t queued() = 0;
    virtual size_t dequeue(void* bytes, size_t size) = 0;
    virtual void clear() = 0;
};

namespace detail {
// Whether the streams use the headless bottom (the mixing library then lists no devices).
bool audioIsHeadless();
std::vector<std::string> sdlAudioDevices(bool capture);
AudioStream* openSdlAudio(int index, bool capture, const AudioFormat& format, std::string* error);
std::vector<std::string> headlessAudioDevices(bool capture);
AudioStream* openHeadlessAudio(int index, bool capture, const AudioFormat& format, std::string* error);
} // namespace detail

} // namespace platform
