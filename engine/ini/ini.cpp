/*
 * Reads and writes key=value lines below [section] headers of a text file, reopening the file for
 * each access, so no contents are held in memory between calls. A read scans for the header, then
 * for the key, and falls back to the caller's default. A write first finds the key's line index,
 * then copies the file piece by piece into a replacement with that line changed or added. The
 * typed accessors turn their variable into text, send it through the string calls and parse the
 * result back.
 */
#include "engine/ini/ini.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/base/fatal.h"
#include "engine/file/file.h"
#include "platform/replace_file.h"

cIni gIni;

namespace {

constexpr int kPiece = 255; // fgets reads at most 254 characters of a line at a time

// Reads one piece of a line: up to and including its newline, at most 254 characters. Bytes are
// kept as they are, zero bytes included, so copied lines stay byte for byte.
bool readPiece(std::FILE* file, std::string& piece) {
    piece.clear();
    int c;
    // The size test comes before fgetc, so a full piece leaves the next character in the stream.
    // Pieces therefore break where fgets breaks them, which keeps the indexes here equal to those
    // FindLineNumberOfVariable counts.
    while (piece.size() < kPiece - 1 && (c = std::fgetc(file)) != EOF) {
        piece += static_cast<char>(c);
        if (c == '\n') break;
    }
    return !piece.empty();
}

// A line piece without its line end ("\n", or "\r\n" from files written elsewhere).
std::string stripLineEnd(std::string text) {
    // The newline goes first, because the carriage return is the last character only once it is
    // gone: "a=1\r\n" becomes "a=1".
    if (!text.empty() && text.back() == '\n') text.pop_back();
    if (!text.empty() && text.back() == '\r') text.pop_back();
    return text;
}

// The whole line has to match, so a header with a blank after its bracket is not recognised.
bool isHeader(const std::string& line, const char* section) {
    return stripLineEnd(line) == std::string("[") + section + "]";
}

// The value when the line's part before its first "=" equals the key.
bool keyValue(const std::string& line, const char* key, std::string* value) {
    // The line "ab=c=d" matches the key "ab" alone and yields the value "c=d". Blanks around the
    // "=" belong to the key or the value.
    const size_t equals = line.find('=');
    if (equals == std::string::npos || line.compare(0, equals, key) != 0) return false;
    if (value) *value = stripLineEnd(line.substr(equals + 1));
    return true;
}

// A line break in a key, value or section name would split the entry in two on the next read.
bool breaksLine(const char* text) {
    return std::strpbrk(text, "\r\n") != nullptr;
}

} // namespace

// A file that does not open counts like a missing key. A stored value longer than the buffer is
// cut to size - 1 characters, while a default that long makes the call fail.
int cIni::getProfileString(const char* section, const char* key, const char* defaultText, char* buffer,
                           int size, const char* fileName) {
    if (!buffer || size <= 0) return 0;
    // Copied before the buffer is cleared, since callers such as getProfileInt pass one array as
    // both default and buffer.
    const std::string fallback = defaultText ? defaultText : "";
    std::string value;
    bool found = false;
    if (std::FILE* file = openDiskFile(fileName, "r")) {
        char line[kPiece];
        bool inSection = false;
        while (!inSection && std::fgets(line, sizeof line, file))
            inSection = isHeader(line, section);
        // The key search runs on to the end of the file, past later section headers.
        while (inSection && !found && std::fgets(line, sizeof line, file))
            found = keyValue(line, key, &value);
        std::fclose(file);
    }
    const std::string& text = found ? value : fallback;
    if (!found && fallback.size() >= static_cast<size_t>(size)) return 0;
    std::memset(buffer, 0, static_cast<size_t>(size));
    std::memcpy(buffer, text.data(), std::min(text.size(), static_cast<size_t>(size - 1)));
    return 1;
}

int cIni::getProfileInt(const char* section, const char* key, int defaultValue, const char* fileName) {
    char text[100];
    std::snprintf(text, sizeof text, "%d", defaultValue);
    if (!getProfileString(section, key, text, text, sizeof text, fileName)) FATAL("Bad ini read!");
    int value = defaultValue;
    // Stored text that does not begin with a number matches nothing, and the default stays.
    std::sscanf(text, "%d", &value);
    return value;
}

// The index counts pieces of at most 254 characters, so a longer line advances it more than once.
// Unlike a read, a file that does not open is fatal.
bool cIni::FindLineNumberOfVariable(int* writeFlag, const char* section, const char* key,
                                    const char* fileName, const char* value, int* lineIndex) {
    *writeFlag = 1;
    std::FILE* file = openDiskFile(fileName, "r");
    if (!file) FATAL("cIni::FindLineNumberOfVariable: Unable to open input");
    char line[kPiece];
    int index = 0;
    bool inSection = false, found = false;
    std::string stored;
    for (; !inSection && std::fgets(line, sizeof line, file); ++index)
        inSection = isHeader(line, section);
    for (; inSection && std::fgets(line, sizeof line, file); ++index) {
        if (keyValue(line, key, &stored)) {
            found = true;
            break;
        }
    }
    std::fclose(file);
    if (!found) return false;
    if (stored == (value ? value : "")) *writeFlag = 0;
    if (lineIndex) *lineIndex = index;
    return true;
}

int cIni::writeProfileString(const char* section, const char* key, const char* value, const char* fileName) {
    // An "=" in the key is refused because keyValue splits at the first one. An empty value is
    // accepted.
    if (!section || !key || !value || !key[0] || std::strchr(key, '=') || breaksLine(key) ||
        breaksLine(value) || breaksLine(section))
        return 0;
    int writeFlag = 1, keyLine = -1;
    const bool found = FindLineNumberOfVariable(&writeFlag, section, key, fileName, value, &keyLine);
    if (found && !writeFlag) return 1;

    const std::string hostPath = resolveDataPath(CDataPath::normalize(fileName));
    std::FILE* in = std::fopen(hostPath.c_str(), "r");
    if (!in) FATAL("cIni::writeProfileString: Unable to open input");
    std::string tempPath = hostPath;
    // Only the last character changes, so "morvale.ini" is written as "morvale.inx" in the same
    // folder, where a rename can put it in place.
    tempPath.back() = 'x';
    // Written beside the file, synced and renamed over it, the folder synced: a cut write or a full
    // disk keeps the old settings.
    platform::ReplacingFile replacing(hostPath, tempPath);
    std::FILE* out = replacing.stream();
    if (!out) {
        std::fclose(in);
        FATAL("cIni::writeProfileString: Unable to open output");
    }
    std::string line;
    bool lineOpen = false; // the last piece copied did not end its line
    auto writeKeyLine = [&]() {
        // Without this newline the entry would be glued to a last line that had none.
        if (lineOpen) std::fputc('\n', out);
        std::fprintf(out, "%s=%s\n", key, value);
        lineOpen = false;
    };
    bool headerSeen = false;
    for (int index = 0; readPiece(in, line); ++index) {
        if (found && index == keyLine) {
            writeKeyLine();
            continue;
        }
        std::fwrite(line.data(), 1, line.size(), out);
        lineOpen = line.back() != '\n';
        // A new key goes directly below its header, not at the end of the section.
        if (!found && isHeader(line, section)) {
            headerSeen = true;
            writeKeyLine();
        }
    }
    if (!found && !headerSeen) {
        if (lineOpen) std::fputc('\n', out);
        std::fprintf(out, "[%s]\n", section);
        lineOpen = false;
        writeKeyLine();
    }
    // Closed before the commit, since some systems refuse to replace a file that is still open.
    std::fclose(in);
    return replacing.commit() ? 1 : 0;
}

CIniFile::CIniFile(const char* name, const char* sectionName) {
    setFileName(name);
    setSection(sectionName);
}

// Names over 255 characters are cut. Null leaves the name empty, which getString and setString
// treat as fatal.
void CIniFile::setFileName(const char* name) {
    std::snprintf(fileName, sizeof fileName, "%s", name ? name : "");
}

void CIniFile::setSection(const char* name) {
    std::snprintf(section, sizeof section, "%s", name ? name : "");
}

int CIniFile::getString(const char* key, char* buffer, int size) {
    if (!fileName[0]) FATAL("CIniFile::getString - filename not set!");
    if (!section[0]) FATAL("CIniFile::getString - section not set!");
    if (!buffer || size <= 0) return 0;
    // The current text is the default; it may fill the buffer without a terminator, and such a
    // default does not fit, so read it only within the buffer.
    const std::string current(buffer, strnlen(buffer, static_cast<size_t>(size)));
    return gIni.getProfileString(section, key, current.c_str(), buffer, size, fileName);
}

int CIniFile::setString(const char* key, const char* value) {
    if (!fileName[0]) FATAL("CIniFile::setString - filename not set!");
    if (!section[0]) FATAL("CIniFile::setString - section not set!");
    return gIni.writeProfileString(section, key, value, fileName);
}

void CIniFile::getInt(const char* key, int& variable) {
    char text[100];
    std::snprintf(text, sizeof text, "%d", variable);
    getString(key, text, sizeof text);
    std::sscanf(text, "%d", &variable);
}

void CIniFile::setInt(const char* key, int value) {
    char text[100];
    std::snprintf(text, sizeof text, "%d", value);
    setString(key, text);
}

void CIniFile::getFloat(const char* key, float& variable) {
    char text[100];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(variable));
    getString(key, text, sizeof text);
    std::sscanf(text, "%f", &variable);
}

// Six significant digits reach the file: 0.1234567 is stored as 0.123457.
void CIniFile::setFloat(const char* key, float value) {
    char text[100];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    setString(key, text);
}

void CIniFile::getDouble(const char* key, double& variable) {
    char text[100];
    std::snprintf(text, sizeof text, "%lg", variable);
    getString(key, text, sizeof text);
    // Unlike printf, sscanf needs the l here to store a double instead of a float.
    std::sscanf(text, "%lf", &variable);
}

void CIniFile::setDouble(const char* key, double value) {
    char text[100];
    std::snprintf(text, sizeof text, "%lg", value);
    setString(key, text);
}
