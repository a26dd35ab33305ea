#include "engine/file/data_path.h"

#include <dirent.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

char lowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string lowerText(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = lowerAscii(c);
    return out;
}

// What tells a folder's entries changed: a file made, removed or renamed in it moves its times.
struct SFolderStamp {
    dev_t device = 0;
    ino_t inode = 0;
    timespec modified{}, changed{};
    bool operator==(const SFolderStamp& other) const {
        return device == other.device && inode == other.inode && modified.tv_sec == other.modified.tv_sec &&
               modified.tv_nsec == other.modified.tv_nsec && changed.tv_sec == other.changed.tv_sec &&
               changed.tv_nsec == other.changed.tv_nsec;
    }
};

bool stampFolder(const std::string& hostDir, SFolderStamp& stamp) {
    struct stat status;
    if (stat(hostDir.c_str(), &status) != 0) return false;
    stamp.device = status.st_dev;
    stamp.inode = status.st_ino;
    stamp.modified = status.st_mtim;
    stamp.changed = status.st_ctim;
    return true;
}

struct SDirListing {
    std::unordered_set<std::string> exact;
    std::unordered_map<std::string, std::string> byLower; // first name in sorted order wins
    // The folder's stamp as it was read, when that stamp can be trusted: the folder's last change was more
    // than a few seconds before the read (a change within the file system's time granularity of the read
    // could leave the times as they were).
    bool settled = false;
    SFolderStamp stamp;
};

std::mutex gCacheMutex;
std::unordered_map<std::string, SDirListing> gDirCache;

SDirListing readListing(const std::string& hostDir) {
    SDirListing listing;
    if (stampFolder(hostDir, listing.stamp)) {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        listing.settled = now.tv_sec - listing.stamp.modified.tv_sec > 2;
    }
    DIR* dir = opendir(hostDir.c_str());
    if (!dir) {
        listing.settled = false;
        return listing;
    }
    std::vector<std::string> names;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        names.push_back(std::move(name));
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    for (auto& name : names) {
        listing.byLower.emplace(lowerText(name), name);
        listing.exact.insert(std::move(name));
    }
    return listing;
}

// True when the folder is as it was when its listing was read, so a name missing from it is missing.
bool listingCurrent(const std::string& hostDir, const SDirListing& listing) {
    SFolderStamp now;
    return listing.settled && stampFolder(hostDir, now) && now == listing.stamp;
}

// The host name of `component` inside `hostDir`, or empty when no entry matches. A name missing from the
// cached listing reads the folder again unless the folder is known unchanged since.
std::string findInDirectory(const std::string& hostDir, const std::string& component) {
    std::lock_guard<std::mutex> lock(gCacheMutex);
    const std::string lower = lowerText(component);
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto it = gDirCache.find(hostDir);
        if (it == gDirCache.end()) {
            it = gDirCache.emplace(hostDir, readListing(hostDir)).first;
        } else if (attempt == 1) {
            if (listingCurrent(hostDir, it->second)) return {};
            it->second = readListing(hostDir);
        }
        const SDirListing& listing = it->second;
        if (listing.exact.count(component)) return component;
        auto hit = listing.byLower.find(lower);
        if (hit != listing.byLower.end()) return hit->second;
    }
    return {};
}

} // namespace

CDataPath CDataPath::normalize(std::string_view text) {
    CDataPath path;
    size_t i = 0;
    if (text.size() >= 2 && text[1] == ':' &&
        ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z')))
        i = 2; // the drive's root is the game's root
    else if (!text.empty() && text[0] == '/')
        path.absolute_ = true;
    std::string out;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == '\\' || text[i] == '/'))
            ++i;
        size_t start = i;
        while (i < text.size() && text[i] != '\\' && text[i] != '/')
            ++i;
        std::string_view component = text.substr(start, i - start);
        if (component.empty() || component == ".") continue;
        if (!out.empty()) out += '\\';
        out.append(component);
    }
    path.text_ = std::move(out);
    return path;
}

std::string resolveDataPath(const CDataPath& path) {
    std::string host = path.isAbsolute() ? "/" : "";
    // Listings are cached by absolute folder, so a change of the current directory is harmless.
    std::string absolute = "/";
    if (!path.isAbsolute()) {
        char cwd[4096];
        if (getcwd(cwd, sizeof cwd)) absolute = cwd;
    }
    const std::string& text = path.text();
    bool resolving = true;
    size_t i = 0;
    while (i <= text.size() && !text.empty()) {
        size_t end = text.find('\\', i);
        if (end == std::string::npos) end = text.size();
        std::string component = text.substr(i, end - i);
        std::string hostName = component;
        if (resolving && component != "..") {
            std::string found = findInDirectory(absolute, component);
            if (found.empty())
                resolving = false;
            else
                hostName = std::move(found);
        }
        if (!host.empty() && host.back() != '/') host += '/';
        host += hostName;
        if (absolute.back() != '/') absolute += '/';
        absolute += hostName;
        i = end + 1;
        if (end == text.size()) break;
    }
    if (host.empty()) host = ".";
    return host;
}

void clearDataPathCache() {
    std::lock_guard<std::mutex> lock(gCacheMutex);
    gDirCache.clear();
}

int compareDataNames(const char* a, const char* b) {
    for (;; ++a, ++b) {
        char ca = lowerAscii(*a), cb = lowerAscii(*b);
        if (ca == '/') ca = '\\';
        if (cb == '/') cb = '\\';
        if (ca != cb || ca == 0) return static_cast<unsigned char>(ca) - static_cast<unsigned char>(cb);
    }
}
