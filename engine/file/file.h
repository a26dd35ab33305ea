// The file layer: every data file is opened by a directory and a name; a short chain of hooks
// (archives first, disk second) says where it lives. Also the path utilities of "\" paths.
#pragma once

#include <cstdint>
#include <cstdio>

#include "engine/file/data_path.h"

constexpr int kMaxPath = 256;

// Where a file lives. `path` is the joined data path asked for; `realPath` is the host file to
// open (the archive for an archive member); the data starts at `offset` and is `size` bytes long.
struct SFileInfo {
    char path[kMaxPath] = {};
    char realPath[kMaxPath] = {};
    int32_t offset = 0;
    int64_t size = 0; // a disk file's size as the platform gives it, 2 GiB and more included
    int inArchive = 0;
    int time = 0;          // modification time in seconds (an archive member: the archive's record)
    int containerTime = 0; // modification time of realPath itself
};

// A hook fills the record (whose `path` is set) and returns nonzero when it knows the file.
using FileInfoHook = int (*)(SFileInfo* info);
using JoinPathFunction = void (*)(SFileInfo* info, const char* directory, const char* name);

void joinPath(SFileInfo* info, const char* directory, const char* name);
// path = directory + "\" + name, or the name alone when the directory is none or empty.
void defaultJoinPath(SFileInfo* info, const char* directory, const char* name);
void setJoinPathFunction(JoinPathFunction function);

// Appends a hook (at most 5). With no hook registered, getFileInfo asks the disk alone.
void addGetFileInfoHook(FileInfoHook hook);
int getFileInfo(SFileInfo* info);
int getDiskFileInfo(SFileInfo* info);

// Opens by directory and name with a standard I/O mode. A mode with "w" (either case) writes on
// disk, creating the directory; any other mode asks the hooks and returns the stream positioned
// at the file's first byte (not limited to an archive member: read at most getFileSize bytes).
// Returns none when the file is found nowhere or cannot be opened. The caller closes it.
std::FILE* openFile(const char* directory, const char* name, const char* mode);
// Writes `size` bytes as the disk file directory\name over any older copy, never leaving a cut one:
// a temporary file beside it is synced and renamed over it, and the folder synced (the folder is
// made when missing). 1 done; 0 failed, the old file kept.
int writeFileReplacing(const char* directory, const char* name, const void* data, int size);
// Opens a data path on disk only (never in an archive), e.g. the settings file.
std::FILE* openDiskFile(const char* path, const char* mode);

int64_t getFileSize(const char* directory, const char* name); // -1 when found nowhere
int getFileTime(const char* directory, const char* name);     // 0 when found nowhere

int makeDirectories(const char* path); // 1 when the last directory was created
int deleteFile(const char* path);      // 1 when the file was removed
// Makes the record's data path a full host path in `buffer` (kMaxPath bytes) and returns 1; when
// that is impossible copies `path` and returns 0.
int fullPath(char* buffer, const SFileInfo* info);

// Text utilities over "\" (or "/") paths. Outputs are kMaxPath buffers and may be none.
void splitPath(const char* path, char* drive, char* directory, char* name, char* extension);
void makePath(char* result, const char* drive, const char* directory, const char* name,
              const char* extension);
void replaceExtension(char* path, const char* extension); // none removes it
void removeExtension(char* path);
void directoryPart(const char* path, char* drive, char* result);
void absolutePath(const char* base, const char* path, char* result);
