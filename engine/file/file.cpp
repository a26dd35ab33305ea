/*
 * Looks up, opens, measures, replaces and deletes files named by data paths, and takes such paths
 * apart or puts them together as text. A lookup joins directory and name into an SFileInfo record,
 * then getFileInfo has it filled with the host path, offset, size and times. Reads go through that
 * lookup, while writes and deletions go straight to the host path that resolveDataPath gives. The
 * hook list and the join function are plain globals without a lock, so set them up before several
 * threads do lookups.
 */
#include "engine/file/file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "core/base/fatal.h"
#include "platform/replace_file.h"

namespace {

constexpr int kMaxHooks = 5;
FileInfoHook gHooks[kMaxHooks];
int gHookCount = 0;
JoinPathFunction gJoinPath = defaultJoinPath;

// Copies into a kMaxPath buffer; false (and an empty buffer) when the text does not fit.
bool copyPath(char* out, const std::string& text) {
    // The terminator needs a byte too, so the longest text that fits is kMaxPath - 1 = 255
    // characters.
    if (text.size() >= static_cast<size_t>(kMaxPath)) {
        out[0] = 0;
        return false;
    }
    std::memcpy(out, text.c_str(), text.size() + 1);
    return true;
}

// Cuts an overlong range to 255 bytes where copyPath would fail, and skips a null output, so
// callers of splitPath can ask for just the parts they need.
void copyPart(char* out, const char* begin, const char* end) {
    if (!out) return;
    size_t n = static_cast<size_t>(end - begin);
    if (n >= static_cast<size_t>(kMaxPath)) n = kMaxPath - 1;
    std::memcpy(out, begin, n);
    out[n] = 0;
}

bool isSeparator(char c) {
    return c == '\\' || c == '/';
}

// Finds the letter anywhere, so "wb" and "w+b" count as writing. "a" and "r+" do not: in openFile
// they take the lookup route, which needs the file to exist already.
bool hasWriteMode(const char* mode) {
    return mode && (std::strchr(mode, 'w') || std::strchr(mode, 'W'));
}

std::string hostPathOf(const char* dataPath) {
    return resolveDataPath(CDataPath::normalize(dataPath));
}

} // namespace

void joinPath(SFileInfo* info, const char* directory, const char* name) {
    gJoinPath(info, directory, name);
}

// A null name counts as empty. snprintf bounds the joined text to the record's buffer, terminator
// included.
void defaultJoinPath(SFileInfo* info, const char* directory, const char* name) {
    if (!name) name = "";
    if (directory && directory[0])
        std::snprintf(info->path, sizeof info->path, "%s\\%s", directory, name);
    else
        std::snprintf(info->path, sizeof info->path, "%s", name);
}

// Null brings the default back, so gJoinPath can be called without a check.
void setJoinPathFunction(JoinPathFunction function) {
    gJoinPath = function ? function : defaultJoinPath;
}

void addGetFileInfoHook(FileInfoHook hook) {
    if (gHookCount >= kMaxHooks) FATAL("addGetFileInfoHook - too many!");
    gHooks[gHookCount++] = hook;
}

// Hooks are asked in the order they were added, and the first that knows the file wins. Once one
// is registered the disk is no longer asked by itself; getDiskFileInfo has the hook signature and
// can be added last for that.
int getFileInfo(SFileInfo* info) {
    if (gHookCount == 0) return getDiskFileInfo(info);
    for (int i = 0; i < gHookCount; ++i)
        if (gHooks[i](info)) return 1;
    return 0;
}

// Only a regular file counts, so a directory of that name gives 0. On failure the record is left
// untouched, which lets a later hook start from the same path.
int getDiskFileInfo(SFileInfo* info) {
    if (!info || !info->path[0]) return 0;
    char full[kMaxPath];
    if (!fullPath(full, info)) return 0;
    struct stat status;
    if (stat(full, &status) != 0 || !S_ISREG(status.st_mode)) return 0;
    std::memcpy(info->realPath, full, sizeof full);
    info->offset = 0;
    info->size = static_cast<int64_t>(status.st_size);
    info->inArchive = 0;
    // A disk file is its own container, so both times are equal.
    info->time = info->containerTime = static_cast<int>(status.st_mtime);
    return 1;
}

std::FILE* openFile(const char* directory, const char* name, const char* mode) {
    SFileInfo info;
    joinPath(&info, directory, name);
    if (hasWriteMode(mode)) {
        // Archives are never written: a write always goes to disk, into a folder made on the way.
        if (directory && directory[0]) makeDirectories(directory);
        return std::fopen(hostPathOf(info.path).c_str(), mode);
    }
    if (!getFileInfo(&info)) return nullptr;
    std::FILE* file = std::fopen(info.realPath, mode);
    if (!file) return nullptr;
    // A nonzero offset means the data starts inside a larger file. If the seek fails the stream is
    // closed here, since the caller gets null and could not close it.
    if (info.offset != 0 && std::fseek(file, info.offset, SEEK_SET) != 0) {
        std::fclose(file);
        return nullptr;
    }
    return file;
}

int writeFileReplacing(const char* directory, const char* name, const void* data, int size) {
    if (!data || size < 0) return 0;
    SFileInfo info;
    joinPath(&info, directory, name);
    if (directory && directory[0]) makeDirectories(directory);
    const std::string host = hostPathOf(info.path);
    // The temporary file sits in the same folder as the target because a rename can replace a file
    // in one step only within one file system.
    platform::ReplacingFile file(host, host + ".tmp");
    if (!file.stream()) return 0;
    std::fwrite(data, 1, static_cast<size_t>(size), file.stream());
    return file.commit() ? 1 : 0;
}

std::FILE* openDiskFile(const char* path, const char* mode) {
    if (!path || !path[0]) return nullptr;
    return std::fopen(hostPathOf(path).c_str(), mode);
}

// Failure is -1 and not 0, because 0 is the size of an empty file that exists.
int64_t getFileSize(const char* directory, const char* name) {
    SFileInfo info;
    joinPath(&info, directory, name);
    return getFileInfo(&info) ? info.size : -1;
}

int getFileTime(const char* directory, const char* name) {
    SFileInfo info;
    joinPath(&info, directory, name);
    return getFileInfo(&info) ? info.time : 0;
}

// Creates each level in turn: for a\b\c it tries a, then a\b, then a\b\c. Failures of the inner
// levels are ignored, as those folders often exist already. Only the last mkdir decides the
// result, so a folder that was there before gives 0.
int makeDirectories(const char* path) {
    if (!path || !path[0]) return 0;
    const CDataPath normal = CDataPath::normalize(path);
    const std::string& text = normal.text();
    std::string prefix = normal.isAbsolute() ? "/" : "";
    // Running i up to text.size() makes the end of the text act as a last separator.
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != '\\') continue;
        std::string partial = prefix + text.substr(0, i);
        if (partial.empty()) continue;
        int result = mkdir(resolveDataPath(CDataPath::normalize(partial)).c_str(), 0777);
        if (i == text.size()) return result == 0 ? 1 : 0;
    }
    return 0;
}

int deleteFile(const char* path) {
    if (!path || !path[0]) return 0;
    return std::remove(hostPathOf(path).c_str()) == 0 ? 1 : 0;
}

// Builds the host path and puts a relative one below the working directory. With /game as working
// directory, the host path sound/a.wav becomes /game/sound/a.wav, and "." becomes /game itself.
int fullPath(char* buffer, const SFileInfo* info) {
    const CDataPath normal = CDataPath::normalize(info->path);
    if (!info->path[0]) {
        copyPath(buffer, info->path);
        return 0;
    }
    std::string host = resolveDataPath(normal);
    if (!normal.isAbsolute()) {
        char cwd[4096];
        if (!getcwd(cwd, sizeof cwd)) {
            copyPath(buffer, info->path);
            return 0;
        }
        host = std::string(cwd) + (host == "." ? "" : "/" + host);
    }
    if (!copyPath(buffer, host)) {
        // The failed copy left the buffer empty. The data path fits, as it comes from an array of
        // the same size.
        copyPath(buffer, info->path);
        return 0;
    }
    return 1;
}

// "C:\data\a.b.txt" splits into "C:", "\data\", "a.b" and ".txt". The directory keeps its last
// separator and the extension its dot, so the four parts in a row give the path again.
void splitPath(const char* path, char* drive, char* directory, char* name, char* extension) {
    if (!path) path = "";
    const char* p = path;
    if (p[0] && p[1] == ':') {
        copyPart(drive, p, p + 2);
        p += 2;
    } else if (drive) {
        drive[0] = 0;
    }
    const char* lastSeparator = nullptr;
    for (const char* q = p; *q; ++q)
        if (isSeparator(*q)) lastSeparator = q;
    const char* nameStart = lastSeparator ? lastSeparator + 1 : p;
    copyPart(directory, p, nameStart);
    const char* dot = std::strrchr(nameStart, '.');
    const char* end = nameStart + std::strlen(nameStart);
    // Without a dot the extension starts at the end of the text and comes out empty.
    if (!dot) dot = end;
    copyPart(name, nameStart, dot);
    copyPart(extension, dot, end);
}

// Adds the separator or dot that a part lacks and takes just the first letter of the drive. The
// text is built in a local string first, so result may be the same buffer as one of the inputs.
void makePath(char* result, const char* drive, const char* directory, const char* name,
              const char* extension) {
    std::string out;
    if (drive && drive[0]) {
        out += drive[0];
        out += ':';
    }
    if (directory && directory[0]) {
        out += directory;
        if (!isSeparator(out.back())) out += '\\';
    }
    if (name) out += name;
    if (extension && extension[0]) {
        if (extension[0] != '.') out += '.';
        out += extension;
    }
    if (out.size() >= static_cast<size_t>(kMaxPath)) out.resize(kMaxPath - 1);
    std::memcpy(result, out.c_str(), out.size() + 1);
}

// The parts are copied out before path is overwritten in place, so path must have room for
// kMaxPath bytes: a longer extension makes the text grow.
void replaceExtension(char* path, const char* extension) {
    char drive[kMaxPath], directory[kMaxPath], name[kMaxPath];
    splitPath(path, drive, directory, name, nullptr);
    makePath(path, drive, directory, name, extension);
}

void removeExtension(char* path) {
    replaceExtension(path, nullptr);
}

// Takes everything after the drive as a directory and does not strip a last name: "C:\data" gives
// "C:" and "\data\", and an empty path gives "\".
void directoryPart(const char* path, char* drive, char* result) {
    char localDrive[kMaxPath];
    if (!path) path = "";
    const char* p = path;
    if (p[0] && p[1] == ':') {
        copyPart(localDrive, p, p + 2);
        p += 2;
    } else {
        localDrive[0] = 0;
    }
    if (drive) std::memcpy(drive, localDrive, std::strlen(localDrive) + 1);
    std::string out = p;
    if (out.empty() || !isSeparator(out.back())) out += '\\';
    if (out.size() >= static_cast<size_t>(kMaxPath)) out.resize(kMaxPath - 1);
    std::memcpy(result, out.c_str(), out.size() + 1);
}

// With base "C:\game", "sound\a.wav" becomes "C:\game\sound\a.wav", while "\a.wav" takes only the
// drive and becomes "C:\a.wav". A path with its own drive, or with two leading separators, is
// copied as it is.
void absolutePath(const char* base, const char* path, char* result) {
    char drive[kMaxPath], directory[kMaxPath], name[kMaxPath], extension[kMaxPath];
    splitPath(path, drive, directory, name, extension);
    if (drive[0] || (isSeparator(directory[0]) && isSeparator(directory[1]))) {
        copyPart(result, path, path + std::strlen(path));
        return;
    }
    char baseDrive[kMaxPath], baseDirectory[kMaxPath];
    directoryPart(base, baseDrive, baseDirectory);
    std::string combined = isSeparator(directory[0]) ? std::string() : std::string(baseDirectory);
    combined += directory;
    if (combined.size() >= static_cast<size_t>(kMaxPath)) combined.resize(kMaxPath - 1);
    makePath(result, baseDrive, combined.c_str(), name, extension);
}
