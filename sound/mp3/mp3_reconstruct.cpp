// Layer III reconstruction (requantisation, stereo processing, reordering, alias reduction, IMDCT),
// the polyphase synthesis filter bank and Layer I.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "sound/mp3/mp3_decoder.h"

using namespace mp3;

#define MP3_FAIL(...) fail(__FILE__, __LINE__, __VA_ARGS__)

// Measured on subband samples before the final scaling by 32768, so 0.00035 is about 11.5 units of
// 16-bit output. At 0 the gate changes nothing audible, since only samples that are already zero
// are cleared.
float mp3::gSynthesisThreshold = 0.00035f;

namespace {

// The synthesis window D of the standard in units of 2^-16, indexes 0..256; the rest follows from
// D[512 - i] = -D[i], except at multiples of 64 where D[512 - i] = D[i].
const int kWindowHalf[257] = {
    0,      -1,     -1,     -1,     -1,     -1,     -1,     -2,     -2,     -2,     -2,     -3,     -3,
    -4,     -4,     -5,     -5,     -6,     -7,     -7,     -8,     -9,     -10,    -11,    -13,    -14,
    -16,    -17,    -19,    -21,    -24,    -26,    -29,    -31,    -35,    -38,    -41,    -45,    -49,
    -53,    -58,    -63,    -68,    -73,    -79,    -85,    -91,    -97,    -104,   -111,   -117,   -125,
    -132,   -139,   -147,   -154,   -161,   -169,   -176,   -183,   -190,   -196,   -202,   -208,   213,
    218,    222,    225,    227,    228,    228,    227,    224,    221,    215,    208,    200,    189,
    177,    163,    146,    127,    106,    83,     57,     29,     -2,     -36,    -72,    -111,   -153,
    -197,   -244,   -294,   -347,   -401,   -459,   -519,   -581,   -645,   -711,   -779,   -848,   -919,
    -991,   -1064,  -1137,  -1210,  -1283,  -1356,  -1428,  -1498,  -1567,  -1634,  -1698,  -1759,  -1817,
    -1870,  -1919,  -1962,  -2001,  -2032,  -2057,  -2075,  -2085,  -2087,  -2080,  -2063,  2037,   2000,
    1952,   1893,   1822,   1739,   1644,   1535,   1414,   1280,   1131,   970,    794,    605,    402,
    185,    -45,    -288,   -545,   -814,   -1095,  -1388,  -1692,  -2006,  -2330,  -2663,  -3004,  -3351,
    -3705,  -4063,  -4425,  -4788,  -5153,  -5517,  -5879,  -6237,  -6589,  -6935,  -7271,  -7597,  -7910,
    -8209,  -8491,  -8755,  -8998,  -9219,  -9416,  -9585,  -9727,  -9838,  -9916,  -9959,  -9966,  -9935,
    -9863,  -9750,  -9592,  -9389,  -9139,  -8840,  -8492,  -8092,  -7640,  -7134,  6574,   5959,   5288,
    4561,   3776,   2935,   2037,   1082,   70,     -998,   -2122,  -3300,  -4533,  -5818,  -7154,  -8540,
    -9975,  -11455, -12980, -14548, -16155, -17799, -19478, -21189, -22929, -24694, -26482, -28289, -30112,
    -31947, -33791, -35640, -37489, -39336, -41176, -43006, -44821, -46617, -48390, -50137, -51853, -53534,
    -55178, -56778, -58333, -59838, -61289, -62684, -64019, -65290, -66494, -67629, -68692, -69679, -70590,
    -71420, -72169, -72835, -73415, -73908, -74313, -74630, -74856, -74992, 75038,
};

// One coefficient for each of the eight line pairs around a subband boundary, nearest pair first.
// initReconstructionTables turns each c into cs = 1 / sqrt(1 + c^2) and ca = c cs, so cs^2 + ca^2
// = 1 and the butterfly is a rotation that keeps the energy of the pair: c = -0.6 gives about
// 0.857 and -0.514.
const double kAntialiasC[8] = {-0.6, -0.535, -0.33, -0.185, -0.095, -0.041, -0.0142, -0.0037};

// Constants shared by all decoders, none of them dependent on a stream. Their contents mean
// nothing until ready is true, so code that reads them has to run after initReconstructionTables.
struct STables {
    bool ready = false;
    float pow43[2 * 8206 + 1]; // sign(n) |n|^(4/3) at [n + 8206], for every value a granule can hold
    double gain[200];
    float cs[8], ca[8];
    float window[512];
    float imdctTwiddle[18];   // 2 cos((2k + 1) pi / 72)
    float imdctSplit[9];      // 1 / (2 cos((2k + 1) pi / 36))
    float imdctCos9[9][4];    // cos(m (2k + 1) pi / 18)
    float imdctShort[6][12];  // [m][p]
    float blockWindow[4][36]; // long block types 0, 1, 3 and the short window in [2][0..11]
    float lee32[16], lee16[8], lee8[4], lee4[2], lee2[1];
    double layer1Multiple[64];
    float isRatioLeft[7], isRatioRight[7];
};

STables gTables;

// Chosen at compile time, so the recursion in dct2 costs no lookup. A size other than 32, 16, 8 or
// 4 falls through to the single factor of size 2, so dct2 has to start from a power of two no
// larger than 32.
template <int N> const float* leeCoefficients() {
    if constexpr (N == 32)
        return gTables.lee32;
    else if constexpr (N == 16)
        return gTables.lee16;
    else if constexpr (N == 8)
        return gTables.lee8;
    else if constexpr (N == 4)
        return gTables.lee4;
    else
        return gTables.lee2;
}

// X[i] = sum over k of x[k] cos((2k + 1) i pi / 2N), by recursive halving; T is a float or four
// floats of four transforms side by side, worked lane by lane in the same operations.
template <int N, typename T> inline void dct2(const T* x, T* X) {
    if constexpr (N == 1) {
        X[0] = x[0];
    } else {
        constexpr int H = N / 2;
        const float* c = leeCoefficients<N>();
        T a[H], b[H], A[H], B[H];
        // Folding the input separates the outputs: the sums carry the even ones, the scaled
        // differences the odd ones. For N = 2 and x = {1, 0} this gives X[0] = 1 and X[1] =
        // 0.7071, which is cos(pi / 4).
        for (int k = 0; k < H; ++k) {
            a[k] = x[k] + x[N - 1 - k];
            b[k] = (x[k] - x[N - 1 - k]) * c[k];
        }
        dct2<H, T>(a, A);
        dct2<H, T>(b, B);
        for (int m = 0; m < H; ++m)
            X[2 * m] = A[m];
        // Since 2 cos(t) cos((2m + 1)t) = cos(2mt) + cos((2m + 2)t), the division by 2 cos(t)
        // hidden in c[k] makes an odd output the sum of two neighbours in B. The last one would
        // need B[H], whose cosines are all zero, so B[H - 1] stands alone.
        for (int m = 0; m < H - 1; ++m)
            X[2 * m + 1] = B[m] + B[m + 1];
        X[N - 1] = B[H - 1];
    }
}

// Four subbands side by side.
typedef float V4 __attribute__((vector_size(16)));
typedef int32_t V4i __attribute__((vector_size(16)));

// Rounds four samples to the nearest integer (ties to even, as lrint does) and clips them to 16
// bits, without a library call: adding 1.5 x 2^23 leaves the rounded integer in the low mantissa
// bits.
inline V4i toPcm(V4 v) {
    const V4 s = v * 32768.0f;
    const V4i high = s >= 32767.0f, low = s <= -32768.0f;
    // 0x4B400000 is the bit pattern of 12582912.0f, and floats between 2^23 and 2^24 lie exactly 1
    // apart, so the difference of the patterns is the integer: 2.5 gives 2, and -1 gives
    // 0x4B3FFFFF - 0x4B400000 = -1. Far outside the 16-bit range this no longer holds, which is
    // why the next line replaces those lanes by mask instead of clamping the result.
    const V4i rounded = (V4i)(s + 12582912.0f) - 0x4B400000;
    return (rounded & ~(high | low)) | (high & 32767) | (low & -32768);
}

// X[m] = sum over k < 9 of a[k] cos(m (2k + 1) pi / 18), folding the symmetric pairs of inputs.
inline void dct9(const V4* a, V4* X, const float (*c)[4]) {
    V4 s[4], d[4];
    // Inputs k and 8 - k meet the same cosine up to the sign (-1)^m, so even outputs need only the
    // sums and odd outputs only the differences.
    for (int k = 0; k < 4; ++k) {
        s[k] = a[k] + a[8 - k];
        d[k] = a[k] - a[8 - k];
    }
    for (int m = 0; m < 9; m += 2) {
        // The middle input meets cos(m pi / 2): 1 for m = 0, 4, 8, -1 for m = 2, 6, and 0 for odd
        // m, which is why the odd loop below leaves a[4] out.
        V4 sum = (m & 2) ? -a[4] : a[4];
        for (int k = 0; k < 4; ++k)
            sum += s[k] * c[m][k];
        X[m] = sum;
    }
    for (int m = 1; m < 9; m += 2) {
        V4 sum = d[0] * c[m][0];
        for (int k = 1; k < 4; ++k)
            sum += d[k] * c[m][k];
        X[m] = sum;
    }
}

// The 18-point DCT-IV C[m] = sum over k of x[k] cos((2m + 1)(2k + 1) pi / 72) of four subbands: a
// twiddle turns it into a DCT-II (Y[m] = C[m] + C[m - 1]), which splits into two 9-point halves.
inline void dct4x18(const V4* x, V4* C, const STables& t) {
    V4 a[9], b[9], A[9], B[9];
    // The twiddle and the first halving of the DCT-II are done in one pass; a and b play the same
    // roles as in dct2, with N = 18.
    for (int k = 0; k < 9; ++k) {
        V4 lo = x[k] * t.imdctTwiddle[k];
        V4 hi = x[17 - k] * t.imdctTwiddle[17 - k];
        a[k] = lo + hi;
        b[k] = (lo - hi) * t.imdctSplit[k];
    }
    dct9(a, A, t.imdctCos9);
    dct9(b, B, t.imdctCos9);
    // By symmetry C[-1] equals C[0], so Y[0] = 2 C[0] and half of A[0] starts the recurrence C[m]
    // = Y[m] - C[m - 1]. Each output needs the one before it, so the loop has to run upwards.
    V4 prev = A[0] * 0.5f;
    C[0] = prev;
    for (int m = 1; m < 18; ++m) {
        // Even m take Y from A, odd m from two neighbours in B: m = 5 uses B[2] + B[3]. For m = 17
        // the second neighbour would be B[9], which is zero and outside the array.
        V4 y = (m & 1) ? (m == 17 ? B[8] : B[m >> 1] + B[(m >> 1) + 1]) : A[m >> 1];
        prev = y - prev;
        C[m] = prev;
    }
}

} // namespace

// Both decode functions call this first, so no separate setup call is needed; after the first run
// it returns at once. The ready flag is set last, when the tables are complete.
void mp3::initReconstructionTables() {
    STables& t = gTables;
    if (t.ready) return;
    const double pi = 3.14159265358979323846;
    for (int n = 0; n < 200; ++n)
        t.gain[n] = std::pow(2.0, -n / 4.0);
    // Index 8206 stands for the value 0. At n = 0 the second assignment leaves -0.0 there, which
    // still compares equal to 0.0f, as the zero tests in lastNonzero and the short IMDCT need. The
    // value 8 is found at [8214] as 16, and -8 at [8198] as -16.
    for (int n = 0; n <= 8206; ++n) {
        t.pow43[8206 + n] = float(std::pow(double(n), 4.0 / 3.0));
        t.pow43[8206 - n] = -t.pow43[8206 + n];
    }
    for (int i = 0; i < 8; ++i) {
        double cs = 1.0 / std::sqrt(1.0 + kAntialiasC[i] * kAntialiasC[i]);
        t.cs[i] = float(cs);
        t.ca[i] = float(kAntialiasC[i] * cs);
    }
    for (int i = 0; i <= 256; ++i)
        t.window[i] = float(kWindowHalf[i] / 65536.0);
    // The upper half is read backwards from the table: i = 257 takes -D[255], which is 74992 /
    // 65536, while i = 320 is a multiple of 64 and takes D[192] with its sign unchanged.
    for (int i = 257; i < 512; ++i) {
        double v = kWindowHalf[512 - i] / 65536.0;
        t.window[i] = float(i % 64 == 0 ? v : -v);
    }
    for (int k = 0; k < 18; ++k)
        t.imdctTwiddle[k] = float(2 * std::cos(pi / 72 * (2 * k + 1)));
    for (int k = 0; k < 9; ++k)
        t.imdctSplit[k] = float(1 / (2 * std::cos(pi / 36 * (2 * k + 1))));
    for (int m = 0; m < 9; ++m)
        for (int k = 0; k < 4; ++k)
            t.imdctCos9[m][k] = float(std::cos(pi / 18 * m * (2 * k + 1)));
    for (int m = 0; m < 6; ++m)
        for (int p = 0; p < 12; ++p)
            t.imdctShort[m][p] = float(std::cos(pi / 24 * (2 * p + 1 + 6) * (2 * m + 1)));
    // Types 1 and 3 are mirror images that join long and short blocks. Type 1 rises over 18
    // samples, stays at 1 for six, falls over six and ends in six zeros; type 3 does the reverse.
    // The halves that meet in the overlap-add must have matching slopes, so a change to one shape
    // needs the same change in its partner.
    for (int i = 0; i < 36; ++i) {
        t.blockWindow[0][i] = float(std::sin(pi / 36 * (i + 0.5)));
        double w1, w3;
        if (i < 18)
            w1 = std::sin(pi / 36 * (i + 0.5));
        else if (i < 24)
            w1 = 1;
        else if (i < 30)
            w1 = std::sin(pi / 12 * (i - 18 + 0.5));
        else
            w1 = 0;
        if (i < 6)
            w3 = 0;
        else if (i < 12)
            w3 = std::sin(pi / 12 * (i - 6 + 0.5));
        else if (i < 18)
            w3 = 1;
        else
            w3 = std::sin(pi / 36 * (i + 0.5));
        t.blockWindow[1][i] = float(w1);
        t.blockWindow[3][i] = float(w3);
        t.blockWindow[2][i] = i < 12 ? float(std::sin(pi / 12 * (i + 0.5))) : 0.0f;
    }
    auto lee = [&](float* out, int n) {
        for (int k = 0; k < n / 2; ++k)
            out[k] = float(1.0 / (2.0 * std::cos((2 * k + 1) * pi / (2.0 * n))));
    };
    lee(t.lee32, 32);
    lee(t.lee16, 16);
    lee(t.lee8, 8);
    lee(t.lee4, 4);
    lee(t.lee2, 2);
    // Index 3 means a factor of 1 and every three steps halve it, so index 6 gives 0.5. Index 63
    // gets a value that is silent in practice; decodeLayer1 also uses it for subbands that have no
    // bits.
    for (int i = 0; i < 63; ++i)
        t.layer1Multiple[i] = std::pow(2.0, 1.0 - i / 3.0);
    t.layer1Multiple[63] = 1e-20;
    // The two gains add up to 1: position 3 has tan = 1 and gives 0.5 to each side. Position 6
    // would need the tangent of 90 degrees, so its limit, everything on the left, is written
    // directly.
    for (int p = 0; p < 7; ++p) {
        if (p == 6) {
            t.isRatioLeft[p] = 1.0f;
            t.isRatioRight[p] = 0.0f;
        } else {
            double ratio = std::tan(p * pi / 12);
            t.isRatioLeft[p] = float(ratio / (1 + ratio));
            t.isRatioRight[p] = float(1 / (1 + ratio));
        }
    }
    t.ready = true;
}

// --- synthesis -----------------------------------------------------------------------------------

namespace {
// Subbands within the threshold of zero become zero, four at a time.
void thresholdSubbands(float subband[32]) {
    const V4 threshold = {gSynthesisThreshold, gSynthesisThreshold, gSynthesisThreshold, gSynthesisThreshold};
    for (int k = 0; k < 32; k += 4) {
        V4 v;
        std::memcpy(&v, subband + k, sizeof v);
        // Clearing the sign bit gives the absolute value, and the comparison fills a lane with
        // ones where the sample is to be cleared. The copies through memcpy mean the array needs
        // no 16-byte alignment.
        const V4i small = (V4)((V4i)v & 0x7FFFFFFF) <= threshold;
        v = (V4)((V4i)v & ~small);
        std::memcpy(subband + k, &v, sizeof v);
    }
}
} // namespace

// Writes 32 samples at pcm[0], pcm[stride] and so on. The threshold works in place, so the
// caller's subband values are changed.
void CMP3Decoder::synthesizeSlot(int ch, float subband[32], int16_t* pcm, int stride) {
    thresholdSubbands(subband);
    float X[32];
    dct2<32, float>(subband, X);
    windowSlot(ch, X, 1, pcm, stride);
}

void CMP3Decoder::synthesizeFourSlots(int ch, float (*subbands)[32], int16_t* pcm, int slotStride,
                                      int stride) {
    // The four transforms side by side: lane j of x[k] is subband k of slot j.
    V4 x[32], X[32];
    // All four slots are gated before they are interleaved; like synthesizeSlot, this changes the
    // caller's arrays.
    for (int j = 0; j < 4; ++j)
        thresholdSubbands(subbands[j]);
    for (int k = 0; k < 32; ++k)
        x[k] = V4{subbands[0][k], subbands[1][k], subbands[2][k], subbands[3][k]};
    dct2<32, V4>(x, X);
    // lanes[k][j] is output k of slot j, so windowSlot reads one slot by stepping four floats at a
    // time. The transforms can run together, but the windowing below has to go slot by slot,
    // because each call moves the channel's ring on.
    alignas(16) float lanes[32][4];
    std::memcpy(lanes, X, sizeof lanes);
    for (int j = 0; j < 4; ++j)
        windowSlot(ch, &lanes[0][j], 4, pcm + j * slotStride, stride);
}

// Adds one transformed slot to the channel's history and forms 32 samples from the last 16 slots.
// A call cannot be repeated or left out without shifting the history against the signal.
void CMP3Decoder::windowSlot(int ch, const float* X, int xStride, int16_t* pcm, int stride) {
    const STables& t = gTables;
    // The ring runs backwards: each slot overwrites the oldest 64 of 1024 floats and becomes the
    // newest. With an offset that is a multiple of 64, neither the writes here nor the 32-float
    // reads below run over the end of the ring, so only their starting points need the mask.
    int off = (synthOffset[ch] - 64) & 1023;
    synthOffset[ch] = off;
    float* V = synthBuffer[ch] + off;
    // The DCT gives 32 values, and the 64 the window needs follow from cosine symmetry: V[0..15] =
    // X[16..31], V[16] = 0, V[17..47] = -X[31..1] and V[48..63] = -X[0..15].
    for (int i = 0; i < 16; ++i)
        V[i] = X[(i + 16) * xStride];
    V[16] = 0.0f;
    for (int i = 17; i < 48; ++i)
        V[i] = -X[(48 - i) * xStride];
    for (int i = 48; i < 64; ++i)
        V[i] = -X[(i - 48) * xStride];
    // Windowing: eight accumulators of four outputs each, kept in registers.
    V4 acc[8] = {};
    const float* buf = synthBuffer[ch];
    for (int n = 0; n < 8; ++n) {
        // Each round pairs 64 window values with two half slots: the first 32 floats of slot 2n,
        // counted from the newest, and the last 32 of slot 2n + 1. For n = 0 these lie at off and
        // off + 96.
        const float* d0 = t.window + 64 * n;
        const float* v0 = buf + ((off + 128 * n) & 1023);
        const float* v1 = buf + ((off + 128 * n + 96) & 1023);
        for (int q = 0; q < 8; ++q) {
            V4 d, e, a, b;
            std::memcpy(&d, d0 + 4 * q, sizeof d);
            std::memcpy(&e, d0 + 32 + 4 * q, sizeof e);
            std::memcpy(&a, v0 + 4 * q, sizeof a);
            std::memcpy(&b, v1 + 4 * q, sizeof b);
            acc[q] += d * a + e * b;
        }
    }
    for (int q = 0; q < 8; ++q) {
        const V4i samples = toPcm(acc[q]);
        for (int j = 0; j < 4; ++j)
            pcm[(4 * q + j) * stride] = int16_t(samples[j]);
    }
}

// --- Layer III ----------------------------------------------------------------------------------

namespace {

void requantize(const SGranuleInfo& g, const SScaleFactors& sf, const SBandBounds& bands, int version,
                const int is[576], int nonzero, float xr[576]) {
    const STables& t = gTables;
    // Every line of a band shares its gain exponent e (quarter steps).
    // The products are formed in float: against a double product the difference stays below a
    // hundredth of the output's last bit.
    auto band = [&](int from, int to, int e) {
        // The table covers e from 0 down to -199; louder or much quieter bands fall back to pow,
        // once per band and not once per line.
        const float gain = float((e <= 0 && e > -200) ? t.gain[-e] : std::pow(2.0, e / 4.0));
        // Huffman values stay within +-(15 + 2^13 - 1); the clamp only keeps the index in the table.
        for (int i = from; i < to; ++i)
            xr[i] = gain * t.pow43[8206 + std::clamp(is[i], -8206, 8206)];
    };
    // Exponents count quarter steps, so e = -4 halves the amplitude. With global_gain 180,
    // scalefac_scale 0 and a scale factor of 3, base is -30, shift is 2 and e = -36, a gain of
    // 2^-9; a Huffman value of 8 then becomes 16 / 512 = 0.03125.
    int base = g.global_gain - 210;
    int shift = 2 * (1 + g.scalefac_scale);
    int i = 0;
    bool shortBlock = g.window_switching_flag && g.block_type == 2;
    int longEnd = shortBlock ? (g.mixed_block_flag ? 36 : 0) : 576;
    for (int sfb = 0; sfb < 22 && i < nonzero && i < longEnd; ++sfb) {
        int e = base - shift * (sf.l[sfb] + g.preflag * kPretab[sfb]);
        int end = std::min({bands.l[sfb + 1], nonzero, longEnd});
        band(i, end, e);
        i = std::max(i, end);
    }
    if (shortBlock) {
        int sfb = g.mixed_block_flag ? 3 : 0;
        (void)version;
        for (; sfb < 13 && i < nonzero; ++sfb) {
            int width = bands.s[sfb + 1] - bands.s[sfb];
            for (int w = 0; w < 3 && i < nonzero; ++w) {
                // One unit of subblock_gain is eight quarter steps, a factor of 4, and applies to
                // one window only. The lines are still in window order here: all of window 0 of
                // the band, then window 1, then window 2.
                int e = base - 8 * g.subblock_gain[w] - shift * sf.s[sfb][w];
                int end = std::min(i + width, nonzero);
                band(i, end, e);
                i = std::max(i, end);
            }
        }
    }
    // The rest must be cleared because xr is uninitialised on the caller's stack and the stereo
    // and IMDCT steps read past nonzero.
    for (; i < 576; ++i)
        xr[i] = 0.0f;
}

// Highest nonzero line below `limit`, or -1.
int lastNonzero(const float* xr, int limit) {
    for (int i = limit - 1; i >= 0; --i)
        if (xr[i] != 0.0f) return i;
    return -1;
}

} // namespace

// Decodes the granules of one frame into out, which must have room for 576 frames of the stream's
// channel count per granule. Every coded channel is decoded, even one that is not played, because
// the stereo step may need it and the bit reader has to move past it.
void CMP3Decoder::decodeLayer3(const SFrameParams& fr, SSideInfo& si, int16_t* out) {
    initReconstructionTables();
    const STables& t = gTables;
    const SMpegHeader& h = fr.header;
    const int nch = fr.channels;
    const int granules = h.version ? 2 : 1;
    const SBandBounds& bands = kBands[h.version * 3 + h.samplingIndex];
    const int stride = channels;
    const int outChannels = std::min(nch, channels);
    for (int gr = 0; gr < granules; ++gr) {
        alignas(16) float xr[2][576];
        int nonzero[2] = {0, 0};
        int illegal[2][39] = {};
        for (int ch = 0; ch < nch; ++ch) {
            SGranuleInfo& g = si.gr[gr][ch];
            // In Layer III one length field covers the scale factors and the Huffman data
            // together, so huffmanDecode needs the position from before the scale factors were
            // read.
            uint64_t part2Start = mainData.readBits;
            if (h.version)
                readScaleFactorsV1(si, gr, ch, scaleFactors[ch]);
            else
                readScaleFactorsV2(fr, g, ch, scaleFactors[ch], illegal[ch]);
            int is[576];
            nonzero[ch] = huffmanDecode(fr, g, part2Start, is);
            requantize(g, scaleFactors[ch], bands, h.version, is, nonzero[ch], xr[ch]);
        }

        // Stereo processing.
        if (nch == 2 && h.mode == 1 && h.modeExtension) {
            const bool ms = h.modeExtension & 2;
            const bool intensity = h.modeExtension & 1;
            const SGranuleInfo& g1 = si.gr[gr][1];
            const SScaleFactors& sf1 = scaleFactors[1];
            // Per line: 0 plain, 1 mid/side, 2 intensity.
            uint8_t kind[576];
            // Each line starts as mid/side or plain, and intensity bands overwrite that below. A
            // band with an illegal position keeps this starting kind.
            std::memset(kind, ms ? 1 : 0, sizeof kind);
            float kl[576], kr[576];
            int limit = std::max(nonzero[0], nonzero[1]);
            if (intensity) {
                const double io = (g1.scalefac_compress & 1) ? 0.707106781188 : 0.840896415256;
                // Finds the two gains for an intensity position, or answers false for the illegal
                // one. With a nonzero version, position 3 gives 0.5 on both sides. With version 0
                // only one side is lowered, in powers of io: for io = 0.7071, position 3 gives l =
                // 0.5 and r = 1, position 4 gives l = 1 and r = 0.5.
                auto factors = [&](int pos, int illegalPos, float& l, float& r) -> bool {
                    if (h.version) {
                        if (pos >= 7) return false;
                        l = t.isRatioLeft[pos];
                        r = t.isRatioRight[pos];
                    } else {
                        if (pos == illegalPos) return false;
                        if (pos == 0)
                            l = r = 1.0f;
                        else if (pos & 1)
                            l = float(std::pow(io, (pos + 1) / 2)), r = 1.0f;
                        else
                            l = 1.0f, r = float(std::pow(io, pos / 2));
                    }
                    return true;
                };
                auto markBand = [&](int from, int to, int pos, int illegalPos) {
                    float l, r;
                    if (!factors(pos, illegalPos, l, r)) return;
                    for (int i = from; i < to; ++i) {
                        kind[i] = 2;
                        kl[i] = l;
                        kr[i] = r;
                    }
                };
                const bool shortBlock = g1.window_switching_flag && g1.block_type == 2;
                if (!shortBlock) {
                    // Intensity applies to the bands that lie wholly above the right channel's
                    // last nonzero line. The search stops at the band that holds this line and
                    // then steps past it; with a silent right channel top is -1 and band 0 is the
                    // first.
                    int top = lastNonzero(xr[1], 576);
                    int sfb = 0;
                    while (sfb < 22 && bands.l[sfb + 1] <= top)
                        ++sfb;
                    if (top >= 0) ++sfb;
                    for (; sfb < 22; ++sfb) {
                        // The top band has no scale factor of its own in Layer III, so it borrows
                        // the position of band 20. Short blocks do the same below with bands 12
                        // and 11.
                        int band = sfb == 21 ? 20 : sfb;
                        markBand(bands.l[sfb], bands.l[sfb + 1], sf1.l[band], illegal[1][sfb]);
                    }
                } else {
                    const int firstShort = g1.mixed_block_flag ? 3 : 0;
                    bool shortPartNonzero = false;
                    for (int w = 0; w < 3; ++w) {
                        // Each window has its own upper limit. Starting one below firstShort means
                        // that a window with nothing in it is marked from its first short band on.
                        int topBand = firstShort - 1;
                        for (int sfb = firstShort; sfb < 13; ++sfb) {
                            int width = bands.s[sfb + 1] - bands.s[sfb];
                            int start = bands.s[sfb] * 3 + w * width;
                            if (lastNonzero(xr[1] + start, width) >= 0) topBand = sfb;
                        }
                        if (topBand >= firstShort) shortPartNonzero = true;
                        for (int sfb = topBand + 1; sfb < 13; ++sfb) {
                            int width = bands.s[sfb + 1] - bands.s[sfb];
                            int start = bands.s[sfb] * 3 + w * width;
                            int band = sfb == 12 ? 11 : sfb;
                            markBand(start, start + width, sf1.s[band][w], illegal[1][band * 3 + w]);
                        }
                    }
                    // The long bands of a mixed block can be intensity coded only if all three
                    // short windows of the right channel are empty; otherwise the right channel
                    // reaches above them.
                    if (g1.mixed_block_flag && !shortPartNonzero) {
                        int top = lastNonzero(xr[1], 36);
                        int sfb = 0;
                        while (bands.l[sfb + 1] <= top)
                            ++sfb;
                        if (top >= 0) ++sfb;
                        for (; bands.l[sfb] < 36; ++sfb)
                            markBand(bands.l[sfb], std::min(bands.l[sfb + 1], 36), sf1.l[sfb],
                                     illegal[1][sfb]);
                    }
                }
                limit = 576;
            }
            const float k = 0.707106782373095f;
            float* L = xr[0];
            float* R = xr[1];
            // Without intensity the lines share one formula, so the per-line kinds are not needed.
            // Above limit both spectra are zero and stay so. Setting limit to 0 then skips the
            // general loop.
            if (!intensity) {
                for (int i = 0; i < limit; ++i) {
                    float m = L[i], s = R[i];
                    L[i] = (m + s) * k;
                    R[i] = (m - s) * k;
                }
                limit = 0;
            }
            for (int i = 0; i < limit; ++i) {
                switch (kind[i]) {
                case 0:
                    break;
                case 1: {
                    float m = L[i], s = R[i];
                    L[i] = (m + s) * k;
                    R[i] = (m - s) * k;
                    break;
                }
                case 2: {
                    float v = L[i];
                    L[i] = v * kl[i];
                    R[i] = v * kr[i];
                    break;
                }
                default:
                    MP3_FAIL("Error in streo processing.  File: %s", gMP3CurrentFile);
                }
            }
            // Mixing can put energy into a channel that had none: with s = 0 the right side still
            // becomes m k. Both channels therefore take the larger count, or the full 576 after
            // intensity.
            nonzero[0] = nonzero[1] = intensity ? 576 : std::max(nonzero[0], nonzero[1]);
        }

        for (int ch = 0; ch < outChannels; ++ch) {
            const SGranuleInfo& g = si.gr[gr][ch];
            float* x = xr[ch];
            const bool shortBlock = g.window_switching_flag && g.block_type == 2;
            // Lines at nz and above are zero. The bound only saves work, so it may be too high but
            // not too low, and each step that moves energy upwards has to raise it.
            int nz = nonzero[ch];
            // Reorder short bands from window-major to frequency-major order.
            if (shortBlock) {
                float tmp[576];
                int sfb = g.mixed_block_flag ? 3 : 0;
                int start = bands.s[sfb] * 3;
                std::memcpy(tmp, x + start, sizeof(float) * size_t(576 - start));
                for (; sfb < 13; ++sfb) {
                    int width = bands.s[sfb + 1] - bands.s[sfb];
                    int b = bands.s[sfb] * 3;
                    for (int w = 0; w < 3; ++w)
                        for (int f = 0; f < width; ++f)
                            x[b + 3 * f + w] = tmp[b - start + w * width + f];
                }
                if (nz > start) nz = 576;
            }
            // Alias reduction.
            int boundaries = shortBlock ? (g.mixed_block_flag ? 2 : 0) : 32;
            for (int sb = 1; sb < boundaries; ++sb) {
                if (18 * sb - 8 >= nz) break;
                float* up = x + 18 * sb - 1;
                float* down = x + 18 * sb;
                for (int i = 0; i < 8; ++i) {
                    float bu = up[-i], bd = down[i];
                    up[-i] = bu * t.cs[i] - bd * t.ca[i];
                    down[i] = bd * t.cs[i] + bu * t.ca[i];
                }
            }
            if (boundaries > 1) nz = std::min(576, nz + 8);
            // IMDCT, overlap-add and frequency inversion into time slots, four subbands at a time.
            alignas(16) float slots[18][32];
            const V4 inversion = {1.0f, -1.0f, 1.0f, -1.0f}; // odd time slots of odd subbands
            for (int sb0 = 0; sb0 < 32; sb0 += 4) {
                V4 y[36];
                // An empty group is still carried through the loop as zeros, because the previous
                // granule's overlap has to be played and then cleared.
                if (18 * sb0 >= nz) {
                    for (int i = 0; i < 36; ++i)
                        y[i] = V4{};
                } else {
                    const int blockType = g.window_switching_flag ? g.block_type : 0;
                    // The two lowest subbands of a mixed block are long blocks of type 0.
                    int laneType[4];
                    bool shortLane[4];
                    bool anyLong = false, oneLongType = true;
                    for (int l = 0; l < 4; ++l) {
                        laneType[l] = (g.mixed_block_flag && sb0 + l < 2) ? 0 : blockType;
                        shortLane[l] = laneType[l] == 2;
                        if (shortLane[l]) continue;
                        // Long lanes differ when the mixed flag comes with block type 1 or 3. Lane
                        // 0 can stand for the rest because the forced long subbands are the
                        // lowest, so it is long whenever another lane is.
                        if (anyLong && laneType[l] != laneType[0]) oneLongType = false;
                        anyLong = true;
                    }
                    if (anyLong) {
                        V4 in[18], c[18];
                        for (int k = 0; k < 18; ++k)
                            in[k] = V4{x[18 * sb0 + k], x[18 * sb0 + 18 + k], x[18 * sb0 + 36 + k],
                                       x[18 * sb0 + 54 + k]};
                        dct4x18(in, c, t);
                        // The 36 outputs are the 18 DCT-IV values unfolded: y[0..8] = c[9..17],
                        // y[9..26] = -c[17..0], y[27..35] = -c[0..8]. Lanes with short blocks get
                        // values of no use here and are overwritten further down.
                        for (int i = 0; i < 9; ++i)
                            y[i] = c[i + 9];
                        for (int i = 9; i < 27; ++i)
                            y[i] = -c[26 - i];
                        for (int i = 27; i < 36; ++i)
                            y[i] = -c[i - 27];
                        if (oneLongType) {
                            const float* win = t.blockWindow[laneType[0]];
                            for (int i = 0; i < 36; ++i)
                                y[i] *= win[i];
                        } else {
                            for (int i = 0; i < 36; ++i)
                                for (int l = 0; l < 4; ++l)
                                    y[i][l] *= t.blockWindow[laneType[l]][i];
                        }
                    }
                    for (int l = 0; l < 4; ++l) {
                        if (!shortLane[l]) continue;
                        const float* in = x + 18 * (sb0 + l);
                        const float* win = t.blockWindow[2];
                        float ys[36] = {};
                        // Three 12-sample blocks are laid down at 6, 12 and 18, each overlapping
                        // the next by half, so places 0 to 5 and 30 to 35 stay zero.
                        for (int w = 0; w < 3; ++w) {
                            float sum[12] = {};
                            for (int m = 0; m < 6; ++m) {
                                float v = in[3 * m + w];
                                if (v == 0.0f) continue;
                                for (int p = 0; p < 12; ++p)
                                    sum[p] += v * t.imdctShort[m][p];
                            }
                            for (int p = 0; p < 12; ++p)
                                ys[6 + 6 * w + p] += sum[p] * win[p];
                        }
                        for (int i = 0; i < 36; ++i)
                            y[i][l] = ys[i];
                    }
                }
                for (int i = 0; i < 18; ++i) {
                    V4 ov, out;
                    // The first half completes the previous granule's tail. The old overlap has to
                    // be loaded before the second half of y replaces it for the next granule.
                    std::memcpy(&ov, &overlap[ch][i][sb0], sizeof ov);
                    out = y[i] + ov;
                    if (i & 1) out *= inversion;
                    std::memcpy(&slots[i][sb0], &out, sizeof out);
                    std::memcpy(&overlap[ch][i][sb0], &y[i + 18], sizeof ov);
                }
            }
            int16_t* pcm = out + gr * 576 * stride + ch;
            int i = 0;
            // Eighteen slots make four groups of four, and the last two go one at a time; the
            // order stays that of playback, as the ring requires.
            for (; i + 4 <= 18; i += 4)
                synthesizeFourSlots(ch, slots + i, pcm + i * 32 * stride, 32 * stride, stride);
            for (; i < 18; ++i)
                synthesizeSlot(ch, slots[i], pcm + i * 32 * stride, stride);
        }
        if (outChannels < channels) {
            // A single-channel frame inside a two-channel stream feeds both outputs.
            int16_t* pcm = out + gr * 576 * stride;
            for (int i = 0; i < 576; ++i)
                pcm[i * 2 + 1] = pcm[i * 2];
        }
    }
}

// --- Layer I -------------------------------------------------------------------------------------

void CMP3Decoder::decodeLayer1(const SFrameParams& fr, int16_t* out) {
    initReconstructionTables();
    const STables& t = gTables;
    const int nch = fr.channels;
    // From this subband on, both channels share one allocation and one set of samples; outside
    // joint stereo no subband is shared.
    const int bound = fr.header.mode == 1 ? fr.jsBound : 32;
    int alloc[2][32] = {};
    int scf[2][32] = {};
    for (int sb = 0; sb < 32; ++sb) {
        if (sb < bound) {
            for (int ch = 0; ch < nch; ++ch)
                alloc[ch][sb] = int(getBits(4));
        } else {
            int a = int(getBits(4));
            for (int ch = 0; ch < nch; ++ch)
                alloc[ch][sb] = a;
        }
    }
    // Scale factors stay separate per channel even for shared subbands, and are present only where
    // bits were allocated, so the test decides how many bits are read.
    for (int sb = 0; sb < 32; ++sb)
        for (int ch = 0; ch < nch; ++ch)
            scf[ch][sb] = alloc[ch][sb] ? int(getBits(6)) : 63;
    const int stride = channels;
    const int outChannels = std::min(nch, channels);
    // Maps an nb-bit code to an evenly spaced level around zero; the top bit is an inverted sign.
    // With nb = 2 the codes 0, 1 and 2 give -2/3, 0 and 2/3.
    auto requant = [&](uint32_t s, int nb) {
        double scale = double(1u << (nb - 1));
        double v =
            ((s >> (nb - 1)) & 1 ? 0.0 : -1.0) + double(s & ((1u << (nb - 1)) - 1)) / scale + 1.0 / scale;
        return v * double(1u << nb) / double((1u << nb) - 1);
    };
    for (int slot = 0; slot < 12; ++slot) {
        float u[2][32] = {};
        for (int sb = 0; sb < 32; ++sb) {
            if (sb < bound) {
                for (int ch = 0; ch < nch; ++ch) {
                    int a = alloc[ch][sb];
                    if (!a) continue;
                    uint32_t s = getBits(a + 1);
                    u[ch][sb] = float(requant(s, a + 1) * t.layer1Multiple[scf[ch][sb]]);
                }
            } else {
                // The code is read once and scaled for each channel by its own factor. A zero
                // allocation has no sample bits, and u already holds zero.
                int a = alloc[0][sb];
                if (!a) continue;
                uint32_t s = getBits(a + 1);
                double v = requant(s, a + 1);
                for (int ch = 0; ch < nch; ++ch)
                    u[ch][sb] = float(v * t.layer1Multiple[scf[ch][sb]]);
            }
        }
        if (!out) continue;
        for (int ch = 0; ch < outChannels; ++ch)
            synthesizeSlot(ch, u[ch], out + slot * 32 * stride + ch, stride);
        if (outChannels < channels)
            for (int i = 0; i < 32; ++i)
                out[(slot * 32 + i) * 2 + 1] = out[(slot * 32 + i) * 2];
    }
}
