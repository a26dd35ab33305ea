// Internals of the MPEG audio decoder shared by its modules: frame header, side information, the
// bit reader over the file, the main-data reservoir and the program-wide tables.
#pragma once

#include <cstdint>
#include <memory>

class CInStream;

struct SMpegHeader {
    int version;    // 1 MPEG-1, 0 MPEG-2 low sampling frequency
    int layer;      // 1..3, 4 for the reserved code
    int protection; // 1 when a CRC word follows the header
    int bitrateIndex;
    int samplingIndex;
    int padding;
    int privateBit;
    int mode; // 0 stereo, 1 joint stereo, 2 dual channel, 3 single channel
    int modeExtension;
    int copyright;
    int original;
    int emphasis;
};

struct SFrameParams {
    SMpegHeader header;
    int actualMode;
    int channels;
    int jsBound;
    int subbandLimit;
};

struct SGranuleInfo {
    int part2_3_length;
    int big_values;
    int global_gain;
    int scalefac_compress;
    int window_switching_flag;
    int block_type;
    int mixed_block_flag;
    int table_select[3];
    int subblock_gain[3];
    int region0_count;
    int region1_count;
    int preflag;
    int scalefac_scale;
    int count1table_select;
};

struct SSideInfo {
    int main_data_begin;
    int private_bits;
    int scfsi[2][4];
    SGranuleInfo gr[2][2];
};

struct SScaleFactors {
    int l[23];
    int s[13][3];
};

// The file input of the frame parser. Bytes come strictly in order and never past `length`;
// reads past the end give zero bits and set `endFlag`.
struct SBitReader {
    CInStream* file = nullptr;
    uint8_t* buffer = nullptr; // 4096 bytes plus a zeroed tail
    int64_t bitCount = 0;      // bits read since the start of the stream
    int byteIndex = 0;
    int bitIndex = 0; // bits already taken from buffer[byteIndex], 0..7
    int endIndex = 0; // one past the last valid byte in the buffer
    bool endFlag = false;
    int startOffset = 0;
    int length = 0;
    int bytesLeft = 0;
};

// The Layer III bit reservoir: byte n lives in slot n modulo 4096; the first bytes are mirrored past
// the end so that an 8-byte load at any slot stays inside the array.
struct SMainData {
    static constexpr int kSize = 4096;
    uint64_t writeCount = 0; // bytes appended since the last reset
    uint64_t readBits = 0;   // bits read since the last reset
    uint8_t slots[kSize + 8] = {};
};

namespace mp3 {

constexpr int kBitReaderSize = 4096;
constexpr int kBitReaderPad = 8;

// Bit rate in kbit/s by [version][layer - 1][index] and sampling frequency in Hz by [version][index].
extern const int kBitrates[2][3][16];
extern const int kFrequencies[2][4];

// Scale-factor band boundaries by version * 3 + sampling index: 23 long and 14 short boundaries.
struct SBandBounds {
    int l[23];
    int s[14];
};
extern const SBandBounds kBands[6];
extern const int kPretab[22];

// Compiled-in code words of the Layer III Huffman tables (see mp3_huffman_codes.cpp).
const uint32_t* huffCodeWords(int table);

// Program-wide tables, built once on first use under the caller's sound lock.
void initHuffTables();
void initReconstructionTables();

// Smallest subband value that takes part in the synthesis matrixing (values at or below it are skipped).
extern float gSynthesisThreshold;

} // namespace mp3
