// Start options and their stack, startSfx, the operations on handles of playing sounds, the 32 channels,
// the listener and mute.
#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/base/fatal.h"
#include "engine/file/file.h"
#include "sound/sound_device.h"

// Starts sounds and lets callers steer them afterwards through integer handles. Options for the
// next sound are set on the top entry of a small stack; startSfx copies that entry into a free
// voice slot, gets its sample and returns a handle made of slot and generation. Later calls turn
// the handle back into a slot under the sound lock, change the voice, mark what changed and
// unlock; a handle whose voice has ended simply yields 0. Channel volumes and switches, the
// listener and the mute flag are shared globals beside the voices. The option stack itself is used
// without the lock.
SListener gListener;
float gChannelVolume[kSfxChannels];
int gChannelEnabled[kSfxChannels];

namespace {
SfxOptions gOptionStack[kSfxOptionStackDepth];
int gOptionIndex = 0;
// The generation given to the latest voice. Real generations start at 1, because 0 in a slot marks
// it as free.
int gGenerationCounter = 0;
int gStoredChannels = kSfxChannels;
int gMuted = 0;

// Runs during static initialisation, since the two arrays would otherwise start as zeros, meaning
// every channel silent and disabled.
struct SChannelDefaults {
    SChannelDefaults() {
        std::fill(gChannelVolume, gChannelVolume + kSfxChannels, 1.0f);
        std::fill(gChannelEnabled, gChannelEnabled + kSfxChannels, 1);
    }
} gChannelDefaults;

SfxOptions& cur() {
    return gOptionStack[gOptionIndex];
}

void checkChannel(int channel, const char* who) {
    if (channel < 0 || channel >= kSfxChannels) FATAL("%s - invalid channel index: %d", who, channel);
}

// Only the text after the last dot counts, in either case: "a.b.MP3" matches, a bare "mp3" without
// a dot does not.
bool isMp3(const char* name) {
    const char* dot = std::strrchr(name, '.');
    return dot && (strcasecmp(dot + 1, "mp3") == 0 || strcasecmp(dot, ".mp3") == 0);
}

// Looks a handle up with the lock held; the slot, or -1 (the lock released).
SfxSlot* lookup(SfxHandle handle) {
    int slot = sfxHandleToSlot(handle, true);
    return slot < 0 ? nullptr : &gSfxSlots[slot];
}

// Shared frame of the handle operations: returns 1 after running the change under the lock, 0 if
// the handle names no current voice. The change must not unlock by itself; it may kill the voice,
// as the slot is an array element and stays valid memory.
template <typename F> int withVoice(SfxHandle handle, F&& change) {
    SfxSlot* v = lookup(handle);
    if (!v) return 0;
    change(*v);
    unlockSound();
    return 1;
}

// Starts a sound with temporary options, leaving the caller's own untouched. The set callback is a
// plain function pointer, so the lambdas passed in capture nothing and receive their data through
// arg.
SfxHandle startWith(const char* name, void (*set)(const void*), const void* arg) {
    pushSfxOptions();
    set(arg);
    // The argument is evaluated before the pop runs, so startSfx still sees the pushed options;
    // the pop then hands the handle through unchanged.
    return popSfxOptions(startSfx(name));
}
} // namespace

const SfxOptions& currentSfxOptions() {
    return cur();
}

// The new top begins as a copy of the old one, so settings are inherited. Entry 0 is the base,
// which leaves room for kSfxOptionStackDepth - 1 nested pushes.
void pushSfxOptions() {
    if (gOptionIndex >= kSfxOptionStackDepth - 1) FATAL("pushSfxOptions - stack full");
    gOptionStack[gOptionIndex + 1] = gOptionStack[gOptionIndex];
    ++gOptionIndex;
}

int popSfxOptions(int value) {
    if (gOptionIndex == 0) FATAL("popSfxOptions - stack empty");
    --gOptionIndex;
    return value;
}

// Restores defaults in the top entry only; entries below keep their settings.
void resetSfxOptions() {
    cur() = SfxOptions();
}
void setNextSfxChannel(int channel) {
    checkChannel(channel, "setNextSfxChannel");
    cur().channel = channel;
}
// Fixed coordinates replace any pointer set earlier. posKind tells how to read the position: 0 for
// pos, 1 for a float pointer, 2 for a double pointer. Velocity uses the same scheme.
void setNextSfxPos(double x, double y, double z) {
    SfxOptions& o = cur();
    o.pos[0] = x, o.pos[1] = y, o.pos[2] = z;
    o.posPtr = nullptr;
    o.posKind = 0;
}
// Stores the address, not the coordinates, and startSfx copies that address into the voice. The
// caller's array must therefore outlive its use by the options and by sounds started from them.
void setNextSfxPosPtrFloat(const float* position) {
    cur().posPtr = position;
    cur().posKind = 1;
}
void setNextSfxPosPtrDouble(const double* position) {
    cur().posPtr = position;
    cur().posKind = 2;
}
void setNextSfxVel(float x, float y, float z) {
    SfxOptions& o = cur();
    o.vel[0] = x, o.vel[1] = y, o.vel[2] = z;
    o.velPtr = nullptr;
    o.velKind = 0;
}
void setNextSfxVelPtrFloat(const float* velocity) {
    cur().velPtr = velocity;
    cur().velKind = 1;
}
void setNextSfxVelPtrDouble(const double* velocity) {
    cur().velPtr = velocity;
    cur().velKind = 2;
}
void setNextSfxVol(float volume) {
    cur().volume = volume;
}
void setNextSfxFreq(float frequency) {
    cur().frequency = frequency;
}
void setNextSfxDelay(float seconds) {
    cur().startDelay = seconds;
}
void setNextSfxUserData(int index, void* data) {
    if (index != 0 && index != 1) FATAL("setNextSfxUserData - invalid user data index: %d", index);
    cur().userData[index] = data;
}
void setNextSfxFlags(int flags) {
    cur().flags = flags;
}
void setNextSfxFlagBits(int mask) {
    cur().flags |= mask;
}
void clearNextSfxFlagBits(int mask) {
    cur().flags &= ~mask;
}
void setNextSfxStartPos(double position, int unit) {
    cur().startPos = position;
    cur().startPosUnit = unit;
}

// Resolves a handle to its slot, or -1. With lock set, success returns with the sound lock still
// held and the caller must release it; failure returns with it released.
int sfxHandleToSlot(SfxHandle handle, bool lock) {
    // Below 64 the generation would be 0, which no voice has; this also rejects negatives. The
    // upper bound fits the largest generation: 0xfffffe shifted by 6, plus slot 63, is 0x3fffffbf.
    if (handle < 64 || handle >= 0x3fffffc0) return -1;
    // For example, handle 323 is slot 3 with generation 5, as 5 * 64 + 3 = 323.
    const int slot = handle & 63, generation = handle >> 6;
    SfxSlot& v = gSfxSlots[slot];
    // Without the lock this is just a generation comparison; it does not check the sample or
    // notice that a hardware voice has finished.
    if (!lock) return v.generation == generation ? slot : -1;
    lockSound();
    if (v.generation != generation || !v.sample) {
        unlockSound();
        return -1;
    }
    if (!v.hwVoice) return slot;
    // A pending start counts as playing. startSfx sets all change bits, so a new hardware voice is
    // not taken for a finished one before its start has been handled.
    if (gSoundDevice && ((v.changeMask & kChangeStartPending) || gSoundDevice->isSfxPlaying(v))) return slot;
    // A finished hardware voice is retired here, so even a plain isSfxPlaying query can free its
    // slot.
    v.kill();
    unlockSound();
    return -1;
}

// Returns 0 whenever the sound cannot start: no name, sound inactive, channel disabled, no free
// slot, no sample or no hardware voice. Every exit after lockSound has to unlock.
SfxHandle startSfx(const char* name) {
    if (!name || !*name || !isSoundActive()) return 0;
    // A copy by value, so option changes made after this point do not reach the sound being
    // started.
    const SfxOptions options = cur();
    char sampleName[256];
    std::snprintf(sampleName, sizeof sampleName, "%s", name);
    if (!gChannelEnabled[options.channel]) return 0;
    lockSound();
    int slot = 0;
    while (slot < kSfxVoices && gSfxSlots[slot].generation != 0)
        ++slot;
    if (slot == kSfxVoices) {
        unlockSound();
        return 0; // no playing voice is ever stolen
    }
    SfxSlot& v = gSfxSlots[slot];
    // A slot of generation 0 may still hold a sample; it is released before the slot is reused.
    if (v.sample) v.kill();
    v.options = options;
    const SfxSample* cached = findCachedSample(sampleName);
    const int64_t size = cached ? cached->fileSize : getFileSize("sound", sampleName);
    // Small files are loaded whole, larger ones streamed. MP3 files are streamed whatever their
    // size.
    SfxSample* sample = size <= kWholeSampleLimit && !isMp3(sampleName) ? loadSample(sampleName)
                                                                        : openSampleStream(sampleName, slot);
    if (!sample) {
        soundLog("startSfx - can't get sample %s\n", sampleName);
        v.kill();
        unlockSound();
        return 0;
    }
    v.sample = sample;
    // The voice now counts as a user of the sample, which may be shared with others through the
    // cache.
    ++sample->refCount;
    v.loopSegment = 0;
    v.seek();
    v.trace = 0;
    v.fadeTimeLeft = -1;
    v.fadeTarget = v.options.volume;
    v.fadeKill = 0;
    std::fill(v.prevEarDelay, v.prevEarDelay + kMaxEars, -1);
    v.refDist = sample->info.refDist;
    v.minDist = sample->info.minDist;
    v.maxDist = sample->info.maxDist;
    // All bits set: everything about the new voice counts as changed, including the pending start
    // that sfxHandleToSlot checks.
    v.changeMask = -1;
    // Runs from 1 to 0xfffffe and then back to 1, skipping 0 and keeping handles positive. An old
    // handle stops matching once its slot gets a new generation.
    gGenerationCounter = gGenerationCounter >= 0xfffffe ? 1 : gGenerationCounter + 1;
    v.generation = gGenerationCounter;
    // An explicit start delay is honoured: the voice waits that long, unmixed.
    const float delay = v.options.startDelay;
    // Converts seconds to output frames: 0.5 s at a rate of 44100 gives 22050. Zero, negative, NaN
    // and infinite delays all mean no wait.
    v.waitFrames = delay > 0 && std::isfinite(delay)
                       ? int(std::min(std::lround(double(delay) * gOutputRate), 0x7fffffffL))
                       : 0;
    if (!sample->pollStream(999, 999) || !v.isLive()) {
        if (v.isLive()) v.kill();
        unlockSound();
        return 0;
    }
    if (!v.compute(0)) {
        unlockSound();
        return 0;
    }
    // With hardware mixing on, a sound without a hardware voice is given up rather than mixed in
    // software.
    if (gHwMixingLevel >= 1) {
        v.hwVoice = gSoundDevice ? gSoundDevice->allocateSfx(sample->hwSample) : 0;
        if (!v.hwVoice) {
            v.kill();
            unlockSound();
            return 0;
        }
    }
    const SfxHandle handle = (v.generation << 6) | slot;
    unlockSound();
    return handle;
}

SfxHandle startSfx2D(const char* name) {
    return startWith(
        name, [](const void*) { setNextSfxFlagBits(kSfxFlagFlat); }, nullptr);
}

// Clears the flat flag because the caller's current options, inherited by the push, may have it
// set.
SfxHandle startSfxAt(const char* name, double x, double y, double z) {
    const double p[3] = {x, y, z};
    return startWith(
        name,
        [](const void* a) {
            const double* q = static_cast<const double*>(a);
            setNextSfxPos(q[0], q[1], q[2]);
            clearNextSfxFlagBits(kSfxFlagFlat);
        },
        p);
}

SfxHandle startSfxAtPtrFloat(const char* name, const float* position) {
    return startWith(
        name,
        [](const void* a) {
            setNextSfxPosPtrFloat(static_cast<const float*>(a));
            clearNextSfxFlagBits(kSfxFlagFlat);
        },
        position);
}

SfxHandle startSfxAtPtrDouble(const char* name, const double* position) {
    return startWith(
        name,
        [](const void* a) {
            setNextSfxPosPtrDouble(static_cast<const double*>(a));
            clearNextSfxFlagBits(kSfxFlagFlat);
        },
        position);
}

int isSfxPlaying(SfxHandle handle) {
    // Always through the lock: the sound thread may free the voice while it is read.
    return withVoice(handle, [](SfxSlot&) {});
}

int killSfx(SfxHandle handle) {
    return withVoice(handle, [](SfxSlot& v) { v.kill(); });
}

// Only records the fade and returns at once; startSfx leaves fadeTimeLeft at -1, so a new voice
// has no fade under way.
int fadeSfx(SfxHandle handle, float target, float seconds, int killAtEnd) {
    return withVoice(handle, [&](SfxSlot& v) {
        v.fadeTarget = target;
        v.fadeTimeLeft = seconds;
        v.fadeKill = float(killAtEnd);
    });
}

int setSfxPos(SfxHandle handle, double x, double y, double z) {
    return withVoice(handle, [&](SfxSlot& v) {
        v.options.pos[0] = x, v.options.pos[1] = y, v.options.pos[2] = z;
        v.options.posPtr = nullptr;
        v.options.posKind = 0;
        v.changeMask |= kChangePos;
    });
}

int setSfxPosPtrFloat(SfxHandle handle, const float* position) {
    return withVoice(handle, [&](SfxSlot& v) {
        v.options.posPtr = position;
        v.options.posKind = 1;
        v.changeMask |= kChangePos;
    });
}

int setSfxPosPtrDouble(SfxHandle handle, const double* position) {
    return withVoice(handle, [&](SfxSlot& v) {
        v.options.posPtr = position;
        v.options.posKind = 2;
        v.changeMask |= kChangePos;
        if (v.compute(0) && v.hwVoice && gSoundDevice) gSoundDevice->setSfxPos(v, kChangePos);
    });
}

int setSfxVel(SfxHandle handle, float x, float y, float z) {
    return withVoice(handle, [&](SfxSlot& v) {
        v.options.vel[0] = x, v.options.vel[1] = y, v.options.vel[2] = z;
        v.options.velPtr = nullptr;
        v.options.velKind = 0;
        v.changeMask |= kChangeVel;
    });
}

int setSfxVelPtrFloat(SfxHandle handle, const float* velocity) {
    return withVoice(handle, [&](SfxSlot& v) {
        v.options.velPtr = velocity;
        v.options.velKind = 1;
        v.changeMask |= kChangeVel;
    });
}

int setSfxVelPtrDouble(SfxHandle handle, const double* velocity) {
    return withVoice(handle, [&](SfxSlot& v) {
        v.options.velPtr = velocity;
        v.options.velKind = 2;
        v.changeMask |= kChangeVel;
    });
}

int setSfxVol(SfxHandle handle, float volume) {
    return withVoice(handle, [&](SfxSlot& v) {
        v.options.volume = volume;
        v.changeMask |= kChangeVol;
    });
}

int setSfxFreq(SfxHandle handle, float frequency) {
    return withVoice(handle, [&](SfxSlot& v) {
        v.options.frequency = frequency;
        v.changeMask |= kChangeFreq;
        // Besides marking the change, hands the new frequency to the device at once when a
        // hardware voice plays it.
        if (v.hwVoice && gSoundDevice) gSoundDevice->setSfxPos(v, kChangeFreq);
    });
}

int setSfxUserData(SfxHandle handle, int index, void* data) {
    if (index != 0 && index != 1) FATAL("setSfxUserData - invalid user data index: %d", index);
    return withVoice(handle, [&](SfxSlot& v) { v.options.userData[index] = data; });
}

int setSfxDebug(SfxHandle handle, int on) {
    return withVoice(handle, [&](SfxSlot& v) { v.trace = on ? 1 : 0; });
}

// A null info is allowed, which reduces the call to a test of the handle.
int getSfxSampleInfo(SfxHandle handle, SampleInfo* info) {
    return withVoice(handle, [&](SfxSlot& v) {
        if (info) *info = v.sample->info;
    });
}

double getSfxPlaybackPos(SfxHandle handle, int unit) {
    double result = -1.0;
    withVoice(handle, [&](SfxSlot& v) {
        // This return leaves only the lambda, so withVoice still unlocks, and the result stays -1
        // as for a dead handle.
        if (v.hwVoice && !v.pollHwPosition()) return;
        result = v.sample->info.cvtPlaybackPos(v.options.startPos, kSfxPosSamples, unit);
    });
    return result;
}

int getSfxOptions(SfxHandle handle, SfxOptions* options) {
    return withVoice(handle, [&](SfxSlot& v) {
        v.compute(0);
        if (options) *options = v.options;
    });
}

void killAllSfx() {
    lockSound();
    for (SfxSlot& v : gSfxSlots)
        if (v.sample || v.generation) v.kill();
    unlockSound();
}

// Walks the slots after the one in the handle, without checking that the handle is still valid, so
// a loop can go on even if it has just killed that sound. Returns 0 at the end.
SfxHandle getNextSfxHandle(SfxHandle handle) {
    lockSound();
    SfxHandle result = 0;
    for (int slot = (handle & 63) + 1; slot < kSfxVoices && !result; ++slot)
        if (gSfxSlots[slot].isLive()) result = (gSfxSlots[slot].generation << 6) | slot;
    unlockSound();
    return result;
}

SfxHandle getFirstSfxHandle() {
    lockSound();
    // getNextSfxHandle(0) begins at slot 1, so slot 0 is tested here. That call locks again while
    // the lock is held, so lockSound must allow re-entry by the same thread.
    SfxHandle result = gSfxSlots[0].isLive() ? (gSfxSlots[0].generation << 6) : getNextSfxHandle(0);
    unlockSound();
    return result;
}

int getNumActiveSfx() {
    lockSound();
    int n = 0;
    for (const SfxSlot& v : gSfxSlots)
        n += v.isLive();
    unlockSound();
    return n;
}

void describeActiveSfx(char* buffer, int size) {
    if (!buffer || size <= 0) return;
    buffer[0] = 0;
    lockSound();
    int used = 0;
    for (int slot = 0; slot < kSfxVoices; ++slot) {
        SfxSlot& v = gSfxSlots[slot];
        if (!v.isLive()) continue;
        if (v.hwVoice) v.pollHwPosition();
        // Tested again in case polling the hardware ended the voice.
        if (!v.isLive()) continue;
        char line[400];
        int n = std::snprintf(line, sizeof line, "sfx slot %d: %s, pos %7.1f/%7.1f\n", slot,
                              v.sample->info.name, v.options.startPos, double(v.sample->info.length));
        // Only whole lines are written, and the terminator needs room too: with size 100 and 60
        // used, a line of 40 no longer fits.
        if (n < 0 || used + n >= size) break;
        std::memcpy(buffer + used, line, size_t(n) + 1);
        used += n;
    }
    unlockSound();
}

// Appends the options chosen by mask to the name: 1 channel, 2 position, 4 velocity, 8 volume,
// 0x10 frequency, 0x20 delay.
void formatSfxOptions(char* text, int size, const char* name, const SfxOptions& o, int mask) {
    if (!text || size <= 0) return;
    int used = std::snprintf(text, size_t(size), "%s", name ? name : "");
    auto add = [&](const char* format, auto... args) {
        // snprintf returns the length it wanted, so after a truncation used is at least size and
        // later additions are skipped. With size 8, the name "explosion" sets used to 9 and leaves
        // "explosi".
        if (used >= 0 && used < size)
            used += std::snprintf(text + used, size_t(size - used), format, args...);
    };
    if (mask & 1) add(" channel=%d", o.channel);
    if (mask & 2) {
        if (o.posKind == 1)
            add(" posPtrFloat=%p", o.posPtr);
        else if (o.posKind == 2)
            add(" posPtrDouble=%p", o.posPtr);
        else
            add(" pos=%lg,%lg,%lg", o.pos[0], o.pos[1], o.pos[2]);
    }
    if (mask & 4) {
        if (o.velKind == 1)
            add(" velPtrFloat=%p", o.velPtr);
        else if (o.velKind == 2)
            add(" velPtrDouble=%p", o.velPtr);
        else
            add(" vel=%lg,%lg,%lg", double(o.vel[0]), double(o.vel[1]), double(o.vel[2]));
    }
    if (mask & 8) add(" vol=%g", double(o.volume));
    if (mask & 0x10) add(" freq=%g", double(o.frequency));
    if (mask & 0x20) add(" delay=%lg", double(o.startDelay));
}

void setSfxChannelVol(int channel, float volume) {
    checkChannel(channel, "setSfxChannelVol");
    gChannelVolume[channel] = volume;
    // Hardware voices on the channel are marked so that their volume is brought up to date;
    // software voices are not marked here.
    if (gSoundDevice && gHwMixingLevel >= 1) {
        lockSound();
        for (SfxSlot& v : gSfxSlots)
            if (v.isLive() && v.hwVoice && v.options.channel == channel) v.changeMask |= kChangeVol;
        unlockSound();
    }
}

float getSfxChannelVol(int channel) {
    checkChannel(channel, "getSfxChannelVol");
    return gChannelVolume[channel];
}

// Disabling also kills the sounds playing on the channel; enabling again lets new ones start but
// brings none back.
void enableSfxChannel(int channel, int on) {
    checkChannel(channel, "enableSfxChannel");
    gChannelEnabled[channel] = on ? 1 : 0;
    if (on) return;
    lockSound();
    for (SfxSlot& v : gSfxSlots)
        if (v.isLive() && v.options.channel == channel) v.kill();
    unlockSound();
}

int isSfxChannelEnabled(int channel) {
    checkChannel(channel, "isSfxChannelEnabled");
    return gChannelEnabled[channel];
}

// The count is merely stored for getNumberOfSfxChannels, with negatives becoming 0. Channel checks
// go by kSfxChannels, not by this number.
void setNumberOfSfxChannels(int count) {
    if (count > kSfxChannels) FATAL("setNumberOfSfxChannels - too many!");
    gStoredChannels = std::max(0, count);
}

int getNumberOfSfxChannels() {
    return gStoredChannels;
}

void setListenerPos(double x, double y, double z) {
    lockSound();
    gListener.pos[0] = x, gListener.pos[1] = y, gListener.pos[2] = z;
    gListener.changeBits |= kChangePos;
    unlockSound();
}

void setListenerOrientation(const float matrix[9]) {
    lockSound();
    std::memcpy(gListener.orientation, matrix, sizeof gListener.orientation);
    gListener.changeBits |= kChangeOrientation;
    unlockSound();
}

void setListenerVel(float x, float y, float z) {
    lockSound();
    gListener.vel[0] = x, gListener.vel[1] = y, gListener.vel[2] = z;
    gListener.changeBits |= kChangeVel;
    unlockSound();
}

void setSoundDistanceFactor(float feetPerUnit) {
    // Written as a negated comparison so that NaN is refused along with zero and negatives; the
    // reciprocal below then never divides by zero.
    if (!(feetPerUnit > 0) || !std::isfinite(feetPerUnit)) return;
    lockSound();
    gListener.distanceFactor = feetPerUnit;
    gListener.inverseDistanceFactor = 1.0f / feetPerUnit;
    if (gSoundDevice) gSoundDevice->setDistanceFactor(feetPerUnit);
    unlockSound();
}

int isNearListener(double x, double y, double z, float radius) {
    const double dx = x - gListener.pos[0], dy = y - gListener.pos[1], dz = z - gListener.pos[2];
    // Compares squares to avoid a root, and the edge counts as near: offsets 3, 4, 0 with radius 5
    // give 25 <= 25.
    return dx * dx + dy * dy + dz * dz <= double(radius) * radius;
}

int isSoundMuted() {
    return gMuted;
}

// Muting also stops the sound through stopSound; unmuting only clears the flag and restarts
// nothing.
void muteSound(int on) {
    if (on) {
        gMuted = 1;
        stopSound();
    } else {
        gMuted = 0;
    }
}

// Leaves the voice slots alone. The generation counter starts over, so a handle kept from before
// can equal one issued later.
void resetSfxOptionsForTests() {
    for (SfxOptions& o : gOptionStack)
        o = SfxOptions();
    gOptionIndex = 0;
    gGenerationCounter = 0;
    gStoredChannels = kSfxChannels;
    gMuted = 0;
    std::fill(gChannelVolume, gChannelVolume + kSfxChannels, 1.0f);
    std::fill(gChannelEnabled, gChannelEnabled + kSfxChannels, 1);
    gListener = SListener();
}
