/*
 * Keeps a numbered list of texture names, read from and written to text files, and hands entries
 * to the renderer by number. load builds the .tex file name, reads the file into memory and gives
 * the text to parse, which fills the entries and values; save writes the same layout back. parse
 * reports a problem as text, and load turns that text into a fatal error. selectTexture and
 * precache pass addresses inside the list's own array to CVR::texture.
 */
#include "engine/render/texture_list.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/base/fatal.h"
#include "engine/file/file.h"
#include "engine/render/renderer.h"

CTextureList gTextureList;

namespace {

// The name with everything from its first '.' replaced by ".tex"; false when it has no '.'.
bool texFileName(const char* name, char* out) {
    // The first dot decides, so "a.b.txt" becomes "a.tex".
    const char* dot = std::strchr(name, '.');
    if (!dot) return false;
    // Five bytes stay free for ".tex" and its terminator, so a longer stem is cut.
    const size_t stem = std::min<size_t>(static_cast<size_t>(dot - name), kMaxPath - 5);
    std::memcpy(out, name, stem);
    std::memcpy(out + stem, ".tex", 5);
    return true;
}

// Works between two pointers, because the bytes load reads from the file have no terminator.
class CTexReader {
  public:
    CTexReader(const char* text, size_t size) : at_(text), end_(text + size) {}

    void skipBlanks() {
        while (at_ < end_ && std::isspace(static_cast<unsigned char>(*at_)))
            ++at_;
    }
    // One blank-delimited word; false at the end of the text.
    bool word(std::string& out) {
        skipBlanks();
        const char* start = at_;
        // A zero byte stops a word and is not a blank, so each later call returns false there: it
        // ends the text.
        while (at_ < end_ && !std::isspace(static_cast<unsigned char>(*at_)) && *at_ != 0)
            ++at_;
        out.assign(start, at_);
        return !out.empty();
    }

  private:
    const char* at_;
    const char* end_;
};

// A decimal integer with an optional sign at the start of the text, as the C library reads it (0 when
// none; out-of-range values are held at the int limits).
bool readInt(const std::string& text, int32_t& out) {
    const char* start = text.c_str();
    char* end = nullptr;
    long long value = std::strtoll(start, &end, 10);
    if (end == start) {
        out = 0;
        return false;
    }
    out = static_cast<int32_t>(std::max<long long>(INT_MIN, std::min<long long>(INT_MAX, value)));
    return true;
}

} // namespace

std::string CTextureList::parse(const char* text, size_t size) {
    CTexReader reader(text, size);
    std::string word;
    int32_t n = 0;
    if (!reader.word(word) || !readInt(word, n)) return "no entry count";
    if (n < 0 || n > kTextureListSize) return "entry count " + std::to_string(n) + " outside 0 to 1000";
    // A count written straight before the first name ("3abc") leaves the name as the next word.
    const size_t digits = std::strspn(word.c_str() + (word[0] == '-' || word[0] == '+'), "0123456789") +
                          (word[0] == '-' || word[0] == '+');
    // For "3abc" one digit is skipped and "abc" waits as the first name; for "12" nothing is left
    // and the first name comes from the reader.
    std::string pending = word.substr(digits);
    for (int i = 0; i < n; ++i) {
        if (!pending.empty())
            word.swap(pending), pending.clear();
        else if (!reader.word(word))
            return "the file ends after " + std::to_string(i) + " of " + std::to_string(n) + " entries";
        int32_t value = 0;
        // "STONE,5" gives the name STONE and the value 5. With no comma, or no number after it,
        // the value is 0.
        const size_t comma = word.find(',');
        if (comma != std::string::npos) {
            readInt(word.substr(comma + 1), value);
            word.resize(comma);
        }
        if (word.size() > sizeof entries[i].name - 1)
            return "texture name \"" + word + "\" over 15 characters";
        STextureHandle& entry = entries[i];
        // Clearing the whole field first supplies the terminator and removes the tail of a longer
        // old name.
        std::memset(entry.name, 0, sizeof entry.name);
        for (size_t c = 0; c < word.size(); ++c)
            entry.name[c] = static_cast<char>(std::toupper(static_cast<unsigned char>(word[c])));
        entry.hint = 0;
        values[i] = value;
    }
    // Set only after the last entry has parsed, so a failed parse keeps the old count.
    count = n;
    for (int i = n; i < kTextureListSize; ++i)
        values[i] = 0;
    return "";
}

void CTextureList::load(const char* name) {
    char fileName[kMaxPath];
    if (!texFileName(name, fileName)) FATAL("CTextureList::load - No extension found");
    std::FILE* file = openFile("data", fileName, "rb");
    if (!file) FATAL("CTextureList::load - Bad filename!");
    const int64_t size = getFileSize("data", fileName);
    // At most 1 MiB is read. A negative size gives an empty buffer, which parse rejects for having
    // no count.
    std::vector<char> text(static_cast<size_t>(std::max<int64_t>(0, std::min<int64_t>(size, 1 << 20))));
    const size_t got = std::fread(text.data(), 1, text.size(), file);
    std::fclose(file);
    const std::string problem = parse(text.data(), got);
    if (!problem.empty()) FATAL("CTextureList::load - Bad texture list %s: %s", fileName, problem.c_str());
}

void CTextureList::save(const char* name) {
    char fileName[kMaxPath];
    if (!texFileName(name, fileName)) FATAL("CTextureList::save - No extension found");
    std::string text = std::to_string(count) + "\n";
    for (int i = 0; i < count && i < kTextureListSize; ++i) {
        char line[64];
        // The precision bounds the read of a name to 16 bytes even if the field has no terminator.
        std::snprintf(line, sizeof line, "%.16s,%d\n", entries[i].name, values[i]);
        text += line;
    }
    if (!writeFileReplacing("data", fileName, text.data(), static_cast<int>(text.size())))
        FATAL("CTextureList::save - Bad filename!");
}

void CTextureList::selectTexture(int32_t n) {
    // The mask also turns a negative n into 0 to 4095, so one upper test is enough: 0x1005 selects
    // entry 5.
    const int index = n & 0xFFF;
    if (index >= count) return;
    CVR::texture(&entries[index]);
}

void CTextureList::precache() {
    for (int i = 0; i < count; ++i)
        CVR::texture(&entries[i]);
}
