// MPEG audio decoder: conformance against the mpg123 reference decoder on files made by lame, stream
// behaviour (chunked reads, seeking), the fatal errors and bad input.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/pod/pod.h"
#include "sound/mp3/mp3_decoder.h"
#include "tests/fixtures/file_hooks.h"
#include "tests/fixtures/mpeg_layer1_writer.h"
#include "tests/fixtures/mpeg_layer3_writer.h"
#include "tests/fixtures/pod_writer.h"
#include "tests/fixtures/temp_tree.h"

namespace {

namespace fs = std::filesystem;

std::string workDir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    for (char& c : name)
        if (c == '/') c = '_';
    fs::path dir = fs::path(MORVALE_BINARY_DIR) / "test_data" / "mp3" / name;
    fs::create_directories(dir);
    return dir.string();
}

void requireTool(const char* tool) {
    std::string cmd = std::string("command -v ") + tool + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << "required tool missing: " << tool;
}

void run(const std::string& cmd) {
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
}

std::vector<uint8_t> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::vector<int16_t> readPcm(const std::string& path) {
    std::vector<uint8_t> bytes = readBytes(path);
    std::vector<int16_t> pcm(bytes.size() / 2);
    for (size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = int16_t(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    return pcm;
}

// A memory stream holding its own copy of the bytes.
std::unique_ptr<CInStream> memoryStream(const std::vector<uint8_t>& bytes) {
    void* copy = std::malloc(bytes.size() + 1);
    if (!bytes.empty()) std::memcpy(copy, bytes.data(), bytes.size());
    auto stream = std::make_unique<CInStreamMemory>();
    stream->openOwned(copy, int(bytes.size()));
    return stream;
}

// Opens a decoder on bytes held in memory.
void openBytes(CMP3Decoder& d, const std::vector<uint8_t>& bytes) {
    d.openStream(memoryStream(bytes), int(bytes.size()));
}

std::vector<int16_t> decodeAll(CMP3Decoder& d, int chunk) {
    std::vector<int16_t> pcm;
    std::vector<int16_t> buf(size_t(chunk) * 2);
    for (;;) {
        int got = d.read(buf.data(), chunk);
        pcm.insert(pcm.end(), buf.begin(), buf.begin() + got * d.channels);
        if (got < chunk) break;
    }
    return pcm;
}

std::vector<int16_t> decodeBytes(const std::vector<uint8_t>& bytes, int chunk = 4096) {
    CMP3Decoder d;
    openBytes(d, bytes);
    return decodeAll(d, chunk);
}

std::vector<int16_t> referenceDecode(const std::string& dir, const std::string& mp3) {
    std::string raw = dir + "/reference.raw";
    run("mpg123 -q --no-gapless -e s16 -s '" + mp3 + "' > '" + raw + "' 2>/dev/null");
    return readPcm(raw);
}

struct SDiff {
    double rmsLsb = 0;
    int maxLsb = 0;
};

SDiff compare(const std::vector<int16_t>& a, const std::vector<int16_t>& b) {
    SDiff d;
    double sum = 0;
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        int e = std::abs(int(a[i]) - int(b[i]));
        sum += double(e) * e;
        d.maxLsb = std::max(d.maxLsb, e);
    }
    d.rmsLsb = n ? std::sqrt(sum / double(n)) : 0;
    return d;
}

// A few seconds of material with tones, sweeps, plucks and noise bursts, so that encoders use long,
// start, short and stop blocks.
std::string makeSignal(const std::string& dir, int channels) {
    std::string wav = dir + "/signal.wav";
    run("sox -n -r 44100 -c " + std::to_string(channels) + " -b 16 '" + wav +
        "' synth 1.2 pluck C3 pluck E4 vol 0.7 : synth 0.4 whitenoise vol 0.3 : "
        "synth 1 sine 300-3000 square 200 vol 0.4 2>/dev/null");
    return wav;
}

// Restores the synthesis threshold of the decoder after a test changes it.
struct SThresholdGuard {
    float saved = mp3::gSynthesisThreshold;
    ~SThresholdGuard() { mp3::gSynthesisThreshold = saved; }
};

// ISO/IEC 11172-4 limits in units of the 16-bit output's last bit: RMS below 2^-15 / sqrt(12) of
// full scale, and no sample off by more than 2^-14.
const double kIsoRmsLsb = 1.0 / std::sqrt(12.0);
const int kIsoMaxLsb = 2;

struct SEncodeCase {
    const char* name;
    int channels;
    const char* lameArgs;
    int rate;
    int outChannels;
};

const SEncodeCase kCases[] = {
    {"joint_128", 2, "-b 128", 44100, 2},
    {"stereo_192", 2, "-m s -b 192", 44100, 2},
    {"mono_64", 1, "-m m -b 64", 44100, 1},
    {"vbr", 2, "-V 2", 44100, 2},
    {"crc_joint", 2, "-p -b 160", 44100, 2},
    {"forced_ms_48k", 2, "--resample 48 -m f -b 256", 48000, 2},
    {"mono_32k", 1, "--resample 32 -m m -b 96", 32000, 1},
    {"lsf_22k", 2, "--resample 22.05 -b 64", 22050, 2},
    {"lsf_24k_stereo", 2, "--resample 24 -m s -b 96", 24000, 2},
    {"lsf_16k", 2, "--resample 16 -b 32", 16000, 2},
};

class MP3Conformance : public ::testing::TestWithParam<SEncodeCase> {};

// The decoder's skip of subband values at or below 0.00035 is a deliberate difference from the
// standard; conformance is measured with it off, and its own effect is bounded below.
TEST_P(MP3Conformance, MatchesReferenceDecoderWithinIsoLimits) {
    const SEncodeCase& c = GetParam();
    requireTool("sox");
    requireTool("lame");
    requireTool("mpg123");
    std::string dir = workDir();
    std::string wav = makeSignal(dir, c.channels);
    std::string mp3 = dir + "/test.mp3";
    run(std::string("lame --quiet -t ") + c.lameArgs + " '" + wav + "' '" + mp3 + "'");
    std::vector<int16_t> ref = referenceDecode(dir, mp3);

    SThresholdGuard guard;
    mp3::gSynthesisThreshold = 0.0f;
    CMP3Decoder d;
    openBytes(d, readBytes(mp3));
    EXPECT_EQ(d.sampleRate, c.rate);
    EXPECT_EQ(d.channels, c.outChannels);
    std::vector<int16_t> ours = decodeAll(d, 4096);
    ASSERT_EQ(ours.size(), ref.size());
    SDiff diff = compare(ours, ref);
    EXPECT_LT(diff.rmsLsb, kIsoRmsLsb);
    EXPECT_LE(diff.maxLsb, kIsoMaxLsb);
}

INSTANTIATE_TEST_SUITE_P(Lame, MP3Conformance, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// With the skip of small subband values on (the decoder's setting), the output stays close to the
// reference: the skipped values are each below 0.00035 of full scale (about 11.5 LSB).
TEST(MP3Decoder, SynthesisSkipThresholdStaysWithinItsBound) {
    requireTool("sox");
    requireTool("lame");
    requireTool("mpg123");
    std::string dir = workDir();
    std::string wav = makeSignal(dir, 2);
    std::string mp3 = dir + "/test.mp3";
    run("lame --quiet -t -b 128 '" + wav + "' '" + mp3 + "'");
    std::vector<int16_t> ref = referenceDecode(dir, mp3);
    ASSERT_FLOAT_EQ(mp3::gSynthesisThreshold, 0.00035f);
    std::vector<int16_t> ours = decodeBytes(readBytes(mp3));
    ASSERT_EQ(ours.size(), ref.size());
    SDiff diff = compare(ours, ref);
    EXPECT_GT(diff.maxLsb, kIsoMaxLsb) << "the skip should be visible on this material";
    EXPECT_LT(diff.rmsLsb, 8.0);
    EXPECT_LT(diff.maxLsb, 512);
}

std::vector<uint8_t> lameFile(const std::string& dir, const char* args, int channels = 2) {
    std::string wav = makeSignal(dir, channels);
    std::string mp3 = dir + "/test.mp3";
    run(std::string("lame --quiet -t ") + args + " '" + wav + "' '" + mp3 + "'");
    return readBytes(mp3);
}

TEST(MP3Decoder, ChunkedReadsDeliverTheSamePcm) {
    requireTool("lame");
    std::vector<uint8_t> bytes = lameFile(workDir(), "-b 128");
    std::vector<int16_t> whole = decodeBytes(bytes, 1 << 20);
    ASSERT_GT(whole.size(), 100000u);
    for (int chunk : {1, 7, 576, 1151, 1152, 1153, 5000}) {
        SCOPED_TRACE(chunk);
        EXPECT_EQ(decodeBytes(bytes, chunk), whole);
    }
}

TEST(MP3Decoder, SeekDeliversTheSamplesOfAFullRead) {
    requireTool("lame");
    std::vector<uint8_t> bytes = lameFile(workDir(), "-b 128");
    std::vector<int16_t> whole = decodeBytes(bytes);
    const int total = int(whole.size() / 2);
    // Targets with a whole frame decoded before them match exactly; 2304 and 4608 are reached by
    // skipping frames only, so their first two granules start from cleared filter state.
    struct SSeek {
        int position;
        int settle;
    };
    for (SSeek s : {SSeek{0, 0},
                    {1, 0},
                    {1151, 0},
                    {1152, 0},
                    {2000, 0},
                    {2305, 0},
                    {5000, 0},
                    {2304, 1152},
                    {4608, 1152}}) {
        SCOPED_TRACE(s.position);
        CMP3Decoder d;
        openBytes(d, bytes);
        ASSERT_EQ(d.seek(s.position), 1);
        std::vector<int16_t> got = decodeAll(d, 3000);
        ASSERT_EQ(int(got.size() / 2), total - s.position);
        EXPECT_TRUE(
            std::equal(got.begin() + 2 * s.settle, got.end(), whole.begin() + 2 * (s.position + s.settle)));
    }
    CMP3Decoder d;
    openBytes(d, bytes);
    EXPECT_EQ(d.seek(total + 5000), 0);
    EXPECT_EQ(d.countSamples(), total);
}

TEST(MP3Decoder, FrameSizesFollowVersionAndLayer) {
    requireTool("lame");
    std::string dir = workDir();
    struct SCase {
        const char* args;
        int channels;
        int frameSamples;
        int outChannels;
    };
    for (SCase c : {SCase{"-m m -b 64", 1, 1152, 1}, SCase{"--resample 22.05 -b 64", 2, 576, 2}}) {
        SCOPED_TRACE(c.args);
        std::vector<uint8_t> bytes = lameFile(dir, c.args, c.channels);
        CMP3Decoder d;
        openBytes(d, bytes);
        EXPECT_EQ(d.channels, c.outChannels);
        int16_t out[1152 * 2];
        EXPECT_EQ(d.decodeFrame(out), c.frameSamples);
        EXPECT_EQ(d.decodeFrame(nullptr), c.frameSamples);
    }
}

TEST(MP3Decoder, LeadingBytesBeforeTheFirstHeaderAreSkipped) {
    requireTool("lame");
    std::vector<uint8_t> bytes = lameFile(workDir(), "-b 128");
    std::vector<uint8_t> tagged = {'I', 'D', '3', 3,   0,    0,    0, 0, 0, 10,
                                   'j', 'u', 'n', 'k', 0xFF, 0x00, 1, 2, 3, 4};
    tagged.insert(tagged.end(), bytes.begin(), bytes.end());
    EXPECT_EQ(decodeBytes(tagged), decodeBytes(bytes));
}

TEST(MP3Decoder, ReadingPastTheEndReturnsFewerFramesThenZero) {
    requireTool("lame");
    std::vector<uint8_t> bytes = lameFile(workDir(), "-b 128");
    CMP3Decoder d;
    openBytes(d, bytes);
    int total = d.countSamples();
    d.seek(0);
    std::vector<int16_t> buf(size_t(total + 10000) * 2);
    EXPECT_EQ(d.read(buf.data(), total + 10000), total);
    EXPECT_EQ(d.read(buf.data(), 100), 0);
}

TEST(MP3Decoder, DataThatIsNotMpegAudioReadsAsEmpty) {
    std::vector<uint8_t> text(5000, 'x');
    CMP3Decoder d;
    openBytes(d, text);
    int16_t buf[200];
    EXPECT_EQ(d.read(buf, 100), 0);
    EXPECT_EQ(d.seek(0), 1);
    EXPECT_EQ(d.seek(1000), 0);
}

// --- Layer I, written frame by frame and checked against the reference decoder ---

std::vector<uint8_t> layer1Stream(int frames, int mode, int modeExtension, int bitrateIndex, bool crc,
                                  unsigned seed) {
    std::vector<uint8_t> out;
    std::srand(seed);
    for (int n = 0; n < frames; ++n) {
        SLayer1Frame f;
        f.mode = mode;
        f.modeExtension = modeExtension;
        f.bitrateIndex = bitrateIndex;
        f.freeFormatBytes = 600;
        f.crc = crc;
        for (int ch = 0; ch < 2; ++ch)
            for (int sb = 0; sb < 32; ++sb) {
                // Low subbands carry the most bits, as a real encoder would arrange.
                f.allocation[ch][sb] = sb < 20 ? 1 + std::rand() % (sb < 6 ? 8 : 4) : 0;
                f.scaleFactor[ch][sb] = 6 + std::rand() % 30;
            }
        for (int s = 0; s < 12; ++s)
            for (int ch = 0; ch < 2; ++ch)
                for (int sb = 0; sb < 32; ++sb) {
                    int bits = f.allocation[ch][sb] + 1;
                    uint32_t v = uint32_t(std::rand()) & ((1u << bits) - 1);
                    if (v == (1u << bits) - 1) v = 0; // the all-ones code is forbidden
                    f.samples[s][ch][sb] = v;
                }
        EXPECT_TRUE(writeLayer1Frame(f, out));
    }
    return out;
}

TEST(MP3Decoder, Layer1MatchesReferenceDecoder) {
    requireTool("mpg123");
    std::string dir = workDir();
    SThresholdGuard guard;
    mp3::gSynthesisThreshold = 0.0f;
    struct SCase {
        const char* name;
        int mode, modeExtension, bitrateIndex;
        bool crc;
    };
    for (SCase c : {SCase{"stereo", 0, 0, 12, false}, SCase{"joint_bound_8", 1, 1, 12, false},
                    SCase{"mono", 3, 0, 10, false}, SCase{"crc", 0, 0, 12, true},
                    SCase{"free_format", 0, 0, 0, false}}) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = layer1Stream(20, c.mode, c.modeExtension, c.bitrateIndex, c.crc, 7);
        std::string path = dir + "/" + c.name + ".mp1";
        writeBytes(path, bytes);
        std::vector<int16_t> ref = referenceDecode(dir, path);
        CMP3Decoder d;
        openBytes(d, bytes);
        std::vector<int16_t> ours = decodeAll(d, 1000);
        EXPECT_EQ(ours.size(), size_t(20 * 384 * d.channels));
        ASSERT_EQ(ours.size(), ref.size());
        SDiff diff = compare(ours, ref);
        EXPECT_LT(diff.rmsLsb, kIsoRmsLsb);
        EXPECT_LE(diff.maxLsb, kIsoMaxLsb);
    }
}

TEST(MP3Decoder, FullScaleClipsInsteadOfWrapping) {
    SLayer1Frame f;
    f.mode = 3;
    for (int sb = 0; sb < 4; ++sb) {
        f.allocation[0][sb] = 14;
        f.scaleFactor[0][sb] = 0; // multiple 2.0
    }
    for (int s = 0; s < 12; ++s)
        for (int sb = 0; sb < 4; ++sb)
            f.samples[s][0][sb] = (s & 1) ? 0x7FFE : 0x0001;
    std::vector<uint8_t> bytes;
    for (int n = 0; n < 4; ++n)
        ASSERT_TRUE(writeLayer1Frame(f, bytes));
    std::vector<int16_t> pcm = decodeBytes(bytes);
    ASSERT_EQ(pcm.size(), 4u * 384);
    int atMax = 0, atMin = 0;
    for (int16_t v : pcm) {
        atMax += v == 32767;
        atMin += v == -32768;
    }
    EXPECT_GT(atMax, 0);
    EXPECT_GT(atMin, 0);
}

TEST(MP3Decoder, SubbandValuesAtTheThresholdContributeNothing) {
    // One subband at a level just under the threshold: silence. Just over it: sound.
    auto decodeLevel = [](int scaleFactor) {
        SLayer1Frame f;
        f.mode = 3;
        f.allocation[0][3] = 3;
        f.scaleFactor[0][3] = scaleFactor;
        for (int s = 0; s < 12; ++s)
            f.samples[s][0][3] = 0xF; // the largest code of 4 bits: ~0.93 x multiple
        std::vector<uint8_t> bytes;
        for (int n = 0; n < 3; ++n)
            writeLayer1Frame(f, bytes);
        int peak = 0;
        for (int16_t v : decodeBytes(bytes))
            peak = std::max(peak, std::abs(int(v)));
        return peak;
    };
    // 2^(1 - 39/3) x 0.93 = 0.000227; 2^(1 - 36/3) x 0.93 = 0.000454.
    EXPECT_EQ(decodeLevel(39), 0);
    EXPECT_GT(decodeLevel(36), 0);
}

// --- Layer III cases no encoder makes, written frame by frame and checked against the reference ---

enum class EBlocks { Long, Short, Mixed };

struct SWrittenCase {
    const char* name;
    int version, samplingIndex, bitrateIndex, mode, modeExtension;
    EBlocks blocks;
    int frames;
};

// A small deterministic generator, so that the streams are the same on every machine.
struct SRandom {
    uint32_t state;
    int below(int n) {
        state = state * 1664525u + 1013904223u;
        return int((state >> 8) % uint32_t(n));
    }
};

// Block types cycle long, start, short, short, stop; with long blocks only every granule is long.
int blockTypeAt(EBlocks blocks, int granule) {
    static const int kCycle[5] = {0, 1, 2, 2, 3};
    return blocks == EBlocks::Long ? 0 : kCycle[granule % 5];
}

// Fills one granule of one channel with values of random sign below a cut-off. The right channel of
// an intensity-stereo frame ends its coded values early (per window in short blocks, and now and
// then inside the long part of a mixed block), and carries intensity positions above them, the
// illegal one included.
void fillChannel(SLayer3Channel& c, const SWrittenCase& w, int granule, bool intensityRight, SRandom& rnd) {
    const mp3::SBandBounds& bands = mp3::kBands[w.version * 3 + w.samplingIndex];
    c.blockType = blockTypeAt(w.blocks, granule);
    c.mixedBlock = c.blockType == 2 && w.blocks == EBlocks::Mixed;
    c.globalGain = 172 + rnd.below(10);
    c.scalefacScale = rnd.below(2);
    c.count1Table = rnd.below(2);
    c.preflag = w.version && c.blockType != 2 ? rnd.below(2) : 0;
    for (int& g : c.subblockGain)
        g = rnd.below(3);
    // Slen 4 and 3 (MPEG-1), or 4, 4, 3, 3 and 3, 3, 3 (MPEG-2): intensity positions 0 to 7 fit
    // everywhere. The right channel's intensity scale bit alternates by granule while the left
    // channel's field stays odd, so a scale taken from the wrong channel shows.
    const int maxFactor = intensityRight ? 7 : 5;
    if (w.version)
        c.scalefacCompress = 15;
    else
        c.scalefacCompress = intensityRight ? lsfIntensityScalefacCompress(3, 3, 3, granule & 1)
                                            : lsfScalefacCompress(4, 4, 3, 3);
    for (int& f : c.scaleLong)
        f = rnd.below(maxFactor + 1);
    for (auto& band : c.scaleShort)
        for (int& f : band)
            f = rnd.below(maxFactor + 1);

    auto randomValue = [&] {
        int r = rnd.below(5);
        return r < 2 ? 0 : (r == 2 ? 1 : -1);
    };
    std::memset(c.values, 0, sizeof c.values);
    if (!intensityRight) {
        int top = 300 + rnd.below(270);
        for (int i = 0; i < top; ++i)
            c.values[i] = randomValue();
    } else if (c.blockType != 2) {
        int top = 20 + rnd.below(230);
        for (int i = 0; i < top; ++i)
            c.values[i] = randomValue();
    } else {
        int firstShort = c.mixedBlock ? 3 : 0;
        // Not with mid/side in MPEG-2: there the reference decoder applies mid/side to short band 3
        // of a right channel whose short part is all zero, against the rule it follows in MPEG-1
        // and without mid/side (intensity from the first band above the last coded one).
        bool longPartOnly = c.mixedBlock && rnd.below(3) == 0 && (w.version || !(w.modeExtension & 2));
        if (c.mixedBlock) {
            int top = longPartOnly ? rnd.below(37) : 36;
            for (int i = 0; i < top; ++i)
                c.values[i] = randomValue();
        }
        for (int win = 0; win < 3 && !longPartOnly; ++win) {
            int cutoff = firstShort + rnd.below(12 - firstShort);
            for (int sfb = firstShort; sfb < cutoff; ++sfb) {
                int width = bands.s[sfb + 1] - bands.s[sfb];
                for (int f = 0; f < width; ++f)
                    c.values[bands.s[sfb] * 3 + win * width + f] = randomValue();
            }
        }
    }
    // In the short part of an MPEG-2 mixed block the reference decoder takes each intensity position
    // from the factor two places further on in the coded order (band 12 of windows 1 and 2 from
    // beyond the last one, as 0); with every short position 0 both readings agree.
    if (intensityRight && c.mixedBlock && !w.version)
        for (auto& band : c.scaleShort)
            for (int& f : band)
                f = 0;
    int last = 575;
    while (last > 0 && c.values[last] == 0)
        --last;
    c.bigValues = (rnd.below(last / 4 + 1)) & ~1;
}

std::vector<uint8_t> writtenStream(const SWrittenCase& w, unsigned seed) {
    SRandom rnd{seed};
    std::vector<uint8_t> out;
    const int granules = w.version ? 2 : 1;
    const int nch = w.mode == 3 ? 1 : 2;
    for (int n = 0; n < w.frames; ++n) {
        SLayer3Frame f;
        f.version = w.version;
        f.samplingIndex = w.samplingIndex;
        f.bitrateIndex = w.bitrateIndex;
        f.mode = w.mode;
        f.modeExtension = w.modeExtension;
        for (int gr = 0; gr < granules; ++gr)
            for (int ch = 0; ch < nch; ++ch) {
                bool intensityRight = ch == 1 && w.mode == 1 && (w.modeExtension & 1);
                fillChannel(f.gr[gr][ch], w, n * granules + gr, intensityRight, rnd);
            }
        EXPECT_TRUE(writeLayer3Frame(f, out)) << "frame " << n;
    }
    return out;
}

const SWrittenCase kWrittenCases[] = {
    // MPEG-1 intensity stereo: long blocks, with mid/side and block switching, with mixed blocks.
    {"intensity_long", 1, 0, 14, 1, 1, EBlocks::Long, 10},
    {"intensity_ms_short", 1, 0, 14, 1, 3, EBlocks::Short, 10},
    {"intensity_mixed", 1, 0, 14, 1, 1, EBlocks::Mixed, 10},
    {"intensity_ms_mixed_32k", 1, 2, 14, 1, 3, EBlocks::Mixed, 10},
    // Mixed blocks.
    {"mixed_stereo", 1, 0, 14, 0, 0, EBlocks::Mixed, 10},
    {"mixed_ms", 1, 0, 14, 1, 2, EBlocks::Mixed, 10},
    {"mixed_mono_48k", 1, 1, 14, 3, 0, EBlocks::Mixed, 10},
    {"lsf_mixed_22k", 0, 0, 14, 0, 0, EBlocks::Mixed, 20},
    // MPEG-2 intensity stereo.
    {"lsf_intensity_long", 0, 0, 14, 1, 1, EBlocks::Long, 20},
    {"lsf_intensity_ms_short_24k", 0, 1, 14, 1, 3, EBlocks::Short, 20},
    {"lsf_intensity_mixed_16k", 0, 2, 14, 1, 1, EBlocks::Mixed, 20},
    {"lsf_intensity_ms_mixed_22k", 0, 0, 14, 1, 3, EBlocks::Mixed, 20},
};

class MP3WrittenConformance : public ::testing::TestWithParam<SWrittenCase> {};

TEST_P(MP3WrittenConformance, MatchesReferenceDecoderWithinIsoLimits) {
    const SWrittenCase& w = GetParam();
    requireTool("mpg123");
    std::string dir = workDir();
    std::vector<uint8_t> bytes = writtenStream(w, 12345);
    std::string path = dir + "/written.mp3";
    writeBytes(path, bytes);
    std::vector<int16_t> ref = referenceDecode(dir, path);

    SThresholdGuard guard;
    mp3::gSynthesisThreshold = 0.0f;
    CMP3Decoder d;
    openBytes(d, bytes);
    std::vector<int16_t> ours = decodeAll(d, 4096);
    const int outChannels = w.mode == 3 ? 1 : 2;
    std::vector<uint8_t> raw(ours.size() * 2); // beside reference.raw, for a look when this fails
    std::memcpy(raw.data(), ours.data(), raw.size());
    writeBytes(dir + "/ours.raw", raw);
    EXPECT_EQ(ours.size(), size_t(w.frames * (w.version ? 1152 : 576) * outChannels));
    ASSERT_EQ(ours.size(), ref.size());
    int peak = 0;
    for (int16_t v : ours)
        peak = std::max(peak, std::abs(int(v)));
    EXPECT_GT(peak, 1000) << "the stream should carry sound";
    EXPECT_LT(peak, 32767) << "the stream should not clip";
    SDiff diff = compare(ours, ref);
    EXPECT_LT(diff.rmsLsb, kIsoRmsLsb);
    EXPECT_LE(diff.maxLsb, kIsoMaxLsb);
}

INSTANTIATE_TEST_SUITE_P(Written, MP3WrittenConformance, ::testing::ValuesIn(kWrittenCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Intensity stereo starts above the right channel's last coded value, per window in short blocks;
// short band 12 has no factor of its own but counts like any other band. A right channel coded up to
// band 12 in every window therefore has no intensity band, and the frame decodes as plain stereo.
// (The reference decoder treats band 12 as intensity-coded whatever the right channel holds there.)
TEST(MP3Decoder, IntensityStereoLeavesCodedShortBandTwelveAlone) {
    const mp3::SBandBounds& bands = mp3::kBands[3];
    auto stream = [&](int modeExtension, bool band12InWindow0) {
        SRandom rnd{99};
        std::vector<uint8_t> out;
        for (int n = 0; n < 4; ++n) {
            SLayer3Frame f;
            f.mode = 1;
            f.modeExtension = modeExtension;
            for (auto& granule : f.gr)
                for (int ch = 0; ch < 2; ++ch) {
                    SLayer3Channel& c = granule[ch];
                    c.blockType = 2;
                    c.scalefacCompress = 15;
                    for (auto& band : c.scaleShort)
                        for (int& factor : band)
                            factor = 1 + rnd.below(5); // legal intensity positions
                    int top = ch == 0 ? 576 : 300;
                    for (int i = 0; i < top; ++i)
                        c.values[i] = rnd.below(3) - 1;
                    if (ch == 1) {
                        int width = bands.s[13] - bands.s[12];
                        for (int win = band12InWindow0 ? 0 : 1; win < 3; ++win)
                            c.values[bands.s[12] * 3 + win * width + 5] = 1;
                    }
                }
            EXPECT_TRUE(writeLayer3Frame(f, out));
        }
        return decodeBytes(out);
    };
    EXPECT_EQ(stream(1, true), stream(0, true));
    EXPECT_NE(stream(1, false), stream(0, false)) << "window 0 above band 12 is intensity-coded";
}

// --- files through the file layer ---

// open() finds sound\<name> in the mounted archives before the disk, without regard to case, and
// reads an archive member up to its end only (the next member's frames would decode as well).
TEST(MP3DecoderFiles, OpensArchiveMembersBeforeLooseFiles) {
    installFileHooks();
    CTempTree tree;
    std::vector<uint8_t> stereo = layer1Stream(6, 0, 0, 12, false, 3);
    std::vector<uint8_t> mono = layer1Stream(9, 3, 0, 10, false, 5);
    const std::string stereoText(stereo.begin(), stereo.end()), monoText(mono.begin(), mono.end());
    writePod(tree.root() + "/music.pod", PodLayout::Pod3,
             {{"sound\\theme.mp3", stereoText}, {"sound\\after.mp3", monoText}});
    tree.write("sound/theme.mp3", monoText);
    tree.write("sound/Loose.MP3", monoText);
    gPod.mountPod("music.pod");
    struct SCase {
        const char* name;
        const std::vector<uint8_t>& bytes;
        int channels;
        int frames;
    };
    for (const SCase& c : {SCase{"THEME.mp3", stereo, 2, 6}, SCase{"loose.mp3", mono, 1, 9}}) {
        SCOPED_TRACE(c.name);
        CMP3Decoder d;
        ASSERT_EQ(d.open(c.name), 1);
        EXPECT_EQ(d.channels, c.channels);
        EXPECT_EQ(decodeAll(d, 1000), decodeBytes(c.bytes));
        ASSERT_EQ(d.seek(400), 1);
        EXPECT_EQ(d.countSamples(), c.frames * 384);
    }
    gPod.dismountAll();
}

TEST(MP3DecoderFilesDeathTest, EmptyOrMissingFilesCannotBeOpened) {
    installFileHooks();
    CTempTree tree;
    tree.write("sound/empty.mp3", "");
    CMP3Decoder d;
    EXPECT_EXIT(d.open("empty.mp3"), ::testing::ExitedWithCode(1), "Can't open empty.mp3");
    EXPECT_EXIT(d.open("no_such_music.mp3"), ::testing::ExitedWithCode(1), "Can't open no_such_music.mp3");
}

// --- fatal errors ---

TEST(MP3DecoderDeathTest, LayerTwoIsRefused) {
    std::vector<uint8_t> bytes = {0xFF, 0xFD, 0x90, 0x00};
    bytes.resize(2000, 0);
    CMP3Decoder d;
    EXPECT_EXIT(openBytes(d, bytes), ::testing::ExitedWithCode(1),
                "MPEG Layer 2 - pick_table - can't load tables!");
}

// Cuts a Layer III stream at the first frame after the first whose main data begins before it.
std::vector<uint8_t> cutAtBorrowingFrame(const std::vector<uint8_t>& bytes) {
    for (size_t i = 1000; i + 6 < bytes.size(); ++i) {
        if (bytes[i] != 0xFF || (bytes[i + 1] & 0xFE) != 0xFA) continue;
        bool crc = !(bytes[i + 1] & 1);
        size_t side = i + 4 + (crc ? 2 : 0);
        int mainDataBegin = (bytes[side] << 1) | (bytes[side + 1] >> 7);
        if (mainDataBegin > 0) return std::vector<uint8_t>(bytes.begin() + long(i), bytes.end());
    }
    return {};
}

TEST(MP3DecoderDeathTest, FirstFrameBorrowingMainDataIsFatal) {
    requireTool("lame");
    std::vector<uint8_t> cut = cutAtBorrowingFrame(lameFile(workDir(), "-b 128"));
    ASSERT_FALSE(cut.empty());
    EXPECT_EXIT(
        {
            CMP3Decoder d;
            openBytes(d, cut);
            int16_t pcm[1152 * 2];
            d.read(pcm, 100);
        },
        ::testing::ExitedWithCode(1), "Not enough main data to decode frame 0.");
}

// --- bad input: the decoder's own error or a clean end, never a read outside the buffers ---

TEST(MP3Decoder, DamagedStreamsEndCleanly) {
    requireTool("lame");
    std::vector<uint8_t> good = lameFile(workDir(), "-b 128");
    const size_t goodFrames = decodeBytes(good).size();
    std::vector<std::pair<const char*, std::vector<uint8_t>>> cases;
    cases.push_back({"truncated mid-frame",
                     std::vector<uint8_t>(good.begin(), good.begin() + long(good.size() / 2 + 77))});
    std::vector<uint8_t> garbage = good;
    garbage.insert(garbage.begin() + long(good.size() / 3), 333, 0xA5);
    cases.push_back({"garbage between frames", garbage});
    std::vector<uint8_t> noisy = good;
    std::srand(11);
    for (size_t i = 600; i < noisy.size(); i += 97)
        noisy[i] ^= uint8_t(1 + std::rand() % 255);
    cases.push_back({"corrupt bytes", noisy});
    cases.push_back({"frame borrowing missing main data", cutAtBorrowingFrame(good)});
    std::vector<uint8_t> sync(4000, 0xFF);
    cases.push_back({"all ones", sync});
    for (auto& [label, bytes] : cases) {
        SCOPED_TRACE(label);
        CMP3Decoder d;
        d.setErrorMode(CMP3Decoder::ErrorMode::EndStream);
        openBytes(d, bytes);
        std::vector<int16_t> pcm = decodeAll(d, 1000);
        EXPECT_LE(pcm.size(), goodFrames + 20000);
        d.seek(3000);
        decodeAll(d, 777);
    }
}

} // namespace
