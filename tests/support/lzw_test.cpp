#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <fstream>
#include <iterator>

#include "core/base/crt_rand.h"
#include "core/math/crc32.h"
#include "support/codec/lzw.h"
#include "tests/fixtures/sample_data.h"
#include "tests/fixtures/temp_tree.h"

namespace {

using Bytes = std::vector<unsigned char>;

Bytes bytesOf(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// Runs a codec over the input with an output stream of `chunk` bytes at a time, so every full
// output and resumption is exercised.
Bytes run(CCodec& codec, const Bytes& input, int chunk) {
    codec.begin();
    static const unsigned char kNothing = 0; // an empty input is still an open stream
    CInStreamMemory in(input.empty() ? &kNothing : input.data(), static_cast<int>(input.size()));
    Bytes result;
    std::vector<unsigned char> room(static_cast<size_t>(chunk));
    auto drain = [&](auto step) {
        for (int guard = 0; guard < 10000000; ++guard) {
            COutStreamMemory out(room.data(), chunk);
            const int answer = step(out);
            result.insert(result.end(), room.begin(), room.begin() + out.written());
            if (answer != 2) return answer;
        }
        return -1;
    };
    EXPECT_EQ(drain([&](COutStreamMemory& out) { return codec.process(&in, &out); }), 1);
    EXPECT_EQ(drain([&](COutStreamMemory& out) { return codec.finish(&out); }), 1);
    return result;
}

Bytes compress(const Bytes& input, int entries, int bits, int chunk = 1 << 20) {
    CLZWCompress codec(entries, bits);
    return run(codec, input, chunk);
}

Bytes expand(const Bytes& input, int entries, int bits, int chunk = 1 << 20) {
    CLZWDecompress codec(entries, bits);
    return run(codec, input, chunk);
}

TEST(Lzw, KnownByteVectors) {
    const struct {
        const char* input;
        Bytes expected;
    } cases[] = {
        {"", {}},
        {"a", {0x86}},
        {"aaaa", {0x86, 0x86, 0x01}},
        {"abababab", {0x86, 0x46, 0x0B}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(compress(bytesOf(c.input), 32768, 8), c.expected) << c.input;
        EXPECT_EQ(expand(c.expected, 32768, 8), bytesOf(c.input)) << c.input;
    }
}

Bytes noisyText(size_t size, unsigned seed) {
    crtSrand(seed);
    Bytes data(size);
    for (size_t i = 0; i < size; ++i)
        data[i] = static_cast<unsigned char>(crtRand() % 5 == 0 ? crtRand() & 0xFF : 'a' + crtRand() % 6);
    return data;
}

TEST(Lzw, RoundTripsAcrossDictionaryResetsWithSmallOutputs) {
    // Long enough to fill and reset a 32768-entry dictionary several times.
    const Bytes data = noisyText(400000, 7);
    for (int chunk : {1, 3, 4096}) {
        const Bytes packed = compress(data, 32768, 8, chunk);
        EXPECT_LT(packed.size(), data.size());
        EXPECT_EQ(packed, compress(data, 32768, 8)) << chunk;
        EXPECT_EQ(expand(packed, 32768, 8, chunk), data) << chunk;
    }
    // Every byte value, and a run that makes one long string.
    Bytes all;
    for (int i = 0; i < 256 * 4; ++i)
        all.push_back(static_cast<unsigned char>(i * 37));
    all.insert(all.end(), 70000, 'z');
    EXPECT_EQ(expand(compress(all, 32768, 8), 32768, 8), all);
}

TEST(Lzw, SixBitSymbolsDropTheHighBits) {
    Bytes low, high;
    crtSrand(3);
    for (int i = 0; i < 300000; ++i) {
        low.push_back(static_cast<unsigned char>(crtRand() % 4 == 0 ? crtRand() & 63 : i % 7));
        high.push_back(static_cast<unsigned char>(low.back() | 0xC0));
    }
    const Bytes packed = compress(low, 65536, 6, 5);
    Bytes back = expand(packed, 65536, 6, 7);
    ASSERT_GE(back.size(), low.size());
    back.resize(low.size()); // the caller takes exactly the size it knows (see below)
    EXPECT_EQ(back, low);
    EXPECT_EQ(compress(high, 65536, 6), packed);
}

TEST(Lzw, SixBitPaddingCanReadAsOneExtraZero) {
    // The zero bits that pad the last byte hold a whole code 0 here, so one 0x00 too many comes
    // out; callers of the 6-bit setting take exactly the size they know.
    const Bytes input = bytesOf("abcde");
    Bytes back = expand(compress(input, 65536, 6), 65536, 6);
    Bytes expected = {'a' & 63, 'b' & 63, 'c' & 63, 'd' & 63, 'e' & 63};
    expected.push_back(0);
    EXPECT_EQ(back, expected);
}

// Expands a stream handed over in pieces: a fresh input stream over each piece, then finish.
Bytes expandInPieces(const Bytes& packed, const std::vector<size_t>& cuts, int entries, int bits) {
    CLZWDecompress codec(entries, bits);
    codec.begin();
    COutStreamMemory out;
    size_t from = 0;
    for (size_t piece = 0; piece <= cuts.size(); ++piece) {
        const size_t to = piece < cuts.size() ? cuts[piece] : packed.size();
        static const unsigned char kNothing = 0;
        CInStreamMemory in(to > from ? packed.data() + from : &kNothing, static_cast<int>(to - from));
        EXPECT_EQ(codec.process(&in, &out), 1);
        from = to;
    }
    EXPECT_EQ(codec.finish(&out), 1);
    return Bytes(out.bytes(), out.bytes() + out.written());
}

TEST(Lzw, InputInPiecesDecodesLikeOneCall) {
    // A code cut off at the end of one piece is finished by the next.
    const Bytes abcd = {0x86, 0x46, 0x8C, 0x99, 0x00};
    EXPECT_EQ(compress(bytesOf("abcd"), 32768, 8), abcd);
    std::vector<size_t> everyByte;
    for (size_t i = 1; i < abcd.size(); ++i)
        everyByte.push_back(i);
    EXPECT_EQ(expandInPieces(abcd, everyByte, 32768, 8), bytesOf("abcd"));

    const struct {
        Bytes plain;
        int entries, bits;
    } cases[] = {
        {bytesOf("abcd"), 32768, 8},
        {bytesOf("abababab"), 32768, 8},
        {bytesOf("aaaa"), 32768, 8},
        {bytesOf("abcde"), 65536, 6}, // the padding holds one more code 0
        {bytesOf("the rain in the plain, the rain in the plain"), 32768, 8},
        {bytesOf("the rain in the plain, the rain in the plain"), 65536, 6},
        {noisyText(300, 9), 32768, 8},
        {noisyText(300, 9), 65536, 6},
        {noisyText(1500, 4), 256, 8}, // resets at every add
        {noisyText(1500, 4), 300, 6},
    };
    for (const auto& c : cases) {
        const Bytes packed = compress(c.plain, c.entries, c.bits);
        const Bytes whole = expand(packed, c.entries, c.bits);
        ASSERT_GE(whole.size(), c.plain.size());
        std::vector<size_t> each;
        for (size_t cut = 0; cut <= packed.size(); ++cut) {
            EXPECT_EQ(expandInPieces(packed, {cut}, c.entries, c.bits), whole)
                << c.plain.size() << " bytes, " << c.bits << " bits, cut at " << cut;
            if (cut > 0 && cut < packed.size()) each.push_back(cut);
        }
        EXPECT_EQ(expandInPieces(packed, each, c.entries, c.bits), whole) << "byte by byte";
    }
}

// The compressed bytes are a stored format: saved games and caches written by earlier builds must
// keep reading, and a rewrite of the codec must give the same bytes. The golden files hold what the
// first version of the codec wrote; on a mismatch the bytes produced go beside them as *-actual.lzw.
struct SGoldenInput {
    const char* name;
    Bytes bytes;
};

std::vector<SGoldenInput> goldenInputs() {
    Bytes runs(3000, 'z');
    runs.insert(runs.end(), 1000, 0);
    for (int i = 0; i < 500; ++i)
        runs.insert(runs.end(), {'a', 'b'});
    std::string text;
    for (int i = 0; i < 40; ++i)
        text += "Line " + std::to_string(i * 7) +
                ": the keeper of the north tower opened the silver gate, and the river light fell in.\n";
    return {
        {"empty", {}},
        {"one", {0xC7}},
        {"runs", runs},
        {"text", bytesOf(text)},
        {"noise", noiseSample(2000, 5)},
        {"mixed", mixedSample(12000, 3)},
    };
}

Bytes readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

uint32_t crcOf(const Bytes& bytes) {
    uint32_t crc = 0xFFFFFFFF;
    crc32AddBuffer(crc, bytes.data(), static_cast<int>(bytes.size()));
    return crc;
}

TEST(Lzw, CompressedBytesEqualTheGoldenFiles) {
    const std::string folder = std::string(MORVALE_SOURCE_DIR) + "/tests/golden/lzw/";
    for (const SGoldenInput& input : goldenInputs()) {
        for (int bits : {8, 6}) {
            const int entries = bits == 8 ? 32768 : 65536;
            const std::string name = std::string(input.name) + "-" + std::to_string(bits);
            const Bytes golden = readFile(folder + name + ".lzw");
            EXPECT_TRUE(std::ifstream(folder + name + ".lzw").good()) << name << ".lzw is missing";
            for (int chunk : {1, 7, 1 << 20}) {
                const Bytes packed = compress(input.bytes, entries, bits, chunk);
                if (packed != golden) {
                    std::ofstream(folder + name + "-actual.lzw", std::ios::binary)
                        .write(reinterpret_cast<const char*>(packed.data()),
                               static_cast<std::streamsize>(packed.size()));
                    ADD_FAILURE() << name << " with an output of " << chunk << " bytes differs from "
                                  << folder << name << ".lzw";
                }
                Bytes back = expand(golden, entries, bits, chunk);
                if (back.size() < input.bytes.size()) {
                    ADD_FAILURE() << name << " expands to " << back.size() << " bytes";
                    continue;
                }
                back.resize(input.bytes.size()); // the 6-bit padding may add one zero
                Bytes masked = input.bytes;
                for (auto& b : masked)
                    b = static_cast<unsigned char>(b & ((1 << bits) - 1));
                EXPECT_EQ(back, masked) << name << " expanded with an output of " << chunk << " bytes";
            }
        }
    }
}

TEST(Lzw, LargeInputsCompressToTheRecordedBytes) {
    // Sizes and CRCs of what the first version of the codec wrote: several dictionary resets.
    const struct {
        size_t size;
        uint32_t seed;
        int bits;
        size_t packedSize;
        uint32_t packedCrc;
    } cases[] = {
        {300000, 11, 8, 135655, 2824148945u},
        {300000, 11, 6, 97830, 3522106442u},
        {size_t(4) << 20, 12, 8, 1840018, 896632193u},
        {size_t(4) << 20, 12, 6, 1329208, 725047003u},
    };
    for (const auto& c : cases) {
        const Bytes input = mixedSample(c.size, c.seed);
        const int entries = c.bits == 8 ? 32768 : 65536;
        for (int chunk : {7, 1 << 20}) {
            const Bytes packed = compress(input, entries, c.bits, chunk);
            EXPECT_EQ(packed.size(), c.packedSize) << c.size << " " << c.bits << " " << chunk;
            EXPECT_EQ(crcOf(packed), c.packedCrc) << std::hex << crcOf(packed);
            if (chunk == 7) continue;
            Bytes back = expand(packed, entries, c.bits, 4093);
            back.resize(input.size());
            Bytes masked = input;
            for (auto& b : masked)
                b = static_cast<unsigned char>(b & ((1 << c.bits) - 1));
            EXPECT_TRUE(back == masked) << c.size << " " << c.bits;
        }
    }
}

// One compressor used again and again keeps its string index and only starts a new generation of it
// (each begin() and each full dictionary's reset; the table is cleared when its 255 generation numbers
// run out): every use gives what a new compressor gives, from a stream or from memory. A long input at
// uses 0, 255 and 510 and short ones between: with the 32768-entry dictionary the long one comes back
// under the generation number it had before, over slots the short ones never reached, which must not
// name strings this use has not added yet.
TEST(Lzw, AReusedCompressorGivesWhatANewOneGives) {
    const struct { int entries, bits; } settings[] = {{32768, 8}, {300, 4}};
    for (const auto& setting : settings) {
        SCOPED_TRACE(setting.entries);
        const Bytes inputs[] = {mixedSample(3000, 40), mixedSample(20, 41)};
        const Bytes expected[] = {compress(inputs[0], setting.entries, setting.bits),
                                  compress(inputs[1], setting.entries, setting.bits)};
        CLZWCompress reused(setting.entries, setting.bits);
        for (int use = 0; use < 600; ++use) {
            const size_t which = use % 255 == 0 ? 0 : 1;
            if (use % 2) {
                ASSERT_EQ(run(reused, inputs[which], 1 << 20), expected[which]) << use;
                continue;
            }
            COutStreamMemory out;
            reused.begin();
            ASSERT_EQ(reused.processBytes(inputs[which].data(), inputs[which].size(), &out), 1);
            ASSERT_EQ(reused.finish(&out), 1);
            ASSERT_EQ(Bytes(out.bytes(), out.bytes() + out.written()), expected[which]) << use;
        }
    }
}

TEST(Lzw, CorruptCodesNeverReachOutsideTheDictionary) {
    crtSrand(11);
    for (int trial = 0; trial < 200; ++trial) {
        Bytes junk(static_cast<size_t>(1 + crtRand() % 300));
        for (auto& b : junk)
            b = static_cast<unsigned char>(crtRand());
        for (int bits : {8, 6}) {
            CLZWDecompress codec(bits == 8 ? 32768 : 65536, bits);
            codec.begin();
            CInStreamMemory in(junk.data(), static_cast<int>(junk.size()));
            COutStreamMemory out;
            EXPECT_EQ(codec.process(&in, &out), 1);
            EXPECT_EQ(codec.finish(&out), 1);
        }
    }
}

// An output stream of neither kind the codecs know: it takes bytes one by one, `room` per call.
class COutStreamTrickle : public COutStream {
  public:
    Bytes bytes;
    int room = 0;
    int put(int byte) override {
        if (room <= 0) return -1;
        --room;
        bytes.push_back(static_cast<unsigned char>(byte));
        return 0;
    }
    int write(const void*, int) override { return -2; } // never asked for blocks
};

TEST(Lzw, AnyOutputStreamTakesTheBytesOneByOne) {
    const Bytes data = mixedSample(20000, 8);
    for (int bits : {8, 6}) {
        const int entries = bits == 8 ? 32768 : 65536;
        const Bytes packed = compress(data, entries, bits);
        CLZWCompress packer(entries, bits);
        CLZWDecompress expander(entries, bits);
        for (CCodec* codec : {static_cast<CCodec*>(&packer), static_cast<CCodec*>(&expander)}) {
            const Bytes& input = codec == &packer ? data : packed;
            codec->begin();
            CInStreamMemory in(input.data(), static_cast<int>(input.size()));
            COutStreamTrickle out;
            int answer = 2, calls = 0;
            for (; answer == 2; ++calls) {
                out.room = 5;
                answer = codec->process(&in, &out);
            }
            ASSERT_EQ(answer, 1);
            for (answer = 2; answer == 2; ++calls) {
                out.room = 5;
                answer = codec->finish(&out);
            }
            ASSERT_EQ(answer, 1);
            EXPECT_GT(calls, static_cast<int>(out.bytes.size() / 5));
            if (codec == &packer) {
                EXPECT_EQ(out.bytes, packed);
            } else {
                Bytes masked = data;
                for (auto& b : masked)
                    b = static_cast<unsigned char>(b & ((1 << bits) - 1));
                out.bytes.resize(data.size());
                EXPECT_EQ(out.bytes, masked);
            }
        }
    }
}

TEST(Lzw, DictionaryFindsTheNewerOfTwoEqualStrings) {
    for (bool indexed : {true, false}) { // the compressor's dictionary and the expander's
        SCOPED_TRACE(indexed);
        CLZWDictionary dictionary;
        dictionary.init(1024, 8, indexed);
        EXPECT_EQ(dictionary.findChild('a', -1), 'a');
        EXPECT_EQ(dictionary.findChild('b', 'a'), -1);
        EXPECT_EQ(dictionary.add('b', 'a'), 0);
        EXPECT_EQ(dictionary.findChild('b', 'a'), 256);
        EXPECT_EQ(dictionary.add('b', 'a'), 0); // the same string again
        EXPECT_EQ(dictionary.findChild('b', 'a'), 257);
        EXPECT_EQ(dictionary.codeBits, 9);
        EXPECT_EQ(dictionary.count, 258);
        for (int i = 258; i < 1024; ++i)
            ASSERT_EQ(dictionary.add(i & 0xFF, i - 1), 0);
        EXPECT_EQ(dictionary.codeBits, 10);
        EXPECT_EQ(dictionary.findChild(1023 & 0xFF, 1022), 1023);
        EXPECT_EQ(dictionary.add('c', 'a'), 1); // full: reset instead
        EXPECT_EQ(dictionary.count, 256);
        EXPECT_EQ(dictionary.codeBits, 8);
        EXPECT_EQ(dictionary.findChild('b', 'a'), -1);
        EXPECT_EQ(dictionary.findChild(1023 & 0xFF, 1022), -1);
    }
}

TEST(Lzw, ExpandsFromFileToFile) {
    CTempTree tree;
    const Bytes data = mixedSample(100000, 21);
    const Bytes packed = compress(data, 32768, 8);
    tree.write("packed.bin", std::string(packed.begin(), packed.end()));
    CLZWDecompress expander(32768, 8);
    ASSERT_EQ(expander.processFile("packed.bin", "plain.bin"), 1);
    const std::string plain = tree.read("plain.bin");
    EXPECT_TRUE(Bytes(plain.begin(), plain.end()) == data);
}

TEST(Lzw, MemoryHelpersReportWhatTheyMoved) {
    const Bytes data = noisyText(5000, 5);
    CLZWCompress packer(32768, 8);
    packer.begin();
    std::vector<unsigned char> packed(10000);
    int available = static_cast<int>(data.size());
    int room = static_cast<int>(packed.size());
    ASSERT_EQ(packer.processMemoryToMemory(data.data(), available, packed.data(), room, 1), 1);
    EXPECT_EQ(available, 0);
    const int packedSize = 10000 - room;
    EXPECT_EQ(Bytes(packed.begin(), packed.begin() + packedSize), compress(data, 32768, 8));

    CLZWDecompress expander(32768, 8);
    expander.begin();
    std::vector<unsigned char> small(100);
    int smallRoom = 100;
    CInStreamMemory in(packed.data(), packedSize);
    EXPECT_EQ(expander.processToMemory(&in, small.data(), smallRoom, 1), 0); // too small
    EXPECT_EQ(smallRoom, 0);
    EXPECT_EQ(Bytes(small.begin(), small.end()), Bytes(data.begin(), data.begin() + 100));

    // The base codec copies bytes.
    CCodec copy;
    COutStreamMemory out;
    int left = 5;
    EXPECT_EQ(copy.processFromMemory("hello", left, &out), 1);
    EXPECT_EQ(left, 0);
    EXPECT_EQ(out.written(), 5);
    int tinyRoom = 0;
    EXPECT_EQ(copy.finishToMemory(nullptr, tinyRoom), 1);
}

TEST(Lzw, ProcessFileWritesTheCompressedFile) {
    CTempTree tree;
    tree.write("plain.txt", "abababab");
    CLZWCompress packer(32768, 8);
    ASSERT_EQ(packer.processFile("plain.txt", "packed.bin"), 1);
    EXPECT_EQ(tree.read("packed.bin"), std::string("\x86\x46\x0B", 3));
    EXPECT_EQ(packer.processFile("missing.txt", "x.bin"), 0);
}

} // namespace
