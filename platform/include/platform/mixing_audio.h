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

} // namespace platform
