// Layer III side information, the main-data bit reservoir, scale factors and Huffman decoding.
#include <algorithm>
#include <cstring>

#include "sound/mp3/mp3_decoder.h"

using namespace mp3;

#define MP3_FAIL(...) fail(__FILE__, __LINE__, __VA_ARGS__)

namespace mp3 {

// Long band 18 at 24 kHz starts at line 332, as encoders place it (a 330 there misplaces two lines
// of every such frame).
const SBandBounds kBands[6] = {
    {{0, 6, 12, 18, 24, 30, 36, 44, 54, 66, 80, 96, 116, 140, 168, 200, 238, 284, 336, 396, 464, 522, 576},
     {0, 4, 8, 12, 18, 24, 32, 42, 56, 74, 100, 132, 174, 192}},
    {{0, 6, 12, 18, 24, 30, 36, 44, 54, 66, 80, 96, 114, 136, 162, 194, 232, 278, 332, 394, 464, 540, 576},
     {0, 4, 8, 12, 18, 26, 36, 48, 62, 80, 104, 136, 180, 192}},
    {{0, 6, 12, 18, 24, 30, 36, 44, 54, 66, 80, 96, 116, 140, 168, 200, 238, 284, 336, 396, 464, 522, 576},
     {0, 4, 8, 12, 18, 26, 36, 48, 62, 80, 104, 134, 174, 192}},
    {{0, 4, 8, 12, 16, 20, 24, 30, 36, 44, 52, 62, 74, 90, 110, 134, 162, 196, 238, 288, 342, 418, 576},
     {0, 4, 8, 12, 16, 22, 30, 40, 52, 66, 84, 106, 136, 192}},
    {{0, 4, 8, 12, 16, 20, 24, 30, 36, 42, 50, 60, 72, 88, 106, 128, 156, 190, 230, 276, 330, 384, 576},
     {0, 4, 8, 12, 16, 22, 28, 38, 50, 64, 80, 100, 126, 192}},
    {{0, 4, 8, 12, 16, 20, 24, 30, 36, 44, 54, 66, 82, 102, 126, 156, 194, 240, 296, 364, 448, 550, 576},
     {0, 4, 8, 12, 16, 22, 30, 42, 58, 78, 104, 138, 180, 192}},
};

const int kPretab[22] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 3, 3, 3, 2, 0};

} // namespace mp3

namespace {

struct SHuffDesc {
    int xlen, ylen, linbits, reference; // reference -1: own code words; -2: no tree
};

// Rows of the 34 decoder tables: tables 17..23 share the tree of 16, 25..31 that of 24.
const SHuffDesc kHuffDesc[34] = {
    {0, 0, 0, -2},    {2, 2, 0, -1},    {3, 3, 0, -1},   {3, 3, 0, -1},   {0, 0, 0, -2},    {4, 4, 0, -1},
    {4, 4, 0, -1},    {6, 6, 0, -1},    {6, 6, 0, -1},   {6, 6, 0, -1},   {8, 8, 0, -1},    {8, 8, 0, -1},
    {8, 8, 0, -1},    {16, 16, 0, -1},  {0, 0, 0, -2},   {16, 16, 0, -1}, {16, 16, 1, -1},  {16, 16, 2, 16},
    {16, 16, 3, 16},  {16, 16, 4, 16},  {16, 16, 6, 16}, {16, 16, 8, 16}, {16, 16, 10, 16}, {16, 16, 13, 16},
    {16, 16, 4, -1},  {16, 16, 5, 24},  {16, 16, 6, 24}, {16, 16, 7, 24}, {16, 16, 8, 24},  {16, 16, 9, 24},
    {16, 16, 11, 24}, {16, 16, 13, 24}, {1, 16, 0, -1},  {1, 16, 0, -1},
};

constexpr int kRootBits = 8;
constexpr uint32_t kSubFlag = 0x80000000u;

// An expanded decoder table: a root of 2^8 entries, and below it one subtable per long prefix.
// Leaf entry: length << 8 | x << 4 | y. Subtable entry: kSubFlag | bits << 24 | offset.
struct SHuffTable {
    int xlen = 0, ylen = 0, linbits = 0;
    // The most bits one pair can take (longest code, two linbits fields, two signs), or one quadruple.
    int pairBits = 0;
    const uint32_t* lookup = nullptr; // null: the table reads nothing and gives zeros
};

SHuffTable gHuff[34];
uint32_t gHuffStore[20000];
bool gHuffReady = false;

// Expands `count` words, each with a code's length in its top 8 bits and the code right-aligned in
// the low 20. The first pass finds how many bits beyond the root each prefix needs, the second
// lays out the subtables, and the third writes each leaf to every slot whose index begins with its
// code. Answers the entries used, or -1 when `capacity` is too small.
int expandCodes(const uint32_t* words, int count, int xlen, uint32_t* store, int capacity) {
    int used = 1 << kRootBits;
    if (used > capacity) return -1;
    for (int i = 0; i < used; ++i)
        store[i] = 0;
    // Codes up to the root width fill root slots directly; longer ones group by their root prefix.
    int subBits[1 << kRootBits] = {};
    for (int i = 0; i < count; ++i) {
        int len = int(words[i] >> 24);
        uint32_t code = words[i] & 0xFFFFF;
        if (len > kRootBits) {
            int prefix = int(code >> (len - kRootBits));
            subBits[prefix] = std::max(subBits[prefix], len - kRootBits);
        }
    }
    for (int p = 0; p < (1 << kRootBits); ++p) {
        if (!subBits[p]) continue;
        int size = 1 << subBits[p];
        if (used + size > capacity) return -1;
        store[p] = kSubFlag | uint32_t(subBits[p]) << 24 | uint32_t(used);
        for (int i = 0; i < size; ++i)
            store[used + i] = 0;
        used += size;
    }
    for (int i = 0; i < count; ++i) {
        int len = int(words[i] >> 24);
        uint32_t code = words[i] & 0xFFFFF;
        // The place in the list gives the values: with xlen 16, entry 35 is x = 2, y = 3. Dividing
        // by xlen works because the pair tables are square; the quadruple tables pass 16, so their
        // four value bits all land in y.
        uint32_t leaf = uint32_t(len) << 8 | uint32_t(i / xlen) << 4 | uint32_t(i % xlen);
        if (len <= kRootBits) {
            // A short code owns every index that starts with it: the 3-bit code 101 fills slots
            // 160 to 191.
            int first = int(code << (kRootBits - len));
            for (int k = 0; k < (1 << (kRootBits - len)); ++k)
                store[first + k] = leaf;
        } else {
            int prefix = int(code >> (len - kRootBits));
            int bits = int(store[prefix] >> 24) & 31;
            int offset = int(store[prefix] & 0xFFFFFF);
            int rest = len - kRootBits;
            uint32_t low = code & ((1u << rest) - 1);
            int first = int(low << (bits - rest));
            for (int k = 0; k < (1 << (bits - rest)); ++k)
                store[offset + first + k] = leaf;
        }
    }
    return used;
}

// Puts p[0] in the top 8 bits, so the next bit of the stream is the highest. The swap expects a
// little-endian host; memcpy allows an unaligned p.
inline uint64_t loadBE64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return __builtin_bswap64(v);
}

} // namespace

// The ready flag goes up only after all 34 rows, so an early return leaves it down and the next
// call starts over.
void mp3::initHuffTables() {
    if (gHuffReady) return;
    int used = 0;
    int count = 0;
    for (int n = 0; n < 34; ++n, ++count) {
        const SHuffDesc& d = kHuffDesc[n];
        SHuffTable& t = gHuff[n];
        t.xlen = d.xlen;
        t.ylen = d.ylen;
        t.linbits = d.linbits;
        if (d.reference == -2) continue;
        const int own = d.reference >= 0 ? d.reference : n;
        const uint32_t* words = huffCodeWords(own);
        int entries = (own >= 32) ? 16 : kHuffDesc[own].xlen * kHuffDesc[own].ylen;
        int longest = 0;
        for (int i = 0; i < entries; ++i)
            longest = std::max(longest, int(words[i] >> 24));
        // Each value of a pair can add linbits and a sign bit, a quadruple four sign bits; with 13
        // linbits that is the longest code plus 28. This comes before the shared-tree branch
        // because tables on one tree differ in linbits.
        t.pairBits = n >= 32 ? longest + 4 : longest + 2 * (d.linbits + 1);
        // A shared tree belongs to a lower-numbered table, so it is already expanded here.
        if (d.reference >= 0) {
            t.lookup = gHuff[d.reference].lookup;
            continue;
        }
        int got = expandCodes(words, entries, n >= 32 ? 16 : d.xlen, gHuffStore + used,
                              int(sizeof gHuffStore / sizeof gHuffStore[0]) - used);
        if (got < 0) return; // cannot happen with the compiled-in codes
        t.lookup = gHuffStore + used;
        used += got;
    }
    gHuffReady = count == 34;
}

// --- side information and reservoir ------------------------------------------------------------

int CMP3Decoder::mainDataSlots(const SFrameParams& fr) const {
    const SMpegHeader& h = fr.header;
    int bitrate = kBitrates[h.version][h.layer - 1][h.bitrateIndex];
    int freq = kFrequencies[h.version][h.samplingIndex];
    // 128 kbit/s at 44100 Hz gives 417 bytes; less 32 for stereo side information and 4 for the
    // header, 381 are main data. MPEG-2 frames hold half as many samples: 64 kbit/s at 22050 Hz
    // gives 417 / 2 = 208, less 17 and 4, so 187.
    int slots = int(int64_t(144000) * bitrate / freq);
    if (h.version)
        slots -= fr.channels == 1 ? 17 : 32;
    else
        slots = slots / 2 - (fr.channels == 1 ? 9 : 17);
    if (h.padding) slots += 1;
    slots -= h.protection ? 6 : 4;
    return std::max(slots, 0); // free format has no computed size
}

// The fields lie back to back in the bit stream, so the getBits calls must keep this order: all
// channels of one granule, then the next granule. MPEG-2 frames have one granule and no scfsi or
// preflag bits.
void CMP3Decoder::readSideInfo(const SFrameParams& fr, SSideInfo& si) {
    int nch = fr.channels;
    if (fr.header.version) {
        si.main_data_begin = int(getBits(9));
        si.private_bits = int(getBits(nch == 1 ? 5 : 3));
        for (int ch = 0; ch < nch; ++ch)
            for (int b = 0; b < 4; ++b)
                si.scfsi[ch][b] = int(getBits(1));
    } else {
        si.main_data_begin = int(getBits(8));
        si.private_bits = int(getBits(nch == 1 ? 1 : 2));
    }
    int granules = fr.header.version ? 2 : 1;
    for (int gr = 0; gr < granules; ++gr) {
        for (int ch = 0; ch < nch; ++ch) {
            SGranuleInfo& g = si.gr[gr][ch];
            g.part2_3_length = int(getBits(12));
            g.big_values = int(getBits(9));
            g.global_gain = int(getBits(8));
            g.scalefac_compress = int(getBits(fr.header.version ? 4 : 9));
            g.window_switching_flag = int(getBits(1));
            if (g.window_switching_flag) {
                g.block_type = int(getBits(2));
                g.mixed_block_flag = int(getBits(1));
                for (int i = 0; i < 2; ++i)
                    g.table_select[i] = int(getBits(5));
                for (int i = 0; i < 3; ++i)
                    g.subblock_gain[i] = int(getBits(3));
                if (g.block_type == 0)
                    MP3_FAIL("Side info bad: block_type == 0 in split block.  File: %s", gMP3CurrentFile);
                g.region0_count = (g.block_type == 2 && !g.mixed_block_flag) ? 8 : 7;
                g.region1_count = 20 - g.region0_count;
            } else {
                for (int i = 0; i < 3; ++i)
                    g.table_select[i] = int(getBits(5));
                g.region0_count = int(getBits(4));
                g.region1_count = int(getBits(3));
                g.block_type = 0;
                g.mixed_block_flag = 0;
            }
            g.preflag = fr.header.version ? int(getBits(1)) : 0;
            g.scalefac_scale = int(getBits(1));
            g.count1table_select = int(getBits(1));
        }
    }
}

// Appends one byte to the ring. Bytes for slots 0 to 7 are also written at 4096 to 4103, so an
// 8-byte load near the end continues into them; the bulk copy in feedMainData must keep the same
// mirror.
void CMP3Decoder::hputbuf(unsigned value, int width) {
    if (width != 8) MP3_FAIL("hputbuf - Not Supported yet!!  File: %s", gMP3CurrentFile);
    int slot = int(mainData.writeCount & (SMainData::kSize - 1));
    mainData.slots[slot] = uint8_t(value);
    if (slot < 8) mainData.slots[SMainData::kSize + slot] = uint8_t(value);
    ++mainData.writeCount;
}

// Takes the next n bits, at most 32, without checking them against writeCount; huffmanDecode does
// that after the granule. At readBits 13 it loads from byte 1 and shifts out 5 bits. The early
// answer for n = 0 avoids an undefined shift by 64.
uint32_t CMP3Decoder::resGetBits(int n) {
    if (n <= 0) return 0;
    uint64_t pos = mainData.readBits;
    uint64_t w = loadBE64(mainData.slots + ((pos >> 3) & (SMainData::kSize - 1))) << (pos & 7);
    mainData.readBits += uint64_t(n);
    return uint32_t(w >> (64 - n));
}

// Appends the frame's main data to the reservoir, then moves the read position to where its
// granules begin, which may lie in bytes of earlier frames. It runs after readSideInfo, which
// supplies main_data_begin, and before any scale factor is read.
void CMP3Decoder::feedMainData(const SFrameParams& fr, const SSideInfo& si) {
    int slots = mainDataSlots(fr);
    SBitReader& r = reader;
    for (int i = 0; i < slots;) {
        // Whole bytes straight from the input buffer while more than a few are held there; the
        // buffer's refill and the stream's end go through getBits.
        int run = std::min(slots - i, r.endIndex - r.byteIndex - 5);
        if (r.bitIndex != 0 || run <= 0) {
            hputbuf(getBits(8), 8);
            ++i;
            continue;
        }
        const uint8_t* from = r.buffer + r.byteIndex;
        for (int k = 0; k < run; ++k) {
            int slot = int((mainData.writeCount + uint64_t(k)) & (SMainData::kSize - 1));
            mainData.slots[slot] = from[k];
            if (slot < 8) mainData.slots[SMainData::kSize + slot] = from[k];
        }
        mainData.writeCount += uint64_t(run);
        r.byteIndex += run;
        r.bitCount += int64_t(run) * 8;
        i += run;
    }
    // Positions are kept as running counts, so the 4096-byte rewinds of a narrower counter are not needed.
    int64_t end = int64_t(mainData.readBits >> 3);
    // A frame's main data begins on a byte boundary, so the rest of a partly read byte is dropped:
    // 6235 becomes 6240.
    if (mainData.readBits & 7) {
        mainData.readBits = uint64_t(end + 1) << 3;
        end += 1;
    }
    // The bytes left unread before this frame's data. With frameStart 1000, main_data_begin 200
    // and end 780, 20 bytes are skipped and reading starts at byte 800. A negative count means the
    // data was already consumed or never arrived, as when frameStart is 0 and main_data_begin is
    // not.
    int64_t discard = frameStart - end - si.main_data_begin;
    frameStart += slots;
    if (discard < 0) MP3_FAIL("Not enough main data to decode frame %d.", frameIndex);
    mainData.readBits += uint64_t(discard) << 3;
}

// --- scale factors -------------------------------------------------------------------------------

void CMP3Decoder::readScaleFactorsV1(const SSideInfo& si, int gr, int ch, SScaleFactors& sf) {
    // Field widths by the 4-bit scalefac_compress, row 0 for the lower bands and row 1 for the
    // upper: 12 gives 3 and 2 bits. Width 0 reads nothing and gives factor 0.
    static const int kSlen[2][16] = {{0, 0, 0, 0, 3, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4},
                                     {0, 1, 2, 3, 0, 1, 2, 3, 1, 2, 3, 1, 2, 3, 2, 3}};
    const SGranuleInfo& g = si.gr[gr][ch];
    int slen1 = kSlen[0][g.scalefac_compress];
    int slen2 = kSlen[1][g.scalefac_compress];
    if (g.window_switching_flag && g.block_type == 2) {
        int sfb = 0;
        if (g.mixed_block_flag) {
            for (; sfb < 8; ++sfb)
                sf.l[sfb] = int(resGetBits(slen1));
            sfb = 3;
        }
        for (; sfb < 12; ++sfb)
            for (int w = 0; w < 3; ++w)
                sf.s[sfb][w] = int(resGetBits(sfb < 6 ? slen1 : slen2));
        for (int w = 0; w < 3; ++w)
            sf.s[12][w] = 0;
    } else {
        static const int kScfsiBands[5] = {0, 6, 11, 16, 21};
        for (int band = 0; band < 4; ++band) {
            // A set flag makes the second granule reuse the first one's factors, so granule 0 must
            // be read first and into the same sf.
            if (gr == 1 && si.scfsi[ch][band]) continue;
            for (int sfb = kScfsiBands[band]; sfb < kScfsiBands[band + 1]; ++sfb)
                sf.l[sfb] = int(resGetBits(sfb < 11 ? slen1 : slen2));
        }
        sf.l[21] = 0;
        sf.l[22] = 0;
    }
}

// MPEG-2 scale factors. `illegalPos` receives, per long band (0..21) or per short band and window
// (bands 0..12 at 3 x band + window), the intensity position that marks a band as not intensity-coded.
void CMP3Decoder::readScaleFactorsV2(const SFrameParams& fr, SGranuleInfo& g, int ch, SScaleFactors& sf,
                                     int illegalPos[39]) {
    // Factors per table, block kind and part, each part having its own field width. Rows add up to
    // 21 long bands, to 36 short values (12 bands of three windows), or to 33 in a mixed block: 6
    // long bands and 9 short ones of three windows.
    static const int kSfbCount[6][3][4] = {
        {{6, 5, 5, 5}, {9, 9, 9, 9}, {6, 9, 9, 9}},       {{6, 5, 7, 3}, {9, 9, 12, 6}, {6, 9, 12, 6}},
        {{11, 10, 0, 0}, {18, 18, 0, 0}, {15, 18, 0, 0}}, {{7, 7, 7, 0}, {12, 12, 12, 0}, {6, 15, 12, 0}},
        {{6, 6, 6, 3}, {12, 9, 9, 6}, {6, 12, 9, 6}},     {{8, 8, 5, 0}, {15, 12, 9, 0}, {6, 18, 9, 0}},
    };
    int slen[4] = {};
    int table = 0;
    int sfc = g.scalefac_compress;
    bool intensityRight = ch == 1 && fr.header.mode == 1 && (fr.header.modeExtension & 1);
    if (!intensityRight) {
        // For 237, 237 >> 4 is 14, giving widths 2 and 4, and the low four bits, 13, give 3 and 1.
        // A long block then takes 6 x 2 + 5 x 4 + 5 x 3 + 5 x 1 = 52 bits.
        if (sfc < 400) {
            slen[0] = (sfc >> 4) / 5;
            slen[1] = (sfc >> 4) % 5;
            slen[2] = (sfc & 15) >> 2;
            slen[3] = sfc & 3;
            table = 0;
            g.preflag = 0;
        } else if (sfc < 500) {
            sfc -= 400;
            slen[0] = (sfc >> 2) / 5;
            slen[1] = (sfc >> 2) % 5;
            slen[2] = sfc & 3;
            table = 1;
            g.preflag = 0;
        } else {
            // This range implies preflag, for which MPEG-2 side information has no bit; 511 gives
            // widths 3 and 2.
            sfc -= 500;
            slen[0] = sfc / 3;
            slen[1] = sfc % 3;
            table = 2;
            g.preflag = 1;
        }
    } else {
        // The lowest bit plays no part in the widths. 200 halves to 100: 100 / 36 = 2, and the
        // remainder 28 splits into 4 and 4.
        int isfc = sfc >> 1;
        if (isfc < 180) {
            slen[0] = isfc / 36;
            slen[1] = (isfc % 36) / 6;
            slen[2] = (isfc % 36) % 6;
            table = 3;
        } else if (isfc < 244) {
            isfc -= 180;
            slen[0] = (isfc % 64) >> 4;
            slen[1] = (isfc % 16) >> 2;
            slen[2] = isfc % 4;
            table = 4;
        } else {
            isfc -= 244;
            slen[0] = isfc / 3;
            slen[1] = isfc % 3;
            table = 5;
        }
        g.preflag = 0;
    }
    int blockKind = 0;
    if (g.window_switching_flag && g.block_type == 2) blockKind = g.mixed_block_flag ? 2 : 1;
    std::memset(lsfValues, 0, sizeof lsfValues);
    int limits[45];
    int k = 0;
    for (int part = 0; part < 4; ++part) {
        for (int j = 0; j < kSfbCount[table][blockKind][part] && k < 45; ++j, ++k) {
            lsfValues[k] = slen[part] ? int(resGetBits(slen[part])) : 0;
            // The largest value of the field: width 3 gives 7.
            limits[k] = (1 << slen[part]) - 1;
        }
    }
    for (; k < 45; ++k)
        limits[k] = 0;
    k = 0;
    if (blockKind == 0) {
        for (int sfb = 0; sfb < 21; ++sfb, ++k) {
            sf.l[sfb] = lsfValues[k];
            illegalPos[sfb] = limits[k];
        }
        sf.l[21] = sf.l[22] = 0;
        illegalPos[21] = illegalPos[20];
    } else {
        int sfb = 0;
        if (blockKind == 2) {
            // The long part of a mixed block is its first 36 lines: six long bands at these rates.
            for (; sfb < 6; ++sfb, ++k) {
                sf.l[sfb] = lsfValues[k];
                illegalPos[sfb] = limits[k];
            }
            sfb = 3;
        }
        for (; sfb < 12; ++sfb)
            for (int w = 0; w < 3; ++w, ++k) {
                sf.s[sfb][w] = lsfValues[k];
                illegalPos[sfb * 3 + w] = limits[k];
            }
        for (int w = 0; w < 3; ++w) {
            sf.s[12][w] = 0;
            illegalPos[36 + w] = illegalPos[33 + w];
        }
    }
}

// --- Huffman decoding ----------------------------------------------------------------------------

// Decodes one granule and channel into 576 quantised values; answers the number of lines filled
// (every line from there on is 0).
int CMP3Decoder::huffmanDecode(const SFrameParams& fr, const SGranuleInfo& g, uint64_t part2Start,
                               int is[576]) {
    // Expects mainData.readBits just past the channel's scale factors and leaves it at the
    // granule's stated end, however many bits were decoded. The lines come as up to three regions
    // of pairs, each with its own table, then quadruples of values from -1 to 1, then zeros.
    initHuffTables();
    const SBandBounds& bands = kBands[fr.header.version * 3 + fr.header.samplingIndex];
    int region1, region2;
    if (g.window_switching_flag && g.block_type == 2) {
        region1 = 36;
        region2 = 576;
    } else {
        // The counts can reach 15 + 7 + 2 = 24, past the last boundary, 22.
        region1 = bands.l[std::min(g.region0_count + 1, 22)];
        region2 = bands.l[std::min(g.region0_count + g.region1_count + 2, 22)];
    }
    // big_values counts pairs and its 9 bits can hold 511, but 288 pairs already fill the 576
    // lines.
    int bigEnd = std::min(g.big_values, 288) * 2;
    const uint8_t* slots = mainData.slots;
    uint64_t pos = mainData.readBits;
    int i = 0;
    for (int region = 0; region < 3 && i < bigEnd; ++region) {
        int regionEnd = std::min(bigEnd, region == 0 ? region1 : region == 1 ? region2 : 576);
        if (regionEnd < i) regionEnd = i;
        const SHuffTable& t = gHuff[g.table_select[region] & 31];
        if (!t.lookup) {
            for (; i < regionEnd; ++i)
                is[i] = 0;
            continue;
        }
        const uint32_t* lookup = t.lookup;
        const int linbits = t.linbits;
        // w holds the next `avail` bits from pos in its top bits; it is loaded again only when a pair
        // might need more.
        uint64_t w = 0;
        int avail = 0;
        for (; i < regionEnd; i += 2) {
            // A load leaves at least 57 usable bits, as up to 7 are shifted out, so one load may
            // serve several pairs.
            if (avail < t.pairBits) {
                w = loadBE64(slots + ((pos >> 3) & (SMainData::kSize - 1))) << (pos & 7);
                avail = 64 - int(pos & 7);
            }
            // The top 8 bits pick the root entry; if it names a subtable, the bits after them
            // index that. The leaf holds the length of the whole code, so one shift drops it
            // either way.
            uint32_t e = lookup[w >> (64 - kRootBits)];
            if (e & kSubFlag) e = lookup[(e & 0xFFFFFF) + ((w << kRootBits) >> (64 - ((e >> 24) & 31)))];
            int len = int(e >> 8) & 31;
            int x = int(e >> 4) & 15;
            int y = int(e) & 15;
            w <<= len;
            int used = len;
            // 15 is the escape value: with 4 linbits reading 0110, x becomes 21. Without linbits
            // 15 stands for itself, and the test also avoids a shift by 64. The stream order is
            // code, linbits of x, sign of x, then the same for y.
            if (x == 15 && linbits) {
                x += int(w >> (64 - linbits));
                w <<= linbits;
                used += linbits;
            }
            // Sign bits without branches: a value that is not 0 takes one bit, 1 meaning negative.
            int nonzeroX = x != 0;
            int negativeX = int(w >> 63) & nonzeroX;
            // Negates when the sign bit is 1: 5 becomes (5 ^ -1) + 1 = -5.
            x = (x ^ -negativeX) + negativeX;
            w <<= nonzeroX;
            used += nonzeroX;
            if (y == 15 && linbits) {
                y += int(w >> (64 - linbits));
                w <<= linbits;
                used += linbits;
            }
            int nonzeroY = y != 0;
            int negativeY = int(w >> 63) & nonzeroY;
            y = (y ^ -negativeY) + negativeY;
            w <<= nonzeroY;
            used += nonzeroY;
            pos += uint64_t(used);
            avail -= used;
            is[i] = x;
            is[i + 1] = y;
        }
    }
    // Count-one area: quadruples until the granule's bits are used up.
    uint64_t end = part2Start + uint64_t(g.part2_3_length);
    const SHuffTable& quadTable = gHuff[32 + g.count1table_select];
    const uint32_t* quad = quadTable.lookup;
    uint64_t w = 0;
    int avail = 0;
    // part2_3_length includes the scale factors, so the end is measured from part2Start. No count
    // of quadruples is sent; the bits or the 576 lines run out first.
    while (pos < end && i < 576) {
        if (avail < quadTable.pairBits) {
            w = loadBE64(slots + ((pos >> 3) & (SMainData::kSize - 1))) << (pos & 7);
            avail = 64 - int(pos & 7);
        }
        uint32_t e = quad[w >> (64 - kRootBits)];
        int len = int(e >> 8) & 31;
        int bits = int(e) & 15; // v w x y in bits 3..0
        w <<= len;
        int used = len;
        int values[4];
        for (int k = 0; k < 4; ++k) {
            int v = (bits >> (3 - k)) & 1;
            int negative = int(w >> 63) & v;
            values[k] = v - 2 * negative;
            w <<= v;
            used += v;
        }
        pos += uint64_t(used);
        avail -= used;
        for (int k = 0; k < 4 && i + k < 576; ++k)
            is[i + k] = values[k];
        i = std::min(i + 4, 576);
    }
    if (pos > end) {
        // The last quadruple ran past the granule's data: it is dropped and its bits given back.
        if (i > bigEnd) i = std::max(bigEnd, i - 4);
        pos = end;
    } else {
        // Unread bits are skipped, so the next channel starts at its own data.
        pos = end;
    }
    mainData.readBits = pos;
    for (int k = i; k < 576; ++k)
        is[k] = 0;
    // The masked ring indexes let reads pass the written bytes unnoticed, so a granule whose
    // stated length reaches beyond writeCount is caught only here.
    if (mainData.readBits > mainData.writeCount * 8) MP3_FAIL("Buffer overflow!!  File: %s", gMP3CurrentFile);
    return i;
}
