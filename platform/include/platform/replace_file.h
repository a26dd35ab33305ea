// Writing a file that replaces an older copy without ever leaving a cut one: the new contents go to a
// temporary file in the same folder, which is flushed and synced, then renamed over the old file, and
// the folder is synced. Any failure answers false and keeps the old file. Any thread; one writer per
// file.
#pragma once

#include <cstdio>
#include <string>

namespace platform {

class ReplacingFile {
  public:
    // Opens `tempPath` (host paths; the temporary must be in the target's folder) for writing.
    ReplacingFile(const std::string& path, const std::string& tempPath);
    ~ReplacingFile(); // an uncommitted temporary is removed
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // Where to write; null when the temporary could not be made (commit then answers false).
    std::FILE* stream() const { return file_; }
    // Flushes, syncs and closes the temporary, renames it over the target and syncs the folder.
    // False when any step failed; the target is then the old file unless only the folder sync failed.
    bool commit();

  private:
    std::string path_, tempPath_;
    std::FILE* file_ = nullptr;
};

// Syncs the folder that holds `path`, so a rename or a new entry in it survives a power cut.
bool syncFolderOf(const std::string& path);

// Test hook: a fault at one step of replacing a file. The hook answers true to make that step fail.
enum class ReplaceStep { Create, Write, Sync, Rename, FolderSync };
using ReplaceFaultHook = bool (*)(ReplaceStep step);
void setReplaceFaultHook(ReplaceFaultHook hook); // null: no faults

} // namespace platform
