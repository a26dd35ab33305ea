// Fuzz targets that read through the file layer keep their files below the current directory, which the
// runner gives each target (dev.sh: a folder of its own, on a tmpfs where there is one; ctest: the
// target's folder in the build). No target changes the current directory or writes to /tmp.
#pragma once

#include "engine/file/data_path.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>

// Writes the bytes to a host path relative to the current directory, making its folders; the data
// path cache forgets what it knew. False when the file could not be written.
inline bool writeFuzzFile(const std::string& path, const uint8_t* data, size_t size) {
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    std::error_code ignored;
    if (!parent.empty()) std::filesystem::create_directories(parent, ignored);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool whole = size == 0 || std::fwrite(data, 1, size, file) == size;
    const bool closed = std::fclose(file) == 0;
    clearDataPathCache();
    return whole && closed;
}

// The folder a target writes the files it reads to: the current directory the runner gave it. (A scratch
// tree would enter a folder in the system's temporary directory for the whole run: a corpus folder the
// runner named relative to its own would then not be found when the first new input is saved, and a crash
// would leave the tree behind.)
class CFuzzFolder {
  public:
    CFuzzFolder() : root_(std::filesystem::current_path().string()) {}
    const std::string& root() const { return root_; }
    // Writes a file below the folder (host path with "/"), making its folders; its path. The process
    // ends when it cannot be written: the target would read something else.
    std::string write(const std::string& relative, const std::string& bytes) const {
        const std::string path = root_ + "/" + relative;
        if (!writeFuzzFile(path, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())) std::abort();
        return path;
    }

  private:
    std::string root_;
};

// A reader that ends in a fatal error (thrown in a fuzz target) leaves the files it had open; the game would
// have ended there. Closes, when it goes, every descriptor among the lowest free ones that was opened while
// it lived, so a long run never runs out of them.
class CFuzzFileGuard {
  public:
    CFuzzFileGuard() {
        const int probe = dup(0);
        first_ = probe;
        if (probe >= 0) close(probe);
        for (int i = 0; i < kSpan; ++i)
            wasOpen_[i] = first_ >= 0 && fcntl(first_ + i, F_GETFD) != -1;
    }
    ~CFuzzFileGuard() {
        for (int i = 0; i < kSpan && first_ >= 0; ++i)
            if (!wasOpen_[i] && fcntl(first_ + i, F_GETFD) != -1) close(first_ + i);
    }
    CFuzzFileGuard(const CFuzzFileGuard&) = delete;
    CFuzzFileGuard& operator=(const CFuzzFileGuard&) = delete;

  private:
    static constexpr int kSpan = 64;
    int first_ = -1;
    bool wasOpen_[kSpan] = {};
};
