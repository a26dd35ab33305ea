// The 64 voices: per-block computation (fade, followed values, Doppler, ears, delays, gains), the play
// position over the sample's ring, kills and the hardware path's periodic step.
#include <algorithm>
#include <cmath>

#include "core/base/fatal.h"
#include "sound/sound_device.h"

// Computes what each voice sounds like and follows where it is in its sample. SfxSlot::compute
// turns a voice's options, the listener and the ear positions into the frequency, delays and gains
// for one block, and kills the voice when its fade or state says so. Hardware voices are stepped
// by pollSfx, which recomputes them all and then drops those the device has finished. The voices,
// ears and listener are shared, so compute, kill and pollSfx insist on the sound lock.
SfxSlot gSfxSlots[kSfxVoices];
// Only the first gOutputChannels entries are kept up to date, so updateEarPositions must run after
// the listener or the channel count changes.
double gEarPos[kMaxEars][3];

namespace {
double gLastHwPoll = 0;

void requireLock(const char* text) {
    if (soundLockDepth() == 0) FATAL("%s", text);
}

double distance(const double a[3], const double b[3]) {
    const double dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

const char* nameOf(const SfxSample* s) {
    return s ? s->info.name : "[NULLsamplePtr]";
}
} // namespace

// Called when sound starts, so that the time spent stopped does not count as a step for the fades.
void resetHwPollTime() {
    gLastHwPoll = soundClockSeconds();
}

int SfxSlot::slotIndex() const {
    return int(this - gSfxSlots);
}

void updateEarPositions() {
    const SListener& l = gListener;
    const int n = std::clamp(gOutputChannels, 1, kMaxEars);
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < 3; ++k)
            gEarPos[i][k] = l.pos[k];
    if (n == 2) {
        // Two ears sit half a length unit of the speed of sound to either side, along the first
        // three orientation values. With a factor of 1, the listener at x = 10 and the identity
        // orientation, they are at 9.5 and 10.5. Any other channel count leaves them all at the
        // listener.
        const double half = 0.5 / l.distanceFactor;
        for (int k = 0; k < 3; ++k) {
            gEarPos[0][k] = l.pos[k] - half * l.orientation[k];
            gEarPos[1][k] = l.pos[k] + half * l.orientation[k];
        }
    }
}

// Returns 1 with effFreq, earDist, earDelay and earGain filled in, or 0 if the slot is empty or
// was killed here, after which sample is null. dt is in seconds, and 0 leaves the fade where it
// is.
int SfxSlot::compute(float dt) {
    requireLock("SfxSlot::compute - must be locked!");
    if (!sample) return 0;
    if (trace) soundTrace("SFXDBG: sample = %s\n", sample->info.name);
    if (generation == 0 || options.startPos < 0) {
        soundTrace("Killing %s in compute()\n", sample->info.name);
        kill();
        return 0;
    }
    // A completed fade keeps its time left, so it holds the volume at its target from then on.
    if (dt > 0 && fadeTimeLeft >= 0) {
        if (dt < fadeTimeLeft) {
            // Dividing by the time left keeps the fade linear at any step size. From 1 to 0 with 2
            // s left, a step of 0.5 s gives 0.75 with 1.5 s left, and the next gives 0.5.
            options.volume += (fadeTarget - options.volume) * dt / fadeTimeLeft;
            fadeTimeLeft -= dt;
        } else {
            if (fadeKill != 0) {
                kill();
                return 0;
            }
            options.volume = fadeTarget;
        }
        changeMask |= kChangeVol;
    }
    // Copies a followed vector and sets the change bit only if it moved, so a still source causes
    // no device update. Kind 1 reads floats, kind 2 doubles, and others are ignored. The memory
    // pointed to must stay valid while the voice plays.
    auto follow = [this](double fixed[3], const void* ptr, int kind, int bit) {
        double v[3];
        if (kind == 1) {
            const float* f = static_cast<const float*>(ptr);
            v[0] = f[0], v[1] = f[1], v[2] = f[2];
        } else if (kind == 2) {
            const double* d = static_cast<const double*>(ptr);
            v[0] = d[0], v[1] = d[1], v[2] = d[2];
        } else {
            return;
        }
        if (v[0] != fixed[0] || v[1] != fixed[1] || v[2] != fixed[2]) {
            fixed[0] = v[0], fixed[1] = v[1], fixed[2] = v[2];
            changeMask |= bit;
        }
    };
    if (options.posPtr) follow(options.pos, options.posPtr, options.posKind, kChangePos);
    if (options.velPtr) {
        double vel[3] = {options.vel[0], options.vel[1], options.vel[2]};
        follow(vel, options.velPtr, options.velKind, kChangeVel);
        for (int k = 0; k < 3; ++k)
            options.vel[k] = float(vel[k]);
    }
    const SListener& l = gListener;
    const double toListener = distance(options.pos, l.pos);
    // -1 asks for the travel time of sound from source to listener. The result replaces the
    // marker, so this happens once per voice.
    if (options.startDelay == -1.0f) {
        requireLock("SfxSlot::autoCalcDelayRemaining - must be locked!");
        if (trace) soundTrace("  auto computing delay...\n");
        options.startDelay = isFlat() ? 0.0f : float(toListener * l.distanceFactor / kSpeedOfSound);
        if (trace) soundTrace("  delayRemaining = %7.2fs\n", double(options.startDelay));
    }
    effFreq = options.frequency;
    if (trace) soundTrace("  freq = %5.2f\n", double(effFreq));
    if (!isFlat()) {
        double v[3], rel[3];
        for (int k = 0; k < 3; ++k) {
            v[k] = double(l.vel[k]) - options.vel[k];
            rel[k] = options.pos[k] - l.pos[k];
        }
        // The speed at which listener and source close in on each other, positive when
        // approaching. Half the speed of sound gives a doppler of 1.5, a higher pitch. At zero
        // distance there is no direction to divide by, so the whole relative speed is taken.
        const double radial = toListener > 0 ? (v[0] * rel[0] + v[1] * rel[1] + v[2] * rel[2]) / toListener
                                             : std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        double doppler = (l.distanceFactor * radial + kSpeedOfSound) / kSpeedOfSound;
        if (trace) soundTrace("  distToEar = %7.2fs\n  doppler = %5.2f\n", toListener, doppler);
        doppler = std::isfinite(doppler) ? std::clamp(doppler, 0.25, 4.0) : 1.0;
        if (trace) soundTrace("  doppler (clamped) = %5.2f\n", doppler);
        effFreq = float(effFreq * doppler);
    } else if (trace) {
        soundTrace("  non spatialized\n");
    }
    const int ears = std::clamp(gOutputChannels, 1, kMaxEars);
    for (int i = 0; i < ears; ++i) {
        earDist[i] = float(distance(options.pos, gEarPos[i]));
        if (!std::isfinite(earDist[i])) earDist[i] = 0;
    }
    requireLock("SfxSlot::kill - must be locked!");
    // Delays stay within the three blocks the mix buffer holds after the current one.
    const int maxDelay = 3 * mixBlockLength();
    if (ears < 2 || isFlat()) {
        for (int i = 0; i < ears; ++i)
            earDelay[i] = 0;
    } else {
        int smallest = 0x7fffffff;
        for (int i = 0; i < ears; ++i) {
            const double d = double(earDist[i]) * l.distanceFactor * gOutputRate / kSpeedOfSound;
            // Capped before the cast, because converting a double too large for an int is
            // undefined.
            earDelay[i] = int(std::min(d, 1e9));
            smallest = std::min(smallest, earDelay[i]);
        }
        for (int i = 0; i < ears; ++i)
            earDelay[i] = std::min(earDelay[i] - smallest, maxDelay);
    }
    const float c = gChannelVolume[options.channel] * options.volume;
    if (trace) soundTrace("  vol = %5.2f\n", double(options.volume));
    for (int i = 0; i < ears; ++i) {
        float gain = c;
        if (!isFlat()) {
            float d = std::max(earDist[i], minDist);
            d = std::min(d, maxDist);
            // Gain falls as refDist over distance. With refDist 10, a distance of 20 gives 0.5,
            // and at 0.5 or less the gain is held at 20, which also avoids dividing by zero.
            // minDist and maxDist bound the distance first.
            const float g = d > 0.05f * refDist ? refDist / d : 20.0f;
            gain = c * g;
        }
        earGain[i] = std::isfinite(gain) ? gain : 0.0f;
        if (trace)
            soundTrace("  channelVol[%d] = %5.2f\n", i,
                       double(earGain[i]) * double(1 << (sample->info.bits - 1)));
    }
    effFreq = std::isfinite(effFreq) ? std::clamp(effFreq, 1.0f / 20, 20.0f) : 1.0f;
    if (trace) soundTrace("  effFreq = %5.2f\n", double(effFreq));
    return 1;
}

// Frees the slot and gives back its sample. The device drops its voice first, while the sample is
// still attached. On an empty slot it just clears the fields.
void SfxSlot::kill() {
    requireLock("SfxSlot::kill - must be locked!");
    if (trace) soundTrace("Killing sfx %s\n", nameOf(sample));
    if (hwVoice) {
        if (gSoundDevice) gSoundDevice->killSfx(*this);
        hwVoice = 0;
    }
    trace = 0;
    generation = 0;
    waitFrames = 0;
    if (SfxSample* s = sample) {
        if (s->refCount < 1) FATAL("SfxSlot::kill - ref count out of balance!");
        --s->refCount;
        sample = nullptr;
        // A stream's sample belongs to one voice, so its count must now be 0 and its owner this
        // slot; its memory goes at once.
        if (s->isStream()) {
            if (s->refCount != 0) FATAL("refCount for streaming Sfx %s > 1", s->info.name);
            if (s->owner != slotIndex()) FATAL("streaming sample sfx index mismatch on %s", s->info.name);
            s->freeMemory();
        }
        freeSoundMemory(0);
    }
    changeMask = 0;
}

// Turns startPos into samples, whatever its unit, and wraps it. A stream's buffer is a ring, so
// there the buffer position is where loading resumes, not the play position.
void SfxSlot::seek() {
    if (!sample) FATAL("SfxSlot::seek - no sample?!");
    const SampleInfo& info = sample->info;
    double p = info.cvtPlaybackPos(options.startPos, options.startPosUnit, kSfxPosSamples);
    options.startPosUnit = kSfxPosSamples;
    p = info.wrapPlaybackPos(p, kSfxPosSamples);
    options.startPos = p;
    if (!sample->isStream()) {
        lastBufferPos = p;
    } else {
        sample->seek(int(p), 0);
        lastBufferPos = sample->nextLoadPos;
    }
}

void SfxSlot::updatePlaybackPos(double p) {
    if (!sample) FATAL("SfxSlot::updatePlaybackPos - no samplePtr");
    const int bufferLength = sample->bufferLength;
    // Written as a negated range so that a NaN is caught too.
    if (!(p >= 0 && p <= bufferLength)) FATAL("SfxSlot::updatePlaybackPos - invalid buffer position");
    double step = p - lastBufferPos;
    // The ring wrapped: from 900 to 100 in a buffer of 1000 is -800, so the step is 200. A full
    // turn between two calls cannot be seen, so calls must come more often than that.
    if (step < 0) step += bufferLength;
    if (step < 0 || step > bufferLength + 0.001)
        FATAL("SfxSlot::updatePlaybackPos - stepped too much: %f-%f=%f, sample=%d (%s)", p, lastBufferPos,
              step, bufferLength, sample->info.name);
    double& play = options.startPos;
    if (play == lastBufferPos && p >= lastBufferPos)
        play = p;
    else
        play += step;
    if (play < 0) play = 0;
    const int length = sample->info.length;
    if (length > 0 && play >= length)
        play = sample->info.getLoopKind() != 0 ? std::fmod(play, length) : length;
    lastBufferPos = p;
}

int SfxSlot::pollHwPosition() {
    if (!hwVoice || !gSoundDevice || !sample) return 0;
    const double p = gSoundDevice->getSfxPlaybackPos(*this);
    if (p < 0) {
        soundLog("Error polling hw playback pos %s\n", sample->info.name);
        return 0;
    }
    updatePlaybackPos(p);
    return 1;
}

// Returns the device's nonzero answer while the voice plays. Otherwise the voice is killed and the
// result is 0, so the caller must not use its sample afterwards.
int SfxSlot::pollHwHandle() {
    if (!hwVoice || !gSoundDevice) return 0;
    if (!sample) FATAL("SfxSlot::pollHwHandle - no sample?");
    if (int playing = gSoundDevice->isSfxPlaying(*this)) return playing;
    if (sample->info.getLoopKind() != 0) soundLog("Killing looped sfx %s, which died??\n", sample->info.name);
    kill();
    return 0;
}

void SfxSlot::pollSfx() {
    requireLock("SfxSlot::pollSfx - must be locked!");
    const double now = soundClockSeconds();
    // About a tenth of a second. The time is shared by all voices and the loop below covers every
    // slot, so whichever voice calls first does the step and the rest return here.
    if (now - gLastHwPoll < 117963.0 / 1179648.0) return;
    // After a long stall a fade moves on by at most a quarter of a second.
    const float dt = float(std::clamp(now - gLastHwPoll, 0.0, 0.25));
    gLastHwPoll = now;
    updateEarPositions();
    for (SfxSlot& v : gSfxSlots)
        if (v.compute(dt) && v.isLive()) v.pollHwHandle();
}
