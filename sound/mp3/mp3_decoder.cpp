// The decoder object: file input, frame sync and headers, the frame loop and PCM delivery.
#include "sound/mp3/mp3_decoder.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "core/base/fatal.h"
#include "engine/file/file.h"

// Turns an MPEG audio stream into 16-bit samples. openStream looks for the first usable header to
// learn rate and channels and rewinds; read then pulls frames through decodeFrame, which finds a
// sync, reads the header and hands over to the layer's decoder. Input passes through getBits,
// which refills the buffer as needed. Errors are thrown as SFailure and end in openStream or
// decodeFrame, unless the mode is fatal. Frames depend on state left by earlier ones, so seek
// starts over from the beginning.
char gMP3CurrentFile[256] = "";

namespace mp3 {

// In kbit/s, by version bit, layer - 1 and the header's index. Index 0 gives no rate to compute a
// frame length from, and 15 is refused by setupFrameParams.
const int kBitrates[2][3][16] = {
    {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0}},
    {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0}},
};

// In Hz, by version bit and index. The zeros at index 3 never reach the division in
// decodeFrameCore, because setupFrameParams refuses that index.
const int kFrequencies[2][4] = {{22050, 24000, 16000, 0}, {44100, 48000, 32000, 0}};

} // namespace mp3

using namespace mp3;

#define MP3_FAIL(...) fail(__FILE__, __LINE__, __VA_ARGS__)

CMP3Decoder::CMP3Decoder() = default;

CMP3Decoder::~CMP3Decoder() {
    close();
}

// Does not return normally, and code after MP3_FAIL relies on that. Outside fatal mode the message
// is kept in errorText before the throw.
void CMP3Decoder::fail(const char* file, int line, const char* format, ...) {
    char message[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    if (errorMode == ErrorMode::Fatal) {
        fatalErrorAt(file, line, "%s", message);
    }
    std::snprintf(errorText, sizeof errorText, "%s", message);
    throw SFailure{};
}

int CMP3Decoder::open(const char* fileName) {
    int size = getFileSize("sound", fileName);
    auto file = std::make_unique<CInStreamFile>();
    if (size <= 0 || !file->openInDir("sound", fileName)) FATAL("Can't open %s", fileName);
    int result = openStream(std::move(file), size);
    // Set only now because openStream calls close, which empties the name.
    std::snprintf(name, sizeof name, "%s", fileName);
    return result;
}

// Takes ownership of the stream and starts at its current position, so audio inside a larger file
// works if length gives its size. The answer is 0 only when decoding failed.
int CMP3Decoder::openStream(std::unique_ptr<CInStream> file, int length) {
    close();
    input = std::move(file);
    inputBuffer.reset(new (std::nothrow) uint8_t[kBitReaderSize + kBitReaderPad]);
    if (!inputBuffer) FATAL("Out of memory.  File: %s", gMP3CurrentFile);
    reader = SBitReader{};
    reader.file = input.get();
    reader.buffer = inputBuffer.get();
    reader.startOffset = std::max(input->tell(), 0);
    reader.length = length < 0 ? 0 : length;
    errorText[0] = 0;
    try {
        resetStream();
        SFrameParams fr{};
        for (;;) {
            if (!findSync()) return 1; // not MPEG audio: reads answer 0
            readFrameHeader(fr.header);
            if (setupFrameParams(fr)) break;
        }
        sampleRate = kFrequencies[fr.header.version][fr.header.samplingIndex];
        channels = fr.channels;
        // The search for a header has used up input, so the stream goes back to its start.
        seek(0);
    } catch (const SFailure&) {
        close();
        return 0;
    }
    return 1;
}

void CMP3Decoder::close() {
    input.reset();
    inputBuffer.reset();
    // Its file and buffer pointers refer to the objects just released.
    reader = SBitReader{};
    bufferedFrames = 0;
    bufferReadPos = nullptr;
    name[0] = 0;
}

// Besides the input position, this clears what one frame hands to the next: main data, overlap,
// synthesis history and scale factors. Any of it left over would leak old sound into the new
// position.
void CMP3Decoder::resetStream() {
    bufferedFrames = 0;
    bufferReadPos = pcmBuffer;
    if (input) input->seek(reader.startOffset, 0);
    reader.bitCount = 0;
    reader.byteIndex = 0;
    reader.bitIndex = 0;
    reader.endIndex = 0;
    reader.endFlag = false;
    reader.bytesLeft = reader.length;
    if (reader.buffer) std::memset(reader.buffer, 0, kBitReaderSize + kBitReaderPad);
    mainData.writeCount = 0;
    mainData.readBits = 0;
    frameStart = 0;
    frameIndex = 0;
    std::memset(synthBuffer, 0, sizeof synthBuffer);
    synthOffset[0] = synthOffset[1] = 64;
    std::memset(overlap, 0, sizeof overlap);
    std::memset(scaleFactors, 0, sizeof scaleFactors);
}

// --- bit reader over the file ------------------------------------------------------------------

void CMP3Decoder::refill() {
    SBitReader& r = reader;
    int unread = r.endIndex - r.byteIndex;
    // Up to four unread bytes are moved to the front before reading, so values that cross the end
    // of the buffer stay whole.
    if (unread > 4 || r.bytesLeft <= 0) return;
    if (unread > 0)
        std::memmove(r.buffer, r.buffer + r.byteIndex, size_t(unread));
    else
        unread = 0;
    r.byteIndex = 0;
    r.endIndex = unread;
    int want = std::min(kBitReaderSize - unread, r.bytesLeft);
    int got = r.file ? r.file->read(r.buffer + unread, want) : 0; // negative at the end or on an error
    if (got < want)
        r.bytesLeft = 0; // the file ended early: treat it as the stream's end
    else
        r.bytesLeft -= got;
    r.endIndex += std::max(got, 0);
    // getBits loads five bytes without checking the end, so whatever follows the data must read as
    // zeros.
    std::memset(r.buffer + r.endIndex, 0, size_t(kBitReaderSize + kBitReaderPad - r.endIndex));
}

uint32_t CMP3Decoder::getBits(int n) {
    if (n > 32) MP3_FAIL("Cannot read or write more than %d bits at a time.  File: %s", 32, gMP3CurrentFile);
    if (n <= 0) return 0;
    SBitReader& r = reader;
    if (r.endIndex - r.byteIndex <= 4) refill();
    const uint8_t* p = r.buffer + r.byteIndex; // zeros past endIndex
    // Five bytes are enough: at most 7 bits already used plus 32 wanted make 39. With bitIndex 3
    // and n = 12, the window moves up by 3, its top 12 bits are the value, and the position
    // becomes one byte and 7 bits further.
    uint64_t window = (uint64_t(p[0]) << 56) | (uint64_t(p[1]) << 48) | (uint64_t(p[2]) << 40) |
                      (uint64_t(p[3]) << 32) | (uint64_t(p[4]) << 24);
    window <<= r.bitIndex;
    uint32_t value = uint32_t(window >> (64 - n));
    int bits = r.bitIndex + n;
    r.byteIndex += bits >> 3;
    r.bitIndex = bits & 7;
    r.bitCount += n;
    // The end flag is set as soon as the last bit has been taken, not only on reading beyond it,
    // so a frame ending exactly there is still delivered and the next call answers 0.
    if (r.byteIndex >= r.endIndex) {
        if (r.bytesLeft > 0) refill();
        if (r.byteIndex >= r.endIndex) {
            // Past the last byte: positions stay inside the zeroed tail, and the stream has ended.
            r.endFlag = true;
            r.byteIndex = r.endIndex;
            r.bitIndex = 0;
        }
    }
    return value;
}

void CMP3Decoder::skipBits(int64_t n) {
    while (n > 0 && !reader.endFlag) {
        int step = int(std::min<int64_t>(n, 32));
        getBits(step);
        n -= step;
    }
}

bool CMP3Decoder::findSync() {
    // Syncs are looked for at byte boundaries only: after 13 bits, 3 more are dropped. Each
    // further step shifts in 8 bits and tests the low 12. On success the reader stands just behind
    // the 12 sync bits.
    int align = int((8 - (reader.bitCount & 7)) & 7);
    getBits(align);
    uint32_t word = getBits(12);
    while ((word & 0xFFF) != 0xFFF && !reader.endFlag)
        word = (word << 8) | getBits(8);
    return (word & 0xFFF) == 0xFFF && !reader.endFlag;
}

void CMP3Decoder::readFrameHeader(SMpegHeader& h) {
    h.version = int(getBits(1));
    // The layer is stored inverted: 3 means layer 1, 1 means layer 3, and the reserved 0 becomes
    // 4.
    h.layer = 4 - int(getBits(2));
    h.protection = getBits(1) ? 0 : 1;
    h.bitrateIndex = int(getBits(4));
    h.samplingIndex = int(getBits(2));
    h.padding = int(getBits(1));
    h.privateBit = int(getBits(1));
    h.mode = int(getBits(2));
    h.modeExtension = int(getBits(2));
    h.copyright = int(getBits(1));
    h.original = int(getBits(1));
    h.emphasis = int(getBits(2));
    if (h.protection) getBits(16); // the CRC word is not checked
}

// Answers false for a header this decoder cannot size (reserved frequency or bit-rate index, the
// reserved layer outside joint stereo): the frame loop takes it for a false sync and searches on.
bool CMP3Decoder::setupFrameParams(SFrameParams& fr) {
    const SMpegHeader& h = fr.header;
    // Must come before the rate tables are used, as these indexes have no usable entry there.
    if (h.samplingIndex == 3 || h.bitrateIndex == 15) return false;
    fr.actualMode = h.mode;
    fr.channels = h.mode == 3 ? 1 : 2;
    fr.subbandLimit = 32;
    if (h.layer == 2) MP3_FAIL("MPEG Layer 2 - pick_table - can't load tables!  File: %s", gMP3CurrentFile);
    if (h.mode == 1) {
        static const int kBounds[3][4] = {{4, 8, 12, 16}, {4, 8, 12, 16}, {0, 4, 8, 16}};
        if (h.layer < 1 || h.layer > 3)
            MP3_FAIL("js_bound bad layer/modext (%d/%d)  File: %s", h.layer, h.modeExtension,
                     gMP3CurrentFile);
        fr.jsBound = kBounds[h.layer - 1][h.modeExtension];
    } else {
        if (h.layer == 4) return false;
        fr.jsBound = fr.subbandLimit;
    }
    return true;
}

// --- frames --------------------------------------------------------------------------------------

int CMP3Decoder::decodeFrame(int16_t* out) {
    if (!input) return 0;
    try {
        return decodeFrameCore(out);
    } catch (const SFailure&) {
        // Later calls then answer 0 at once instead of decoding on from a broken state.
        reader.endFlag = true;
        return -1;
    }
}

int CMP3Decoder::decodeFrameCore(int16_t* out) {
    if (reader.endFlag) return 0;
    SFrameParams fr{};
    int64_t frameBegin = 0;
    for (;;) {
        if (!findSync()) return 0;
        // The frame begins with its sync bits, which findSync has already read.
        frameBegin = reader.bitCount - 12;
        readFrameHeader(fr.header);
        if (setupFrameParams(fr)) break;
    }
    const SMpegHeader& h = fr.header;
    int samples = 0;
    int slotBits = 8;
    if (h.layer == 1) {
        slotBits = 32;
        samples = 384;
        decodeLayer1(fr, out);
    } else {
        samples = h.version ? 1152 : 576;
        SSideInfo si{};
        readSideInfo(fr, si);
        // Needed even without an output, since later layer 3 frames may take part of their data
        // from this one.
        feedMainData(fr, si);
        if (out) decodeLayer3(fr, si, out);
        ++frameIndex;
    }
    // Skips to the frame's computed end. Layer 3 at 128 kbit/s and 44100 Hz gives 128000 * 1152 /
    // (44100 * 8) = 417 bytes, 418 with padding. Layer 1 counts in slots of 32 bits. Without a
    // rate, the next findSync has to find the following frame.
    if (h.bitrateIndex >= 1) {
        int64_t perFrame = (h.layer == 1) ? 384 : samples;
        int64_t bits = int64_t(kBitrates[h.version][h.layer - 1][h.bitrateIndex]) * 1000 * perFrame;
        int64_t frameBits =
            (bits / (int64_t(kFrequencies[h.version][h.samplingIndex]) * slotBits) + h.padding) * slotBits;
        int64_t used = reader.bitCount - frameBegin;
        if (used < frameBits) skipBits(frameBits - used);
    }
    return samples;
}

// count is in samples per channel, and fewer are returned at the end or on an error. While at
// least 1152 are wanted, the largest frame, decoding goes straight into dest; the rest passes
// through pcmBuffer. A count of 2000 takes 1152 directly and 848 from a buffered frame, whose last
// 304 wait for the next call.
int CMP3Decoder::read(int16_t* dest, int count) {
    std::snprintf(gMP3CurrentFile, sizeof gMP3CurrentFile, "%s", name);
    if (!input || count <= 0 || channels <= 0) return 0;
    int delivered = 0;
    for (;;) {
        int n = std::min(bufferedFrames, count - delivered);
        if (n > 0) {
            std::memcpy(dest + delivered * channels, bufferReadPos, size_t(n * channels) * sizeof(int16_t));
            bufferReadPos += n * channels;
            bufferedFrames -= n;
            delivered += n;
        }
        while (count - delivered >= 1152) {
            int got = decodeFrame(dest + delivered * channels);
            if (got <= 0) return delivered;
            delivered += got;
        }
        if (delivered >= count) break;
        int got = decodeFrame(pcmBuffer);
        if (got <= 0) return delivered;
        bufferedFrames = got;
        bufferReadPos = pcmBuffer;
    }
    return delivered;
}

// Skips without output while at least 2304 samples remain, then decodes fully so that overlap and
// synthesis have history at the target. For 5000, three skipped frames leave 1544; one decoded
// frame leaves 392, and the next is buffered from sample 392 on with 760 to deliver.
int CMP3Decoder::seek(int position) {
    if (!input) return 0;
    resetStream();
    int remaining = position;
    while (remaining >= 2304) {
        int got = decodeFrame(nullptr);
        if (got <= 0) return 0;
        remaining -= got;
    }
    while (remaining > 0) {
        int got = decodeFrame(pcmBuffer);
        if (got <= 0) return 0;
        if (got > remaining) {
            bufferedFrames = got - remaining;
            bufferReadPos = pcmBuffer + remaining * channels;
            break;
        }
        remaining -= got;
    }
    return 1;
}

// Runs through the whole stream without producing samples and leaves it at the end, so seek is
// needed before reading again. The total is per channel.
int CMP3Decoder::countSamples() {
    seek(0);
    int total = 0;
    for (;;) {
        int got = decodeFrame(nullptr);
        if (got <= 0) break;
        total += got;
    }
    return total;
}
