// Reading the script file into raw and prepared lines, and the dialogue database.
#include "core/base/fatal.h"
#include "core/event/event_context.h"
#include "core/script/script.h"
#include "core/script/script_context.h"
#include "engine/file/file.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <strings.h>

namespace {

bool isSpace(char c) {
    // The cast matters for accented letters: std::isspace is undefined for the negative values a
    // signed char would pass.
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// The whole file through the file layer; false when it cannot be read.
bool readWorldFile(const char* name, int size, std::unique_ptr<char[]>& data) {
    std::FILE* file = openFile("world", name, "rb");
    if (!file) return false;
    // One byte more than the file, for the closing zero set below.
    data.reset(new char[static_cast<size_t>(size) + 1]);
    size_t got = std::fread(data.get(), 1, static_cast<size_t>(size), file);
    std::fclose(file);
    // A short read counts as a failure, so size must be the file's exact length or less.
    if (got != static_cast<size_t>(size)) return false;
    data[static_cast<size_t>(size)] = 0;
    return true;
}

// The file-name part of a path: no directory, no extension.
void baseName(const char* path, char* out, int size) {
    const char* start = path;
    for (const char* p = path; *p; ++p)
        if (*p == '\\' || *p == '/' || *p == ':') start = p + 1;
    // The dot is looked for only after the last separator, so a dot in a directory name does no
    // harm: "v1.2\hello.wav" gives "hello", and "a.b.wav" gives "a.b".
    const char* dot = std::strrchr(start, '.');
    int length = dot ? static_cast<int>(dot - start) : static_cast<int>(std::strlen(start));
    // A name that is too long is cut without notice to leave room for the closing zero.
    if (length >= size) length = size - 1;
    std::memcpy(out, start, static_cast<size_t>(length));
    out[length] = 0;
}

// Copies [begin, end) trimmed of white space; false when it does not fit.
bool copyTrimmed(const char* begin, const char* end, char* out, size_t size) {
    while (begin < end && isSpace(*begin))
        ++begin;
    while (end > begin && isSpace(end[-1]))
        --end;
    // Equal length is refused too, because the closing zero needs a byte of its own.
    if (static_cast<size_t>(end - begin) >= size) return false;
    std::memcpy(out, begin, static_cast<size_t>(end - begin));
    out[end - begin] = 0;
    return true;
}

// One record from p (white space already skipped); false when it does not parse or a field is too long.
bool parseRecord(const char*& p, const char* end, SDialogRecord& record) {
    // A record is one line of key, speaker and text. Only the first two commas separate fields, so
    // the text may hold more: "vo\hello.wav, Bob, Well, come in." gives "hello", "Bob" and "Well,
    // come in."
    const char* lineEnd = p;
    while (lineEnd < end && *lineEnd != '\n')
        ++lineEnd;
    const char* comma = static_cast<const char*>(std::memchr(p, ',', static_cast<size_t>(lineEnd - p)));
    if (!comma) return false;
    char key[sizeof record.key];
    if (!copyTrimmed(p, comma, key, sizeof key)) return false;
    baseName(key, record.key, sizeof record.key);
    const char* q = comma + 1;
    while (q < lineEnd && isSpace(*q))
        ++q;
    const char* speakerEnd = static_cast<const char*>(std::memchr(q, ',', static_cast<size_t>(lineEnd - q)));
    if (!speakerEnd) return false;
    if (!copyTrimmed(q, speakerEnd, record.speaker, sizeof record.speaker)) return false;
    if (!copyTrimmed(speakerEnd + 1, lineEnd, record.text, sizeof record.text)) return false;
    // Moves the caller's position only on success, and leaves it on the line end, which dbLoadText
    // skips as white space before the next record.
    p = lineEnd;
    return true;
}

} // namespace

void CScript::clear() {
    lines.clear();
    rawLines.clear();
    dialog.clear();
}

// A script that is missing, empty or unreadable still returns 1, with no lines and no dialogue. 0
// comes only from loadText, after it has shown an error box.
int CScript::load(const char* fileName) {
    clear();
    int size = getFileSize("world", fileName);
    if (size <= 0) return 1;
    std::unique_ptr<char[]> data;
    if (!readWorldFile(fileName, size, data)) return 1;
    char base[260];
    // Four bytes are held back for the ".txt" appended next: at most 255 characters, 4 more and
    // the closing zero fill the 260.
    baseName(fileName, base, sizeof base - 4);
    std::strcat(base, ".txt");
    dbLoad(base);
    return loadText(fileName, data.get(), size);
}

int CScript::loadText(const char* fileName, const char* data, int size) {
    // The dialogue is left alone here, since load fills it before this call; the error paths below
    // use clear() and drop it as well.
    lines.clear();
    rawLines.clear();
    std::string raw;
    // Runs one step past the data with an added line end, so a last line without its own is still
    // stored: "a\nb" and "a\nb\n" both give two lines.
    for (int i = 0; i <= size; ++i) {
        char c = i < size ? data[i] : '\n';
        if (i < size && c == 0) {
            char text[400];
            std::snprintf(text, sizeof text,
                          "Probable non-text file %s detected near line %d.  Cannot use script.", fileName,
                          rawLines.getCount() + 1);
            scriptContext()->errorBox(text);
            clear();
            return 0;
        }
        // Dropped so that files with CR LF and plain LF line ends give the same raw lines.
        if (c == '\r') continue;
        if (c != '\n') {
            raw += c;
            continue;
        }
        if (i == size && raw.empty()) break; // the text ended with a line end
        // Blank lines are stored too, which keeps a raw line's index one below its line number in
        // the file.
        rawLines.add(raw.c_str());
        raw.clear();
    }
    return prepare(fileName);
}

int CScript::prepare(const char* fileName) {
    for (int n = 0; n < rawLines.getCount(); ++n) {
        const char* text = rawLines.get(n);
        while (*text && isSpace(*text))
            ++text;
        // The first "//" ends the line wherever it stands, even between quotes.
        const char* end = std::strstr(text, "//");
        if (!end) end = text + std::strlen(text);
        while (end > text && isSpace(end[-1]))
            --end;
        if (end == text) continue;
        // kScriptLineSize counts a closing zero, so the longest line allowed is one character
        // less, as the message says.
        if (end - text >= kScriptLineSize) {
            char message[400];
            std::snprintf(message, sizeof message,
                          "Line %d of script %s is longer than %d characters.  Cannot use script.", n + 1,
                          fileName, kScriptLineSize - 1);
            scriptContext()->errorBox(message);
            clear();
            return 0;
        }
        try {
            lines.push_back({n + 1, std::string(text, static_cast<size_t>(end - text))});
        } catch (const std::bad_alloc&) {
            FATAL("Out of memory loading script at line %d", n + 1);
        }
    }
    reset();
    return 1;
}

// A missing or empty database just leaves the dialogue empty, but one that has a size and cannot
// be read is fatal.
void CScript::dbLoad(const char* fileName) {
    dialog.clear();
    int size = getFileSize("world", fileName);
    if (size <= 0) return;
    std::unique_ptr<char[]> data;
    if (!readWorldFile(fileName, size, data)) FATAL("Can't open world\\%s", fileName);
    dbLoadText(fileName, data.get(), size);
}

void CScript::dbLoadText(const char* fileName, const char* data, int size) {
    dialog.clear();
    const char* p = data;
    const char* end = data + size;
    for (int index = 0;; ++index) {
        while (p < end && isSpace(*p))
            ++p;
        if (p >= end) break;
        SDialogRecord record{};
        // A zero byte after the last record's text is no end mark: parsing stops at it, and a
        // record that starts at it or runs up to it is a fatal error.
        const char* zero = static_cast<const char*>(std::memchr(p, 0, static_cast<size_t>(end - p)));
        const char* recordEnd = zero ? zero : end;
        if (!parseRecord(p, recordEnd, record) || (zero && p == zero))
            FATAL("SCScipt::dbLoad - error parsing %s record %d", fileName, index);
        // A duplicate is reported but still added. dbFind returns the first match, so the earlier
        // record is the one found.
        if (dbFind(record.key) >= 0) {
            char text[300];
            std::snprintf(text, sizeof text, "Warning! Duplicate wav string %s detected in %s", record.key,
                          fileName);
            scriptContext()->errorBox(text);
        }
        CEventContext* context = eventContext();
        char name[sizeof record.soundFile];
        std::snprintf(name, sizeof name, "%s.wav", record.key);
        // Tries the key with .wav, then with .mp3, and falls back to the bare key when neither has
        // a size. The bare name is stored without a check of its own.
        if (context->fileSize("sound", name) < 0) std::snprintf(name, sizeof name, "%s.mp3", record.key);
        if (context->fileSize("sound", name) < 0) std::snprintf(name, sizeof name, "%s", record.key);
        std::memcpy(record.soundFile, name, sizeof name);
        try {
            dialog.push_back(record);
        } catch (const std::bad_alloc&) {
            FATAL("SCScipt::dbLoad - out of memory");
        }
    }
}

// Directory, extension and letter case of the key are ignored, so "vo\Hello.wav" finds the record
// "hello". Returns its index in dialog, or -1.
int CScript::dbFind(const char* key) const {
    char name[260];
    baseName(key, name, sizeof name);
    for (size_t i = 0; i < dialog.size(); ++i)
        if (strcasecmp(dialog[i].key, name) == 0) return static_cast<int>(i);
    return -1;
}
