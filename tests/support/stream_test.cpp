/*
 * Checks the file, memory and debug streams, and the printing, scanning and line reading helpers
 * that work on top of them. Much of it pins return codes, which differ between kinds: seek on a
 * closed file stream answers 0, on a closed memory stream -2. File tests work in a temporary tree,
 * memory tests read back the bytes themselves, and the bare print conversions are compared with
 * snprintf. Cases that end the process or install a hook run in a child through EXPECT_EXIT.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "engine/file/file.h"
#include "support/stream/stream.h"
#include "tests/fixtures/temp_tree.h"

namespace {

TEST(InStreamFile, ReadsThroughWindowsAndBoundsSeeks) {
    CTempTree tree;
    std::string bytes(10000, 0);
    // The odd factor makes any 256 consecutive bytes distinct, so a read that is off by one shows
    // up.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7);
    tree.write("data/Blob.BIN", bytes);
    // Differs from the written name in case and separator, so opening has to resolve both.
    CInStreamFile in("DATA\\blob.bin");
    ASSERT_TRUE(in.isOpen());
    EXPECT_EQ(in.get(), 0);
    // Takes the position back to 0; without it the read below would come up one byte short of
    // 10000.
    EXPECT_EQ(in.unget(0), 1);
    std::string all(bytes.size(), 0);
    EXPECT_EQ(in.read(all.data(), 20000), 10000);
    EXPECT_EQ(all, bytes);
    EXPECT_EQ(in.get(), -1);
    EXPECT_EQ(in.eof(), 1);
    // Origin 2 counts from the end, so -1 lands on byte 9999, and a stream that had reached its
    // end can be read again.
    EXPECT_EQ(in.seek(-1, 2), 1);
    EXPECT_EQ(in.get(), static_cast<unsigned char>(bytes[9999]));
    EXPECT_EQ(in.seek(4095, 0), 1); // across a window edge
    EXPECT_EQ(in.get(), static_cast<unsigned char>(bytes[4095]));
    EXPECT_EQ(in.get(), static_cast<unsigned char>(bytes[4096]));
    // Position 10001 lies past the end, -1 before the start, and 3 is no valid origin. None of
    // them may move the stream: it stays at 4097, after the two reads from 4095.
    EXPECT_EQ(in.seek(10001, 0), 0);
    EXPECT_EQ(in.seek(-1, 0), 0);
    EXPECT_EQ(in.seek(0, 3), 0);
    EXPECT_EQ(in.tell(), 4097);
}

TEST(InStreamFile, ClosedAndMissingAnswerErrorCodes) {
    CTempTree tree;
    CInStreamFile in;
    // The failed open leaves the stream closed, which is the state all the calls below are checked
    // in.
    EXPECT_EQ(in.open("nothing.here"), 0);
    char buffer[4];
    EXPECT_EQ(in.get(), -2);
    EXPECT_EQ(in.peek(), -2);
    EXPECT_EQ(in.read(buffer, 4), -2);
    EXPECT_EQ(in.seek(0, 0), 0);
    EXPECT_EQ(in.tell(), -1);
    EXPECT_EQ(in.eof(), -1);
    EXPECT_EQ(in.unget('a'), 0);
}

TEST(InStreamMemory, UngetAtStartAndAfterGet) {
    const char text[] = "xy";
    CInStreamMemory in(text, 2);
    EXPECT_EQ(in.unget('x'), 0);
    EXPECT_EQ(in.get(), 'x');
    EXPECT_EQ(in.unget('x'), 1);
    EXPECT_EQ(in.get(), 'x');
    EXPECT_EQ(in.peek(), 'y');
    // With two bytes, position 2 is the end and may be sought, while 3 is refused.
    EXPECT_EQ(in.seek(3, 0), 0);
    EXPECT_EQ(in.seek(2, 0), 1);
    EXPECT_EQ(in.get(), -1);
    in.close();
    EXPECT_EQ(in.seek(0, 0), -2);
    EXPECT_EQ(in.get(), -2);
}

TEST(OutStreamMemory, FixedStreamStoresWhatFits) {
    unsigned char buffer[4] = {};
    COutStreamMemory out(buffer, 4);
    // A write that fits only in part stores four of the six bytes and still answers 0; -1 comes
    // once there is no room at all.
    EXPECT_EQ(out.write("abcdef", 6), 0);
    EXPECT_EQ(std::memcmp(buffer, "abcd", 4), 0);
    EXPECT_EQ(out.put('x'), -1);
    EXPECT_EQ(out.write("x", 1), -1);
    EXPECT_EQ(out.seek(5, 0), 0);
    EXPECT_EQ(out.seek(-1, 2), 1); // from the capacity
    EXPECT_EQ(out.tell(), 3);
}

TEST(OutStreamMemory, GrowableStreamGrowsBeyondNeedAndHandsDataOver) {
    COutStreamMemory out;
    EXPECT_EQ(out.put('a'), 0);
    EXPECT_EQ(out.room(), 16384);
    std::string big(20000, 'b');
    EXPECT_EQ(out.write(big.data(), 20000), 0);
    // Growth adds 16384 to the size needed, here 1 + 20000, instead of stopping at the exact need.
    EXPECT_EQ(out.room(), 1 + 20000 + 16384);
    // Origin 1 counts from the current position: 20001 + 5 = 20006. Bytes 20001 to 20005 form the
    // gap and 'z' lands at 20006, which makes 20007 bytes in all.
    EXPECT_EQ(out.seek(5, 1), 1); // a gap past the written end reads back as zeros
    EXPECT_EQ(out.put('z'), 0);
    CInStreamMemory in;
    memoryOutToIn(out, in);
    EXPECT_EQ(out.written(), 0);
    unsigned char back[20007];
    EXPECT_EQ(in.read(back, sizeof back), 20007);
    EXPECT_EQ(back[0], 'a');
    EXPECT_EQ(back[20001], 0);
    EXPECT_EQ(back[20006], 'z');

    COutStreamMemory empty;
    // Handing over an empty stream leaves the target closed, although it held data before.
    memoryOutToIn(empty, in);
    EXPECT_FALSE(in.isOpen());
}

TEST(OutStreamFile, WritesAndReportsClosedState) {
    CTempTree tree;
    COutStreamFile out;
    EXPECT_EQ(out.put('a'), -2);
    EXPECT_EQ(out.write("a", 1), -2);
    EXPECT_EQ(out.tell(), -1);
    ASSERT_EQ(out.openInDir("save\\deep", "f.txt", "wb"), 1);
    // A file stream counts converted characters too: "42-x| 1.50%" is 11 long, with one space
    // padding 1.50 to width 5.
    EXPECT_EQ(printStream(&out, "%d-%s|%5.2f%%", 42, "x", 1.5), 11);
    out.close();
    EXPECT_EQ(tree.read("save/deep/f.txt"), "42-x| 1.50%");
}

TEST(PrintStream, MemoryWriteCountsNothingForConversions) {
    COutStreamMemory out;
    int at = -1;
    // Ordinary characters count one each; a memory stream's write answers 0.
    EXPECT_EQ(printStream(&out, "ab%dc%n", 12345, &at), 3);
    EXPECT_EQ(at, 3);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.bytes()), out.written()), "ab12345c");
    unsigned char tiny[2];
    COutStreamMemory fixed(tiny, 2);
    EXPECT_EQ(printStream(&fixed, "abc"), -1);
}

// Bare %d, %i, %f, %g and %s are formatted without the C library's parser: each must write what it writes.
TEST(PrintStream, BareConversionsWriteWhatTheCLibraryWrites) {
    // Takes a callable so that each caller passes its own variadic arguments; the result is built
    // from the byte count, not from a terminator.
    auto printed = [](auto print) {
        COutStreamMemory out;
        print(&out);
        return std::string(reinterpret_cast<const char*>(out.bytes()), static_cast<size_t>(out.written()));
    };
    auto expected = [](const char* format, auto... values) {
        // Must hold the longest result in the tables: 1e300 under %f alone takes 308 characters.
        char text[4096];
        std::snprintf(text, sizeof text, format, values...);
        return std::string(text);
    };
    // The lowest int is written as a subtraction because 2147483648 does not fit an int, so its
    // negation would have a wider type and break the list.
    for (int value : {0, 7, -1, 42, -2147483647 - 1, 2147483647, 100000}) {
        EXPECT_EQ(printed([&](COutStream* out) { printStream(out, "%d", value); }), expected("%d", value));
        EXPECT_EQ(printed([&](COutStream* out) { printStream(out, "<%i>", value); }), expected("<%i>", value));
    }
    // The values sit around the edges of %g: 0.0001 stays plain while 1e-5 takes an exponent,
    // 123456 stays plain while 1e6 does not, and 9.9999996 rounds up to 10, gaining a digit.
    const double doubles[] = {0.0,    -0.0,     1.0,      -1.5,        0.1,       1.0f / 3.0f,  123456.0,
                              1e6,    1234567., 1e-5,     0.0001,      -2.5e-7,   3.4028235e38, 1e300,
                              5e-324, 1e-300,   0.999999, 0.99999951, 9.9999996, 299792458.0};
    for (double value : doubles)
        for (const char* format : {"%g", "%f", "x%g,%f"}) {
            // The value is passed twice for the format with two conversions; the single ones
            // ignore the extra argument.
            EXPECT_EQ(printed([&](COutStream* out) { printStream(out, format, value, value); }),
                      expected(format, value, value))
                << format << " " << value;
        }
    for (double value : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                         std::numeric_limits<double>::quiet_NaN()})
        for (const char* format : {"%g", "%f"})
            EXPECT_EQ(printed([&](COutStream* out) { printStream(out, format, value); }), expected(format, value));
    // (Through a volatile, so the compiler's format check does not stop at the null it would see.)
    const char* volatile none = nullptr;
    EXPECT_EQ(printed([&](COutStream* out) { printStream(out, "[%s]", none); }), "[(null)]");
    // A string longer than the conversion's buffer is cut at 2047 characters, as before.
    const std::string longText(3000, 'q');
    EXPECT_EQ(printed([&](COutStream* out) { printStream(out, "%s!", longText.c_str()); }),
              std::string(2047, 'q') + "!");
    // A text run fills a fixed stream byte by byte and stops at its end.
    unsigned char small[4];
    COutStreamMemory fixed(small, 4);
    // The characters a, b, 1 and c fill the four bytes, then d fails and turns the whole result
    // into -1; what was stored stays.
    EXPECT_EQ(printStream(&fixed, "ab%dcdef", 1), -1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(small), 4), "ab1c");
}

struct ScanCase {
    const char* input;
    int expected;
};

TEST(ScanStream, DecimalAndStringFields) {
    // The answer is the number of fields stored. Input that ends before the first conversion gives
    // -1, while a character that does not match, such as x for %d, gives 0.
    const ScanCase cases[] = {{"12 abc", 2}, {"", -1}, {"   ", -1}, {"x", 0}, {"7", 1}};
    for (const ScanCase& c : cases) {
        CInStreamMemory in(c.input, static_cast<int>(std::strlen(c.input)));
        int value = 0;
        char word[16] = {};
        EXPECT_EQ(scanStream(&in, "%d %15s", &value, word), c.expected) << c.input;
    }
}

TEST(ScanStream, ConversionsFollowTheCRules) {
    const char text[] = "0x1F 017 -5 3.5e2 zz:[ab]c,\"quoted tag\", \"t\"";
    CInStreamMemory in(text, sizeof text - 1);
    int hex = 0, octal = 0, consumed = 0;
    long negative = 0;
    double value = 0;
    char two[3] = {}, set[8] = {}, tag[32] = {}, body[8] = {};
    // %i takes the base from the prefix, so 0x1F is 31 and 017 is 15. In %7[^]] the bracket right
    // after ^ belongs to the set, so the field stops at the next one. %*c drops the c without
    // storing it, and neither it nor %n counts, which leaves eight fields.
    EXPECT_EQ(scanStream(&in, "%i %i %ld %lf %2c:[%7[^]]]%*c,\"%31[^\"]\", \"%7[^\"]\"%n", &hex, &octal,
                         &negative, &value, two, set, tag, body, &consumed),
              8);
    EXPECT_EQ(hex, 31);
    EXPECT_EQ(octal, 15);
    EXPECT_EQ(negative, -5);
    EXPECT_DOUBLE_EQ(value, 350.0);
    // %2c writes no terminator, hence the explicit length.
    EXPECT_EQ(std::string(two, 2), "zz");
    EXPECT_STREQ(set, "ab");
    EXPECT_STREQ(tag, "quoted tag");
    EXPECT_STREQ(body, "t");
    EXPECT_EQ(consumed, static_cast<int>(sizeof text - 1));
}

TEST(ScanStream, WidthsBoundStringFieldsAndMismatchPushesBack) {
    const char text[] = "abcdefgh;9";
    CInStreamMemory in(text, sizeof text - 1);
    char word[4] = {};
    int value = 0;
    // The width leaves out the terminator: three characters and a zero fill the array exactly, and
    // the rest stays in the stream for the next scan.
    EXPECT_EQ(scanStream(&in, "%3s", word), 1);
    EXPECT_STREQ(word, "abc");
    // The letters match and are consumed, then the comma meets the semicolon, which must be left
    // for the next reader.
    EXPECT_EQ(scanStream(&in, "defgh,%d", &value), 0);
    EXPECT_EQ(in.get(), ';');
}

TEST(LineReading, CarriageReturnsLongLinesAndTheEnd) {
    const char text[] = "ab\r\nc";
    CInStreamMemory in(text, sizeof text - 1);
    char line[8];
    EXPECT_EQ(readStreamLine(&in, line, sizeof line), 2);
    EXPECT_STREQ(line, "ab");
    // A last line without a newline still counts as a line; the end is reported only by the
    // following call.
    EXPECT_EQ(readStreamLine(&in, line, sizeof line), 1);
    EXPECT_STREQ(line, "c");
    EXPECT_EQ(readStreamLine(&in, line, sizeof line), -1);

    const char longText[] = "0123456789\nnext\n";
    CInStreamMemory longIn(longText, sizeof longText - 1);
    // A size of 4 holds three characters and the terminator. The rest of the line is discarded up
    // to its newline, so the next call starts at "next".
    EXPECT_EQ(readStreamLine(&longIn, line, 4), 3);
    EXPECT_STREQ(line, "012");
    EXPECT_EQ(readStreamLine(&longIn, line, sizeof line), 4);
    EXPECT_STREQ(line, "next");

    CInStreamMemory closed;
    EXPECT_EQ(readStreamLine(&closed, line, sizeof line), -2);
    // The buffer still held "next"; a failed read empties it so that no old line is taken for a
    // new one.
    EXPECT_STREQ(line, "");
}

TEST(LineReading, SkipLinesAndSpace) {
    const char text[] = "a\nb\n  \t c";
    CInStreamMemory in(text, sizeof text - 1);
    EXPECT_EQ(skipStreamLines(&in, 2), 2);
    EXPECT_EQ(skipStreamSpace(&in), 0);
    EXPECT_EQ(in.get(), 'c');
    EXPECT_EQ(skipStreamLines(&in, 1), -1);

    // The end after white space answers 0; data already at its end, or empty from the start, -1.
    struct Case {
        const char* text;
        int answer;
    } cases[] = {{" \n\t", 0}, {"", -1}, {"x", 0}};
    for (const Case& c : cases) {
        CInStreamMemory data(c.text, static_cast<int>(std::strlen(c.text)));
        EXPECT_EQ(skipStreamSpace(&data), c.answer) << '"' << c.text << '"';
        // The first call leaves x unread, so a second one finds it again; the other inputs are now
        // at their end.
        EXPECT_EQ(skipStreamSpace(&data), c.text[0] == 'x' ? 0 : -1) << '"' << c.text << '"';
    }
    CInStreamMemory closed;
    EXPECT_EQ(skipStreamSpace(&closed), -2);
}

TEST(OutStreamDebug, SeekAndTellAreFatal) {
    // The fatal error ends a child process with code 1, and its message is matched against the
    // child's error output.
    EXPECT_EXIT(gDebugStream.seek(0, 0), ::testing::ExitedWithCode(1),
                "COutStreamDebug::seek - invalid operation");
    EXPECT_EXIT(gDebugStream.tell(), ::testing::ExitedWithCode(1),
                "COutStreamDebug::tell - invalid operation");
    EXPECT_EQ(gDebugStream.write("", 0), 0);
}

} // namespace

namespace {
// An archive's record as a broken directory could give it: a member of the test program's own file at a
// negative offset or with a negative size.
int brokenMemberHook(SFileInfo* info) {
    // The path selects the broken field. Answering 0 leaves other files to the normal lookup, and
    // 1 supplies this record.
    const bool negativeOffset = std::strstr(info->path, "offset") != nullptr;
    if (!negativeOffset && !std::strstr(info->path, "size")) return 0;
    std::snprintf(info->realPath, sizeof info->realPath, "/proc/self/exe");
    // Only one field is bad at a time: -16 with a size of 16, or offset 0 with a size of -1. The
    // real file exists, so a refusal cannot come from a missing file.
    info->offset = negativeOffset ? -16 : 0;
    info->size = negativeOffset ? 16 : -1;
    info->inArchive = 1;
    return 1;
}
} // namespace

// The hook stays in the child process of each death test.
TEST(InStreamFile, MemberWithANegativeOffsetOrSizeDoesNotOpen) {
    for (const char* name : {"negative offset.bin", "negative size.bin"}) {
        // The child exits with 1 if the open is refused and 2 if it succeeds, so a crash fails the
        // test as well.
        EXPECT_EXIT(
            {
                addGetFileInfoHook(brokenMemberHook);
                CInStreamFile in;
                std::exit(in.openInDir("pod", name) ? 2 : 1);
            },
            ::testing::ExitedWithCode(1), "")
            << name;
    }
}
