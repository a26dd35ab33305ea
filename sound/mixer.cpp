// The software mixer: per-channel float mix buffers of four blocks, one block mixed whenever the last was
// handed out, nearest-lower resampling, per-ear delays, conversion to the device's samples, and the
// level and spectrum read-outs. Nothing allocates while mixing.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "core/base/fatal.h"
#include "sound/sound_device.h"

namespace {
// Feeds the device from the sound slots. pollSfx, called with the sound lock held, converts what
// is left of the current block; when nothing is left, nextMixingBuffer shifts the buffers, updates
// the slots through compute and adds their sound with SfxSlot::mix. Mix values are floats with
// full scale at 1. Only the first block of a buffer is handed out, and the ones behind it catch
// what an ear delay pushes past its end. allocMixBuffers must have run, and the output format must
// still match, or pollSfx writes nothing. The level and spectrum read-outs take the lock and look
// at that same first block.
constexpr int kMixBlocks = 4;
// Zero while there are no buffers, which turns pollSfx and the read-outs off; otherwise a power of
// two, as fftInPlace needs.
int gL = 0; // mix block length
float* gMix[kMaxEars] = {};
float* gScratch[kMaxEars] = {};
float* gSpecRe[kMaxEars] = {};
float* gSpecIm[kMaxEars] = {};
float* gSpecIn = nullptr;
int gMixChannels = 0;
// Frames of the first block not yet converted. Once a block is mixed, gReadOffset + gPending stays
// equal to gL; with both at zero the next pollSfx mixes a fresh block.
int gPending = 0;
int gReadOffset = 0;
// Goes up by one per mixed block. A channel's spectrum is reused while its gSpecCounter equals
// this, so it is computed at most once per block.
unsigned gBlockCounter = 0;
unsigned gSpecCounter[kMaxEars] = {};

// Unsigned 8-bit samples rest at 128, so the result runs from -128 to 127; bringing that to full
// scale 1 is left to the caller's factor.
float sampleValue(const uint8_t* d, int i) {
    return float(int(d[i]) - 128);
}
float sampleValue(const int16_t* d, int i) {
    return float(d[i]);
}

// count output samples from buffer position pos, stepping by step, into out[c] + offset.
template <typename T, int SourceChannels>
void mixRun(float* const* out, int channels, int offset, int count, double& pos, double step,
            const float* factor, const T* data, int lastFrame) {
    for (int j = 0; j < count; ++j) {
        // The cast drops the fraction, which picks the nearest lower frame; the bound keeps a
        // position that has stepped past the end from reading outside the data.
        const int frame = std::min(int(pos), lastFrame);
        for (int c = 0; c < channels; ++c) {
            // Stereo frames are interleaved, so even outputs take the left value and odd ones the
            // right.
            const float v =
                SourceChannels == 1 ? sampleValue(data, frame) : sampleValue(data, frame * 2 + (c & 1));
            out[c][offset + j] += v * factor[c];
        }
        pos += step;
    }
}

// One source frame into two outputs at their gains; a mono frame goes to both.
template <typename T, int SourceChannels>
inline void addFrame(float* left, float* right, float f0, float f1, const T* data, int frame) {
    if (SourceChannels == 1) {
        const float v = sampleValue(data, frame);
        *left += v * f0;
        *right += v * f1;
    } else {
        *left += sampleValue(data, frame * 2) * f0;
        *right += sampleValue(data, frame * 2 + 1) * f1;
    }
}

// count frames of one source into two outputs: the frame is position >> shift, the position moving on by
// step each output frame; returns the position after them. The clamp to the last frame is only compiled
// into the loop when the run's last frame passes it.
template <typename T, int SourceChannels, bool Clamp>
void mixFrames(float* __restrict left, float* __restrict right, int count, uint64_t p, uint64_t step,
               int shift, float f0, float f1, const T* __restrict data, int lastFrame) {
    for (int j = 0; j < count; ++j) {
        int frame = int(p >> shift);
        if (Clamp) frame = std::min(frame, lastFrame);
        addFrame<T, SourceChannels>(left + j, right + j, f0, f1, data, frame);
        p += step;
    }
}

// Positions only rise, so testing the last one, p + (count - 1) * step, decides for the whole run
// whether the clamp is needed. For example, p = 0, step = 1.5 and count = 4 end at 4.5, frame 4:
// with lastFrame 4 the loop without the clamp runs, and 6.0 is returned. An empty run must leave
// first, as count - 1 would wrap to a huge unsigned number.
template <typename T, int SourceChannels>
uint64_t mixFixed(float* left, float* right, int count, uint64_t p, uint64_t step, int shift, float f0,
                  float f1, const T* data, int lastFrame) {
    if (count <= 0) return p;
    if (((p + uint64_t(count - 1) * step) >> shift) <= uint64_t(lastFrame))
        mixFrames<T, SourceChannels, false>(left, right, count, p, step, shift, f0, f1, data, lastFrame);
    else
        mixFrames<T, SourceChannels, true>(left, right, count, p, step, shift, f0, f1, data, lastFrame);
    return p + uint64_t(count) * step;
}

// 16-bit source into two output channels, stepping in 32.32 fixed point.
template <int SourceChannels>
void mixRun16Stereo(float* const* out, int offset, int count, double& pos, double step, const float* factor,
                    const int16_t* data, int lastFrame) {
    constexpr double kOne = 4294967296.0;
    // Both position and step are cut to multiples of 2^-32, so the run may lag the exact position
    // by a tiny fraction that grows with count.
    const uint64_t p =
        mixFixed<int16_t, SourceChannels>(out[0] + offset, out[1] + offset, count, uint64_t(pos * kOne),
                                          uint64_t(step * kOne), 32, factor[0], factor[1], data, lastFrame);
    pos = double(p) / kOne;
}

// 8-bit source into two output channels at the positions of pos += step in doubles, as mixRun steps. Between
// two powers of two 2^k <= pos < 2^(k+1) every double is a multiple of u = 2^(k-52), and pos + step rounds to
// pos + step rounded to a multiple of u (unless step falls halfway between two), as long as the sum stays
// below 2^(k+1): there the positions are exact integers in units of u, stepped without rounding. The steps
// that cross a power of two, halfway steps and positions below 1 are taken one at a time in doubles.
template <int SourceChannels>
void mixRun8Stereo(float* const* out, int offset, int count, double& pos, double step, const float* factor,
                   const uint8_t* data, int lastFrame) {
    float* left = out[0] + offset;
    float* right = out[1] + offset;
    const float f0 = factor[0], f1 = factor[1];
    double p = pos;
    for (int j = 0; j < count;) {
        int exponent = 0;
        std::frexp(p, &exponent); // 2^(exponent-1) <= p < 2^exponent
        // Scaling by 2^shift turns p into an integer from 2^52 to just below 2^53. For p = 5,
        // frexp gives exponent 3, so shift is 50 and one unit is 2^-50.
        const int shift = 53 - exponent;
        // From p >= 1 it follows that shift is at most 52, so a step below 1024 scales to less
        // than 2^62 and fits the 64-bit integer.
        if (p >= 1 && shift >= 12 && step > 0 && step < 1024) {
            const double scaled = std::ldexp(step, shift);
            const double whole = std::floor(scaled);
            const double half = scaled - whole;
            const uint64_t units = uint64_t(whole) + (half > 0.5 ? 1 : 0);
            // At exactly half a unit, the double addition rounds to the even neighbour, which
            // depends on the position, so no constant integer step can stand in for it. Zero units
            // would divide by zero below.
            if (half != 0.5 && units > 0) {
                const uint64_t at = uint64_t(std::ldexp(p, shift));
                // The number of steps that keep the position below the next power of two. At p = 5
                // with step 1.5 it is 1, as a second step would land on 8 itself: frame 5 is taken
                // here, 6.5 is then taken singly in doubles, and from 8 on the unit is twice as
                // large.
                const uint64_t room = ((uint64_t(1) << 53) - 1 - at) / units;
                const int n = int(std::min<uint64_t>(room, uint64_t(count - j)));
                if (n > 0) {
                    const uint64_t next = mixFixed<uint8_t, SourceChannels>(left + j, right + j, n, at, units,
                                                                            shift, f0, f1, data, lastFrame);
                    // next is below 2^53, so turning it back into a double loses nothing.
                    p = std::ldexp(double(next), -shift);
                    j += n;
                    continue;
                }
            }
        }
        const int frame = std::min(int(p), lastFrame);
        addFrame<uint8_t, SourceChannels>(left + j, right + j, f0, f1, data, frame);
        p += step;
        ++j;
    }
    pos = p;
}

// The output sample of a mix value: -1 and below to -32767, 1 and above to 32767, not a number to silence,
// between them value * 32766 rounded half away from zero. Without branches: the product is exact, so its
// fraction is too.
inline int16_t mixValueTo16(float x) {
    // Comparisons with a value that is not a number are false, so it falls through to x == x,
    // which is false too, and becomes 0.
    const float c = x > -1.0f ? (x < 1.0f ? x : 1.0f) : (x == x ? -1.0f : 0.0f);
    const double y = double(c) * 32766.0;
    const int t = int(y);
    const double fraction = y - double(t);
    // The cast cut towards zero, so the fraction has the sign of y: 0.25 gives 8191.5 and becomes
    // 8192, -0.25 becomes -8192. The last two terms add the final unit at the bounds, 32766 + 1
    // for x = 1.
    return int16_t(t + (fraction >= 0.5) - (fraction <= -0.5) + (x >= 1.0f) - (x <= -1.0f));
}

// The same for 8-bit samples: 0 to 255 about 128, value * 127 + 128 rounded half up.
inline unsigned char mixValueTo8(float x) {
    const float c = x > -1.0f ? (x < 1.0f ? x : 1.0f) : (x == x ? -1.0f : 0.0f);
    const double y = double(c) * 127.0 + 128.0;
    const int t = int(y);
    // y runs from 1 to 255, so the cast rounds down: 0.5 gives 191.5 and becomes 192. At -1 and
    // below y is 1, and the last term takes it to 0.
    return static_cast<unsigned char>(t + (y - double(t) >= 0.5) - (x <= -1.0f));
}

// Zeroed memory, so a new mix buffer starts out silent; it has to be released with std::free, as
// freeMixBuffers does.
void* allocFloats(int count) {
    void* p = std::calloc(size_t(count), sizeof(float));
    if (!p) FATAL("allocMixBuffers - out of memory");
    return p;
}
} // namespace

int mixBlockLength() {
    return gL;
}

// Pointers and lengths are reset along with the memory, so a repeated call does nothing more and
// pollSfx sees gL = 0 and returns. No lock is taken here, so no mixing or level reading may run at
// the same time.
void freeMixBuffers() {
    for (int c = 0; c < kMaxEars; ++c) {
        std::free(gMix[c]);
        std::free(gScratch[c]);
        std::free(gSpecRe[c]);
        std::free(gSpecIm[c]);
        gMix[c] = gScratch[c] = gSpecRe[c] = gSpecIm[c] = nullptr;
    }
    std::free(gSpecIn);
    gSpecIn = nullptr;
    gL = gPending = gReadOffset = 0;
    gMixChannels = 0;
}

// Rounds the device's block up to a power of two, 1000 to 1024 for instance, with 2^24 as the
// limit. The channel count is fixed here from gOutputChannels; if that changes later, pollSfx
// stays idle until the buffers are allocated again.
void allocMixBuffers(int deviceBlock, int blocks) {
    freeMixBuffers();
    int l = 1;
    while (l < deviceBlock && l < (1 << 24))
        l <<= 1;
    gMixChannels = std::clamp(gOutputChannels, 1, kMaxEars);
    for (int c = 0; c < gMixChannels; ++c) {
        // At least kMixBlocks blocks whatever the caller asks for, since clearMixBuffers and
        // nextMixingBuffer touch that many.
        gMix[c] = static_cast<float*>(allocFloats(std::max(blocks, kMixBlocks) * l));
        gScratch[c] = static_cast<float*>(allocFloats(l));
        gSpecRe[c] = static_cast<float*>(allocFloats(l));
        gSpecIm[c] = static_cast<float*>(allocFloats(l));
        // Marks the spectrum as not computed yet.
        gSpecCounter[c] = ~0u;
    }
    gSpecIn = static_cast<float*>(allocFloats(l));
    gL = l;
    gPending = gReadOffset = 0;
}

// Drops the frames still waiting as well as the delayed tails in the later blocks, so the next
// pollSfx starts from silence with a new block.
void clearMixBuffers() {
    for (int c = 0; c < gMixChannels; ++c)
        if (gMix[c]) std::memset(gMix[c], 0, sizeof(float) * size_t(kMixBlocks) * size_t(gL));
    gPending = gReadOffset = 0;
}

// stride is the distance in bytes between two samples of the same channel, so one routine serves
// interleaved and separate outputs. The 16-bit case copies bytes, which asks no alignment of out.
void convertMixBufToOutput(const float* values, void* out, int bits, int count, int stride) {
    auto* dest = static_cast<unsigned char*>(out);
    if (bits == 16) {
        for (int i = 0; i < count; ++i, dest += stride) {
            const int16_t v = mixValueTo16(values[i]);
            std::memcpy(dest, &v, 2);
        }
    } else if (bits == 8) {
        for (int i = 0; i < count; ++i, dest += stride)
            *dest = mixValueTo8(values[i]);
    } else {
        FATAL("convertMixBufToOutput - invalid bits: %d", bits);
    }
}

namespace {
#ifdef __SSE2__
// mixValueTo16 of four values at once: the clamp keeps the sign of a bound, the rounding works on exact
// doubles as there, and a value that is not a number comes out 0.
__m128i mixValuesTo16(__m128 x) {
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 c = _mm_min_ps(_mm_max_ps(x, _mm_set1_ps(-1.0f)), one); // not a number: -1
    const __m128d scale = _mm_set1_pd(32766.0), half = _mm_set1_pd(0.5), unit = _mm_set1_pd(1.0);
    auto rounded = [&](__m128d y) {
        const __m128d whole = _mm_cvtepi32_pd(_mm_cvttpd_epi32(y));
        const __m128d fraction = _mm_sub_pd(y, whole);
        const __m128d up = _mm_and_pd(_mm_cmpge_pd(fraction, half), unit);
        const __m128d down = _mm_and_pd(_mm_cmple_pd(fraction, _mm_sub_pd(_mm_setzero_pd(), half)), unit);
        // Each call fills only the lower two integers of its result, which is why the two halves
        // are joined by their low 64 bits below.
        return _mm_cvttpd_epi32(_mm_sub_pd(_mm_add_pd(whole, up), down));
    };
    const __m128i low = rounded(_mm_mul_pd(_mm_cvtps_pd(c), scale));
    const __m128i high = rounded(_mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(c, c)), scale));
    __m128i v = _mm_unpacklo_epi64(low, high);
    // A comparison that holds gives all one bits, the integer -1, so subtracting the mask adds 1
    // at the upper bound, and adding the next one subtracts 1 at the lower.
    v = _mm_sub_epi32(v, _mm_castps_si128(_mm_cmpge_ps(x, one)));
    v = _mm_add_epi32(v, _mm_castps_si128(_mm_cmple_ps(x, _mm_set1_ps(-1.0f))));
    // A lane that is not a number was clamped to -1 and has become -32766 by now; its ordered mask
    // is all zero bits, which clears it.
    return _mm_and_si128(v, _mm_castps_si128(_mm_cmpord_ps(x, x)));
}
#endif

// Two channels of 16-bit samples side by side in one output: both in one pass.
void convertStereo16(const float* left, const float* right, unsigned char* dest, int count) {
    int i = 0;
#ifdef __SSE2__
    // Unpacking gives l0 r0 l1 r1 and l2 r2 l3 r3, already the output order. The saturation in the
    // pack changes nothing, as the values lie within -32767 to 32767.
    for (; i + 4 <= count; i += 4) {
        const __m128 l = _mm_loadu_ps(left + i), r = _mm_loadu_ps(right + i);
        const __m128i first = mixValuesTo16(_mm_unpacklo_ps(l, r));
        const __m128i second = mixValuesTo16(_mm_unpackhi_ps(l, r));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dest + size_t(i) * 4), _mm_packs_epi32(first, second));
    }
#endif
    // The up to three frames left over, or the whole run without SSE2. Both paths must round
    // alike, or a sample's value would depend on where it falls in the run.
    for (; i < count; ++i) {
        const int16_t pair[2] = {mixValueTo16(left[i]), mixValueTo16(right[i])};
        std::memcpy(dest + size_t(i) * 4, pair, 4);
    }
}
} // namespace

// 8-bit samples are unsigned with their middle at 128, hence 0x80. samples counts single values,
// so for stereo it is twice the number of frames.
void generateSilence(void* buffer, int bits, int samples) {
    if (bits == 8)
        std::memset(buffer, 0x80, size_t(samples));
    else if (bits == 16)
        std::memset(buffer, 0, size_t(samples) * 2);
    else
        FATAL("generateSilence - invalid bit depth!");
}

// Adds up to n frames of this slot to the outputs; nothing is overwritten, so the buffers must
// already hold silence or other slots. Each pass of the main loop mixes a run up to the nearest of
// the block's end, the segment's end and the buffer's end. An ear delay shifts writing beyond n,
// so the outputs need room behind the block.
void SfxSlot::mix(float* const* outputs, int n, int channels, int rate) {
    if (soundLockDepth() == 0) FATAL("SfxSlot::mix - must be locked!");
    if (generation == 0) return;
    float* out[kMaxEars];
    channels = std::clamp(channels, 1, kMaxEars);
    int start = 0;
    // A delayed start is counted down in output frames: 1500 with blocks of 1024 skips the first
    // block, leaving 476, and the second block then starts at frame 476 with 548 frames to fill.
    if (waitFrames > 0) {
        if (waitFrames >= n) {
            waitFrames -= n;
            return;
        }
        start = waitFrames;
        waitFrames = 0;
    }
    for (int c = 0; c < channels; ++c)
        out[c] = outputs[c] + start;
    n -= start;

    const bool haveData = sample && sample->info.data;
    bool silent = true;
    // A slot this quiet in every ear is not mixed, but its position and segments still move on, so
    // it is in the right place when it becomes audible again.
    for (int c = 0; c < channels; ++c)
        if (earGain[c] > 1.0f / 128) silent = false;
    if (!haveData) silent = true;
    float* write[kMaxEars];
    bool direct[kMaxEars];
    float factor[kMaxEars];
    const int bits = sample ? sample->info.bits : 16;
    for (int c = 0; c < channels; ++c) {
        // With nothing audible, or no earlier delay known, the new delay can be taken over at
        // once; otherwise the change is spread over the block.
        if (silent || prevEarDelay[c] < 0) prevEarDelay[c] = earDelay[c];
        // A change below two frames is ignored, and prevEarDelay then keeps its old value, so slow
        // drift adds up: from 10, a delay of 11 still writes at 10, while 12 takes the path
        // through the scratch buffer.
        direct[c] = std::abs(prevEarDelay[c] - earDelay[c]) < 2;
        if (direct[c]) {
            write[c] = out[c] + prevEarDelay[c];
        } else {
            std::memset(gScratch[c], 0, sizeof(float) * size_t(n));
            write[c] = gScratch[c];
        }
        // Folds the sample's full scale into the gain: 32768 for 16 bits, 128 for 8.
        factor[c] = earGain[c] / float(1 << (bits - 1));
    }

    int remaining = n, offset = 0, stalls = 0;
    while (remaining > 0 && generation && sample && options.startPos >= 0) {
        const SampleInfo& info = sample->info;
        const int bufferLength = sample->bufferLength;
        // Source frames per output frame: a 22050 Hz sample on a 44100 Hz output at effFreq 1
        // steps by 0.5.
        const double step = double(info.rate) / rate * effFreq;
        // Written as a negation so that a step that is not a number also leaves the loop.
        if (!(step > 0) || bufferLength < 1) break;
        int count = remaining;
        bool segmentEnd = false;
        if (info.length >= 0) {
            // Whole steps left before the segment ends: from 990 to 1000 at step 1.5 there are 6.
            // With a negative length no segment end is looked for, and only the buffer's end cuts
            // the run.
            const double k = std::floor((info.segmentEnd[loopSegment] - options.startPos) / step);
            if (k < count) {
                count = int(std::max(k, 0.0));
                segmentEnd = true;
            }
        }
        double pos = lastBufferPos;
        if (pos >= bufferLength) pos = std::fmod(pos, bufferLength);
        // The same count up to the buffer's end. If not even one step fits, the run begins again
        // at 0, because pos is below bufferLength here, and at least one frame is taken so that
        // the loop advances.
        double w = std::floor((bufferLength - pos) / step);
        if (w < 1) {
            pos = std::max(0.0, pos - bufferLength);
            w = std::max(1.0, std::floor((bufferLength - pos) / step));
        }
        bool restart = false;
        // The buffer ends before the segment does, so the segment change is put off to a later
        // pass. When both end together, the branch below keeps segmentEnd and both take effect.
        if (w < count) {
            count = int(w);
            segmentEnd = false;
            restart = true;
        } else if (w == count) {
            restart = true;
        }
        // A segment shorter than one step must still move on.
        if (count == 0 && ++stalls > 2) count = 1;
        // Only an unbroken row of empty passes counts as a stall: two are let through for segment
        // changes, and the third mixes one frame so that remaining falls.
        if (count > 0) stalls = 0;
        if (silent) {
            pos += count * step;
        } else {
            const int last = bufferLength - 1;
            if (info.bits == 16) {
                const auto* d = static_cast<const int16_t*>(info.data);
                if (channels == 2 && info.channels == 1)
                    mixRun16Stereo<1>(write, offset, count, pos, step, factor, d, last);
                else if (channels == 2)
                    mixRun16Stereo<2>(write, offset, count, pos, step, factor, d, last);
                else if (info.channels == 1)
                    mixRun<int16_t, 1>(write, channels, offset, count, pos, step, factor, d, last);
                else
                    mixRun<int16_t, 2>(write, channels, offset, count, pos, step, factor, d, last);
            } else {
                const auto* d = static_cast<const uint8_t*>(info.data);
                if (channels == 2 && info.channels == 1)
                    mixRun8Stereo<1>(write, offset, count, pos, step, factor, d, last);
                else if (channels == 2)
                    mixRun8Stereo<2>(write, offset, count, pos, step, factor, d, last);
                else if (info.channels == 1)
                    mixRun<uint8_t, 1>(write, channels, offset, count, pos, step, factor, d, last);
                else
                    mixRun<uint8_t, 2>(write, channels, offset, count, pos, step, factor, d, last);
            }
        }
        // The part of a step left at the buffer's end is dropped: with 10 frames and step 3,
        // frames 0, 3 and 6 are followed by 0.
        if (restart) pos = 0;
        if (pos >= bufferLength) pos = std::fmod(pos, bufferLength);
        updatePlaybackPos(pos);
        // The jump comes after updatePlaybackPos so that the segment's target is what the next
        // pass starts from. A negative target ends the loop and leads to kill below. The segments
        // are taken in turn, and max keeps a count of zero from dividing.
        if (segmentEnd) {
            options.startPos = info.segmentTarget[loopSegment];
            loopSegment = (loopSegment + 1) % std::max(1, info.segmentCount);
        }
        remaining -= count;
        offset += count;
    }
    if (!generation || !sample || options.startPos < 0) kill();
    for (int c = 0; c < channels; ++c) {
        if (direct[c]) continue;
        // Stretches or squeezes the n scratch frames to m, so that this block ends where the next
        // one begins under the new delay. With n = 1024 and a delay going from 10 to 20, 1034
        // frames are written from 10 up to 1044, which is frame 20 of the next block: no gap and
        // no overlap.
        const int m = n + earDelay[c] - prevEarDelay[c];
        float* dest = out[c] + prevEarDelay[c];
        for (int w = 0; w < m; ++w)
            dest[w] += gScratch[c][int64_t(w) * n / m];
        prevEarDelay[c] = earDelay[c];
    }
}

namespace {
// Drops the block that was handed out and moves the others forward, so delayed tails written
// earlier come first and the slots add to them. The areas overlap, hence memmove. The last block
// is cleared because mixing only adds.
void nextMixingBuffer() {
    if (gPending) FATAL("nextMixingBuffer - shouldn't have any data pending!");
    for (int c = 0; c < gMixChannels; ++c) {
        std::memmove(gMix[c], gMix[c] + gL, sizeof(float) * size_t(kMixBlocks - 1) * size_t(gL));
        std::memset(gMix[c] + size_t(kMixBlocks - 1) * size_t(gL), 0, sizeof(float) * size_t(gL));
    }
    // The block's length in seconds, about 0.023 for 1024 frames at 44100 Hz.
    const float dt = float(gL) / float(gOutputRate);
    for (SfxSlot& v : gSfxSlots)
        v.compute(dt);
    for (SfxSlot& v : gSfxSlots)
        v.mix(gMix, gL, gMixChannels, gOutputRate);
    gPending = gL;
    gReadOffset = 0;
    ++gBlockCounter;
}
} // namespace

// count is in frames and may span blocks: 1500 wanted with 200 pending and blocks of 1024 go out
// as 200, 1024 and 276, leaving 748 for the next call. If the format differs from the one the
// buffers were made for, the outputs are left untouched.
void pollSfx(void* const* outputs, int bits, int channels, int rate, int count, int stride) {
    if (soundLockDepth() == 0) FATAL("pollSfx - must be locked!");
    if (gL == 0 || channels != gMixChannels || bits != gOutputBits || channels != gOutputChannels ||
        rate != gOutputRate)
        return;
    for (int c = 0; c < channels; ++c)
        if (!gMix[c]) return;
    updateEarPositions();
    unsigned char* dest[kMaxEars];
    for (int c = 0; c < channels; ++c)
        dest[c] = static_cast<unsigned char*>(outputs[c]);
    while (count > 0) {
        if (gPending == 0) nextMixingBuffer();
        const int n = std::min(gPending, count);
        // Holds only for interleaved 16-bit stereo with the left sample first, the one layout in
        // which convertStereo16 may write both channels as pairs.
        if (bits == 16 && channels == 2 && stride == 4 && dest[1] == dest[0] + 2) {
            convertStereo16(gMix[0] + gReadOffset, gMix[1] + gReadOffset, dest[0], n);
            dest[0] += int64_t(n) * 4;
            dest[1] += int64_t(n) * 4;
        } else {
            for (int c = 0; c < channels; ++c) {
                convertMixBufToOutput(gMix[c] + gReadOffset, dest[c], bits, n, stride);
                dest[c] += int64_t(n) * stride;
            }
        }
        gPending -= n;
        gReadOffset += n;
        count -= n;
    }
}

// A radix-2 transform without scaling; n must be a power of two. The input is first copied in
// bit-reversed order, for n = 8 index 1 (001) to 4 (100), so the outputs must not overlap the
// inputs. A null im stands for zeros.
void fftInPlace(const float* re, const float* im, float* outRe, float* outIm, int n) {
    int bitsN = 0;
    while ((1 << bitsN) < n)
        ++bitsN;
    for (int i = 0; i < n; ++i) {
        int r = 0;
        for (int b = 0; b < bitsN; ++b)
            if (i & (1 << b)) r |= 1 << (bitsN - 1 - b);
        outRe[r] = re[i];
        outIm[r] = im ? im[i] : 0.0f;
    }
    for (int size = 2; size <= n; size <<= 1) {
        const int half = size / 2;
        const double angle = -M_PI / half;
        for (int k = 0; k < half; ++k) {
            // Computed afresh for each k rather than by repeated multiplication, so rounding
            // errors do not build up.
            const float wr = float(std::cos(angle * k)), wi = float(std::sin(angle * k));
            for (int i = k; i < n; i += size) {
                const int j = i + half;
                const float tr = outRe[j] * wr - outIm[j] * wi;
                const float ti = outRe[j] * wi + outIm[j] * wr;
                // The second half is written first, as it needs the old values at i.
                outRe[j] = outRe[i] - tr;
                outIm[j] = outIm[i] - ti;
                outRe[i] += tr;
                outIm[i] += ti;
            }
        }
    }
}

void fftReal(const float* in, int n, float* outRe, float* outIm) {
    fftInPlace(in, nullptr, outRe, outIm, n);
}

// Transforms the channel's block on the first request after it was mixed and serves later requests
// from the stored result. An unknown channel or missing buffers give 0.
float getOutputSpectrumLevel(int channel, float lowHz, float highHz) {
    lockSound();
    float level = 0;
    if (gL > 0 && channel >= 0 && channel < gMixChannels && gMix[channel]) {
        if (gSpecCounter[channel] != gBlockCounter) {
            std::memcpy(gSpecIn, gMix[channel], sizeof(float) * size_t(gL));
            fftReal(gSpecIn, gL, gSpecRe[channel], gSpecIm[channel]);
            gSpecCounter[channel] = gBlockCounter;
        }
        const int h = gL / 2 + 1;
        int k0 = int(std::floor(double(lowHz) * h / gOutputRate));
        int k1 = int(std::floor(double(highHz) * h / gOutputRate));
        if (k0 < h && k1 > 0) {
            k1 = std::min(k1, h);
            k0 = std::max(k0, 0);
            int count = k1 - k0;
            // A band narrower than one bin still reads one.
            if (count < 1) {
                count = 1;
                if (k1 == h) k0 = gL / 2;
            }
            double sum = 0;
            for (int k = k0; k < k0 + count && k < gL; ++k)
                sum += std::hypot(double(gSpecRe[channel][k]), double(gSpecIm[channel][k]));
            // Magnitudes grow with the block length, which dividing by h evens out. A sine of
            // amplitude 1 centred on a bin has magnitude gL / 2 there, so that bin alone gives
            // almost 2: the result is not limited to 1.
            level = float(std::sqrt(sum / count / h) * 2);
        }
    }
    unlockSound();
    return level;
}

// Peak and mean of the absolute values over the whole first block, including frames not yet handed
// out. Either pointer may be null; an unknown channel gives 0. Mix values can exceed full scale,
// so both results are cut to 1.
void getOutputLevel(int channel, float* peak, float* mean) {
    lockSound();
    float p = 0, m = 0;
    if (gL > 0 && channel >= 0 && channel < gMixChannels && gMix[channel]) {
        double sum = 0;
        for (int i = 0; i < gL; ++i) {
            const float a = std::fabs(gMix[channel][i]);
            p = std::max(p, a);
            sum += a;
        }
        m = float(sum / gL);
    }
    unlockSound();
    if (peak) *peak = std::min(p, 1.0f);
    if (mean) *mean = std::min(m, 1.0f);
}
