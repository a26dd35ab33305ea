/*
 * Reads the set file's text a line at a time and turns value lines into numbers and names. Each
 * value reader clears textLine_, has readLine put the next non-blank line into text_, and parses
 * that; a line that does not fit goes to mismatch, which reports it and gives false. Outputs are
 * written only after the parse has succeeded, though the line is consumed either way. afterValue_
 * tells comment() whether a value read came just before it.
 */
#include "core/set/set_text.h"

#include "core/base/console.h"
#include "support/stream/stream.h"

#include <cstdio>
#include <cstring>

namespace {
// Longer value lines are cut here; what follows on the line is skipped.
constexpr size_t kMaxValueLine = 4096;

// The result is terminated whenever size is positive: size 40 with 50 characters keeps 39 and the
// zero.
void copyCut(char* out, int size, const char* text, size_t length) {
    if (size <= 0) return;
    const size_t keep = length < static_cast<size_t>(size - 1) ? length : static_cast<size_t>(size - 1);
    std::memcpy(out, text, keep);
    out[keep] = 0;
}
} // namespace

CSetText::CSetText(CInStream* in, const char* fileName) : in_(in), fileName_(fileName ? fileName : "") {}

// Drops one line whatever it holds. Straight after another comment no white space is skipped, so a
// blank line then counts as the comment itself.
void CSetText::comment() {
    // After a value the format's newline has skipped the white space that follows it, blank lines too.
    if (afterValue_) {
        // Peeking leaves the comment's first character unread, and newlines skipped here must
        // still be counted for the messages.
        for (int c = in_->peek(); c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
             c = in_->peek()) {
            in_->get();
            if (c == '\n') ++line_;
        }
    }
    afterValue_ = false;
    for (;;) {
        const int c = in_->get();
        if (c < 0) return;
        if (c == '\n') {
            ++line_;
            return;
        }
    }
}

bool CSetText::atEnd() {
    return in_->peek() < 0;
}

// False only when the input ends before any text; a last line without a newline still counts.
bool CSetText::readLine() {
    afterValue_ = true;
    int c;
    for (;;) {
        c = in_->get();
        if (c < 0) return false;
        if (c == '\n') {
            ++line_;
            continue;
        }
        if (c != ' ' && c != '\t' && c != '\r' && c != '\v' && c != '\f') break;
    }
    text_.clear();
    // Taken before the closing newline advances line_, so a message names the line that holds the
    // text.
    textLine_ = line_;
    while (c >= 0 && c != '\n') {
        // Characters past the limit are still consumed, so the next read starts on a fresh line.
        if (text_.size() < kMaxValueLine) text_.push_back(static_cast<char>(c));
        c = in_->get();
    }
    if (c == '\n') ++line_;
    while (!text_.empty() && (text_.back() == '\r' || text_.back() == ' ' || text_.back() == '\t'))
        text_.pop_back();
    return true;
}

// textLine_ is still 0 when readLine found no text, which selects the "ends early" message.
bool CSetText::mismatch() {
    if (gConsole) {
        if (textLine_ > 0)
            gConsole->printf("%s line %d: unexpected text\n", fileName_.c_str(), textLine_);
        else
            gConsole->printf("%s: ends early\n", fileName_.c_str());
    }
    return false;
}

// The format must end in %n, which tells how far to advance p. "1, 2" passes because the
// conversion skips leading white space, but "1 ,2" fails the comma test. Text after the last value
// is ignored. count must not exceed kMaxLineValues, the size of read, since the copy takes count
// entries.
template <class T> bool CSetText::values(T* out, int count, const char* format) {
    textLine_ = 0;
    if (!readLine()) return mismatch();
    T read[kMaxLineValues] = {};
    const char* p = text_.c_str();
    for (int i = 0; i < count && i < kMaxLineValues; ++i) {
        if (i > 0) {
            if (*p != ',') return mismatch();
            ++p;
        }
        int used = 0;
        if (std::sscanf(p, format, &read[i], &used) != 1) return mismatch();
        p += used;
    }
    std::memcpy(out, read, sizeof(T) * static_cast<size_t>(count));
    return true;
}

bool CSetText::ints(int* out, int count) {
    return values(out, count, "%d%n");
}

bool CSetText::floats(float* out, int count) {
    return values(out, count, "%f%n");
}

// Keeps the first word only: "a b" gives "a" here and "a b" from restOfLine.
bool CSetText::name(char* out, int size) {
    textLine_ = 0;
    if (!readLine()) return mismatch();
    const size_t length = std::strcspn(text_.c_str(), " \t\r\v\f");
    copyCut(out, size, text_.c_str(), length);
    return true;
}

bool CSetText::restOfLine(char* out, int size) {
    textLine_ = 0;
    if (!readLine()) return mismatch();
    copyCut(out, size, text_.c_str(), text_.size());
    return true;
}

bool CSetText::intName(int* value, char* out, int size) {
    textLine_ = 0;
    if (!readLine()) return mismatch();
    int v = 0, used = 0;
    // Without the comma sscanf still returns 1 but never reaches %n, so used stays 0; "5 door" is
    // refused that way, while "5,door" gives 5 and "door".
    if (std::sscanf(text_.c_str(), "%d,%n", &v, &used) != 1 || used == 0) return mismatch();
    const char* p = text_.c_str() + used;
    p += std::strspn(p, " \t");
    const size_t length = std::strcspn(p, " \t\r\v\f");
    // A number and comma with no name after them is a mismatch.
    if (length == 0) return mismatch();
    *value = v;
    copyCut(out, size, p, length);
    return true;
}

bool CSetText::floatIntName(float* f, int* i, char* out, int size) {
    textLine_ = 0;
    if (!readLine()) return mismatch();
    float a = 0;
    int b = 0, used = 0;
    // Two conversions are expected, and used again proves the second comma: "0.5,3,lamp" passes,
    // "0.5,3" does not.
    if (std::sscanf(text_.c_str(), "%f,%d,%n", &a, &b, &used) != 2 || used == 0) return mismatch();
    const char* p = text_.c_str() + used;
    p += std::strspn(p, " \t");
    const size_t length = std::strcspn(p, " \t\r\v\f");
    if (length == 0) return mismatch();
    *f = a;
    *i = b;
    copyCut(out, size, p, length);
    return true;
}

bool CSetText::floatName(float* f, char* out, int size) {
    textLine_ = 0;
    if (!readLine()) return mismatch();
    float a = 0;
    int used = 0;
    // The same comma check as in intName, with a float in front.
    if (std::sscanf(text_.c_str(), "%f,%n", &a, &used) != 1 || used == 0) return mismatch();
    const char* p = text_.c_str() + used;
    p += std::strspn(p, " \t");
    const size_t length = std::strcspn(p, " \t\r\v\f");
    if (length == 0) return mismatch();
    *f = a;
    copyCut(out, size, p, length);
    return true;
}

bool CSetText::floatIntFloatFloat(float* a, int* b, float* c, float* d) {
    textLine_ = 0;
    if (!readLine()) return mismatch();
    float va = 0, vc = 0, vd = 0;
    int vb = 0;
    // No %n here, so text after the fourth number is ignored.
    if (std::sscanf(text_.c_str(), "%f,%d,%f,%f", &va, &vb, &vc, &vd) != 4) return mismatch();
    *a = va;
    *b = vb;
    *c = vc;
    *d = vd;
    return true;
}

bool CSetText::quotedNameCount(int* count) {
    textLine_ = 0;
    if (!readLine()) return mismatch();
    int n = 0, used = 0;
    if (text_.empty() || text_[0] != '"') return mismatch();
    const size_t close = text_.find('"', 1);
    // close == 1 means an empty name between the quotes, which is refused.
    if (close == std::string::npos || close == 1) return mismatch();
    // The name is discarded and the comma must follow the quote directly: "lamp",4 gives 4.
    if (std::sscanf(text_.c_str() + close + 1, ",%d%n", &n, &used) != 1) return mismatch();
    *count = n;
    return true;
}
