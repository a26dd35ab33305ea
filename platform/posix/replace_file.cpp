/*
 * Replaces a file by writing a temporary one and renaming it over the target, so that the target
 * is not seen half written. commit() syncs the data before the rename and the folder after it; an
 * object destroyed without commit() removes its temporary file. A hook can make each step fail.
 */
#include "platform/replace_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>

namespace platform {
namespace {
std::atomic<ReplaceFaultHook> gFaultHook{nullptr};

bool fault(ReplaceStep step) {
    ReplaceFaultHook hook = gFaultHook.load();
    return hook && hook(step);
}
} // namespace

ReplacingFile::ReplacingFile(const std::string& path, const std::string& tempPath)
    : path_(path), tempPath_(tempPath) {
    if (!fault(ReplaceStep::Create)) file_ = std::fopen(tempPath_.c_str(), "wb");
}

ReplacingFile::~ReplacingFile() {
    if (!file_) return;
    std::fclose(file_);
    std::remove(tempPath_.c_str());
}

bool ReplacingFile::commit() {
    if (!file_) return false;
    bool ok = std::fflush(file_) == 0 && !std::ferror(file_) && !fault(ReplaceStep::Write);
    ok = ok && fsync(fileno(file_)) == 0 && !fault(ReplaceStep::Sync);
    // fclose stands first so that the file is closed even after an earlier failure.
    ok = std::fclose(file_) == 0 && ok;
    file_ = nullptr;
    if (!ok || fault(ReplaceStep::Rename) || std::rename(tempPath_.c_str(), path_.c_str()) != 0) {
        std::remove(tempPath_.c_str());
        return false;
    }
    // A failure here comes after the rename, so the new content is already in place.
    return syncFolderOf(path_);
}

bool syncFolderOf(const std::string& path) {
    if (fault(ReplaceStep::FolderSync)) return false;
    const size_t slash = path.rfind('/');
    // "a" gives ".", "/a" gives "/" and "x/a" gives "x".
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return false;
    const bool synced = fsync(fd) == 0;
    close(fd);
    return synced;
}

void setReplaceFaultHook(ReplaceFaultHook hook) {
    gFaultHook = hook;
}

} // namespace platform
