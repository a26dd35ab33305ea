// OpenAL Soft devices: a context per device and a streaming source fed with block buffers.
#include "platform/mixing_audio.h"

#include "platform/common/audio_local.h"
#include "platform/common/bound_library.h"
#include "platform/input_script.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <AL/efx.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <vector>

// clang-format off
#define MORVALE_OPENAL_FUNCTIONS(X)                                                                          \
    X(alBufferData) X(alDeleteBuffers) X(alDeleteSources) X(alDistanceModel) X(alGenBuffers)                 \
    X(alGenSources) X(alGetBufferi) X(alGetError) X(alGetProcAddress) X(alGetSourcef) X(alGetSourcei)        \
    X(alGetString) X(alIsExtensionPresent) X(alListener3f) X(alListenerfv) X(alSource3f) X(alSource3i)       \
    X(alSourcePlay) X(alSourceQueueBuffers) X(alSourceStop) X(alSourceUnqueueBuffers) X(alSourcef)           \
    X(alSourcei) X(alSpeedOfSound) X(alcCloseDevice) X(alcCreateContext) X(alcDestroyContext)                \
    X(alcGetCurrentContext) X(alcGetError) X(alcGetString) X(alcIsExtensionPresent)                          \
    X(alcMakeContextCurrent) X(alcOpenDevice)
// clang-format on

namespace platform {
namespace {
// OpenAL, opened at the first device listed or opened (platform/common/bound_library.h).
MORVALE_BOUND_TABLE_TYPE(SOpenAl, MORVALE_OPENAL_FUNCTIONS)
// The soname of every OpenAL 1.x library.
MORVALE_BOUND_TABLE(SOpenAl, openal, "libopenal.so.1", MORVALE_OPENAL_FUNCTIONS)
} // namespace

// One sample buffer made by createMixingBuffer. The voice count decides how writeMixingBuffer may
// change it: at 0 the whole buffer is loaded anew, above 0 it must be patched in place.
// createMixingVoice raises the count and destroyMixingVoice lowers it, so it matches the entries
// of voiceBuffer that name this buffer.
struct MixingBufferInfo {
    ALenum format = 0;
    int rate = 0;
    std::vector<uint8_t> bytes; // what the library holds, for patching without the extension
    int voices = 0;             // sources that hold the buffer
};

// One open device with its block stream, if there is one, and its voices. While a stream is open,
// free.size() + queued equals buffers.size(): with 4 blocks and 3 of them queued, one is free. A
// source of 0 means that no stream is open.
struct MixingDevice {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    ALuint source = 0;
    std::vector<ALuint> buffers;
    std::vector<ALuint> free;
    ALenum format = 0;
    int rate = 0;
    int queued = 0;
    // Voices mixed by the library.
    std::map<ALuint, MixingBufferInfo> sampleBuffers;
    // Holds voices of both kinds, so the methods look here to tell whether a voice exists. 0 is
    // never the name of an OpenAL buffer, so a queue voice matches no entry of sampleBuffers.
    std::map<ALuint, ALuint> voiceBuffer; // source -> buffer (0 for a queue voice)
    struct Queue {
        ALenum format = 0;
        int rate = 0, frameBytes = 1;
        std::vector<std::pair<ALuint, int>> queued; // buffers and their frames, oldest first
        // Buffers that have been played and taken back; the next block goes into one of these
        // before a new one is made.
        std::vector<ALuint> spare;
    };
    // A voice with an entry here has one in voiceBuffer too. The entry keeps the voice from
    // looping and owns the buffers that go with it.
    std::map<ALuint, Queue> queues;               // queue voices
    PFNALBUFFERSUBDATASOFTPROC subData = nullptr; // patches a buffer in use, where the library can
    // The reverb: one effect in one slot every voice sends to (0 without the extension).
    ALuint effect = 0, slot = 0;
};

namespace {
// The library's text for the pending error, "" when none.
std::string takeError() {
    // Reading the error clears it, and OpenAL keeps the first one until it is read. One check
    // after a run of calls therefore reports the first that failed, as long as an older error was
    // cleared before the run; the bare alGetError() calls in the methods below do that.
    const ALenum e = openal().alGetError();
    if (e == AL_NO_ERROR) return "";
    const ALchar* text = openal().alGetString(e);
    return text ? text : "unknown error";
}

// Returns false so that a caller can return the call itself; methods that give a name or a number
// follow it with a comma and 0 or -1. A null `error` drops the text.
bool fail(std::string* error, std::string text) {
    if (error) *error = text.empty() ? "unknown error" : std::move(text);
    return false;
}

// OpenAL calls act on the current context, and each device has its own. A method comes through
// here before it touches sources or buffers, or their names would be looked up in the context of
// whichever device was used last.
void use(MixingDevice* d) {
    openal().alcMakeContextCurrent(d->context);
}

// Names in a list of NUL-ended strings ended by an empty one.
std::vector<std::string> splitList(const ALCchar* list) {
    std::vector<std::string> names;
    // Each step passes a name and its NUL: "A", NUL, "BC", NUL, NUL gives A at 0 and BC at 2, then
    // stops at 5. A null list gives no names.
    for (const ALCchar* p = list; p && *p; p += std::strlen(p) + 1)
        names.emplace_back(p);
    return names;
}

std::vector<std::string> deviceNames() {
    // openMixingDevice counts its index in this same list, so the numbering holds only while both
    // it and mixingAudioDevices get their names here.
    const bool all = openal().alcIsExtensionPresent(nullptr, "ALC_ENUMERATE_ALL_EXT") == ALC_TRUE;
    return splitList(openal().alcGetString(nullptr, all ? ALC_ALL_DEVICES_SPECIFIER : ALC_DEVICE_SPECIFIER));
}

// Anything other than 8 bits is taken as 16, and anything other than two channels as mono.
ALenum formatOf(const AudioFormat& f) {
    return f.bits == 8 ? (f.channels == 2 ? AL_FORMAT_STEREO8 : AL_FORMAT_MONO8)
                       : (f.channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16);
}

// The effects extension's entry points, looked up once a context is current.
struct Efx {
    LPALGENEFFECTS genEffects = nullptr;
    LPALDELETEEFFECTS deleteEffects = nullptr;
    LPALEFFECTI effecti = nullptr;
    LPALEFFECTF effectf = nullptr;
    LPALGENAUXILIARYEFFECTSLOTS genSlots = nullptr;
    LPALDELETEAUXILIARYEFFECTSLOTS deleteSlots = nullptr;
    LPALAUXILIARYEFFECTSLOTI sloti = nullptr;
    LPALAUXILIARYEFFECTSLOTF slotf = nullptr;
};

// True only when the extension is there and every entry point was found, so a caller need not test
// them one by one. The device's context must be current already; this method does not see to it.
bool loadEfx(MixingDevice* d, Efx* e) {
    if (openal().alcIsExtensionPresent(d->device, "ALC_EXT_EFX") != ALC_TRUE) return false;
    e->genEffects = reinterpret_cast<LPALGENEFFECTS>(openal().alGetProcAddress("alGenEffects"));
    e->deleteEffects = reinterpret_cast<LPALDELETEEFFECTS>(openal().alGetProcAddress("alDeleteEffects"));
    e->effecti = reinterpret_cast<LPALEFFECTI>(openal().alGetProcAddress("alEffecti"));
    e->effectf = reinterpret_cast<LPALEFFECTF>(openal().alGetProcAddress("alEffectf"));
    e->genSlots =
        reinterpret_cast<LPALGENAUXILIARYEFFECTSLOTS>(openal().alGetProcAddress("alGenAuxiliaryEffectSlots"));
    e->deleteSlots = reinterpret_cast<LPALDELETEAUXILIARYEFFECTSLOTS>(
        openal().alGetProcAddress("alDeleteAuxiliaryEffectSlots"));
    e->sloti =
        reinterpret_cast<LPALAUXILIARYEFFECTSLOTI>(openal().alGetProcAddress("alAuxiliaryEffectSloti"));
    e->slotf =
        reinterpret_cast<LPALAUXILIARYEFFECTSLOTF>(openal().alGetProcAddress("alAuxiliaryEffectSlotf"));
    return e->genEffects && e->deleteEffects && e->effecti && e->effectf && e->genSlots && e->deleteSlots &&
           e->sloti && e->slotf;
}

void destroyReverb(MixingDevice* d) {
    Efx e;
    if (!d->slot || !loadEfx(d, &e)) return;
    // OpenAL refuses to delete a slot that a source still sends to, so each voice lets go of it
    // first.
    for (const auto& [voice, buffer] : d->voiceBuffer)
        openal().alSource3i(voice, AL_AUXILIARY_SEND_FILTER, AL_EFFECTSLOT_NULL, 0, AL_FILTER_NULL);
    e.sloti(d->slot, AL_EFFECTSLOT_EFFECT, AL_EFFECT_NULL);
    e.deleteSlots(1, &d->slot);
    e.deleteEffects(1, &d->effect);
    openal().alGetError();
    d->slot = d->effect = 0;
}
} // namespace

namespace {
// Headless runs have no sound card, and a run at a fixed frame step plays by the program's clock, where
// the library's voices would play by the wall clock: in neither is the library asked.
bool libraryUnused() {
    return detail::audioIsHeadless() || fixedStep() > 0.0;
}
} // namespace

std::vector<std::string> mixingAudioDevices() {
    if (libraryUnused() || !openal().loaded) return {};
    std::vector<std::string> names = deviceNames();
    if (names.empty()) return names;
    // The added name takes index 0 and the library's own names start at 1, which is the numbering
    // openMixingDevice expects. An empty list stays empty, so no default is offered where the
    // library names no device.
    names.insert(names.begin(), "Default");
    return names;
}

MixingDevice* openMixingDevice(int index, std::string* error) {
    if (libraryUnused()) {
        fail(error, "no device in a headless or fixed-step run");
        return nullptr;
    }
    if (!openal().loaded) {
        fail(error, openal().error);
        return nullptr;
    }
    std::string name;
    // Index 0 or below opens the system's default device through a null name. With the names A and
    // B, index 2 takes names[1], which is B, and index 3 is refused.
    if (index > 0) {
        const std::vector<std::string> names = deviceNames();
        if (index > int(names.size())) {
            fail(error, "no such device");
            return nullptr;
        }
        name = names[size_t(index - 1)];
    }
    ALCdevice* device = openal().alcOpenDevice(index > 0 ? name.c_str() : nullptr);
    if (!device) {
        fail(error, "the device cannot be opened");
        return nullptr;
    }
    ALCcontext* context = openal().alcCreateContext(device, nullptr);
    if (!context) {
        // The reason has to be read while the device is still open.
        const ALCchar* text = openal().alcGetString(device, openal().alcGetError(device));
        fail(error, text ? text : "no context");
        openal().alcCloseDevice(device);
        return nullptr;
    }
    auto* d = new MixingDevice;
    d->device = device;
    d->context = context;
    use(d);
    // subData stays null without the extension, and writeMixingBuffer then refuses to change a
    // buffer that a voice holds.
    if (openal().alIsExtensionPresent("AL_SOFT_buffer_sub_data") == AL_TRUE)
        d->subData =
            reinterpret_cast<PFNALBUFFERSUBDATASOFTPROC>(openal().alGetProcAddress("alBufferSubDataSOFT"));
    // The world is measured in the game's units: distances fall off from each voice's own near distance.
    openal().alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    openal().alGetError();
    return d;
}

// Takes things down from the user to the used: voices go before the buffers and the reverb slot
// they hold, because OpenAL will not delete either while in use, and all of these go before the
// context and the device. Null is accepted.
void closeMixingDevice(MixingDevice* d) {
    if (!d) return;
    closeBlockStream(d);
    use(d);
    // Each call erases its entry from the map, which is what ends the loop, so the first entry is
    // looked up afresh every time.
    while (!d->voiceBuffer.empty())
        destroyMixingVoice(d, d->voiceBuffer.begin()->first);
    while (!d->sampleBuffers.empty())
        destroyMixingBuffer(d, d->sampleBuffers.begin()->first);
    destroyReverb(d);
    // OpenAL wants a context released before it is destroyed.
    if (openal().alcGetCurrentContext() == d->context) openal().alcMakeContextCurrent(nullptr);
    openal().alcDestroyContext(d->context);
    openal().alcCloseDevice(d->device);
    delete d;
}

// Makes one source and a fixed set of buffers, all free at first, after closing any stream already
// open on the device. From then on buffers go round: queueBlock fills and queues one,
// takePlayedBlocks brings it back to `free`.
bool openBlockStream(MixingDevice* d, const AudioFormat& format, int blocks, std::string* error) {
    closeBlockStream(d);
    use(d);
    openal().alGetError();
    d->format = formatOf(format);
    d->rate = format.rate;
    openal().alGenSources(1, &d->source);
    if (std::string e = takeError(); !e.empty()) {
        d->source = 0;
        return fail(error, e);
    }
    // A stream plays as it stands: no placement, no distance, no Doppler.
    openal().alSourcei(d->source, AL_SOURCE_RELATIVE, AL_TRUE);
    openal().alSource3f(d->source, AL_POSITION, 0, 0, 0);
    openal().alSourcef(d->source, AL_ROLLOFF_FACTOR, 0);
    // Channels go straight to the matching speakers, unpanned, where the library can.
    if (openal().alIsExtensionPresent("AL_SOFT_direct_channels"))
        openal().alSourcei(d->source, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
    d->buffers.assign(size_t(blocks), 0);
    openal().alGenBuffers(blocks, d->buffers.data());
    if (std::string e = takeError(); !e.empty()) {
        // No buffers were made, so the list is emptied before closeBlockStream, which would
        // otherwise try to delete them. The error text is already in `e`, since closing clears the
        // pending error.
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
    // A queued buffer cannot be deleted, so the source is stopped, emptied and deleted before its
    // buffers.
    openal().alSourceStop(d->source);
    openal().alSourcei(d->source, AL_BUFFER, 0);
    openal().alDeleteSources(1, &d->source);
    if (!d->buffers.empty()) openal().alDeleteBuffers(ALsizei(d->buffers.size()), d->buffers.data());
    openal().alGetError();
    d->source = 0;
    d->buffers.clear();
    d->free.clear();
    d->queued = 0;
}

// alBufferData copies the bytes, so the caller may reuse its memory on return. When every buffer
// is queued the call fails until takePlayedBlocks frees one.
bool queueBlock(MixingDevice* d, const void* bytes, size_t size, std::string* error) {
    if (!d->source || d->free.empty()) return fail(error, "no free block");
    use(d);
    openal().alGetError();
    const ALuint buffer = d->free.back();
    openal().alBufferData(buffer, d->format, bytes, ALsizei(size), d->rate);
    openal().alSourceQueueBuffers(d->source, 1, &buffer);
    if (std::string e = takeError(); !e.empty()) return fail(error, e);
    d->free.pop_back();
    ++d->queued;
    return true;
}

int takePlayedBlocks(MixingDevice* d) {
    if (!d->source) return 0;
    use(d);
    ALint processed = 0;
    // Only blocks played to their end count as processed. With 3 queued and 2 processed, both go
    // back to `free`, `queued` falls to 1 and the result is 2.
    openal().alGetSourcei(d->source, AL_BUFFERS_PROCESSED, &processed);
    int taken = 0;
    for (; taken < processed; ++taken) {
        ALuint buffer = 0;
        openal().alSourceUnqueueBuffers(d->source, 1, &buffer);
        if (openal().alGetError() != AL_NO_ERROR) break;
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
    openal().alGetError();
    ALint state = 0;
    openal().alGetSourcei(d->source, AL_SOURCE_STATE, &state);
    // Playing a source that is already playing would start it again from the head of its queue. A
    // source that ran out of blocks has stopped by itself and needs this call again; played blocks
    // not yet taken back would then be heard a second time.
    if (state != AL_PLAYING) openal().alSourcePlay(d->source);
    if (std::string e = takeError(); !e.empty()) return fail(error, e);
    return true;
}

bool stopBlockStream(MixingDevice* d, std::string* error) {
    if (!d->source) return true;
    use(d);
    openal().alGetError();
    openal().alSourceStop(d->source);
    openal().alSourcei(d->source, AL_BUFFER, 0); // unqueues every block
    if (std::string e = takeError(); !e.empty()) return fail(error, e);
    // Blocks not yet heard are dropped as well, and takePlayedBlocks will not count any of them.
    d->free = d->buffers;
    d->queued = 0;
    return true;
}

// Voices mixed by the library.

unsigned createMixingBuffer(MixingDevice* d, const AudioFormat& format, const void* bytes, size_t size,
                            std::string* error) {
    use(d);
    openal().alGetError();
    ALuint buffer = 0;
    openal().alGenBuffers(1, &buffer);
    if (std::string e = takeError(); !e.empty()) return fail(error, e), 0u;
    MixingBufferInfo info;
    info.format = formatOf(format);
    info.rate = format.rate;
    // 8-bit samples are unsigned with silence at 128, 16-bit ones signed with silence at 0. Null
    // `bytes` therefore gives a silent buffer of the asked size, to be filled by
    // writeMixingBuffer.
    info.bytes.assign(size, format.bits == 8 ? 0x80 : 0);
    if (bytes) std::memcpy(info.bytes.data(), bytes, size);
    openal().alBufferData(buffer, info.format, info.bytes.data(), ALsizei(size), format.rate);
    if (std::string e = takeError(); !e.empty()) {
        openal().alDeleteBuffers(1, &buffer);
        return fail(error, e), 0u;
    }
    d->sampleBuffers[buffer] = std::move(info);
    return buffer;
}

bool writeMixingBuffer(MixingDevice* d, unsigned buffer, size_t offset, const void* bytes, size_t size,
                       std::string* error) {
    auto it = d->sampleBuffers.find(buffer);
    if (it == d->sampleBuffers.end()) return fail(error, "no such buffer");
    MixingBufferInfo& info = it->second;
    // Subtracting avoids a sum that could wrap round for a huge size. In a buffer of 100 bytes,
    // offset 90 leaves 10, so a size of 11 is refused.
    if (offset > info.bytes.size() || size > info.bytes.size() - offset)
        return fail(error, "outside the buffer");
    std::memcpy(info.bytes.data() + offset, bytes, size);
    use(d);
    openal().alGetError();
    // OpenAL takes no new load for a buffer attached to a source, even a stopped one, so this way
    // is open only while no voice holds it.
    if (info.voices == 0) {
        openal().alBufferData(buffer, info.format, info.bytes.data(), ALsizei(info.bytes.size()), info.rate);
    } else if (d->subData) {
        // The patch must cover whole frames.
        ALint frame = 1;
        openal().alGetBufferi(buffer, AL_CHANNELS, &frame);
        ALint bits = 16;
        openal().alGetBufferi(buffer, AL_BITS, &bits);
        const size_t frameBytes = size_t(std::max(1, frame * bits / 8));
        // Rounds the start down and the end up, taking the extra bytes from the copy. With 4-byte
        // frames, offset 6 and size 3 give start 4 and end 12, so bytes 4 to 11 are sent.
        const size_t start = offset / frameBytes * frameBytes;
        const size_t end =
            std::min(info.bytes.size(), (offset + size + frameBytes - 1) / frameBytes * frameBytes);
        d->subData(buffer, info.format, info.bytes.data() + start, ALsizei(start), ALsizei(end - start));
    } else {
        return fail(error, "the library cannot change a buffer a voice holds");
    }
    if (std::string e = takeError(); !e.empty()) return fail(error, e);
    return true;
}

void destroyMixingBuffer(MixingDevice* d, unsigned buffer) {
    auto it = d->sampleBuffers.find(buffer);
    if (it == d->sampleBuffers.end()) return;
    use(d);
    // Voices holding the buffer are destroyed with it, since OpenAL will not delete a buffer in
    // use. `v` moves on first, because destroyMixingVoice erases the entry it stood on.
    for (auto v = d->voiceBuffer.begin(); v != d->voiceBuffer.end();)
        if (v->second == buffer) {
            const ALuint voice = v->first;
            ++v;
            destroyMixingVoice(d, voice);
        } else {
            ++v;
        }
    ALuint id = buffer;
    openal().alDeleteBuffers(1, &id);
    openal().alGetError();
    // Erased last, because destroyMixingVoice still lowers the voice count in this entry.
    d->sampleBuffers.erase(it);
}

unsigned createMixingVoice(MixingDevice* d, unsigned buffer, std::string* error) {
    auto it = d->sampleBuffers.find(buffer);
    if (it == d->sampleBuffers.end()) return fail(error, "no such buffer"), 0u;
    use(d);
    openal().alGetError();
    ALuint voice = 0;
    openal().alGenSources(1, &voice);
    if (std::string e = takeError(); !e.empty()) return fail(error, e), 0u;
    openal().alSourcei(voice, AL_BUFFER, ALint(buffer));
    if (d->slot) openal().alSource3i(voice, AL_AUXILIARY_SEND_FILTER, ALint(d->slot), 0, AL_FILTER_NULL);
    if (std::string e = takeError(); !e.empty()) {
        openal().alDeleteSources(1, &voice);
        return fail(error, e), 0u;
    }
    // The voice is recorded before setMixingVoice, which refuses one it cannot find in
    // voiceBuffer. From here on destroyMixingVoice can undo the work, the count included.
    ++it->second.voices;
    d->voiceBuffer[voice] = buffer;
    if (!setMixingVoice(d, voice, MixingVoiceState{}, error)) {
        destroyMixingVoice(d, voice);
        return 0;
    }
    return voice;
}

void destroyMixingVoice(MixingDevice* d, unsigned voice) {
    auto it = d->voiceBuffer.find(voice);
    if (it == d->voiceBuffer.end()) return;
    use(d);
    ALuint id = voice;
    openal().alSourceStop(id);
    // Lets go of the sample buffer, or of the whole queue, so that the queue's buffers can be
    // deleted below.
    openal().alSourcei(id, AL_BUFFER, 0);
    openal().alDeleteSources(1, &id);
    if (auto q = d->queues.find(voice); q != d->queues.end()) {
        for (const auto& [buffer, frames] : q->second.queued)
            openal().alDeleteBuffers(1, &buffer);
        if (!q->second.spare.empty())
            openal().alDeleteBuffers(ALsizei(q->second.spare.size()), q->second.spare.data());
        d->queues.erase(q);
    }
    openal().alGetError();
    // A queue voice has 0 here and finds no buffer to count down.
    auto b = d->sampleBuffers.find(it->second);
    if (b != d->sampleBuffers.end()) --b->second.voices;
    d->voiceBuffer.erase(it);
}

unsigned createMixingQueueVoice(MixingDevice* d, const AudioFormat& format, std::string* error) {
    use(d);
    openal().alGetError();
    ALuint voice = 0;
    openal().alGenSources(1, &voice);
    if (std::string e = takeError(); !e.empty()) return fail(error, e), 0u;
    if (d->slot) openal().alSource3i(voice, AL_AUXILIARY_SEND_FILTER, ALint(d->slot), 0, AL_FILTER_NULL);
    openal().alGetError();
    d->voiceBuffer[voice] = 0;
    // The entry must exist before setMixingVoice runs, which looks for it to keep looping off.
    MixingDevice::Queue& q = d->queues[voice];
    q.format = formatOf(format);
    q.rate = format.rate;
    // At least 1, because queueMixingVoiceBlock divides by it.
    q.frameBytes = std::max(1, format.frameBytes());
    if (!setMixingVoice(d, voice, MixingVoiceState{}, error)) {
        destroyMixingVoice(d, voice);
        return 0;
    }
    return voice;
}

bool queueMixingVoiceBlock(MixingDevice* d, unsigned voice, const void* bytes, size_t size,
                           std::string* error) {
    auto it = d->queues.find(voice);
    if (it == d->queues.end()) return fail(error, "no such voice");
    MixingDevice::Queue& q = it->second;
    use(d);
    openal().alGetError();
    ALuint buffer = 0;
    // The queue has no fixed length: it grows by a new buffer whenever no played one is spare.
    if (!q.spare.empty()) {
        buffer = q.spare.back();
        q.spare.pop_back();
    } else {
        openal().alGenBuffers(1, &buffer);
        if (std::string e = takeError(); !e.empty()) return fail(error, e);
    }
    openal().alBufferData(buffer, q.format, bytes, ALsizei(size), q.rate);
    openal().alSourceQueueBuffers(voice, 1, &buffer);
    if (std::string e = takeError(); !e.empty()) {
        q.spare.push_back(buffer);
        return fail(error, e);
    }
    // The length is kept in frames, the unit in which played and waiting sound is reported: 4096
    // bytes at 4 bytes a frame are 1024 frames.
    q.queued.emplace_back(buffer, int(size / size_t(q.frameBytes)));
    return true;
}

int takeMixingVoicePlayedFrames(MixingDevice* d, unsigned voice) {
    auto it = d->queues.find(voice);
    if (it == d->queues.end()) return 0;
    MixingDevice::Queue& q = it->second;
    use(d);
    ALint processed = 0;
    openal().alGetSourcei(voice, AL_BUFFERS_PROCESSED, &processed);
    int frames = 0;
    // Buffers come back in the order they were queued, so the one just unqueued is the front
    // entry. With blocks of 512 and 256 frames and one processed, the result is 512 and 256 stay
    // queued.
    for (int i = 0; i < processed && !q.queued.empty(); ++i) {
        ALuint buffer = 0;
        openal().alSourceUnqueueBuffers(voice, 1, &buffer);
        if (openal().alGetError() != AL_NO_ERROR) break;
        frames += q.queued.front().second;
        q.spare.push_back(q.queued.front().first);
        q.queued.erase(q.queued.begin());
    }
    return frames;
}

int mixingVoiceQueuedFrames(MixingDevice* d, unsigned voice) {
    auto it = d->queues.find(voice);
    if (it == d->queues.end()) return 0;
    // Whole blocks are counted: a block partly played counts in full, and so does one played but
    // not yet taken back.
    int frames = 0;
    for (const auto& [buffer, n] : it->second.queued)
        frames += n;
    return frames;
}

bool setMixingVoice(MixingDevice* d, unsigned voice, const MixingVoiceState& s, std::string* error) {
    if (!d->voiceBuffer.count(voice)) return fail(error, "no such voice");
    use(d);
    openal().alGetError();
    const ALuint v = voice;
    // OpenAL refuses a negative gain, which would fail the call. The pitch is kept above 0, so a
    // pitch of 0 plays at 1/256 of the rate.
    openal().alSourcef(v, AL_GAIN, std::max(0.0f, s.gain));
    openal().alSourcef(v, AL_PITCH, std::clamp(s.pitch, 1.0f / 256, 255.0f));
    // A looping source reports no buffer as processed, so a looping queue voice would never give
    // its blocks back.
    openal().alSourcei(v, AL_LOOPING, s.looping && !d->queues.count(voice) ? AL_TRUE : AL_FALSE);
    if (s.placed) {
        openal().alSourcei(v, AL_SOURCE_RELATIVE, AL_FALSE);
        // The caller's z axis runs opposite to OpenAL's. The sign is changed here and in
        // setMixingListener, and the two must agree or front and back would swap.
        openal().alSource3f(v, AL_POSITION, s.position[0], s.position[1], -s.position[2]);
        openal().alSource3f(v, AL_VELOCITY, s.velocity[0], s.velocity[1], -s.velocity[2]);
        // With a roll-off of 1 the gain is near / distance: a near distance of 2 gives 0.25 at 8.
        // It rises no further inside the near distance and falls no further past the far one,
        // which is never less than the near one.
        openal().alSourcef(v, AL_REFERENCE_DISTANCE, std::max(1e-6f, s.nearDistance));
        openal().alSourcef(v, AL_MAX_DISTANCE, std::max(s.nearDistance, s.farDistance));
        openal().alSourcef(v, AL_ROLLOFF_FACTOR, 1);
    } else {
        // Beside the listener at the pan's angle, with no distance of its own.
        const float pan = std::clamp(s.pan, -1.0f, 1.0f);
        openal().alSourcei(v, AL_SOURCE_RELATIVE, AL_TRUE);
        // The point lies on a circle of radius 1 round the listener: pan 0 is straight ahead, 1
        // fully right, and 0.6 gives (0.6, 0, -0.8).
        openal().alSource3f(v, AL_POSITION, pan, 0, -std::sqrt(1 - pan * pan));
        openal().alSource3f(v, AL_VELOCITY, 0, 0, 0);
        openal().alSourcef(v, AL_ROLLOFF_FACTOR, 0);
    }
    if (std::string e = takeError(); !e.empty()) return fail(error, e);
    return true;
}

bool setMixingVoiceOffset(MixingDevice* d, unsigned voice, int frame, std::string* error) {
    if (!d->voiceBuffer.count(voice)) return fail(error, "no such voice");
    use(d);
    openal().alGetError();
    openal().alSourcei(voice, AL_SAMPLE_OFFSET, std::max(0, frame));
    if (std::string e = takeError(); !e.empty()) return fail(error, e);
    return true;
}

// Gives the position in frames; -1 means failure, as 0 is a valid position.
double mixingVoiceOffset(MixingDevice* d, unsigned voice, std::string* error) {
    if (!d->voiceBuffer.count(voice)) return fail(error, "no such voice"), -1.0;
    use(d);
    openal().alGetError();
    ALfloat offset = 0;
    openal().alGetSourcef(voice, AL_SAMPLE_OFFSET, &offset);
    if (std::string e = takeError(); !e.empty()) return fail(error, e), -1.0;
    return double(offset);
}

bool playMixingVoice(MixingDevice* d, unsigned voice, std::string* error) {
    if (!d->voiceBuffer.count(voice)) return fail(error, "no such voice");
    use(d);
    openal().alGetError();
    if (d->queues.count(voice)) {
        openal().alSourcePlay(voice);
    } else {
        ALint offset = 0;
        // Read before the play call, which sends a voice already playing back to its beginning.
        openal().alGetSourcei(voice, AL_SAMPLE_OFFSET, &offset);
        openal().alSourcePlay(voice);
        openal().alSourcei(voice, AL_SAMPLE_OFFSET,
                           offset); // playing from the start would forget a set position
    }
    if (std::string e = takeError(); !e.empty()) return fail(error, e);
    return true;
}

bool stopMixingVoice(MixingDevice* d, unsigned voice, std::string* error) {
    if (!d->voiceBuffer.count(voice)) return fail(error, "no such voice");
    use(d);
    openal().alGetError();
    openal().alSourceStop(voice);
    if (std::string e = takeError(); !e.empty()) return fail(error, e);
    return true;
}

// Has three results: 1 playing, 0 not playing, -1 failure. Used as a plain truth value, a failure
// would pass for playing.
int isMixingVoicePlaying(MixingDevice* d, unsigned voice, std::string* error) {
    if (!d->voiceBuffer.count(voice)) return fail(error, "no such voice"), -1;
    use(d);
    openal().alGetError();
    ALint state = 0;
    openal().alGetSourcei(voice, AL_SOURCE_STATE, &state);
    if (std::string e = takeError(); !e.empty()) return fail(error, e), -1;
    return state == AL_PLAYING ? 1 : 0;
}

bool setMixingListener(MixingDevice* d, const double position[3], const float orientation[9],
                       const float velocity[3], std::string* error) {
    use(d);
    openal().alGetError();
    openal().alListener3f(AL_POSITION, float(position[0]), float(position[1]), float(-position[2]));
    openal().alListener3f(AL_VELOCITY, velocity[0], velocity[1], -velocity[2]);
    // OpenAL wants the forward vector first, then the up vector. The nine numbers hold up at 3 to
    // 5 and forward at 6 to 8; the first three are not passed, as those two vectors already fix
    // the third axis.
    const float atUp[6] = {orientation[6], orientation[7], -orientation[8],
                           orientation[3], orientation[4], -orientation[5]};
    openal().alListenerfv(AL_ORIENTATION, atUp);
    if (std::string e = takeError(); !e.empty()) return fail(error, e);
    return true;
}

bool setMixingMetresPerUnit(MixingDevice* d, float metres, std::string* error) {
    // Put as a negated test so that NaN is refused along with 0 and negative numbers.
    if (!(metres > 0) || !std::isfinite(metres)) return fail(error, "bad distance factor");
    use(d);
    openal().alGetError();
    // The speed of sound in the caller's units per second, which OpenAL uses for the Doppler
    // shift: at 0.5 metres per unit it is 686.6.
    openal().alSpeedOfSound(343.3f / metres);
    if (std::string e = takeError(); !e.empty()) return fail(error, e);
    return true;
}

bool hasMixingReverb(MixingDevice* d) {
    Efx e;
    use(d);
    return loadEfx(d, &e);
}

bool setMixingReverb(MixingDevice* d, float level, float decaySeconds, float damping, std::string* error) {
    use(d);
    Efx e;
    if (!loadEfx(d, &e)) return fail(error, "the library has no reverb");
    openal().alGetError();
    // The first call makes the effect and the slot and connects the voices that exist by then.
    // Voices made later connect themselves when they find a slot in the device.
    if (!d->slot) {
        e.genEffects(1, &d->effect);
        e.genSlots(1, &d->slot);
        e.effecti(d->effect, AL_EFFECT_TYPE, AL_EFFECT_REVERB);
        if (std::string t = takeError(); !t.empty()) {
            destroyReverb(d);
            return fail(error, t);
        }
        for (const auto& [voice, buffer] : d->voiceBuffer)
            openal().alSource3i(voice, AL_AUXILIARY_SEND_FILTER, ALint(d->slot), 0, AL_FILTER_NULL);
    }
    // Infinity and NaN become the lower bound, as std::clamp would let NaN through. A level of 1.5
    // becomes 1.
    auto clampTo = [](float v, float lo, float hi) { return std::isfinite(v) ? std::clamp(v, lo, hi) : lo; };
    e.effectf(d->effect, AL_REVERB_DECAY_TIME,
              clampTo(decaySeconds, AL_REVERB_MIN_DECAY_TIME, AL_REVERB_MAX_DECAY_TIME));
    e.effectf(d->effect, AL_REVERB_DECAY_HFRATIO,
              clampTo(damping, AL_REVERB_MIN_DECAY_HFRATIO, AL_REVERB_MAX_DECAY_HFRATIO));
    e.sloti(d->slot, AL_EFFECTSLOT_EFFECT, ALint(d->effect)); // the slot takes the effect's new values
    e.slotf(d->slot, AL_EFFECTSLOT_GAIN, clampTo(level, 0.0f, 1.0f));
    if (std::string t = takeError(); !t.empty()) return fail(error, t);
    return true;
}

} // namespace platform
