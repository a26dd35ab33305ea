/*
 * Walks scanf and printf format strings by hand and moves the bytes through the abstract stream
 * classes. On input, scanStream passes its argument list to vscanStream, which pulls bytes through
 * an SScanner, gathers the text of a number in a string and converts it with the strto family. The
 * scanner holds the shared state: the count of consumed bytes and a read-error flag that stays set
 * once raised. On output, printStream formats one conversion at a time into a local buffer and
 * writes it before going on, so text ahead of a failure stays written. The line and skip helpers
 * at the end read the stream directly.
 */
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>
#include <typeinfo>

#include "support/stream/stream.h"

namespace {

// Does not depend on the locale. The negative stream codes are not white space, so skipping loops
// stop on them.
bool isSpace(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The length modifier of a conversion, which decides the type fetched from the argument list.
// Default means int for integers, but float when scanning and double when printing.
enum class Size { Default, Char, Short, Long, LongLong, LongDouble };

// Reads from a stream for the scanner, counting what it consumed for "%n".
struct SScanner {
    CInStream* stream;
    int consumed = 0;
    // Set by a -2 from the stream and not cleared again. It turns the scan's result into -1 even
    // when earlier fields were stored.
    bool readError = false;

    // Counts real bytes; the codes -1 and -2 leave the count alone. The end of the stream is not
    // an error here.
    int get() {
        int c = stream->get();
        if (c == -2) readError = true;
        if (c >= 0) ++consumed;
        return c;
    }
    // Takes whatever get returned, so callers need not check for the end first: a negative code is
    // ignored. The count drops only if the stream accepted the byte back.
    void unget(int c) {
        if (c >= 0 && stream->unget(c)) --consumed;
    }
    // Skips white space; the first other byte stays in the stream. Returns that byte or the code.
    int skipSpace() {
        int c;
        do
            c = get();
        while (c >= 0 && isSpace(c));
        unget(c);
        return c;
    }
};

// The list is passed by reference so that the caller's next fetch continues after this one. The
// value is cut to the target type: 300 scanned with "%hhd" stores 44 (300 - 256).
void storeSigned(va_list& args, Size size, long long value) {
    switch (size) {
    case Size::Char:
        *va_arg(args, signed char*) = static_cast<signed char>(value);
        break;
    case Size::Short:
        *va_arg(args, short*) = static_cast<short>(value);
        break;
    case Size::Long:
        *va_arg(args, long*) = static_cast<long>(value);
        break;
    case Size::LongLong:
        *va_arg(args, long long*) = value;
        break;
    default:
        *va_arg(args, int*) = static_cast<int>(value);
        break;
    }
}

// As storeSigned, for unsigned targets. A minus sign is allowed in the text: strtoull turns "-1"
// into the largest value, and a plain "%u" then stores 4294967295.
void storeUnsigned(va_list& args, Size size, unsigned long long value) {
    switch (size) {
    case Size::Char:
        *va_arg(args, unsigned char*) = static_cast<unsigned char>(value);
        break;
    case Size::Short:
        *va_arg(args, unsigned short*) = static_cast<unsigned short>(value);
        break;
    case Size::Long:
        *va_arg(args, unsigned long*) = static_cast<unsigned long>(value);
        break;
    case Size::LongLong:
        *va_arg(args, unsigned long long*) = value;
        break;
    default:
        *va_arg(args, unsigned int*) = static_cast<unsigned int>(value);
        break;
    }
}

bool isDigitOf(int c, int base) {
    // Must come first: isxdigit is defined for byte values and EOF, and the code -2 is outside
    // that range.
    if (c < 0) return false;
    if (base == 16) return std::isxdigit(c) != 0;
    if (base == 8) return c >= '0' && c <= '7';
    return c >= '0' && c <= '9';
}

// Collects an integer's text (sign, prefix, digits) of at most `width` characters.
bool scanInteger(SScanner& in, int width, int base, std::string& text, int& usedBase) {
    // From here on c is a byte already read but not yet part of the text. Each exit has to give it
    // back.
    int c = in.get();
    auto take = [&](int ch) {
        text += static_cast<char>(ch);
        --width;
    };
    if (width > 0 && (c == '+' || c == '-')) {
        take(c);
        c = in.get();
    }
    // Tells the caller which base to convert with. With base 0 the text decides: "0x1F" gives 16,
    // "012" gives 8 (value 10) and "12" gives 10.
    usedBase = base;
    if (width > 0 && c == '0' && (base == 0 || base == 16)) {
        take(c);
        c = in.get();
        if (width > 0 && (c == 'x' || c == 'X')) {
            int next = in.get();
            // Both the x and the digit after it must fit in the width. With width 2, "0x1F" has
            // room for one more character after the 0, so the number is 0.
            if (width > 1 && isDigitOf(next, 16)) {
                take(c);
                c = next;
                usedBase = 16;
            } else {
                // "0" followed by an x that starts no number: the number is 0.
                in.unget(next);
                in.unget(c);
                return true;
            }
        } else if (base == 0) {
            // The 0 is already in the text, so a lone "0" succeeds with no further digit. In "09"
            // the 9 is no octal digit and ends the number.
            usedBase = 8;
        }
        if (usedBase == 0) usedBase = 10;
        while (width > 0 && isDigitOf(c, usedBase)) {
            take(c);
            c = in.get();
        }
        // When the width ran out, c is the first byte after the field, so it goes back in that
        // case too.
        in.unget(c);
        return true;
    }
    if (usedBase == 0) usedBase = 10;
    // A sign without a digit is no number: for "-abc" the text is "-", the result is false and the
    // sign stays consumed.
    bool any = false;
    while (width > 0 && isDigitOf(c, usedBase)) {
        take(c);
        any = true;
        c = in.get();
    }
    in.unget(c);
    return any;
}

bool scanFloat(SScanner& in, int width, std::string& text) {
    int c = in.get();
    // Unlike the one in scanInteger, this take also reads the next byte, so c is again the
    // look-ahead after each call.
    auto take = [&](int ch) {
        text += static_cast<char>(ch);
        --width;
        c = in.get();
    };
    if (width > 0 && (c == '+' || c == '-')) take(c);
    // Needs a digit on either side of the point: ".5" and "5." are numbers, "." is not.
    bool digits = false;
    while (width > 0 && c >= '0' && c <= '9') {
        take(c);
        digits = true;
    }
    if (width > 0 && c == '.') {
        take(c);
        while (width > 0 && c >= '0' && c <= '9') {
            take(c);
            digits = true;
        }
    }
    // The exponent needs a mantissa digit before it. For "12e" the text becomes "12e", which
    // strtod reads as 12.
    if (digits && width > 0 && (c == 'e' || c == 'E')) {
        // Only an exponent with digits belongs to the number; one byte of look-ahead is all a
        // stream can give back, so a bare "e" ends the field here.
        take(c);
        if (width > 0 && (c == '+' || c == '-')) take(c);
        while (width > 0 && c >= '0' && c <= '9')
            take(c);
    }
    in.unget(c);
    return digits;
}

// Parses a "[...]" set starting after "["; returns the format position after "]".
const char* parseSet(const char* f, bool member[256]) {
    bool negate = false;
    if (*f == '^') {
        negate = true;
        ++f;
    }
    bool in[256] = {};
    // A "]" directly after "[" or "[^" is a member and not the end, so "[]a]" holds "]" and "a".
    if (*f == ']') {
        in[static_cast<unsigned char>(']')] = true;
        ++f;
    }
    while (*f && *f != ']') {
        unsigned char first = static_cast<unsigned char>(*f);
        // A "-" makes a range only with a character after it other than "]"; in "[a-]" it is a
        // plain member. Testing f[2] for zero keeps the step of 3 inside the format.
        if (f[1] == '-' && f[2] && f[2] != ']') {
            unsigned char last = static_cast<unsigned char>(f[2]);
            // The counter is an int so that a range ending at 255 stops; an unsigned char would
            // wrap to 0. A reversed range such as "z-a" adds nothing.
            for (int ch = first; ch <= last; ++ch)
                in[ch] = true;
            f += 3;
        } else {
            in[first] = true;
            ++f;
        }
    }
    // An unterminated set leaves f on the terminating zero, which ends the caller's loop.
    if (*f == ']') ++f;
    for (int i = 0; i < 256; ++i)
        member[i] = negate ? !in[i] : in[i];
    return f;
}

// Returns the number of stored fields, or -1 on a read error or when the input ends before a
// conversion matched. A mismatch ends the scan with the fields so far, which may be 0.
int vscanStream(CInStream* stream, const char* format, va_list& args) {
    SScanner in{stream};
    int assigned = 0;
    bool matchedAny = false;
    const char* f = format;
    // Used where the input ended. A suppressed field counts as a match: "%*d %d" on "5" gives 0,
    // not -1.
    auto endResult = [&]() { return in.readError ? -1 : (matchedAny ? assigned : -1); };
    while (*f) {
        if (isSpace(static_cast<unsigned char>(*f))) {
            while (isSpace(static_cast<unsigned char>(*f)))
                ++f;
            // Matches no white space as well, so reaching the end here does not fail. The next
            // directive finds it.
            in.skipSpace();
            continue;
        }
        // "%%" is compared as a literal "%" and, like other literals, skips no white space first.
        if (*f != '%' || f[1] == '%') {
            const int expected = static_cast<unsigned char>(*f);
            f += (*f == '%') ? 2 : 1;
            int c = in.get();
            if (c < 0) return endResult();
            if (c != expected) {
                in.unget(c);
                return in.readError ? -1 : assigned;
            }
            continue;
        }
        ++f;
        bool suppress = false;
        if (*f == '*') {
            suppress = true;
            ++f;
        }
        // Stays 0 when no width is given; the conversions below pick their own default.
        int width = 0;
        while (*f >= '0' && *f <= '9')
            width = width * 10 + (*f++ - '0');
        Size size = Size::Default;
        for (;; ++f) {
            if (*f == 'h')
                size = size == Size::Short ? Size::Char : Size::Short;
            else if (*f == 'l')
                size = size == Size::Long ? Size::LongLong : Size::Long;
            else if (*f == 'L' || *f == 'q')
                size = Size::LongDouble;
            else if (*f == 'F' || *f == 'N')
                continue;
            else
                break;
        }
        const char conversion = *f;
        if (!conversion) break;
        ++f;
        // Handled before the white-space skip, so it works at the end of the input and counts
        // nothing past the last match. It does not add to the result.
        if (conversion == 'n') {
            if (!suppress) storeSigned(args, size, in.consumed);
            continue;
        }
        // "%c" and "%[" take white space as data, so it must not be skipped for them.
        if (conversion != 'c' && conversion != '[') {
            if (in.skipSpace() < 0) return endResult();
        }
        switch (conversion) {
        case 'd':
        case 'i':
        case 'o':
        case 'u':
        case 'x':
        case 'X':
        case 'p': {
            int base = conversion == 'd' || conversion == 'u' ? 10
                       : conversion == 'i'                    ? 0
                       : conversion == 'o'                    ? 8
                                                              : 16;
            std::string text;
            int usedBase = base;
            if (!scanInteger(in, width > 0 ? width : 99, base, text, usedBase))
                return in.readError ? -1 : assigned;
            matchedAny = true;
            // Leaves the switch, not the scan. No argument is fetched, since a suppressed field
            // has none.
            if (suppress) break;
            if (conversion == 'p') {
                *va_arg(args, void**) = reinterpret_cast<void*>(std::strtoull(text.c_str(), nullptr, 16));
            } else if (conversion == 'd' || conversion == 'i') {
                storeSigned(args, size, std::strtoll(text.c_str(), nullptr, usedBase));
            } else {
                storeUnsigned(args, size, std::strtoull(text.c_str(), nullptr, usedBase));
            }
            ++assigned;
            break;
        }
        case 'e':
        case 'E':
        case 'f':
        case 'F':
        case 'g':
        case 'G':
        case 'a':
        case 'A': {
            std::string text;
            if (!scanFloat(in, width > 0 && width < 99 ? width : 99, text))
                return in.readError ? -1 : assigned;
            matchedAny = true;
            if (suppress) break;
            // Scanning writes through pointers, so float and double must be told apart: "%f"
            // stores a float, "%lf" a double.
            if (size == Size::LongDouble)
                *va_arg(args, long double*) = std::strtold(text.c_str(), nullptr);
            else if (size == Size::Long)
                *va_arg(args, double*) = std::strtod(text.c_str(), nullptr);
            else
                *va_arg(args, float*) = std::strtof(text.c_str(), nullptr);
            ++assigned;
            break;
        }
        case 's':
        case 'c':
        case '[': {
            // The three text conversions share one loop and differ in which bytes belong, the
            // default limit and the terminator.
            bool member[256];
            if (conversion == '[') {
                f = parseSet(f, member);
            } else {
                for (int i = 0; i < 256; ++i)
                    member[i] = conversion == 'c' || !isSpace(i);
            }
            // -1 means no limit. With a width of n the caller's buffer needs n + 1 bytes for "%s"
            // and "%[", but n for "%c", which writes no terminator.
            const int limit = width > 0 ? width : (conversion == 'c' ? 1 : -1);
            char* out = suppress ? nullptr : va_arg(args, char*);
            int count = 0;
            int c = 0;
            while (limit < 0 || count < limit) {
                c = in.get();
                if (c < 0 || !member[c]) break;
                if (out) out[count] = static_cast<char>(c);
                ++count;
            }
            // Below the limit, c is the byte that stopped the loop and goes back. At the limit it
            // is already stored: "%3s" on "abcdef" keeps "abc" and has not read the "d".
            if (limit < 0 || count < limit) in.unget(c);
            if (count == 0) {
                if (in.readError || (c < 0 && !matchedAny)) return -1;
                return assigned;
            }
            if (in.readError) return -1;
            matchedAny = true;
            if (out && conversion != 'c') out[count] = 0;
            if (out) ++assigned;
            break;
        }
        default:
            return in.readError ? -1 : assigned;
        }
    }
    return in.readError ? -1 : assigned;
}

} // namespace

int scanStream(CInStream* stream, const char* format, ...) {
    if (!stream || !format) return -1;
    va_list args;
    va_start(args, format);
    int result = vscanStream(stream, format, args);
    va_end(args);
    return result;
}

// Any failure ends the call at once with the stream's own code, after va_end.
int printStream(COutStream* stream, const char* format, ...) {
    if (!stream || !format) return -1;
    va_list args;
    va_start(args, format);
    int total = 0;
    const char* f = format;
    // A plain memory stream takes a run of text with room for it in one copy, as byte by byte.
    COutStreamMemory* memory =
        typeid(*stream) == typeid(COutStreamMemory) ? static_cast<COutStreamMemory*>(stream) : nullptr;
    // Writes one conversion's characters (at most 2047); the stream's answer.
    auto emit = [&](const char* text, int count) {
        // snprintf answers the length it wanted, not what it stored, so a 3000-character string
        // must be cut to the 2047 in the buffer. A formatting error (negative) writes nothing.
        count = count < 0 ? 0 : count > 2047 ? 2047 : count;
        const int result = stream->write(text, count);
        if (result >= 0) total += result;
        return result;
    };
    while (*f) {
        if (*f != '%' && memory) {
            const char* end = f;
            while (*end && *end != '%')
                ++end;
            const int run = static_cast<int>(end - f);
            // Without room, f stays put and one byte goes through put. The test is repeated for
            // the rest of the run, which can go in one copy once there is room.
            if (memory->room() - memory->tell() >= run) {
                memory->write(f, run);
                f = end;
                total += run;
                continue;
            }
        }
        if (*f != '%') {
            int result = stream->put(static_cast<unsigned char>(*f++));
            if (result != 0) {
                va_end(args);
                return result;
            }
            ++total;
            continue;
        }
        if (f[1] == '%') {
            int result = stream->put('%');
            f += 2;
            if (result != 0) {
                va_end(args);
                return result;
            }
            ++total;
            continue;
        }
        char buffer[2048];
        // The quick "%s" points this at the argument itself and saves a copy; other conversions
        // leave it on the buffer.
        const char* out = buffer;
        int n = 0;
        // A bare conversion (no flag, width, precision or length) of the common kinds is formatted here
        // without the C library's format parser: the same characters, for a fraction of the time.
        const char quick = f[1];
        if (quick == 'd' || quick == 'i' || quick == 's' || quick == 'f' || quick == 'g') {
            f += 2;
            if (quick == 's') {
                const char* text = va_arg(args, const char*);
                out = text ? text : "(null)";
                // The bound stops the walk through a long string at 2047, the limit emit applies.
                n = static_cast<int>(strnlen(out, sizeof buffer - 1));
            } else if (quick == 'd' || quick == 'i') {
                // to_chars writes no terminator; the length comes from the returned end pointer.
                n = static_cast<int>(std::to_chars(buffer, buffer + sizeof buffer, va_arg(args, int)).ptr -
                                     buffer);
            } else {
                const double value = va_arg(args, double);
                // std::to_chars with a precision writes what printf writes for %f and %g (finite values).
                std::to_chars_result done{};
                // Infinities and NaN leave done.ptr null and so take the snprintf branch below.
                // The 6 is printf's default precision.
                if (std::isfinite(value))
                    done = std::to_chars(buffer, buffer + sizeof buffer - 1, value,
                                         quick == 'f' ? std::chars_format::fixed : std::chars_format::general,
                                         6);
                if (done.ptr && done.ec == std::errc())
                    n = static_cast<int>(done.ptr - buffer);
                else
                    n = std::snprintf(buffer, sizeof buffer, quick == 'f' ? "%f" : "%g", value);
            }
            if (const int result = emit(out, n); result < 0) {
                va_end(args);
                return result;
            }
            continue;
        }
        // Collect one conversion (flags, width, precision, length, type); "*" widths come from the arguments.
        std::string spec = "%";
        ++f;
        while (*f == '-' || *f == '+' || *f == ' ' || *f == '#' || *f == '0')
            spec += *f++;
        auto number = [&]() {
            if (*f == '*') {
                // The value becomes digits in the spec, so snprintf later needs just the converted
                // argument: "%*d" with 5 and 42 runs as "%5d" with 42. A width of -5 gives "%-5d",
                // left-aligned as in printf.
                spec += std::to_string(va_arg(args, int));
                ++f;
            }
            while (*f >= '0' && *f <= '9')
                spec += *f++;
        };
        number();
        if (*f == '.') {
            spec += *f++;
            number();
        }
        // The modifier goes into the spec as text and is also tracked here, because va_arg has to
        // fetch the type that snprintf will expect.
        Size size = Size::Default;
        while (*f == 'h' || *f == 'l' || *f == 'L' || *f == 'q' || *f == 'j' || *f == 'z' || *f == 't') {
            if (*f == 'h')
                size = size == Size::Short ? Size::Char : Size::Short;
            else if (*f == 'l')
                size = size == Size::Long ? Size::LongLong : Size::Long;
            else if (*f == 'L')
                size = Size::LongDouble;
            else
                size = Size::LongLong;
            spec += *f++;
        }
        const char conversion = *f;
        if (!conversion) break;
        spec += *f++;
        switch (conversion) {
        case 'd':
        case 'i':
        case 'c':
            // char and short arguments arrive promoted to int, so the h sizes share the last
            // branch.
            if (size == Size::LongLong)
                n = std::snprintf(buffer, sizeof buffer, spec.c_str(), va_arg(args, long long));
            else if (size == Size::Long)
                n = std::snprintf(buffer, sizeof buffer, spec.c_str(), va_arg(args, long));
            else
                n = std::snprintf(buffer, sizeof buffer, spec.c_str(), va_arg(args, int));
            break;
        case 'u':
        case 'o':
        case 'x':
        case 'X':
            if (size == Size::LongLong)
                n = std::snprintf(buffer, sizeof buffer, spec.c_str(), va_arg(args, unsigned long long));
            else if (size == Size::Long)
                n = std::snprintf(buffer, sizeof buffer, spec.c_str(), va_arg(args, unsigned long));
            else
                n = std::snprintf(buffer, sizeof buffer, spec.c_str(), va_arg(args, unsigned int));
            break;
        case 'e':
        case 'E':
        case 'f':
        case 'F':
        case 'g':
        case 'G':
        case 'a':
        case 'A':
            if (size == Size::LongDouble) {
                n = std::snprintf(buffer, sizeof buffer, spec.c_str(), va_arg(args, long double));
            } else {
                n = std::snprintf(buffer, sizeof buffer, spec.c_str(), va_arg(args, double));
            }
            break;
        case 's': {
            const char* text = va_arg(args, const char*);
            n = std::snprintf(buffer, sizeof buffer, spec.c_str(), text ? text : "(null)");
            break;
        }
        case 'p':
            n = std::snprintf(buffer, sizeof buffer, spec.c_str(), va_arg(args, void*));
            break;
        case 'n':
            *va_arg(args, int*) = total;
            continue;
        // An unknown letter writes nothing and fetches no argument.
        default:
            n = 0;
            break;
        }
        if (const int result = emit(out, n); result < 0) {
            va_end(args);
            return result;
        }
    }
    va_end(args);
    return total;
}

// Reads up to and including the newline, which is not stored. Carriage returns are dropped
// wherever they stand. With size 4, "abcdef" and a newline gives "abc" and 3, and the next call
// starts on the following line.
int readStreamLine(CInStream* stream, char* buffer, int size) {
    if (!stream || !buffer || size <= 0) return -2;
    int stored = 0;
    bool readAny = false;
    for (;;) {
        int c = stream->get();
        if (c == -2) {
            buffer[0] = 0;
            return -2;
        }
        if (c == -1) {
            // Tells the end from an unfinished last line: text without a newline is still returned
            // once, and the next call gives -1. An empty line gives 0.
            if (!readAny) {
                buffer[0] = 0;
                return -1;
            }
            break;
        }
        readAny = true;
        if (c == '\n') break;
        if (c == '\r') continue;
        if (stored < size - 1) buffer[stored++] = static_cast<char>(c);
    }
    buffer[stored] = 0;
    return stored;
}

// Counts newlines, so a last line without one gives -1. A count of 0 or less reads nothing and is
// returned as it is.
int skipStreamLines(CInStream* stream, int count) {
    if (!stream) return -2;
    for (int lines = 0; lines < count;) {
        int c = stream->get();
        if (c == -2) return -2;
        if (c == -1) return -1;
        if (c == '\n') ++lines;
    }
    return count;
}

int skipStreamSpace(CInStream* stream) {
    if (!stream) return -2;
    int c = stream->get();
    if (c < 0) return c; // nothing at all to skip: the end (-1) or the error
    while (c >= 0 && isSpace(c))
        c = stream->get();
    if (c < 0) return c == -1 ? 0 : c; // white space up to the end
    // The first other byte must go back for the next reader; if the stream refuses it, the byte
    // would be lost, hence the error.
    return stream->unget(c) ? 0 : -2;
}
