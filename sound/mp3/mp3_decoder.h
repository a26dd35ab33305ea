// CMP3Decoder: an MPEG audio file (MPEG-1 Layer I and III, MPEG-2 low sampling frequency Layer III)
// decoded as a stream of interleaved signed 16-bit PCM, positioned by sample frame.
#pragma once

#include <cstdint>
#include <memory>

#include "sound/mp3/mp3_local.h"
#include "support/stream/stream.h"

// The file named in the decoder's fatal messages: the file of the latest CMP3Decoder::read.
extern char gMP3CurrentFile[256];

// One object per open file. Not thread-safe: every call is made with the sound lock held.
// Errors in the data are fatal (the program ends with the error's message) unless the decoder is
// switched to ending the stream on them, as the data checks of tools and fuzzing do.
class CMP3Decoder {
  public:
    enum class ErrorMode { Fatal, EndStream };

    CMP3Decoder();
    ~CMP3Decoder();
    CMP3Decoder(const CMP3Decoder&) = delete;
    CMP3Decoder& operator=(const CMP3Decoder&) = delete;

    // Opens sound\<name> through the file layer (archives first, then disk); fatal "Can't open %s"
    // when it is missing, empty or cannot be opened.
    int open(const char* name);
    // Takes over `file`, whose current position is the stream's first byte, `length` bytes long
    // (a file stream, or a memory stream for data already in memory). Reads the first header, sets
    // sampleRate and channels and stands at sample frame 0. Returns 1 (0 only in
    // ErrorMode::EndStream, when the stream is refused).
    int openStream(std::unique_ptr<CInStream> file, int length);
    void close();

    // Writes up to `count` sample frames (`channels` samples each, channel 0 first) to `dest`;
    // answers how many; fewer than `count` only at the end of the stream.
    int read(int16_t* dest, int count);
    // The next read delivers sample frame `position`; 1 on success, 0 when the stream ends before it.
    int seek(int position);
    // Sample frames in the whole stream; leaves the stream at its end.
    int countSamples();
    // Decodes the next frame into `out` (1152 x 2 samples of room) or, with none, only parses it.
    // Answers the frame's sample frames, 0 at the end (-1 after a data error in EndStream mode).
    int decodeFrame(int16_t* out);

    void setErrorMode(ErrorMode mode) { errorMode = mode; }
    // The message of the data error that ended the stream in EndStream mode, else empty.
    const char* lastError() const { return errorText; }
    bool isOpen() const { return input != nullptr; }

    int sampleRate = 0;
    int channels = 0;

  private:
    struct SFailure {};

    [[noreturn]] void fail(const char* file, int line, const char* format, ...)
        __attribute__((format(printf, 4, 5)));
    int decodeFrameCore(int16_t* out);
    void resetStream();

    // Bit reader over the file.
    void refill();
    uint32_t getBits(int n);
    void skipBits(int64_t n);
    bool findSync();
    void readFrameHeader(SMpegHeader& h);
    bool setupFrameParams(SFrameParams& fr);

    // Layer III.
    int mainDataSlots(const SFrameParams& fr) const;
    void readSideInfo(const SFrameParams& fr, SSideInfo& si);
    void feedMainData(const SFrameParams& fr, const SSideInfo& si);
    void hputbuf(unsigned value, int width);
    uint32_t resGetBits(int n);
    void readScaleFactorsV1(const SSideInfo& si, int gr, int ch, SScaleFactors& sf);
    void readScaleFactorsV2(const SFrameParams& fr, SGranuleInfo& gi, int ch, SScaleFactors& sf,
                            int illegalPos[39]);
    int huffmanDecode(const SFrameParams& fr, const SGranuleInfo& gi, uint64_t part2Start, int is[576]);
    void decodeLayer3(const SFrameParams& fr, SSideInfo& si, int16_t* out);
    void decodeLayer1(const SFrameParams& fr, int16_t* out);
    void hybridSynthesis(int ch, const SGranuleInfo& gi, float xr[576], int nonzero, float* timeOut);
    void synthesizeSlot(int ch, float subband[32], int16_t* pcm, int stride);
    // Four consecutive slots, their output samples slotStride apart.
    void synthesizeFourSlots(int ch, float (*subbands)[32], int16_t* pcm, int slotStride, int stride);
    // Shifts the slot's DCT output X (element k at X[k * xStride]) into the channel's buffer and
    // windows the buffer into 32 output samples.
    void windowSlot(int ch, const float* X, int xStride, int16_t* pcm, int stride);

    char name[256] = {};
    int bufferedFrames = 0;
    int16_t* bufferReadPos = nullptr;
    int16_t pcmBuffer[1152 * 2] = {};
    SMainData mainData;
    SBitReader reader;
    int64_t frameStart = 0;
    float synthBuffer[2][1024] = {};
    int synthOffset[2] = {64, 64};
    int lsfValues[45] = {};
    float overlap[2][18][32] = {}; // [channel][time slot][subband], so four subbands load at once

    std::unique_ptr<CInStream> input;
    std::unique_ptr<uint8_t[]> inputBuffer;
    int frameIndex = 0;                 // frames since the last reset, for the main-data message
    SScaleFactors scaleFactors[2] = {}; // kept across granules for scfsi
    ErrorMode errorMode = ErrorMode::Fatal;
    char errorText[512] = {};
};
