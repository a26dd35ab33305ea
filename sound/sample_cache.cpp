// The sample cache: 64 entries of whole samples and voice-owned stream rings, the RIFF WAVE reader, the
// ".sfx"/".klp" parameter files and the stream refills.
#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/base/fatal.h"
#include "engine/file/file.h"
#include "sound/mp3/mp3_decoder.h"
#include "sound/sound_device.h"

SfxSample gSampleCache[kSampleCacheEntries];
int gSoundMemoryBudget = kDefaultSoundBudget;

namespace {
// Entry handed out last. Searches for a free entry or a victim start just after it and reach it
// last, so the table is reused in turn and a fresh load is not the first to go.
int gCacheCursor = 0;
int gSoundMemorySize = 0;
std::unique_ptr<CMP3Decoder> gWholeDecoder; // whole loads (main thread)
std::unique_ptr<CMP3Decoder> gInfoDecoder;  // getSampleInfo (main thread)
// Holds one batch for a device-mixed stream between reading and copying. It is shared by all
// streams, so only one may be refilled at a time; pollStream insists on the sound lock.
unsigned char gStreamScratch[kHwStreamBatchBytes];

// The extension without its dot, "" when none.
const char* extensionOf(const char* name) {
    const char* dot = std::strrchr(name, '.');
    const char* slash = std::max(std::strrchr(name, '\\'), std::strrchr(name, '/'));
    // A dot in a directory name does not count: "v1.2\theme" has no extension.
    if (!dot || (slash && dot < slash)) return "";
    return dot + 1;
}

bool isMp3Name(const char* name) {
    return strcasecmp(extensionOf(name), "mp3") == 0;
}

// dest must have room for 256 bytes; a longer name is cut, and a null one becomes "".
void copyName(char* dest, const char* name) {
    std::snprintf(dest, 256, "%s", name ? name : "");
}

// The entry may still hold an old sample, so the caller has to call freeMemory before filling it.
// Null means that every entry is busy.
SfxSample* findIdleEntry() {
    for (int i = 1; i <= kSampleCacheEntries; ++i) {
        int e = (gCacheCursor + i) % kSampleCacheEntries;
        if (gSampleCache[e].isIdle()) {
            gCacheCursor = e;
            return &gSampleCache[e];
        }
    }
    return nullptr;
}

int64_t fileSizeOf(const char* name) {
    return getFileSize("sound", name);
}

// The stream seeks with an int, so a range beyond 2^31 - 1 is refused before the cast. A short
// read counts as failure.
bool readAt(CInStream& stream, int64_t pos, void* buffer, int count) {
    if (pos < 0 || pos + count > 0x7fffffff) return false;
    if (!stream.seek(int(pos), 0)) return false;
    return stream.read(buffer, count) == count;
}

uint32_t le32(const unsigned char* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24;
}
uint16_t le16(const unsigned char* p) {
    return uint16_t(p[0] | p[1] << 8);
}

// Tests for four printable ASCII characters, with room for a full 8-byte chunk header before end.
// This is how readWavHeader tells a missing pad byte from a present one.
bool plausibleChunkId(CInStream& stream, int64_t pos, int64_t end) {
    unsigned char id[4];
    if (pos + 8 > end || !readAt(stream, pos, id, 4)) return false;
    for (unsigned char c : id)
        if (c < 0x20 || c > 0x7e) return false;
    return true;
}

// One loaded batch of a stream: n frames at the load position; false after a logged read error.
bool loadStreamFrames(SfxSample& e, int n, int* got) {
    // The n frames must fit before the end of the ring, since lock refuses a region that wraps.
    // Software streams are read straight into the ring. Device streams are read into the scratch
    // buffer first, so the device region is locked only for the copy.
    const bool hw = e.hwSample != 0;
    const int bytes = e.info.bytesOfFrames(n);
    void* dest = hw ? static_cast<void*>(gStreamScratch) : e.lock(e.nextLoadPos, n);
    if (!dest) {
        soundLog("Error locking %s while streaming\n", e.info.name);
        return false;
    }
    // An MP3 may yield fewer than n frames at its end, reported through got; a WAV read that comes
    // up short is an error, because its length was taken from the file.
    if (e.decoder) {
        *got = e.decoder->read(static_cast<int16_t*>(dest), n);
        if (*got > n) FATAL("MP3 decoded more than batch: r = %d, batch = %d", *got, n);
    } else {
        if (e.wavFile.read(dest, bytes) != bytes) {
            if (!hw) e.unlock();
            soundLog("Error reading %s while streaming\n", e.info.name);
            return false;
        }
        *got = n;
    }
    if (hw) {
        void* device = e.lock(e.nextLoadPos, n);
        if (!device) {
            soundLog("Error locking %s while streaming\n", e.info.name);
            return false;
        }
        std::memcpy(device, gStreamScratch, size_t(bytes));
    }
    e.unlock();
    return true;
}

// Segments that ended at the old length move with it. Otherwise a shortened one-shot or simple
// loop would no longer match in getLoopKind and would count as kind 2.
void setLength(SampleInfo& info, int length) {
    for (int i = 0; i < info.segmentCount; ++i)
        if (info.segmentEnd[i] == info.length) info.segmentEnd[i] = length;
    info.length = length;
}
} // namespace

SampleInfo::SampleInfo() {
    std::memset(name, 0, sizeof name);
    format = 0;
    bits = 16;
    channels = 1;
    rate = 22050;
    // -1 means that the length is not known yet. The segment ends start at -1 too, so an untouched
    // SampleInfo still reads as a one-shot.
    length = -1;
    refDist = 20.0f * gListener.inverseDistanceFactor;
    minDist = 5.0f * gListener.inverseDistanceFactor;
    maxDist = 10000.0f * gListener.inverseDistanceFactor;
    data = nullptr;
    segmentCount = 1;
    for (int i = 0; i < kMaxSampleSegments; ++i) {
        segmentEnd[i] = -1;
        segmentTarget[i] = -1;
    }
}

// Answers 0 for a sample that plays once, 1 for one that loops as a whole, and 2 for any other
// arrangement of segments, which pollStream refuses to stream when there is more than one.
int SampleInfo::getLoopKind() const {
    if (segmentCount == 1 && segmentEnd[0] == length && segmentTarget[0] == -1) return 0;
    if (segmentCount == 1 && segmentEnd[0] == length && segmentTarget[0] == 0) return 1;
    return 2;
}

// Goes through frames in both directions: 1.5 seconds at 22050 Hz are 33075 frames, or 0.5 of a
// sample of 66150 frames. Nothing is clamped here, and fractions need a known length.
double SampleInfo::cvtPlaybackPos(double value, int from, int to) const {
    auto needLength = [this] {
        if (length < 1)
            FATAL("SampleInfo::cvtPlaybackPos - can't use relative sample position when length of %s is not "
                  "known.",
                  name);
    };
    double frames = 0;
    switch (from) {
    case kSfxPosSamples:
        frames = value;
        break;
    case kSfxPosSeconds:
        frames = value * rate;
        break;
    case kSfxPosFraction:
        needLength();
        frames = value * length;
        break;
    default:
        FATAL("SampleInfo::cvtPlaybackPos - Invalid input sample pos type");
    }
    switch (to) {
    case kSfxPosSamples:
        return frames;
    case kSfxPosSeconds:
        return rate > 0 ? frames / rate : 0.0;
    case kSfxPosFraction:
        needLength();
        return frames / length;
    default:
        FATAL("SampleInfo::cvtPlaybackPos - Invalid input sample pos type");
    }
}

// Works on the fraction of the length, so the length must be known whatever the unit. In a looping
// sample -0.25 becomes 0.75; in a one-shot it becomes 0 and 1.3 becomes 1, the very end. A value
// that is not finite restarts at 0.
double SampleInfo::wrapPlaybackPos(double value, int unit) const {
    double f = cvtPlaybackPos(value, unit, kSfxPosFraction);
    if (!std::isfinite(f)) f = 0;
    int kind = getLoopKind();
    if (kind == 1 || kind == 2)
        f -= std::floor(f);
    else
        f = std::clamp(f, 0.0, 1.0);
    return cvtPlaybackPos(f, kSfxPosFraction, unit);
}

// RIFF WAVE. Chunks are walked in 64 bits within the RIFF size and the file; an odd chunk is followed by
// its pad byte unless only the unpadded place holds a plausible chunk id (writers that forget the pad).
int readWavHeader(CInStream& stream, int64_t fileSize, int* offset, SampleInfo* info) {
    const char* reason = nullptr;
    char text[96];
    const int64_t base = *offset;
    unsigned char head[16];
    if (!readAt(stream, base, head, 8)) return 0;
    if (std::memcmp(head, "RIFF", 4) != 0) {
        std::snprintf(text, sizeof text, "\"RIFF\" ID not found at offset %08Xh", unsigned(base));
        soundLog("WAV file is invalid: %s\n", text);
        return 0;
    }
    // A size field larger than the file is cut back to it, so with 1000 claimed in a 500-byte file
    // the walk ends at 500. Each chunk moves pos on by at least 8, so the loop ends even on chunks
    // of size zero.
    const int64_t riffEnd = std::min<int64_t>(base + 8 + int64_t(le32(head + 4)), fileSize);
    if (!readAt(stream, base + 8, head, 4)) return 0;
    if (std::memcmp(head, "WAVE", 4) != 0) {
        std::snprintf(text, sizeof text, "\"WAVE\" ID not found at offset %08Xh", unsigned(base + 8));
        soundLog("WAV file is invalid: %s\n", text);
        return 0;
    }
    bool haveFmt = false;
    int64_t pos = base + 12;
    while (pos + 8 <= riffEnd) {
        if (!readAt(stream, pos, head, 8)) return 0;
        const uint32_t size = le32(head + 4);
        if (std::memcmp(head, "data", 4) == 0) {
            if (!haveFmt) {
                reason = "\"data\" chunk preceeds \"fmt\" chunk";
                break;
            }
            const int64_t dataStart = pos + 8;
            // The data is limited by the file and not by riffEnd, so a cut-off file still gives
            // the frames it holds.
            const int64_t dataBytes = std::min<int64_t>(size, std::max<int64_t>(fileSize - dataStart, 0));
            const int frameBits = info->channels * info->bits;
            // Only whole frames count: 5 bytes of 16-bit stereo are 40 / 32 = 1 frame. A "fmt"
            // chunk has been accepted by now, so frameBits is not zero.
            if (dataBytes * 8 / frameBits < 1) {
                reason = "\"data\" chunk holds no sample";
                break;
            }
            *offset = int(dataStart);
            info->length = int(dataBytes * 8 / frameBits);
            return 1;
        }
        if (std::memcmp(head, "fmt", 3) == 0) {
            if (size < 10) {
                reason = "File contains invalid \"fmt\" chunk";
                break;
            }
            // Only the first 12 bytes matter: tag, channels, rate and bytes per second. With 10 or
            // 11 bytes present, only the low 16 bits of the byte rate are used.
            const int got = int(std::min<uint32_t>(size, 12));
            if (!readAt(stream, pos + 8, head, got)) return 0;
            const unsigned tag = le16(head), channels = le16(head + 2);
            const uint32_t rate = le32(head + 4);
            const uint32_t byteRate = got >= 12 ? le32(head + 8) : le16(head + 8);
            if (tag != 1 && tag != 0x20) {
                std::snprintf(text, sizeof text, "Invalid \"fmt\" chunk tag: %04X", tag);
                reason = text;
                break;
            }
            if (channels != 1 && channels != 2) {
                std::snprintf(text, sizeof text, "Invalid number of channels: %u  (must be 1 or 2)",
                              channels);
                reason = text;
                break;
            }
            if (rate == 0 || rate > uint32_t(kMaxSampleRate)) {
                std::snprintf(text, sizeof text, "Invalid sample rate: %u", unsigned(rate));
                reason = text;
                break;
            }
            // These fields are written before the byte rate is checked, so info can be trusted
            // only when the function answers 1.
            info->channels = int(channels);
            info->rate = int(rate);
            if (tag == 0x20) {
                info->format = 2;
                info->bits = 4;
            } else {
                // The sample width is worked out from the byte rate. Stereo at 22050 Hz is 8-bit
                // with 44100 bytes per second and 16-bit with 88200. In the short form just the
                // low half is compared, here 88200 - 65536 = 22664.
                const uint32_t mask = got >= 12 ? 0xffffffffu : 0xffffu;
                info->format = 0;
                if (byteRate == ((channels * rate) & mask)) {
                    info->bits = 8;
                } else if (byteRate == ((2 * channels * rate) & mask)) {
                    info->bits = 16;
                } else {
                    std::snprintf(text, sizeof text, "Invalid bytes/sec value: %u (%04Xh)",
                                  unsigned(byteRate), unsigned(byteRate));
                    reason = text;
                    break;
                }
            }
            haveFmt = true;
        }
        int64_t next = pos + 8 + int64_t(size);
        if ((size & 1) &&
            !(plausibleChunkId(stream, next, riffEnd) && !plausibleChunkId(stream, next + 1, riffEnd)))
            ++next;
        pos = next;
    }
    if (!reason) reason = haveFmt ? "No \"data\" chunk found" : "Required \"fmt\" chunk not found";
    soundLog("WAV file is invalid: %s\n", reason);
    return 0;
}

namespace {
// The ".sfx" text: a finite number after "key =" with anything after it, scanf style.
bool matchFloat(const char* line, const char* pattern, float* value) {
    float v;
    // On failure value is left as it was. The finite test matters because scanf also accepts "inf"
    // and "nan".
    if (std::sscanf(line, pattern, &v) != 1 || !std::isfinite(v)) return false;
    *value = v;
    return true;
}

void trim(char* line) {
    // The comment is cut first so that the blanks before it are trimmed as well. A carriage return
    // goes too, which makes files with Windows line ends work; the text is moved with memmove
    // because source and target overlap.
    if (char* comment = std::strstr(line, "//")) *comment = 0;
    char* start = line;
    while (*start == ' ' || *start == '\t')
        ++start;
    size_t n = std::strlen(start);
    while (n > 0 && (start[n - 1] == ' ' || start[n - 1] == '\t' || start[n - 1] == '\r'))
        --n;
    std::memmove(line, start, n);
    line[n] = 0;
}
} // namespace

// Resets the loop and distance fields, then applies the text line by line; a null sfx leaves the
// defaults. An existing .klp file means a loop over the whole sample. The defaults are scaled by
// the listener's distance factor, while numbers from the text are stored as written. A line that
// cannot be parsed is fatal.
void readSampleParamsFrom(SampleInfo* info, CInStream* sfx, const char* sfxName, bool klp) {
    const float inv = gListener.inverseDistanceFactor;
    info->segmentCount = 1;
    info->segmentEnd[0] = info->length;
    info->segmentTarget[0] = klp ? 0 : -1;
    info->refDist = 20.0f * inv;
    info->minDist = 5.0f * inv;
    info->maxDist = 10000.0f * inv;
    if (sfx) {
        int refLine = 0, minLine = 0, lineNo = 0;
        char line[512];
        int n;
        while ((n = readStreamLine(sfx, line, sizeof line)) >= 0) {
            ++lineNo;
            trim(line);
            if (!line[0]) continue;
            float v;
            long long length;
            // A blank in a scanf pattern matches any run of white space, even none, so
            // "refDist=40" and "refDist = 40" both work.
            if (matchFloat(line, "refDist =%f", &v)) {
                if (refLine)
                    FATAL("Reference distance specified in %s on line %d, then again on line %d", sfxName,
                          refLine, lineNo);
                if (v < 0.1f)
                    FATAL("Reference volume distance %g is too small in %s line %d!", double(v), sfxName,
                          lineNo);
                refLine = lineNo;
                info->refDist = v;
                // minDist follows refDist at a quarter, the ratio of the defaults (20 and 5),
                // unless a line has already set it.
                if (!minLine) info->minDist = v / 4;
            } else if (matchFloat(line, "minDist =%f", &v)) {
                if (minLine)
                    FATAL("Minimum distance specified in %s on line %d, then again on line %d", sfxName,
                          minLine, lineNo);
                if (v < 0.1f)
                    FATAL("Reference volume distance %g is too small in %s line %d!", double(v), sfxName,
                          lineNo);
                minLine = lineNo;
                info->minDist = v;
            } else if (matchFloat(line, "maxDist =%f", &v)) {
                info->maxDist = v;
            } else if (matchFloat(line, "maxVol =%f", &v)) {
                // maxVol is another way to give minDist: refDist 40 and maxVol 2 set it to 20. It
                // needs refDist first, and it counts as the minDist line, so giving both is fatal
                // in either order.
                if (!refLine)
                    FATAL("%s specified maxVol on line %d without first specifying reference distance",
                          sfxName, lineNo);
                if (minLine)
                    FATAL("Minimum distance specified in %s on line %d, then again on line %d", sfxName,
                          minLine, lineNo);
                if (v < 0.001f) FATAL("maxVol %g is too small in %s line %d!", double(v), sfxName, lineNo);
                minLine = lineNo;
                info->minDist = info->refDist / v;
            } else if (std::sscanf(line, "length =%lld", &length) == 1) {
                // Meant for MP3s, whose length is -1 at this point. A WAV has its length from the
                // header, so such a line is fatal there.
                if (info->length >= 0)
                    FATAL("Length for %s already known, then specified again in %s line %d", info->name,
                          sfxName, lineNo);
                if (length < 1 || length > 0x7fffffff)
                    FATAL("Invalid length %d in %s line %d",
                          int(std::clamp<long long>(length, -0x7fffffff, 0)), sfxName, lineNo);
                info->length = int(length);
            } else if (std::strcmp(line, "loop") == 0) {
                info->segmentTarget[0] = 0;
            } else {
                FATAL("Error parsing %s line %d: %s", sfxName, lineNo, line);
            }
        }
    }
    // When the length came from the text, the segment end is still -1. Left like that, it would no
    // longer equal the length and getLoopKind would answer 2.
    for (int i = 0; i < info->segmentCount; ++i)
        if (info->segmentEnd[i] == -1) info->segmentEnd[i] = info->length;
}

// Swaps the extension for the two companions: "a.wav" looks for "a.klp" and "a.sfx" in the same
// directory. The .klp is never read; it only has to exist and not be empty. Call this after the
// header or decoder has set info->length.
void readSampleParams(SampleInfo* info) {
    char base[256], name[300];
    copyName(base, info->name);
    if (char* dot = std::strrchr(base, '.')) *dot = 0;
    std::snprintf(name, sizeof name, "%s.klp", base);
    const bool klp = getFileSize("sound", name) > 0;
    std::snprintf(name, sizeof name, "%s.sfx", base);
    CInStreamFile sfx;
    sfx.openInDir("sound", name);
    readSampleParamsFrom(info, sfx.isOpen() ? &sfx : nullptr, name, klp);
}

// Returns the entry to its empty state, name included, so it can no longer be found. The unlock
// comes first because it needs hwSample, which is cleared further down.
void SfxSample::freeMemory() {
    if (refCount != 0) FATAL("SfxSample::freeMemory - freeing sample in use!");
    unlock();
    std::free(info.data);
    info.data = nullptr;
    if (hwSample && gSoundDevice) gSoundDevice->freeSample(hwSample);
    hwSample = 0;
    decoder.reset();
    wavFile.close();
    info = SampleInfo();
    callerFilled = 0;
    bufferLength = bufferBytes = 0;
    readPos = nextLoadPos = 0;
    dataOffset = 0;
    owner = -1;
    fileSize = -1;
}

// Gives direct access to count frames of the buffer, on the device or in memory. Only one region
// can be locked at a time, and each successful call needs an unlock. Null means that there is no
// device or that it refused; a bad region is fatal.
void* SfxSample::lock(int start, int count) {
    if (lockLength) FATAL("SfxSample::lock - already locked!");
    // The sum is formed in 64 bits so that large values cannot overflow. A region may end at
    // bufferLength but not wrap, so ring users have to split there.
    if (start < 0 || count < 0 || int64_t(start) + count > bufferLength)
        FATAL("SfxSample::lock - invalid region");
    void* p = nullptr;
    if (hwSample) {
        p = gSoundDevice ? gSoundDevice->lockSample(hwSample, start, count) : nullptr;
    } else {
        if (!info.data) FATAL("SfxSample::lock - nothing allocated!");
        p = static_cast<unsigned char*>(info.data) + info.bytesOfFrames(start);
    }
    if (p) {
        // lockLength doubles as the locked flag, so a lock of zero frames does not count as one.
        lockStart = start;
        lockLength = count;
    }
    return p;
}

void SfxSample::unlock() {
    if (lockLength && hwSample && gSoundDevice) gSoundDevice->unlockSample(hwSample);
    lockStart = lockLength = 0;
}

// Sets where the source is read next and where in the ring the data will go; it loads nothing. The
// source frame is wrapped or clamped by wrapPlaybackPos, which needs a known length, so an MP3
// stream must get its length from the .sfx file.
void SfxSample::seek(int sourceFrame, int bufferFrame) {
    if (!isStream()) FATAL("SfxSample::seek - '%s' isn't streamed!", info.name);
    readPos = std::max(0, int(info.wrapPlaybackPos(sourceFrame, kSfxPosSamples)));
    if (bufferFrame < 0 || bufferFrame >= bufferLength) FATAL("SfxSample::seek - invalid destPtr");
    nextLoadPos = bufferFrame;
    if (decoder) {
        if (!decoder->seek(readPos)) FATAL("Error seeking %s to %d", info.name, readPos);
    } else if (wavFile.isOpen()) {
        wavFile.seek(dataOffset + info.bytesOfFrames(readPos), 0);
    } else {
        FATAL("SfxSample::seek - no MP3 and no wavFile for sample '%s'", info.name);
    }
}

// Gives the entry a buffer for the bufferLength and bufferBytes already set, after dropping an old
// one. Below mixing level 1 this is silent memory within the budget, otherwise a device sample.
// Answers 1, or 0 with nothing allocated; the contents are still the caller's job.
int allocateHwSample(SfxSample* entry) {
    if (entry->hwSample && gSoundDevice) gSoundDevice->freeSample(entry->hwSample);
    entry->hwSample = 0;
    std::free(entry->info.data);
    entry->info.data = nullptr;
    if (entry->info.format == 2) {
        soundLog("tried to use Yamaha WAV on non-CE platform.");
        return 0;
    }
    if (gHwMixingLevel < 1) {
        // Never more than the whole budget, whatever a header or a "length =" line claims.
        if (entry->bufferBytes <= 0 || entry->bufferBytes > gSoundMemoryBudget) return 0;
        // The size test comes first so that a request that can never fit evicts nothing. info.data
        // is null by now, which keeps this entry out of the sum and out of the search for victims.
        freeSoundMemory(entry->bufferBytes);
        entry->info.data = std::malloc(size_t(entry->bufferBytes));
        if (!entry->info.data) return 0;
        // The count is in single samples over all channels: 88200 bytes at 16 bits are 44100
        // values.
        generateSilence(entry->info.data, entry->info.bits, entry->bufferBytes * 8 / entry->info.bits);
        return 1;
    }
    SampleInfo copy = entry->info;
    // The device gets the length of the buffer and not of the source, because a stream's ring is
    // usually a different size.
    copy.length = entry->bufferLength;
    while (!(entry->hwSample = gSoundDevice ? gSoundDevice->allocateSample(copy) : 0)) {
        // One idle entry is given up per failed attempt, starting after the cursor, until the
        // device accepts or no victim is left. The entry being filled is skipped, since it may
        // look idle itself.
        SfxSample* victim = nullptr;
        for (int i = 1; i <= kSampleCacheEntries && !victim; ++i) {
            SfxSample& e = gSampleCache[(gCacheCursor + i) % kSampleCacheEntries];
            if (&e != entry && e.hwSample && e.isIdle()) victim = &e;
        }
        if (!victim || !gSoundDevice) {
            soundLog("allocateHwSample - failed\n");
            return 0;
        }
        victim->freeMemory();
    }
    return 1;
}

// Evicts unused samples until extraBytes more would fit the budget, and answers 0 if it runs out
// of them first. Only software buffers count. With a budget of 1000, 900 in use and extraBytes
// 300, at least 200 bytes have to go.
int freeSoundMemory(int extraBytes) {
    int64_t sum = 0;
    for (const SfxSample& e : gSampleCache)
        if (e.info.data) sum += e.bufferBytes;
    while (sum + extraBytes > gSoundMemoryBudget) {
        SfxSample* victim = nullptr;
        for (int i = 1; i <= kSampleCacheEntries && !victim; ++i) {
            SfxSample& e = gSampleCache[(gCacheCursor + i) % kSampleCacheEntries];
            // Samples that are in use or locked stay, and so do those filled by a caller, because
            // their contents could not be loaded again from a file.
            if (e.info.data && e.bufferLength > 0 && e.refCount == 0 && !e.callerFilled && !e.lockLength)
                victim = &e;
        }
        if (!victim) return 0;
        sum -= victim->bufferBytes;
        victim->freeMemory();
    }
    return 1;
}

// Streams are passed over because a ring holds only a moving part of the sound and belongs to one
// voice. Names compare without regard to case.
SfxSample* findCachedSample(const char* name) {
    if (!name || !*name) return nullptr;
    for (SfxSample& e : gSampleCache)
        if (e.info.name[0] && !e.isStream() && strcasecmp(e.info.name, name) == 0) return &e;
    return nullptr;
}

// Answers the cached sample or loads the whole file into an idle entry. The old contents of that
// entry are dropped before the file is looked up, so even a missing file costs one idle sample.
// Null means no free entry or a failed load, and the entry is then left empty.
SfxSample* loadSample(const char* name) {
    if (SfxSample* hit = findCachedSample(name)) return hit;
    SfxSample* e = findIdleEntry();
    if (!e || !name || !*name) return nullptr;
    e->freeMemory();
    const int64_t fileSize = fileSizeOf(name);
    if (fileSize <= 0) return nullptr;
    copyName(e->info.name, name);
    const char* ext = extensionOf(name);
    bool ok = false;
    if (strcasecmp(ext, "wav") == 0) {
        CInStreamFile file;
        if (!file.openInDir("sound", name)) FATAL("Can't open %s", name);
        int offset = 0;
        if (readWavHeader(file, fileSize, &offset, &e->info)) {
            e->dataOffset = offset;
            readSampleParams(&e->info);
            e->bufferLength = e->info.length;
            e->bufferBytes = e->info.bytesOfFrames(e->bufferLength);
            if (allocateHwSample(e)) {
                // Reading the header moved the stream, so it goes back to the first data byte.
                file.seek(offset, 0);
                if (void* p = e->lock(0, e->bufferLength)) {
                    ok = file.read(p, e->bufferBytes) == e->bufferBytes;
                    if (!ok) soundLog("Error reading file data for %s\n", name);
                    e->unlock();
                } else {
                    soundLog("Failed to lock sample %s\n", name);
                }
            }
        }
    } else if (strcasecmp(ext, "mp3") == 0) {
        if (!gWholeDecoder) gWholeDecoder = std::make_unique<CMP3Decoder>();
        gWholeDecoder->open(name);
        e->info.format = 1;
        e->info.bits = 16;
        e->info.channels = gWholeDecoder->channels;
        e->info.rate = gWholeDecoder->sampleRate;
        e->info.length = -1;
        // The decoder gives no length here, so it has to come from the .sfx file, and the buffer
        // can be sized only after this call.
        readSampleParams(&e->info);
        if (e->info.length < 0) FATAL("Don't know length of sample %s", name);
        e->bufferLength = e->info.length;
        e->bufferBytes = e->info.bytesOfFrames(e->bufferLength);
        if (allocateHwSample(e)) {
            if (void* p = e->lock(0, e->bufferLength)) {
                // The read must deliver the exact length, so a "length =" line longer than the
                // music makes the load fail.
                ok = gWholeDecoder->read(static_cast<int16_t*>(p), e->bufferLength) == e->bufferLength;
                if (!ok) soundLog("Error decoding file data from %s\n", name);
                e->unlock();
            } else {
                soundLog("Failed to lock sample %s\n", name);
            }
        }
        gWholeDecoder->close();
    } else {
        FATAL("Unknown sample file format extension: %s", name);
    }
    if (!ok) {
        e->freeMemory();
        return nullptr;
    }
    e->fileSize = fileSize;
    soundLog("Loaded sample %s\n", name);
    return e;
}

// Takes an idle entry for one voice; owner is the index of that voice in gSfxSlots. The file or
// decoder stays open in the entry for later refills, and a name that is already cached is opened
// again, since rings are not shared.
SfxSample* openSampleStream(const char* name, int owner) {
    SfxSample* e = findIdleEntry();
    if (!e || !name || !*name) return nullptr;
    e->freeMemory();
    const int64_t fileSize = fileSizeOf(name);
    if (fileSize <= 0) return nullptr;
    copyName(e->info.name, name);
    if (!isMp3Name(name)) {
        int offset = 0;
        if (!e->wavFile.openInDir("sound", name) || !readWavHeader(e->wavFile, fileSize, &offset, &e->info)) {
            e->freeMemory();
            return nullptr;
        }
        e->dataOffset = offset;
    } else {
        e->decoder = std::make_unique<CMP3Decoder>();
        e->decoder->open(name);
        e->info.format = 1;
        e->info.bits = 16;
        e->info.channels = e->decoder->channels;
        e->info.rate = e->decoder->sampleRate;
        e->info.length = -1;
    }
    readSampleParams(&e->info);
    e->refCount = 0;
    e->hwSample = 0;
    e->callerFilled = 0;
    // The ring holds two seconds: 88200 frames at 44100 Hz, or 352800 bytes in 16-bit stereo. The
    // refill levels in pollStreams are chosen to stay within this.
    e->bufferLength = int(e->info.rate * 2.0);
    e->readPos = e->nextLoadPos = 0;
    e->owner = owner;
    e->bufferBytes = e->info.bytesOfFrames(e->bufferLength);
    if (!allocateHwSample(e)) {
        e->freeMemory();
        return nullptr;
    }
    // The ring is still silent after this; only the positions are set, and the first pollStream
    // loads sound.
    e->seek(0, 0);
    return e;
}

// Tops up the ring if less than keepAhead seconds lie ahead of the play position, and then aims
// for fillTo seconds. Needs the sound lock and a live owner that plays this very entry. Answers 0
// after killing the voice on an error or at the end, otherwise 1.
int SfxSample::pollStream(float keepAhead, float fillTo) {
    if (soundLockDepth() == 0) FATAL("SfxSlot::pollStream - must be locked!");
    if (!isStream()) return 1;
    SfxSlot& voice = gSfxSlots[owner];
    if (!voice.isLive() || voice.sample != this)
        FATAL("SfxSample::pollStream - my sfx isn't active with me!");
    if (!gSoundDevice) {
        soundLog("SfxSample::pollStream - no sound device?\n");
        voice.kill();
        return 0;
    }
    if (info.segmentCount > 1)
        FATAL("SfxSample::pollStream - cannot stream sample with exotic loop points: %s", info.name);
    if (voice.hwVoice) {
        if (!voice.pollHwPosition()) {
            soundLog("SfxSample::pollStream - error querrying hw playback position\n");
            voice.kill();
            return 0;
        }
        // The ring goes round without end on the device, so a one-shot has to be stopped here once
        // its position reaches the length of the source.
        if (info.getLoopKind() == 0 && voice.options.startPos >= info.length) {
            voice.kill();
            return 0;
        }
    }
    // The distance is taken round the ring: in a ring of 44100 frames with the load position at
    // 1000 and playback at 40000, 1000 - 40000 + 44100 = 5100 frames are ready.
    int ahead = nextLoadPos - int(voice.lastBufferPos);
    if (ahead < 0) ahead += bufferLength;
    if (ahead >= std::min<double>(bufferLength, info.rate * double(keepAhead))) return 1;
    // One frame is always left free, because a full ring would give a distance of 0, the same as
    // an empty one. In the example above, fillTo 2.0 gives 44099 - 5100 = 38999 frames to load.
    int want = int(std::min<double>(bufferLength - 1, info.rate * double(fillTo))) - ahead;
    // Frames that fit in gStreamScratch; software streams write straight to the ring and need no
    // such limit.
    const int batch = hwSample ? kHwStreamBatchBytes * 8 / (info.channels * info.bits) : 0x7fffffff;
    int idle = 0; // rounds that moved nothing: an empty source must not spin
    while (want >= 1 && idle < 3) {
        if (nextLoadPos < 0 || nextLoadPos >= bufferLength)
            FATAL("nextLoadSampleDest = %d, allocLength = %d", nextLoadPos, bufferLength);
        int n = std::min({bufferLength - nextLoadPos, want, batch});
        int got = 0;
        if (info.length >= 0 && readPos >= info.length) {
            if (info.getLoopKind() != 0 && info.length != bufferLength) {
                // Rewinds the source but keeps the place in the ring, so the loop joins without a
                // gap. The round moved no data and counts as idle, until the next load resets the
                // count.
                seek(0, nextLoadPos);
                ++idle;
                continue;
            }
            // After the end of a one-shot the device would play the ring's old contents again, so
            // silence is written behind the last frame.
            if (!hwSample) return 1;
            void* p = lock(nextLoadPos, n);
            if (!p) {
                soundLog("Error locking %s while streaming\n", info.name);
                voice.kill();
                return 0;
            }
            generateSilence(p, info.bits, n * info.channels);
            unlock();
            got = n;
        } else {
            // Stops the batch at the end of the source, so that loop and end are handled by the
            // branch above in the next round.
            if (info.length >= 0) n = std::min(n, info.length - readPos);
            if (!loadStreamFrames(*this, n, &got)) {
                voice.kill();
                return 0;
            }
            // The decoder ended before the stated length, so the real end is recorded: at readPos
            // 90000 a request of 4096 that yields 1000 sets the length to 91000.
            if (got < n) setLength(info, readPos + got);
            readPos += got;
        }
        idle = got > 0 ? 0 : idle + 1;
        nextLoadPos += got;
        // n never reaches past the end of the ring, so the position lands exactly on bufferLength
        // and a reset to 0 is enough.
        if (nextLoadPos >= bufferLength) nextLoadPos = 0;
        want -= got;
    }
    return 1;
}

// Refills the streams in the table. With flag unset a ring is topped up to about 1.9 seconds once
// it holds less than 1.7; with it set the levels are 2.0 and 1.8.
void pollStreams(int flag) {
    lockSound();
    for (SfxSample& e : gSampleCache)
        if (e.isStream()) e.pollStream(flag ? 1.8f : 1.7f, flag ? 2.0f : 1.9f);
    unlockSound();
}

// Clears the reference counts first, because freeMemory treats an entry in use as fatal. Voices
// are not told, so they must not use their samples afterwards.
void freeAllSamples() {
    for (SfxSample& e : gSampleCache) {
        e.refCount = 0;
        e.freeMemory();
    }
}

// Takes the name from info and fills in the rest, from the cache if possible, otherwise from the
// file without loading the sound. An MP3 that is not cached needs a length from its .sfx file.
// Answers 0 if the file is missing or its WAV header is bad.
int getSampleInfo(SampleInfo* info) {
    if (!info) return 0;
    for (const SfxSample& e : gSampleCache)
        if (e.info.length > 0 && e.info.name[0] && strcasecmp(e.info.name, info->name) == 0) {
            *info = e.info;
            return 1;
        }
    const int64_t fileSize = fileSizeOf(info->name);
    if (fileSize <= 0) return 0;
    const char* ext = extensionOf(info->name);
    if (strcasecmp(ext, "wav") == 0) {
        CInStreamFile file;
        int offset = 0;
        if (!file.openInDir("sound", info->name) || !readWavHeader(file, fileSize, &offset, info)) return 0;
    } else if (strcasecmp(ext, "mp3") == 0) {
        if (!gInfoDecoder) gInfoDecoder = std::make_unique<CMP3Decoder>();
        gInfoDecoder->open(info->name);
        info->format = 1;
        info->bits = 16;
        info->channels = gInfoDecoder->channels;
        info->rate = gInfoDecoder->sampleRate;
        info->length = -1;
        gInfoDecoder->close();
    } else {
        FATAL("Unknown sample file format extension: %s", info->name);
    }
    readSampleParams(info);
    if (info->length <= 0) FATAL("getSampleInfo - can't determine length for %s", info->name);
    return 1;
}

// Sorts the entries into empty, idle and in use; a null pointer leaves out that figure. budgetLeft
// counts software buffers only and stops at 0 if the budget is exceeded.
void getSampleCacheStats(int* usedEntries, int* usedBytes, int* idleEntries, int* idleBytes, int* freeEntries,
                         int* budgetLeft) {
    int used = 0, usedB = 0, idle = 0, idleB = 0, empty = 0;
    int64_t memory = 0;
    for (const SfxSample& e : gSampleCache) {
        if (e.info.data) memory += e.bufferBytes;
        if (!e.info.name[0] && e.bufferLength == 0) {
            ++empty;
        } else if (e.isIdle()) {
            ++idle;
            idleB += e.bufferBytes;
        } else {
            ++used;
            usedB += e.bufferBytes;
        }
    }
    if (usedEntries) *usedEntries = used;
    if (usedBytes) *usedBytes = usedB;
    if (idleEntries) *idleEntries = idle;
    if (idleBytes) *idleBytes = idleB;
    if (freeEntries) *freeEntries = empty;
    if (budgetLeft) *budgetLeft = int(std::max<int64_t>(0, gSoundMemoryBudget - memory));
}

// Makes an entry that the caller fills later through lockSampleByName, under the name given in
// info. Its buffer starts silent in software mode. Answers 0 for a description that cannot be
// played, or when no entry or memory is free.
int createSample(const SampleInfo& info) {
    // The caller's description is checked like a file's: only what the mixer can play.
    if ((info.bits != 8 && info.bits != 16) || (info.channels != 1 && info.channels != 2) || info.rate < 1 ||
        info.rate > kMaxSampleRate || info.length < 1)
        return 0;
    lockSound();
    int ok = 0;
    if (SfxSample* e = findIdleEntry()) {
        e->freeMemory();
        e->info = info;
        // The copied pointer is dropped at once, because allocateHwSample frees whatever info.data
        // holds and would otherwise free the caller's memory.
        e->info.data = nullptr;
        e->bufferLength = std::max(0, info.length);
        e->bufferBytes = e->info.bytesOfFrames(e->bufferLength);
        // Set before the allocation, and from then on it keeps freeSoundMemory from evicting the
        // sample.
        e->callerFilled = 1;
        ok = allocateHwSample(e);
        if (!ok) {
            e->callerFilled = 0;
            e->freeMemory();
        }
    }
    unlockSound();
    return ok;
}

// The sound lock is given up on return, but the sample stays locked until unlockSampleByName,
// which also keeps freeSoundMemory away from it. Null means not cached or refused by the device;
// an invalid region is fatal.
void* lockSampleByName(const char* name, int start, int count) {
    lockSound();
    SfxSample* e = findCachedSample(name);
    void* p = e ? e->lock(start, count) : nullptr;
    unlockSound();
    return p;
}

void unlockSampleByName(const char* name) {
    lockSound();
    if (SfxSample* e = findCachedSample(name)) e->unlock();
    unlockSound();
}

int preloadSample(const char* name) {
    lockSound();
    int ok = loadSample(name) != nullptr;
    unlockSound();
    return ok;
}

// Goes by name and not by entry, so voices on a stream of the same file are stopped as well.
void killSfxOfSample(const char* name) {
    lockSound();
    for (SfxSlot& v : gSfxSlots)
        if (v.sample && strcasecmp(v.sample->info.name, name) == 0) v.kill();
    unlockSound();
}

// Stops the voices first so that their references are gone; an entry still referenced after that
// is left alone. killSfxOfSample takes the sound lock again, so the lock has to allow nesting.
void freeSample(const char* name) {
    lockSound();
    killSfxOfSample(name);
    for (SfxSample& e : gSampleCache)
        if (e.info.name[0] && strcasecmp(e.info.name, name) == 0 && e.refCount == 0) e.freeMemory();
    unlockSound();
}

// Voices go first, including those with a generation but no sample, because freeMemory is fatal
// for an entry that is still referenced.
void flushSampleCache() {
    lockSound();
    for (SfxSlot& v : gSfxSlots)
        if (v.sample || v.generation) v.kill();
    for (SfxSample& e : gSampleCache)
        e.freeMemory();
    unlockSound();
}

// A smaller budget takes effect at once by evicting unused samples. Those in use, locked or filled
// by a caller stay, so the total can remain above the budget for a while.
void setSoundMemory(int size, int budget) {
    lockSound();
    gSoundMemorySize = size;
    gSoundMemoryBudget = budget;
    freeSoundMemory(0);
    unlockSound();
}

// Brings back the starting state, cursor and budget included, so that one test's loads do not
// decide which entries the next one gets.
void resetSampleCacheForTests() {
    for (SfxSample& e : gSampleCache) {
        e.refCount = 0;
        e.freeMemory();
    }
    gCacheCursor = 0;
    gSoundMemoryBudget = kDefaultSoundBudget;
    gWholeDecoder.reset();
    gInfoDecoder.reset();
}
