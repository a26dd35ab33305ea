// Sample files: the RIFF WAVE reader (layouts, byte rates, chunk walking), the ".sfx" and ".klp"
// companions, and agreement with sox on real files.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "engine/file/data_path.h"
#include "sound/mp3/mp3_decoder.h"
#include "tests/fixtures/fatal_catch.h"
#include "tests/sound/sound_test_support.h"

namespace {
// One row of the header table. When error is null the four numbers are checked against the parsed
// header. In an error row the loop never looks at them, so they can stay 0.
struct SWavCase {
    const char* what;
    SWavOptions options;
    int dataBytes;
    const char* error; // null: valid
    int bits = 0, channels = 0, rate = 0, length = 0;
};

// Sets just these three fields and leaves the rest of SWavOptions at its defaults, so each case
// below starts from an ordinary header and changes only what it tests.
SWavOptions opts(int bits, int channels, int rate) {
    SWavOptions o;
    o.bits = bits, o.channels = channels, o.rate = rate;
    return o;
}
// Takes the options by value, so the caller's copy is untouched. The byte rate goes in as given,
// even if it contradicts bits, channels and rate; several rows rely on that contradiction.
SWavOptions withByteRate(SWavOptions o, int64_t byteRate, int fmtSize = 16) {
    o.byteRate = byteRate;
    o.fmtSize = fmtSize;
    return o;
}

class WavHeader : public SoundCoreTest {
  protected:
    // Parses a header straight from memory. The stream reads out of the string's own buffer, so
    // the string has to outlive the call. The offset is reset first, so a value from an earlier
    // case can't be mistaken for a result.
    int read(const std::string& file, SampleInfo* info, int* offset) {
        CInStreamMemory in(file.data(), int(file.size()));
        *offset = 0;
        return readWavHeader(in, int64_t(file.size()), offset, info);
    }
};
} // namespace

TEST_F(WavHeader, LayoutsAndByteRates) {
    // Five bytes of body make the chunk odd. This variant carries the pad byte and the next one
    // leaves it out, so "fmt " starts one byte earlier there, and the reader has to find it in
    // both.
    SWavOptions oddPadded = opts(16, 1, 22050);
    oddPadded.before = {{"LIST", "abcde", true}};
    SWavOptions oddUnpadded = opts(16, 1, 22050);
    oddUnpadded.before = {{"LIST", "abcde", false}};
    SWavOptions oddBetween = opts(8, 2, 11025);
    oddBetween.between = {{"note", "x", true}, {"junk", "1234", true}};
    SWavOptions tag20 = opts(16, 1, 22050);
    // A 4-bit sample takes half a byte, so 200 data bytes are expected to give a length of 400.
    tag20.formatTag = 0x20;
    SWavOptions tag3 = opts(16, 1, 22050);
    tag3.formatTag = 3;
    SWavOptions dataFirst = opts(16, 1, 22050);
    dataFirst.dataBeforeFmt = true;
    SWavOptions noData = opts(16, 1, 22050);
    noData.noData = true;
    SWavOptions noFmt = opts(16, 1, 22050);
    // Both chunks are left out and the expected message names "fmt", so a missing "fmt" has to be
    // reported ahead of a missing "data".
    noFmt.noFmt = true;
    noFmt.noData = true;
    SWavOptions shortFmt = opts(16, 1, 22050);
    shortFmt.fmtSize = 8;
    SWavOptions longData = opts(16, 1, 22050);
    // Claims about 2 GB where 200 bytes exist. The expected length of 100 comes from the bytes
    // really present, not from this field.
    longData.dataSizeField = 0x7ffffff0;
    SWavOptions hugeRiff = opts(16, 1, 22050);
    hugeRiff.riffSizeField = 0xffffffff;
    SWavOptions cutRiff = opts(16, 1, 22050);
    // 4 bytes of "WAVE", 24 of "fmt " (8 of chunk header, 16 of body) and 2 more make 30, so the
    // RIFF chunk ends within the next chunk's ID.
    cutRiff.riffSizeField = 4 + 24 + 2; // ends inside "fmt "'s neighbour: the data lies beyond

    // Lengths count sample frames: 400 bytes of 16-bit stereo are 400 / (2 * 2) = 100. The byte
    // rate decides the sample width: 44100 / (22050 * 1) is 2 bytes, hence 16 bits even where opts
    // asked for 8. 30000 fits neither width and is refused. A 10-byte "fmt" ends after the low
    // half of the byte rate, so 88200 arrives as 22664 and only 16 bits can be compared; with a
    // full field, 153736 must fail although its low half is the same.
    const SWavCase cases[] = {
        {"16-bit mono", opts(16, 1, 22050), 200, nullptr, 16, 1, 22050, 100},
        {"8-bit stereo", opts(8, 2, 11025), 200, nullptr, 8, 2, 11025, 100},
        {"16-bit stereo 44100 (byte rate above 65535)", opts(16, 2, 44100), 400, nullptr, 16, 2, 44100, 100},
        {"byte rate 44100 at 22050 mono is 16-bit", withByteRate(opts(8, 1, 22050), 44100), 200, nullptr, 16,
         1, 22050, 100},
        {"byte rate 22050 at 22050 mono is 8-bit", withByteRate(opts(16, 1, 22050), 22050), 200, nullptr, 8,
         1, 22050, 200},
        {"byte rate 30000", withByteRate(opts(16, 1, 22050), 30000), 200,
         "Invalid bytes/sec value: 30000 (7530h)"},
        {"byte rate equal only in its low 16 bits", withByteRate(opts(8, 2, 44100), 88200 + 65536), 200,
         "Invalid bytes/sec value: 153736 (25888h)"},
        {"10-byte fmt compares 16 bits", withByteRate(opts(8, 2, 44100), 88200, 10), 200, nullptr, 8, 2,
         44100, 100},
        {"11-byte fmt", withByteRate(opts(8, 1, 8000), 8000, 11), 200, nullptr, 8, 1, 8000, 200},
        {"odd chunk with its pad byte", oddPadded, 200, nullptr, 16, 1, 22050, 100},
        {"odd chunk without its pad byte", oddUnpadded, 200, nullptr, 16, 1, 22050, 100},
        {"odd and even chunks between fmt and data", oddBetween, 200, nullptr, 8, 2, 11025, 100},
        {"tag 0x20 is 4-bit ADPCM", tag20, 200, nullptr, 4, 1, 22050, 400},
        {"tag 3", tag3, 200, "Invalid \"fmt\" chunk tag: 0003"},
        {"three channels", opts(16, 3, 22050), 200, "Invalid number of channels: 3  (must be 1 or 2)"},
        {"rate 0", opts(16, 1, 0), 200, "Invalid sample rate: 0"},
        {"rate 400000", opts(16, 1, 400000), 200, "Invalid sample rate: 400000"},
        {"data before fmt", dataFirst, 200, "\"data\" chunk preceeds \"fmt\" chunk"},
        {"no data", noData, 200, "No \"data\" chunk found"},
        {"no fmt", noFmt, 200, "Required \"fmt\" chunk not found"},
        {"fmt of 8 bytes", shortFmt, 200, "File contains invalid \"fmt\" chunk"},
        {"data size beyond the file is cut to the file", longData, 200, nullptr, 16, 1, 22050, 100},
        {"RIFF size beyond the file", hugeRiff, 200, nullptr, 16, 1, 22050, 100},
        {"RIFF size ending before data", cutRiff, 200, "No \"data\" chunk found"},
        {"empty data", opts(16, 1, 22050), 0, "\"data\" chunk holds no sample"},
    };
    for (const SWavCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The log keeps growing across cases, and the check for exactly one line below needs it
        // empty at the start of each.
        soundLines().clear();
        // The data is filled with 0x11, so the offset check at the end of the loop can tell sample
        // bytes from header bytes.
        const std::string file = wavFile(std::string(size_t(c.dataBytes), '\x11'), c.options);
        SampleInfo info;
        int offset = 0;
        const int ok = read(file, &info, &offset);
        if (c.error) {
            EXPECT_EQ(ok, 0);
            // A bad header must give one message and no follow-ups. The assertion also guards the
            // index on the next line.
            ASSERT_EQ(soundLines().size(), 1u);
            EXPECT_EQ(soundLines()[0], std::string("SOUND: WAV file is invalid: ") + c.error);
        } else {
            // Stops at the first valid header that is refused, since info would mean nothing after
            // that, and prints the reader's reason if it logged one.
            ASSERT_EQ(ok, 1) << (soundLines().empty() ? "" : soundLines()[0]);
            EXPECT_EQ(info.bits, c.bits);
            EXPECT_EQ(info.channels, c.channels);
            EXPECT_EQ(info.rate, c.rate);
            EXPECT_EQ(info.length, c.length);
            // The offset must name the first sample byte. A chunk header is 8 bytes, a 4-byte ID
            // and a 4-byte size, so the "data" ID sits exactly 8 bytes before it.
            EXPECT_EQ(file.substr(size_t(offset), 4), "\x11\x11\x11\x11");
            EXPECT_EQ(file.substr(size_t(offset) - 8, 4), "data");
        }
    }
}

TEST_F(WavHeader, MissingFormIdsNameTheirOffsets) {
    SampleInfo info;
    int offset = 0;
    soundLines().clear();
    // The explicit length of 16 is needed because the size field holds zero bytes; without it the
    // string would end after the fifth character.
    EXPECT_EQ(read(std::string("RIFX\x10\0\0\0WAVEfmt ", 16), &info, &offset), 0);
    EXPECT_EQ(read(std::string("RIFF\x10\0\0\0WAVXfmt ", 16), &info, &offset), 0);
    // Both messages are collected before checking. "WAVE" follows the 4-byte ID and the 4-byte
    // size, hence offset 8 in the second one.
    ASSERT_EQ(soundLines().size(), 2u);
    EXPECT_EQ(soundLines()[0], "SOUND: WAV file is invalid: \"RIFF\" ID not found at offset 00000000h");
    EXPECT_EQ(soundLines()[1], "SOUND: WAV file is invalid: \"WAVE\" ID not found at offset 00000008h");
    // A file cut inside the header fails silently.
    soundLines().clear();
    EXPECT_EQ(read("RIF", &info, &offset), 0);
    EXPECT_TRUE(soundLines().empty());
}

namespace {
// One row of the parameter table: the lines of a ".sfx" file and what they must leave in the
// sample info. A target of -1 means the sound plays once, 0 that it loops back to its start.
struct SParamCase {
    const char* what;
    std::vector<std::string> lines;
    float ref, min, max;
    int target;
    int length;
};

// Runs the parameter reader on text in memory. Name and length are set beforehand because the
// reader depends on them: "door.wav" turns up in its messages, and a length of -1 stands for one
// not known yet, which is the only case where a "length" line is accepted.
SampleInfo params(const std::vector<std::string>& lines, int length = 500, bool klp = false) {
    const std::string text = sfxText(lines);
    CInStreamMemory in(text.data(), int(text.size()));
    SampleInfo info;
    std::snprintf(info.name, sizeof info.name, "door.wav");
    info.length = length;
    readSampleParamsFrom(&info, &in, "door.sfx", klp);
    return info;
}

// Gives the text of the fatal error the lines cause, or an empty string if they are accepted.
// ScopedFatalThrow turns the fatal error into an exception for as long as it lives; otherwise the
// error would end the test program.
std::string paramsFatal(const std::vector<std::string>& lines, int length = 500) {
    ScopedFatalThrow fatalThrows;
    try {
        params(lines, length);
    } catch (const FatalErrorException& e) {
        return e.what();
    }
    return "";
}
} // namespace

TEST_F(SoundCoreTest, SfxParameterLines) {
    // Unless it is set, the minimum distance is a quarter of the reference: 20 / 4 = 5, 40 / 4 =
    // 10, 30 / 4 = 7.5. "maxVol" divides the reference by its value instead, so 40 with a maxVol
    // of 8 gives 5. An explicit "minDist" survives a later "refDist".
    const SParamCase cases[] = {
        {"nothing", {}, 20, 5, 10000, -1, 500},
        {"reference alone gives a quarter as minimum", {"refDist = 40"}, 40, 10, 10000, -1, 500},
        {"maximum volume after the reference", {"refDist = 40", "maxVol = 8"}, 40, 5, 10000, -1, 500},
        {"minimum before the reference keeps it", {"minDist = 3", "refDist = 40"}, 40, 3, 10000, -1, 500},
        {"comments, blanks and spacing",
         {"  // header", "", "refDist=30   // loud", "\tmaxDist =  900 "},
         30,
         7.5f,
         900,
         -1,
         500},
        {"what follows the number is ignored", {"refDist = 40 feet"}, 40, 10, 10000, -1, 500},
        {"loop", {"loop"}, 20, 5, 10000, 0, 500},
    };
    for (const SParamCase& c : cases) {
        SCOPED_TRACE(c.what);
        const SampleInfo info = params(c.lines);
        EXPECT_FLOAT_EQ(info.refDist, c.ref);
        EXPECT_FLOAT_EQ(info.minDist, c.min);
        EXPECT_FLOAT_EQ(info.maxDist, c.max);
        // Without any segment lines the whole sample is one segment, so its end equals the
        // sample's length.
        EXPECT_EQ(info.segmentCount, 1);
        EXPECT_EQ(info.segmentTarget[0], c.target);
        EXPECT_EQ(info.segmentEnd[0], c.length);
    }
    // Starts with an unknown length, so the "length" line is taken, and the segment end has to
    // follow it.
    const SampleInfo mp3 = params({"length = 1234"}, -1);
    EXPECT_EQ(mp3.length, 1234);
    EXPECT_EQ(mp3.segmentEnd[0], 1234);
    // The klp flag alone makes the sound loop to its start, even with no lines at all.
    EXPECT_EQ(params({}, 500, true).segmentTarget[0], 0);
}

TEST_F(SoundCoreTest, SfxParameterErrorsAreFatal) {
    const std::pair<std::vector<std::string>, const char*> cases[] = {
        {{"maxVol = 8"}, "door.sfx specified maxVol on line 1 without first specifying reference distance"},
        {{"minDist = 3", "refDist = 40", "maxVol = 8"},
         "Minimum distance specified in door.sfx on line 1, then again on line 3"},
        {{"refDist = 40", "", "refDist = 50"},
         "Reference distance specified in door.sfx on line 1, then again on line 3"},
        {{"refDist = 0.05"}, "Reference volume distance 0.05 is too small in door.sfx line 1!"},
        {{"minDist = 0.01"}, "Reference volume distance 0.01 is too small in door.sfx line 1!"},
        {{"refDist = 40", "maxVol = 0.0001"}, "maxVol 0.0001 is too small in door.sfx line 2!"},
        {{"length = 10"}, "Length for door.wav already known, then specified again in door.sfx line 1"},
        {{"volume = 3"}, "Error parsing door.sfx line 1: volume = 3"},
        {{"refDist = nan"}, "Error parsing door.sfx line 1: refDist = nan"},
    };
    for (const auto& [lines, text] : cases)
        EXPECT_EQ(paramsFatal(lines), text);
    // Needs the unknown length of -1. With a known one the reader would complain about the second
    // length before looking at the 0.
    EXPECT_EQ(paramsFatal({"length = 0"}, -1), "Invalid length 0 in door.sfx line 1");
}

// An empty ".klp" leaves the sound playing once, while a single byte is enough to make it loop. So
// the size of the companion file matters, not just its presence.
TEST_F(SoundCoreTest, KlpOfSizeZeroDoesNotLoopAndOfSizeOneDoes) {
    writeSound("a.wav", wavFile(pcm16Bytes(noise16(100, 1))));
    writeSound("a.klp", "");
    writeSound("b.wav", wavFile(pcm16Bytes(noise16(100, 1))));
    writeSound("b.klp", klpFile(1));
    SampleInfo a, b;
    std::snprintf(a.name, sizeof a.name, "a.wav");
    // The name is in capitals while the file on disk is "b.wav". Both the sample and its companion
    // must be found regardless of case.
    std::snprintf(b.name, sizeof b.name, "B.WAV");
    ASSERT_EQ(getSampleInfo(&a), 1);
    ASSERT_EQ(getSampleInfo(&b), 1);
    EXPECT_EQ(a.getLoopKind(), 0);
    EXPECT_EQ(b.getLoopKind(), 1);
    SampleInfo missing;
    std::snprintf(missing.name, sizeof missing.name, "none.wav");
    // A missing file is reported by the return value and isn't fatal.
    EXPECT_EQ(getSampleInfo(&missing), 0);
}

// 44100 samples at 22050 per second last 2 seconds. So 1.5 s is sample 33075, and a fraction of
// 0.25 is sample 11025, or 0.5 s.
TEST_F(SoundCoreTest, PlaybackPositionUnits) {
    SampleInfo info;
    info.rate = 22050;
    info.length = 44100;
    info.segmentEnd[0] = 44100;
    EXPECT_DOUBLE_EQ(info.cvtPlaybackPos(1.5, kSfxPosSeconds, kSfxPosSamples), 33075);
    EXPECT_DOUBLE_EQ(info.cvtPlaybackPos(0.25, kSfxPosFraction, kSfxPosSeconds), 0.5);
    EXPECT_DOUBLE_EQ(info.wrapPlaybackPos(3.0, kSfxPosSeconds), 2.0); // clamped: plays once
    info.segmentTarget[0] = 0;
    EXPECT_DOUBLE_EQ(info.wrapPlaybackPos(3.0, kSfxPosSeconds), 1.0); // looped
    // Looping also wraps backwards: -11025 + 44100 = 33075.
    EXPECT_DOUBLE_EQ(info.wrapPlaybackPos(-11025, kSfxPosSamples), 33075);
    ScopedFatalThrow fatalThrows;
    // A fraction needs the total length, so with -1 the conversion can't be done and must be
    // fatal.
    info.length = -1;
    std::snprintf(info.name, sizeof info.name, "song.mp3");
    EXPECT_THROW(
        {
            try {
                info.cvtPlaybackPos(0.5, kSfxPosFraction, kSfxPosSamples);
            } catch (const FatalErrorException& e) {
                EXPECT_STREQ(e.what(),
                             "SampleInfo::cvtPlaybackPos - can't use relative sample position when length "
                             "of song.mp3 is not known.");
                // Throws again after the text is checked, because EXPECT_THROW has to see the
                // exception leave the block.
                throw;
            }
        },
        FatalErrorException);
    EXPECT_THROW(info.cvtPlaybackPos(1, 7, 0), FatalErrorException);
}

namespace {
// A missing tool fails the test instead of skipping it. The function returns void because
// ASSERT_EQ leaves it with a plain return.
void requireTool(const char* tool) {
    std::string cmd = std::string("command -v ") + tool + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << "required tool missing: " << tool;
}
// Binary mode keeps the bytes exactly as they are on disk. A file that can't be opened gives an
// empty string, which then fails the caller's comparison.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
// Collects what the command prints on standard output and drops its exit status. Lines longer than
// the buffer arrive in pieces and are joined again by the appending.
std::string run(const std::string& cmd) {
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[512];
    while (std::fgets(buf, sizeof buf, p))
        out += buf;
    pclose(p);
    return out;
}
} // namespace

TEST_F(SoundCoreTest, SoxWavFilesGiveTheirRawSamples) {
    requireTool("sox");
    struct SCase {
        int bits, channels, rate;
        bool comment;
    } cases[] = {{8, 1, 11025, false},  {16, 1, 22050, true}, {8, 2, 44100, true},
                 {16, 2, 48000, false}, {16, 2, 44100, true}, {8, 1, 32000, false}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.bits) + " bits, " + std::to_string(c.channels) + " channels, " +
                     std::to_string(c.rate));
        const std::string dir = tree.root() + "/sound";
        // sox writes into this directory itself, without going through writeSound, so the
        // directory has to exist first.
        std::system(("mkdir -p '" + dir + "'").c_str());
        const std::string wav = dir + "/sox.wav", raw = tree.root() + "/sox.raw";
        // 8-bit WAVE samples are unsigned and 16-bit ones signed. A raw file has no header to say
        // so, so the same encoding is named in both sox calls.
        const std::string enc = c.bits == 8 ? "unsigned-integer" : "signed-integer";
        std::string cmd = "sox -n -V1 " +
                          std::string(c.comment ? "--comment 'made by sox' " : "--comment '' ") + "-r " +
                          std::to_string(c.rate) + " -b " + std::to_string(c.bits) + " -e " + enc + " -c " +
                          std::to_string(c.channels) + " '" + wav + "' synth 0.05 sine 440 sine 660";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        ASSERT_EQ(std::system(("sox -V1 '" + wav + "' -t raw -e " + enc + " '" + raw + "'").c_str()), 0);
        const std::string rawBytes = slurp(raw);
        // Each round writes a new "sox.wav" under the same name. Without emptying both caches
        // loadSample could answer with the sample of the round before.
        clearDataPathCache();
        flushSampleCache();
        // The lock is held from loading until the last look at s, so the sample can't change under
        // the comparison.
        lockSound();
        SfxSample* s = loadSample("sox.wav");
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->info.bits, c.bits);
        EXPECT_EQ(s->info.channels, c.channels);
        EXPECT_EQ(s->info.rate, c.rate);
        // The sizes are asserted first, so memcmp can't read past the shorter buffer. The expected
        // size comes from sox's raw file because 0.05 s isn't a whole number of frames at each
        // rate: 11025 * 0.05 = 551.25.
        ASSERT_EQ(size_t(s->bufferBytes), rawBytes.size());
        EXPECT_EQ(std::memcmp(s->info.data, rawBytes.data(), rawBytes.size()), 0);
        unlockSound();
    }
}

// The opposite direction: sox judges files made by wavFile, so the other tests don't rest on a
// writer and a reader that merely share a mistake.
TEST_F(SoundCoreTest, SoxDescribesOurWavFilesAlike) {
    requireTool("sox");
    struct SCase {
        // 1001 frames of 8-bit mono give a "data" chunk of odd size, followed by another chunk, so
        // its padding is tested as well.
        int bits, channels, rate, frames;
        bool extras;
    } cases[] = {{8, 1, 11025, 1001, true}, {16, 2, 44100, 500, false}, {16, 1, 22050, 777, true}};
    for (const SCase& c : cases) {
        SWavOptions o = opts(c.bits, c.channels, c.rate);
        if (c.extras) {
            o.before = {{"LIST", "odd", true}};
            o.after = {{"junk", "ab", true}};
        }
        const std::string bytes =
            c.bits == 8 ? pcm8Bytes(noise8(c.frames, c.channels)) : pcm16Bytes(noise16(c.frames, c.channels));
        const std::string path = writeSound("ours.wav", wavFile(bytes, o));
        // Asks sox for one property and strips the newline it prints, so the answer can be
        // compared as plain text.
        auto info = [&](const char* flag) {
            std::string s = run("sox --i " + std::string(flag) + " '" + path + "'");
            while (!s.empty() && (s.back() == '\n' || s.back() == ' '))
                s.pop_back();
            return s;
        };
        EXPECT_EQ(info("-c"), std::to_string(c.channels));
        EXPECT_EQ(info("-r"), std::to_string(c.rate));
        EXPECT_EQ(info("-b"), std::to_string(c.bits));
        // sox counts samples per channel here, so the stereo file must report 500 and not 1000.
        EXPECT_EQ(info("-s"), std::to_string(c.frames));
        EXPECT_EQ(info("-e"), c.bits == 8 ? "Unsigned Integer PCM" : "Signed Integer PCM");
        const std::string raw = tree.root() + "/ours.raw";
        // No encoding is named, so sox keeps that of the WAVE file, and the raw output must equal
        // the bytes that went in.
        ASSERT_EQ(std::system(("sox -V1 '" + path + "' -t raw '" + raw + "'").c_str()), 0);
        EXPECT_EQ(slurp(raw), bytes);
    }
}
