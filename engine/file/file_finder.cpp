/*
 * Searches one directory for names that match a wildcard pattern and hands the matches out one by
 * one. findFirst reads the whole directory, sorts the matches and loads the first into the public
 * fields; each open loads the next until it returns 0. The matches are a snapshot, so files
 * created later do not appear.
 */
#include "engine/file/file_finder.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "core/base/fatal.h"
#include "engine/file/data_path.h"
#include "engine/file/wildcard.h"

int CFileFinder::findFirst(const char* pattern) {
    close();
    if (!pattern) return 0;
    const CDataPath normal = CDataPath::normalize(pattern);
    const std::string& text = normal.text();
    // Only the part after the last separator is a pattern: "sound\*.wav" lists sound and matches
    // "*.wav". Without a separator, a relative pattern searches the working directory.
    size_t cut = text.rfind('\\');
    std::string namePattern = cut == std::string::npos ? text : text.substr(cut + 1);
    std::string hostDir = ".";
    if (cut != std::string::npos || normal.isAbsolute()) {
        std::string dirText =
            (normal.isAbsolute() ? "/" : "") + (cut == std::string::npos ? "" : text.substr(0, cut));
        hostDir = resolveDataPath(CDataPath::normalize(dirText));
    }
    DIR* dir = opendir(hostDir.c_str());
    if (!dir) return 0;
    while (dirent* entry = readdir(dir)) {
        if (!std::strcmp(entry->d_name, ".") || !std::strcmp(entry->d_name, "..")) continue;
        if (!wildcardMatch(namePattern.c_str(), entry->d_name, 0)) continue;
        std::string full = hostDir + "/" + entry->d_name;
        struct stat status;
        // An entry that cannot be examined, such as a dangling link, is left out.
        if (stat(full.c_str(), &status) != 0) continue;
        SSystemRecord record;
        record.name = entry->d_name;
        record.directory = S_ISDIR(status.st_mode);
        record.readOnly = access(full.c_str(), W_OK) != 0;
        record.hidden = entry->d_name[0] == '.';
        record.size = status.st_size;
        record.writeTime = status.st_mtime;
        matches_.push_back(std::move(record));
    }
    closedir(dir);
    // The host returns entries in no useful order; a name order makes searches repeatable.
    std::sort(matches_.begin(), matches_.end(),
              [](const SSystemRecord& a, const SSystemRecord& b) { return a.name < b.name; });
    if (matches_.empty()) return 0;
    isOpen = 1;
    // Record 0 is loaded below, so open goes on with record 1.
    next_ = 1;
    convertStruct(matches_[0]);
    return isOpen;
}

// At the end name is emptied but the search stays open, so further calls keep returning 0.
int CFileFinder::open() {
    if (!isOpen) FATAL("CFileFinder::open - search not opened!");
    if (next_ >= matches_.size()) {
        name[0] = 0;
        return 0;
    }
    convertStruct(matches_[next_++]);
    return 1;
}

void CFileFinder::close() {
    matches_.clear();
    next_ = 0;
    isOpen = 0;
    name[0] = 0;
}

void CFileFinder::convertStruct(const SSystemRecord& record) {
    std::memset(name, 0, sizeof name);
    std::strncpy(name, record.name.c_str(), sizeof name - 1);
    // A hidden, read-only file gives 1 + 2 + 8 = 11; a directory has 4 in place of 1.
    attributes = (record.directory ? 4 : 1) | (record.hidden ? 2 : 0) | (record.readOnly ? 8 : 0);
    if (record.size >= (int64_t(1) << 31)) FATAL("CFileFinder::convertStruct - file too big!");
    size = static_cast<int>(record.size);
    time = static_cast<int>(record.writeTime + 3600);
}
