// The audio library that mixes voices itself (OpenAL Soft): its devices and, on an open device, one
// stream of equal blocks played in order. ALSOFT_DRIVERS picks its backend ("wave" writes a file).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/audio.h"

namespace platform {

struct MixingDevice; // opaque

// The library's output devices, its default first ("Default"); empty when it has none and in headless
// runs. Main thread.
std::vector<std::string> mixingAudioDevices();
// Opens device `index` of the list; null with the library's error text in `error`.
MixingDevice* openMixingDevice(int index, std::string* error = nullptr);
void closeMixingDevice(MixingDevice* device);

// The block stream: `blocks` buffers of one format, queued in order on one source. Each call answers
// false with the library's error text in `error` when it fails.
bool openBlockStream(MixingDevice* device, const AudioFormat& format, int blocks,
                     std::string* error = nullptr);
void closeBlockStream(MixingDevice* device);
// Queues a block (a free buffer is needed: the stream holds at most `blocks`).
bool queueBlock(MixingDevice* device, const void* bytes, size_t size, std::string* error = nullptr);
// Takes back the blocks the source has played; the count (0 on failure).
int takePlayedBlocks(MixingDevice* device);
// Blocks queued and not played yet.
int queuedBlocks(MixingDevice* device);
// Plays the stream (again after it ran dry); stop rewinds it and drops every queued block.
bool playBlockStream(MixingDevice* device, std::string* error = nullptr);
bool stopBlockStream(MixingDevice* device, std::string* error = nullptr);

// Voices the library mixes itself: sample buffers, one source per voice, the listener and the reverb.
// World coordinates are the game's (x right, y up, z ahead of a listener who looks along +z); the
// library's own frame is mirrored in z. Ids are never 0. Calls that fail answer false (or 0) with the
// library's error text in `error`.
//
// A buffer of one format; `bytes` (null: silence) fill it whole. A buffer a voice holds is patched in
// place, where the library can.
unsigned createMixingBuffer(MixingDevice* device, const AudioFormat& format, const void* bytes, size_t size,
                            std::string* error = nullptr);
bool writeMixingBuffer(MixingDevice* device, unsigned buffer, size_t offset, const void* bytes, size_t size,
                       std::string* error = nullptr);
void destroyMixingBuffer(MixingDevice* device, unsigned buffer);

// A voice playing a buffer from its start, stopped, at unit gain and pitch, placed at the listener.
unsigned createMixingVoice(MixingDevice* device, unsigned buffer, std::string* error = nullptr);
void destroyMixingVoice(MixingDevice* device, unsigned voice);
struct MixingVoiceState {
    float gain = 1, pitch = 1;
    // Placed: position and velocity in the world, the gain 1 up to `nearDistance` and falling as
    // nearDistance / distance up to `farDistance`. Not placed: heard at `pan` (-1 all on ear 0 .. 1 all
    // on ear 1) with no distance or Doppler of its own.
    bool placed = false;
    float position[3] = {0, 0, 0}, velocity[3] = {0, 0, 0};
    float nearDistance = 1, farDistance = 10000;
    float pan = 0;
    bool looping = false;
};
// A voice fed block by block instead of playing one buffer: blocks of one format play in the order
// queued (its state's `looping` is ignored).
unsigned createMixingQueueVoice(MixingDevice* device, const AudioFormat& format,
                                std::string* error = nullptr);
bool queueMixingVoiceBlock(MixingDevice* device, unsigned voice, const void* bytes, size_t size,
                           std::string* error = nullptr);
// Takes back the blocks the voice has played; their frames.
int takeMixingVoicePlayedFrames(MixingDevice* device, unsigned voice);
// Frames queued and not played yet.
int mixingVoiceQueuedFrames(MixingDevice* device, unsigned voice);

bool setMixingVoice(MixingDevice* device, unsigned voice, const MixingVoiceState& state,
                    std::string* error = nullptr);
bool setMixingVoiceOffset(MixingDevice* device, unsigned voice, int frame, std::string* error = nullptr);
// The frame being played (of a queue voice: counted from its oldest block not yet taken back), -1 on
// failure.
double mixingVoiceOffset(MixingDevice* device, unsigned voice, std::string* error = nullptr);
bool playMixingVoice(MixingDevice* device, unsigned voice, std::string* error = nullptr);
bool stopMixingVoice(MixingDevice* device, unsigned voice, std::string* error = nullptr);
// 1 playing, 0 stopped or ended, -1 on failure.
int isMixingVoicePlaying(MixingDevice* device, unsigned voice, std::string* error = nullptr);

// The listener: position, the rows right, up and front of its orientation, velocity; metres per unit.
bool setMixingListener(MixingDevice* device, const double position[3], const float orientation[9],
                       const float velocity[3], std::string* error = nullptr);
bool setMixingMetresPerUnit(MixingDevice* device, float metres, std::string* error = nullptr);
// Room reverb every voice is sent to: level 0..1 (0 is dry), decay in seconds, damping 0..2 (the
// high frequencies' share of the decay). False when the library has no reverb.
bool hasMixingReverb(MixingDevice* device);
bool setMixingReverb(MixingDevice* device, float level, float decaySeconds, float damping,
                     std::string* error = nullptr);

} // namespace platform
