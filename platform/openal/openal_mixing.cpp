// OpenAL Soft devices: a context per device and a streaming source fed with block buffers.
#include "platform/mixing_audio.h"

#include "platform/common/audio_local.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <cstring>
#include <vector>

namespace platform {

struct MixingDevice {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    ALuint source = 0;
    std::vector<ALuint> buffers;
    std::vector<ALuint> free;
    ALenum format = 0;
    int rate = 0;
    int queued = 0;
};

namespace {
// The library's text for the pending error, "" when none.
std::string takeError() {
    const ALenum e = alGetError();
    if (e == AL_NO_ERROR) return "";
    const ALchar* text = alGetString(e);
    return text ? text : "unknown error";
}

bool fail(std::string* error, std::string text) {
    if (error) *error = text.empty() ? "unknown error" : std::move(text);
    return false;
}

void use(MixingDevice* d) {
    alcMakeContextCurrent(d->context);
}

// Names in a list of NUL-ended strings ended by an empty one.
std::vector<std::string> splitList(const ALCchar* list) {
    std::vector<std::string> names;
    for (const ALCchar* p = list; p && *p; p += std::strlen(p) + 1)
        names.emplace_back(p);
    return names;
}

std::vector<std::string> deviceNames() {
    const bool all = alcIsExtensionPresent(nullptr, "ALC_ENUMERATE_ALL_EXT") == ALC_TRUE;
    return splitList(alcGetString(nullptr, all ? ALC_ALL_DEVICES_SPECIFIER : ALC_DEVICE_SPECIFIER));
}
} // namespace

// Headless runs have no sound card: the library is not asked.
std::vector<std::string> mixingAudioDevices() {
    if (detail::audioIsHeadless()) return {};
    std::vector<std::string> names = deviceNames();
    if (names.empty()) return names;
    names.insert(names.begin(), "Default");
    return names;
}

MixingDevice* openMixingDevice(int index, std::string* error) {
    if (detail::audioIsHeadless()) {
        fail(error, "no device in a headless run");
        return nullptr;
    }
    std::string name;
    if (index > 0) {
        const std::vector<std::string> names = deviceNames();
        if (index > int(names.size())) {
            fail(error, "no such device");
            return nullptr;
        }
        name = names[size_t(index - 1)];
    }
    ALCdevice* device = alcOpenDevice(index > 0 ? name.c_str() : nullptr);
    if (!device) {
        fail(error, "the device cannot be opened");
        return nullptr;
    }
    ALCcontext* context = alcCreateContext(device, nullptr);
    if (!context) {
        const ALCchar* text = alcGetString(device, alcGetError(device));
        fail(error, text ? text : "no context");
        alcCloseDevice(device);
        return nullptr;
    }
    auto* d = new MixingDevice;
    d->device = device;
    d->context = context;
    return d;
}

void closeMixingDevice(MixingDevice* d) {
    if (!d) return;
    closeBlockStream(d);
    if (alcGetCurrentContext() == d->context) alcMakeContextCurrent(nullptr);
    alcDestroyContext(d->context);
    alcCloseDevice(d->device);
    delete d;
}

bool openBlockStream(MixingDevice* d, const AudioFormat& format, int blocks, std::string* error) {
    closeBlockStream(d);
    use(d);
    alGetError();
    d->format = format.bits == 8 ? (format.channels == 2 ? AL_FORMAT_STEREO8 : AL_FORMAT_MONO8)
                                 : (format.channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16);
    d->rate = format.rate;
    alGenSources(1, &d->source);
    if (std::string e = takeError(); !e.empty()) {
        d->source = 0;
        return fail(error, e);
    }
    // A stream plays as it stands: no placement, no distance, no Doppler.
    alSourcei(d->source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(d->source, AL_POSITION, 0, 0, 0);
    alSourcef(d->source, AL_ROLLOFF_FACTOR, 0);
    // Channels go straight to the matching speakers, unpanned, where the library can.
    if (alIsExtensionPresent("AL_SOFT_direct_channels")) alSourcei(d->source, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
    d->buffers.assign(size_t(blocks), 0);
    alGenBuffers(blocks, d->buffers.data());
    if (std::string e = takeError(); !e.empty()) {
        d->buffers.clear();
        closeBlockStream(d);
        return fail(error, e);
    }
    d->free = d->buffers;
    d->queued = 0;
    return true;
}

void closeBlockStream(MixingDevice* d) {
    if (!d || !d->source) return;
    use(d);
    alSourceStop(d->source);
    alSourcei(d->source, AL_BUFFER, 0);
    alDeleteSources(1, &d->source);
    if (!d->buffers.empty()) alDeleteBuffers(ALsizei(d->buffers.size()), d->buffers.data());
    alGetError();
    d->source = 0;
    d->buffers.clear();
    d->free.clear();
    d->queued = 0;
}

bool queueBlock(MixingDevice* d, const void* bytes, size_t size, std::string* error) {
    if (!d->source || d->free.empty()) return fail(error, "no free block");
    use(d);
    alGetError();
    const ALuint buffer = d->free.back();
    alBufferData(buffer, d->format, bytes, ALsizei(size), d->rate);
    alSourceQueueBuffers(d->source, 1, &buffer);
    if (std::string e = takeError(); !e.empty()) return fail(error, e);
    d->free.pop_back();
    ++d->queued;
    return true;
}

int takePlayedBlocks(MixingDevice* d) {
    if (!d->source) return 0;
    use(d);
    ALint processed = 0;
    alGetSourcei(d->source, AL_BUFFERS_PROCESSED, &processed);
    int taken = 0;
    for (; taken < processed; ++taken) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(d->source, 1, &buffer);
        if (alGetError() != AL_NO_ERROR) break;
        d->free.push_back(buffer);
        --d->queued;
    }
    return taken;
}

int queuedBlocks(MixingDevice* d) {
    return d->source ? d->queued : 0;
}

bool playBlockStream(MixingDevice* d, std::string* error) {
    if (!d->source) return fail(error, "no stream");
    use(d);
    alGetError();
    ALint state = 0;
    alGetSourcei(d->source, AL_SOURCE_STATE, &state);
    if (state != AL_PLAYING) alSourcePlay(d->source);
    if (std::string e = takeError(); !e.empty()) return fail(error, e);
    return true;
}

bool stopBlockStream(MixingDevice* d, std::string* error) {
    if (!d->source) return true;
    use(d);
    alGetError();
    alSourceStop(d->source);
    alSourcei(d->source, AL_BUFFER, 0); // unqueues every block
    if (std::string e = takeError(); !e.empty()) return fail(error, e);
    d->free = d->buffers;
    d->queued = 0;
    return true;
}

} // namespace platform
