#include "engine/file/data_path.h"

#include <dirent.h>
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

struct SDirListing {
    std::unordered_set<std::string> exact;
    std::unordered_map<std::string, std::string> byLower; // first name in sorted order wins
};

std::mutex gCacheMutex;
std::unordered_map<std::string, SDirListing> gDirCache;

SDirListing readListing(const std::string& hostDir) {
    SDirListing listing;
    DIR* dir = opendir(hostDir.c_str());
    if (!dir) return listing;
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

// The host name of `component` inside `hostDir`, or empty when no entry matches.
std::string findInDirectory(const std::string& hostDir, const std::string& component) {
    std::lock_guard<std::mutex> lock(gCacheMutex);
    const std::string lower = lowerText(component);
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto it = gDirCache.find(hostDir);
        if (it == gDirCache.end() || attempt == 1) {
            it = gDirCache.insert_or_assign(hostDir, readListing(hostDir)).first;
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
