// The hardware half of the mixing device: sample buffers and voices as the library's buffers and
// sources, the listener and the reverb.
#include "sound/direct_sound_device.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "core/base/fatal.h"
#include "sound/sound_local.h"

namespace {
constexpr int kLockGrain = 32;
// A stream voice keeps 0.4 s queued, in blocks of a tenth of a second.
constexpr int kStreamBlocksPerSecond = 10;
// At 44100 Hz a block is 4410 frames and the queue is filled to at least 17640.
constexpr int kStreamBlocksAhead = 4;

float gainOfHundredthsDb(int hundredths) {
    // Undoes volumeToHundredthsDb: -603 gives about 0.4995. The lowest value becomes true silence
    // instead of a gain of 0.00001.
    return hundredths <= -10000 ? 0.0f : float(std::pow(10.0, hundredths / 2000.0));
}

// The pan that puts a balance between the ears: the gain ratio r = 10^(b/2000) of ear 1 over ear 0 as
// the angle of an equal-power pan, cos and sin of atan r, given as a position from -1 (all on ear 0)
// through 0 (ahead) to 1 (all on ear 1).
float panOfBalance(int hundredths) {
    // The limits are what balanceHundredthsDb returns for one silent ear, so they map to the exact
    // ends.
    if (hundredths >= 10000) return 1.0f;
    if (hundredths <= -10000) return -1.0f;
    const double ratio = std::pow(10.0, hundredths / 2000.0);
    // acos(0) is a quarter turn. Equal gains have ratio 1, whose doubled angle is also a quarter
    // turn, giving 0; a ratio of 0.5 gives -0.6.
    return float(std::sin(2 * std::atan(ratio) - std::acos(0.0)));
}
} // namespace

// Returns the handle, or 0 when it is out of range or its voice has been released, for example by
// freeSample. Callers that must have a voice treat 0 as fatal, while killSfx and isSfxPlaying
// accept it.
int DirectSoundDevice::validVoice(const SfxSlot& voice) const {
    const int h = voice.hwVoice;
    return h >= 1 && h <= kVoices && voices_[h].source ? h : 0;
}

unsigned DirectSoundDevice::voiceSource(int handle) const {
    return handle >= 1 && handle <= kVoices ? voices_[handle].source : 0;
}
int DirectSoundDevice::voiceSample(int handle) const {
    return handle >= 1 && handle <= kVoices ? voices_[handle].sample : 0;
}
const platform::MixingVoiceState* DirectSoundDevice::voiceState(int handle) const {
    // Points into the voice table, so what it shows changes with later calls and is reset when the
    // voice is freed.
    return voiceSource(handle) ? &voices_[handle].state : nullptr;
}

void DirectSoundDevice::releaseVoices() {
    for (int h = 1; h <= kVoices; ++h) {
        HwVoice& v = voices_[h];
        if (!v.source) continue;
        platform::destroyMixingVoice(device_, v.source);
        // Every voice goes, so emptying each sample's list head is enough and no links need
        // mending. The samples and their buffers stay.
        if (v.sample) samples_[v.sample].firstVoice = 0;
        v = HwVoice();
    }
}

// The listener is deferred: commit3D hands it to the library.
void DirectSoundDevice::setListenerPos(double x, double y, double z) {
    listenerPos_[0] = x, listenerPos_[1] = y, listenerPos_[2] = z;
}
void DirectSoundDevice::setListenerOrientation(const float matrix[9]) {
    // The size is taken from the member array; the parameter is a pointer, and its sizeof would
    // not cover the nine floats.
    std::memcpy(listenerOrientation_, matrix, sizeof listenerOrientation_);
}
void DirectSoundDevice::setListenerVel(float x, float y, float z) {
    listenerVel_[0] = x, listenerVel_[1] = y, listenerVel_[2] = z;
}

void DirectSoundDevice::commit3D() {
    // At level 1 the pan and gain come from ear gains already computed, so the library needs no
    // listener.
    if (level_ < 2) return;
    std::string error;
    if (!platform::setMixingListener(device_, listenerPos_, listenerOrientation_, listenerVel_, &error))
        logDsError("Commit hardware sfx 3d buffer settings", error.c_str());
}

void DirectSoundDevice::setDistanceFactor(float feetPerUnit) {
    if (level_ < 2) return;
    std::string error;
    // A foot is 0.3048 m, so 1 foot per unit becomes 0.3048 metres per unit.
    if (!platform::setMixingMetresPerUnit(device_, feetPerUnit * 0.3048f, &error))
        logDsError("Set distance factor", error.c_str());
}

void DirectSoundDevice::setReverb(float volume, float decayTime, float damping) {
    if (level_ < 1) return;
    // The device is asked whether it has a reverb only until settings have once been accepted.
    if (!reverb_ && !platform::hasMixingReverb(device_)) return;
    std::string error;
    if (!platform::setMixingReverb(device_, volume, decayTime, damping, &error)) {
        logDsError("Set reverb properties", error.c_str());
        return;
    }
    reverb_ = true;
}

int DirectSoundDevice::allocateSample(const SampleInfo& info) {
    if (level_ < 1) return 0;
    // Handles run from 1 to 64, which leaves 0 to mean failure here and "none" in the voices'
    // fields.
    int h = 1;
    while (h <= kSamples && samples_[h].buffer)
        ++h;
    if (h > kSamples) return 0;
    const int frameBytes = info.channels * info.bits / 8;
    // Multiplied in 64 bits so that a huge length is caught by the limit below instead of
    // overflowing; the size is later kept as an int.
    const int64_t bytes = int64_t(frameBytes) * info.length;
    std::string error = "bad format";
    unsigned buffer = 0;
    if ((info.bits == 8 || info.bits == 16) && (info.channels == 1 || info.channels == 2) && info.rate > 0 &&
        bytes > 0 && bytes <= 0x7fffffff)
        buffer = platform::createMixingBuffer(device_, {info.bits, info.channels, info.rate}, nullptr,
                                              size_t(bytes), &error);
    if (!buffer) {
        logDsError("Create secondary buffer", error.c_str());
        soundLog("DirectSoundDevice::allocateSample - access failed\n");
        return 0;
    }
    HwSample& s = samples_[h];
    s = HwSample();
    s.buffer = buffer;
    s.frameBytes = frameBytes;
    s.bytes = int(bytes);
    // Silence is the midpoint 0x80 for unsigned 8-bit samples and 0 for 16-bit ones.
    s.data.assign(size_t(bytes), info.bits == 8 ? 0x80 : 0);
    s.format = {info.bits, info.channels, info.rate};
    return h;
}

void DirectSoundDevice::freeSample(int handle) {
    if (handle < 1 || handle > kSamples || !samples_[handle].buffer) return;
    // The voices go before the buffer they play from. All voices of the sample are removed, so
    // their list links need no repair.
    for (int h = 1; h <= kVoices; ++h)
        if (voices_[h].source && voices_[h].sample == handle) {
            platform::destroyMixingVoice(device_, voices_[h].source);
            voices_[h] = HwVoice();
        }
    platform::destroyMixingBuffer(device_, samples_[handle].buffer);
    samples_[handle] = HwSample();
}

// The lock covers whole grains of 32 bytes round the frames asked for, within the buffer; a lock that
// reaches the last grain clears it.
void* DirectSoundDevice::lockSample(int handle, int first, int frames) {
    if (handle < 1 || handle > kSamples || !samples_[handle].buffer) return nullptr;
    HwSample& s = samples_[handle];
    // There is room for one locked range per sample, so a second lock would lose the range the
    // first has to write back.
    if (s.locked) FATAL("DirectSoundDevice::lockSample - already locked!");
    const int64_t want = int64_t(first) * s.frameBytes;
    if (first < 0 || frames < 0 || want > s.bytes) return nullptr;
    // With 4-byte frames, locking 10 frames from frame 10 wants bytes 40 to 80 and covers 32 to
    // 96. The pointer returned is still to byte 40, the first frame asked for.
    const int64_t start = want / kLockGrain * kLockGrain;
    const int64_t end =
        std::min<int64_t>(s.bytes, (int64_t(first + int64_t(frames)) * s.frameBytes + kLockGrain - 1) /
                                       kLockGrain * kLockGrain);
    if (end > s.bytes - kLockGrain) {
        const int64_t from = std::max<int64_t>(0, s.bytes - kLockGrain);
        std::fill(s.data.begin() + from, s.data.end(), uint8_t(0));
    }
    s.locked = true;
    s.lockStart = int(start);
    // A buffer need not be a multiple of 32 bytes long. With 100 bytes, a lock ending at 96 clears
    // from byte 68 and is extended to 100, so the cleared tail is written back too.
    s.lockEnd = end > s.bytes - kLockGrain ? s.bytes : int(std::max(end, start));
    return s.data.data() + want;
}

void DirectSoundDevice::unlockSample(int handle) {
    if (handle < 1 || handle > kSamples || !samples_[handle].buffer)
        FATAL("DirectSoundDevice::unlockSample - Can't unlock invalid handle: %d", handle);
    HwSample& s = samples_[handle];
    if (!s.locked) return;
    s.locked = false;
    if (s.streamed) return; // its voices copy from the ring as they play
    std::string error;
    // The caller wrote into our copy of the data; this passes just the locked range on to the
    // library's buffer.
    if (s.lockEnd > s.lockStart &&
        !platform::writeMixingBuffer(device_, s.buffer, size_t(s.lockStart), s.data.data() + s.lockStart,
                                     size_t(s.lockEnd - s.lockStart), &error))
        logDsError("Unlock hw sample buffer", error.c_str());
}

int DirectSoundDevice::allocateSfx(int sample) {
    if (sample < 1 || sample > kSamples || !samples_[sample].buffer)
        FATAL("DirectSoundDevice::allocateSfx - Invalid sample handle: %d", sample);
    if (level_ < 1) FATAL("DirectSoundDevice::allocateSfx - dSound not allocated?");
    int h = 1;
    while (h <= kVoices && voices_[h].source)
        ++h;
    if (h > kVoices) {
        soundLog("DirectSoundDevice::allocateSfx - no free buffers\n");
        return 0;
    }
    // Every voice of a sample plays the one buffer: the library lets many sources share it.
    std::string error;
    const unsigned source = platform::createMixingVoice(device_, samples_[sample].buffer, &error);
    if (!source) {
        logDsError(samples_[sample].firstVoice ? "Duplicate sound buffer" : "Create hardware sfx voice",
                   error.c_str());
        return 0;
    }
    HwVoice& v = voices_[h];
    v = HwVoice();
    v.source = source;
    v.sample = sample;
    // The new voice goes to the front of its sample's list. Its prev stays 0 from the reset, and 0
    // ends the list in both directions.
    v.next = samples_[sample].firstVoice;
    if (v.next) voices_[v.next].prev = h;
    samples_[sample].firstVoice = h;
    return h;
}

int DirectSoundDevice::setSfxPos(SfxSlot& voice, int mask) {
    const int h = validVoice(voice);
    if (!h) FATAL("DirectSoundDevice::setSfxPos - invalid handle");
    HwVoice& v = voices_[h];
    if (!voice.sample) return 0;
    // A mask of -1 sets every change bit and also bypasses the comparison with the values last
    // sent, as a voice being started needs.
    const bool all = mask == -1;
    const int rate = voice.sample->info.rate;
    platform::MixingVoiceState& s = v.state;
    // A step of one unit is not sent, and the last value is then left alone, so slow drift still
    // gets through: after -600, -601 is skipped and -602 is sent.
    auto changed = [all](int last, int now) { return all || std::abs(now - last) > 1; };
    if (level_ >= 2) {
        const float c = gChannelVolume[voice.options.channel];
        float factor = c;
        float nearDistance = voice.minDist, farDistance = voice.maxDist;
        // For a placed voice the channel volume shrinks the distances instead of the gain: at 0.5,
        // a refDist of 10 becomes 5 and a maxDist of 100 becomes 50. Flat voices, and channels at
        // volume 0, multiply the volume instead, which keeps the distances from collapsing to
        // zero.
        if (!voice.isFlat() && c > 0) {
            nearDistance = voice.refDist * c;
            farDistance = voice.maxDist * c;
            factor = 1;
        }
        if (mask & kChangePos)
            for (int k = 0; k < 3; ++k)
                s.position[k] = float(voice.options.pos[k]);
        if (mask & kChangeVel)
            for (int k = 0; k < 3; ++k)
                s.velocity[k] = voice.options.vel[k];
        if (mask & kChangeVol) {
            const int volume = volumeToHundredthsDb(voice.options.volume * factor);
            if (changed(v.lastVolume, volume)) {
                s.gain = gainOfHundredthsDb(volume);
                v.lastVolume = volume;
            }
        }
        if (mask & kChangeFreq) {
            const int frequency = clampFrequency(double(rate) * voice.options.frequency);
            if (changed(v.lastFrequency, frequency)) {
                // The library takes a ratio, not Hz: a 22050 Hz sample at frequency 2 gives 44100
                // and a pitch of 2. The limits of clampFrequency therefore bound the pitch as
                // well.
                s.pitch = float(frequency) / float(rate);
                v.lastFrequency = frequency;
            }
        }
        if (mask & kChangeMode) {
            const int mode = voice.isFlat() ? 0 : 1;
            if (all || mode != v.lastMode) {
                s.placed = mode == 1;
                v.lastMode = mode;
            }
        }
        if (mask & kChangeDistances) {
            s.nearDistance = nearDistance;
            s.farDistance = farDistance;
        }
    } else {
        // At this level position, mode and distances act through the ear gains, so a change to one
        // of them means working out gain and pan again.
        if (mask & (kChangePos | kChangeVol | kChangeMode | kChangeDistances)) {
            const float g0 = voice.earGain[0];
            const float g1 = gOutputChannels >= 2 ? voice.earGain[1] : g0;
            // The louder ear sets the gain and the pan lowers the other. Ears at 1 and 0.5 give
            // volume 0 and balance -603, a pan of about -0.6.
            const float largest = std::max(g0, g1);
            const int volume = volumeToHundredthsDb(largest);
            const int balance = gOutputChannels >= 2 && largest > 0 ? balanceHundredthsDb(g0, g1) : 0;
            if (changed(v.lastVolume, volume)) {
                s.gain = gainOfHundredthsDb(volume);
                v.lastVolume = volume;
            }
            if (changed(v.lastBalance, balance)) {
                s.pan = panOfBalance(balance);
                v.lastBalance = balance;
            }
        }
        // Uses effFreq, which the core computed, so moves and distance changes count here too; at
        // level 2 only kChangeFreq does.
        if (mask & (kChangePos | kChangeVel | kChangeFreq | kChangeDistances)) {
            const int frequency = clampFrequency(double(rate) * voice.effFreq);
            if (changed(v.lastFrequency, frequency)) {
                s.pitch = float(frequency) / float(rate);
                v.lastFrequency = frequency;
            }
        }
        // Keeps the library from placing the voice in 3D on top of the pan.
        s.placed = false;
    }
    std::string error;
    int ok = platform::setMixingVoice(device_, v.source, s, &error) ? 1 : 0;
    if (!ok) logDsError("Set hardware sfx secondary buffer volume", error.c_str());
    // A streamed voice has no single buffer to seek in, so a new position means a new queue.
    if (ok && (mask & kChangePlayPos) && v.stream) {
        ok = makeStreamVoice(h, int(voice.lastBufferPos));
    } else if (ok && (mask & kChangePlayPos) &&
               !platform::setMixingVoiceOffset(device_, v.source, int(voice.lastBufferPos), &error)) {
        logDsError("Set hardware sfx secondary buffer playback position", error.c_str());
        ok = 0;
    }
    // The handled bits are cleared even after a failure, so the same change is not sent again by
    // itself. The pending start is left for startSfx to clear.
    voice.changeMask &= ~(mask & ~kChangeStartPending);
    if (!ok) soundLog("DirectSoundDevice::setSfxOpt - failed\n");
    return ok;
}

double DirectSoundDevice::getSfxPlaybackPos(SfxSlot& voice) {
    const int h = validVoice(voice);
    if (!h) FATAL("DirectSoundDevice::getSfxPlaybackPos - invalid handle");
    if (!voice.sample) return -1.0;
    std::string error;
    const HwVoice& v = voices_[h];
    const double frames = platform::mixingVoiceOffset(device_, v.source, &error);
    if (frames < 0) logDsError("Get playback cursor of hardware sfx secondary buffer", error.c_str());
    if (frames < 0 || !v.stream) return frames;
    const HwSample& s = samples_[v.sample];
    const int ring = s.bytes / std::max(1, s.frameBytes);
    // The library counts from the oldest queued block, which lies at basePos in the ring. With a
    // ring of 88200 frames, basePos 79380 and an offset of 13230, the position wraps to 4410.
    return ring > 0 ? std::fmod(v.basePos + frames, double(ring)) : 0.0;
}

int DirectSoundDevice::startSfx(SfxSlot& voice) {
    const int h = validVoice(voice);
    if (!h) FATAL("DirectSoundDevice::startSfx - invalid handle: %d", voice.hwVoice);
    if (!voice.sample) FATAL("DirectSoundDevice::startSfx - no sample??");
    // Must be set before setSfxPos: its mask of -1 includes the play position, and the flag is
    // what sends it to makeStreamVoice. Marking the sample makes unlockSample stop writing to the
    // library's buffer.
    if (voice.sample->isStream() && !voices_[h].stream) {
        voices_[h].stream = true;
        samples_[voices_[h].sample].streamed = true;
    }
    if (!setSfxPos(voice, -1)) return 0;
    const SfxSample& sample = *voice.sample;
    const int loop = sample.info.getLoopKind();
    if (loop == 2)
        FATAL("DirectSoundDevice::startSfx - exotic jump sequences not allowed for hardware mixed sounds");
    HwVoice& v = voices_[h];
    // A buffer whose length differs from the sample's is also looped. setSfxPos sent the state
    // before this was set, so it is sent again below.
    v.state.looping = loop == 1 || sample.bufferLength != sample.info.length;
    // The queue has to hold data before the source is played.
    if (v.stream) feedStream(h);
    std::string error;
    if (!platform::setMixingVoice(device_, v.source, v.state, &error) ||
        !platform::playMixingVoice(device_, v.source, &error)) {
        logDsError("Play hardware sfx secondary buffer", error.c_str());
        return 0;
    }
    // Set last, because poll feeds only started voices and feedStream restarts a dry one only when
    // this is set.
    v.started = true;
    voice.changeMask &= ~kChangeStartPending;
    return 1;
}

// A stream voice starts again at a ring frame: a fresh queue on a fresh source, in the same state.
int DirectSoundDevice::makeStreamVoice(int h, int ringFrame) {
    HwVoice& v = voices_[h];
    HwSample& s = samples_[v.sample];
    std::string error;
    // The replacement is created and set up before the old source is destroyed, so a failure up to
    // then leaves the voice as it was.
    const unsigned source = platform::createMixingQueueVoice(device_, s.format, &error);
    if (!source || !platform::setMixingVoice(device_, source, v.state, &error)) {
        if (source) platform::destroyMixingVoice(device_, source);
        logDsError("Set hardware sfx secondary buffer playback position", error.c_str());
        return 0;
    }
    platform::destroyMixingVoice(device_, v.source);
    v.source = source;
    const int ring = s.bytes / std::max(1, s.frameBytes);
    // The new queue is empty, so the oldest block and the next one to queue share a frame.
    // Positions outside the ring are moved to its nearest end.
    v.basePos = v.ringPos = ring > 0 ? std::clamp(ringFrame, 0, ring - 1) : 0;
    // A voice not yet started is just positioned here; startSfx fills and plays it.
    if (v.started) {
        feedStream(h);
        if (!platform::playMixingVoice(device_, source, &error)) {
            logDsError("Play hardware sfx secondary buffer", error.c_str());
            return 0;
        }
    }
    return 1;
}

// Takes back what the stream voice played and queues the ring's next blocks, up to 0.4 s ahead; a
// voice that ran dry plays again.
void DirectSoundDevice::feedStream(int h) {
    HwVoice& v = voices_[h];
    HwSample& s = samples_[v.sample];
    const int ring = s.bytes / std::max(1, s.frameBytes);
    if (ring <= 0) return;
    // Advancing by the frames taken back keeps basePos at the oldest block still queued, which
    // getSfxPlaybackPos relies on.
    v.basePos = (v.basePos + platform::takeMixingVoicePlayedFrames(device_, v.source)) % ring;
    const int block = std::max(1, s.format.rate / kStreamBlocksPerSecond);
    std::string error;
    while (platform::mixingVoiceQueuedFrames(device_, v.source) < block * kStreamBlocksAhead) {
        // A block stops at the end of the ring so that it is one contiguous copy. With a ring of
        // 10000 and blocks of 4410, the third block starts at 8820 and has 1180 frames, and the
        // next starts at 0.
        const int n = std::min(block, ring - v.ringPos);
        if (!platform::queueMixingVoiceBlock(device_, v.source,
                                             s.data.data() + size_t(v.ringPos) * size_t(s.frameBytes),
                                             size_t(n) * size_t(s.frameBytes), &error)) {
            logDsError("Lock secondary buffer", error.c_str());
            return;
        }
        // Moves on only after the block was accepted, so a refused block is tried again on the
        // next feed.
        v.ringPos = (v.ringPos + n) % ring;
    }
    // A negative result means the state could not be read, so only an exact 0 restarts the voice.
    if (v.started && platform::isMixingVoicePlaying(device_, v.source) == 0)
        platform::playMixingVoice(device_, v.source);
}

void DirectSoundDevice::killSfx(SfxSlot& voice) {
    const int h = validVoice(voice);
    if (!h) {
        soundLog("DirectSoundDevice::killSfx - handle wasn't valid, call ignored");
        return;
    }
    HwVoice& v = voices_[h];
    std::string error;
    // A failed stop is logged, and the voice is destroyed all the same.
    if (!platform::stopMixingVoice(device_, v.source, &error))
        logDsError("Stop hardware sfx secondary buffer", error.c_str());
    platform::destroyMixingVoice(device_, v.source);
    // The neighbours and the list head are relinked while v still holds its links; the reset below
    // erases them and frees the handle.
    if (v.prev) voices_[v.prev].next = v.next;
    if (v.next) voices_[v.next].prev = v.prev;
    if (v.sample && samples_[v.sample].firstVoice == h) samples_[v.sample].firstVoice = v.next;
    v = HwVoice();
}

int DirectSoundDevice::isSfxPlaying(SfxSlot& voice) {
    const int h = validVoice(voice);
    if (!h) return 0;
    if (voices_[h].stream) return voices_[h].started ? 1 : 0; // the core ends a stream at its end
    std::string error;
    const int playing = platform::isMixingVoicePlaying(device_, voices_[h].source, &error);
    // A status that cannot be read counts as not playing.
    if (playing < 0) {
        logDsError("Get active sfx secondary buffer status", error.c_str());
        return 0;
    }
    return playing;
}
