/*
 * Reads game archives in four directory layouts and answers file lookups, wildcard searches and
 * checksum checks from them. CPodFile::mount reads only an archive's directory into memory, sorted
 * by name, and closes the file again, so later record and checksum reads reopen it by its stored
 * path. CPod keeps the mounted archives in an ordered array, and the first archive that holds a
 * name wins, so mount order decides which copy of a file is seen. applyMountOrder rearranges that
 * array from stored priorities and dependency records. Code after a FATAL relies on the call not
 * returning.
 */
#include "engine/pod/pod.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <utility>

#include "core/base/fatal.h"
#include "core/math/crc32.h"
#include "engine/file/file_finder.h"
#include "engine/file/wildcard.h"
#include "support/stream/stream.h"

CVantorPod gPod;

namespace {

// Sizes in bytes of the headers and directory entries on disk. They drive every offset computed in
// mountLayout, so they must match the field positions read there.
constexpr int kOldHeader = 84, kOldEntry = 40;
constexpr int kPod2Header = 96, kPod3Header = 288, kPodEntry = 20;
constexpr int kEpdHeader = 272, kEpdEntry = 80;
constexpr int kDependencyRecord = 264, kAuditRecord = 312;
constexpr int kMaxRules = 200;

// Assembles the value byte by byte, so it does not depend on the machine's byte order or
// alignment. Bytes 2C 01 00 00 give 0x12C, or 300. The top byte is cast first because shifting an
// int of 128 or more by 24 would reach the sign bit.
uint32_t le32(const unsigned char* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24);
}
int32_t les32(const unsigned char* p) {
    return static_cast<int32_t>(le32(p));
}

// A short read counts as failure, so callers never work on a partly filled buffer. A count of 0
// succeeds, which lets an archive with no members mount.
bool readAt(std::FILE* file, int64_t offset, void* buffer, size_t count) {
    if (offset < 0 || fseeko(file, static_cast<off_t>(offset), SEEK_SET) != 0) return false;
    return std::fread(buffer, 1, count, file) == count;
}

// Copies a text field of `width` bytes that may lack its terminator.
void copyField(char* out, size_t outSize, const unsigned char* field, size_t width) {
    // strnlen stops at the field's width, so a field filled to its last byte is not read beyond.
    // Text too long for the output is cut to outSize - 1 characters, so outSize must be at least
    // 1.
    size_t n = strnlen(reinterpret_cast<const char*>(field), width);
    if (n >= outSize) n = outSize - 1;
    std::memcpy(out, field, n);
    out[n] = 0;
}

bool hasEpdExtension(const char* fileName) {
    char extension[kMaxPath];
    splitPath(fileName, nullptr, nullptr, nullptr, extension);
    return compareDataNames(extension, ".epd") == 0;
}

// The archive's name for dependency rules: its file name without folder and extension.
std::string baseName(const char* path) {
    char name[kMaxPath];
    splitPath(path, nullptr, nullptr, name, nullptr);
    return name;
}

// CRC-32/MPEG-2 of the bytes from `start` to the end of the file.
uint32_t checksumFrom(std::FILE* file, int64_t start) {
    uint32_t crc = 0xFFFFFFFFu;
    if (fseeko(file, static_cast<off_t>(start), SEEK_SET) != 0) return crc;
    unsigned char buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        crc32AddBuffer(crc, buffer, static_cast<int>(got));
    return crc;
}

// Gives the first byte covered by the whole-file checksum, which is stored in the four bytes just
// before it: at 80 for format 1 and at 4 for format 200. The other formats give -1, and callers
// must test for that before seeking.
int checksumStart(int format) {
    return format == 1 ? kOldHeader : format == 200 ? 8 : -1;
}

} // namespace

// ---- CPodFile

void CPodFile::unmount() {
    // Entry names point into nameBlock, so both vectors are emptied together. The shrink_to_fit
    // calls ask for the memory back, which clear alone does not do.
    format = 0;
    path[0] = 0;
    fileTime = 0;
    comment[0] = headerText2[0] = headerText3[0] = 0;
    // Layouts without a priority field keep this value, so a POD3 archive sorts ahead of them with
    // a lower number and behind them with a higher one.
    mountPriority = 1000;
    entryCount = 0;
    entries.clear();
    entries.shrink_to_fit();
    nameBlock.clear();
    nameBlock.shrink_to_fit();
    auditCount = dependencyCount = 0;
    auditOffset = dependencyOffset = 0;
}

// Returns 1 with the directory loaded, or 0 with the object back in its unmounted state. The
// unmount comes first and clears path, so fileName must not point at this object's own path;
// remountAll passes a copy for that reason.
int CPodFile::mount(const char* fileName) {
    unmount();
    if (!fileName || !fileName[0]) return 0;
    SFileInfo info;
    std::snprintf(info.path, sizeof info.path, "%s", fileName);
    if (!getDiskFileInfo(&info)) return 0; // archives are never looked for inside archives
    std::memcpy(path, info.realPath, sizeof path);
    fileTime = info.time;
    std::FILE* file = std::fopen(path, "rb");
    if (!file) {
        unmount();
        return 0;
    }
    int ok = 0;
    if (fseeko(file, 0, SEEK_END) == 0) {
        const int64_t fileSize = ftello(file);
        if (fileSize >= 0) ok = mountLayout(file, fileSize, fileName);
    }
    std::fclose(file);
    if (!ok) {
        unmount();
        return 0;
    }
    return 1;
}

// Fills the fields from an open file in three steps: choose the layout, read directory and names,
// then link and sort. A return of 0 may leave fields half filled, and mount clears them.
int CPodFile::mountLayout(std::FILE* file, int64_t fileSize, const char* fileName) {
    std::vector<int64_t> nameOffsets;
    unsigned char magic[4] = {};
    // The extension decides before any byte is read; the other layouts are told apart by their
    // first four bytes. Anything without a known mark is tried as format 1.
    if (hasEpdExtension(fileName)) {
        format = 0;
    } else {
        if (!readAt(file, 0, magic, 4)) return 0;
        format = !std::memcmp(magic, "POD3", 4) ? 300 : !std::memcmp(magic, "POD2", 4) ? 200 : 1;
    }

    if (format == 1 || format == 0) {
        // Fixed-width names: gather them into a block of our own.
        const int headerSize = format == 1 ? kOldHeader : kEpdHeader;
        const int entrySize = format == 1 ? kOldEntry : kEpdEntry;
        const int nameWidth = format == 1 ? 32 : 64;
        unsigned char header[kEpdHeader];
        if (!readAt(file, 0, header, static_cast<size_t>(headerSize))) return 0;
        int32_t countField;
        if (format == 1) {
            countField = les32(header);
            // Format 1 has no mark of its own, so this range also weeds out unrelated files. A
            // file starting with the text "abcd" reads as a count of 1684234849 and is refused.
            if (countField < 1 || countField > 99999) return 0;
            copyField(comment, sizeof comment, header + 4, 80);
        } else {
            countField = les32(header + 260);
            copyField(comment, sizeof comment, header + 4, 256);
        }
        // The sum is done in 64 bits and tested before the directory is allocated, so a damaged
        // count cannot ask for more memory than the file is long. Ten format 1 entries need 84 +
        // 10 * 40 = 484 bytes.
        if (countField < 0 || headerSize + int64_t(countField) * entrySize > fileSize) return 0;
        entryCount = countField;
        std::vector<unsigned char> directory(static_cast<size_t>(entryCount) * entrySize);
        if (!readAt(file, headerSize, directory.data(), directory.size())) return 0;
        entries.resize(static_cast<size_t>(entryCount));
        for (int i = 0; i < entryCount; ++i) {
            const unsigned char* e = directory.data() + static_cast<size_t>(i) * entrySize;
            size_t length = strnlen(reinterpret_cast<const char*>(e), static_cast<size_t>(nameWidth));
            // Offsets are kept instead of pointers because nameBlock still grows and may move.
            nameOffsets.push_back(static_cast<int64_t>(nameBlock.size()));
            nameBlock.insert(nameBlock.end(), e, e + length);
            nameBlock.push_back(0);
            SPodEntry& entry = entries[static_cast<size_t>(i)];
            entry.size = les32(e + nameWidth);
            entry.offset = les32(e + nameWidth + 4);
            // Neither fixed-width layout has a member time read from it, so the archive's own time
            // stands in.
            entry.time = fileTime;
            entry.checksum = format == 1 ? 0 : le32(e + 76);
        }
    } else {
        const int headerSize = format == 200 ? kPod2Header : kPod3Header;
        unsigned char header[kPod3Header];
        if (!readAt(file, 0, header, static_cast<size_t>(headerSize))) return 0;
        copyField(comment, sizeof comment, header + 8, 80);
        const int32_t countField = les32(header + 88);
        auditCount = les32(header + 92);
        int64_t directoryOffset = kPod2Header;
        int64_t nameBlockSize = 0;
        if (format == 300) {
            mountPriority = les32(header + 100);
            copyField(headerText2, sizeof headerText2, header + 104, 80);
            copyField(headerText3, sizeof headerText3, header + 184, 80);
            directoryOffset = les32(header + 264);
            nameBlockSize = les32(header + 272);
            dependencyCount = les32(header + 276);
        }
        // The same bound as for fixed-width entries, but POD3 stores where its directory lies, so
        // a negative position must be refused too.
        if (countField < 0 || directoryOffset < 0 ||
            directoryOffset + int64_t(countField) * kPodEntry > fileSize)
            return 0;
        entryCount = countField;
        std::vector<unsigned char> directory(static_cast<size_t>(entryCount) * kPodEntry);
        if (!readAt(file, directoryOffset, directory.data(), directory.size())) return 0;
        entries.resize(static_cast<size_t>(entryCount));
        for (int i = 0; i < entryCount; ++i) {
            const unsigned char* e = directory.data() + static_cast<size_t>(i) * kPodEntry;
            nameOffsets.push_back(les32(e));
            SPodEntry& entry = entries[static_cast<size_t>(i)];
            entry.size = les32(e + 4);
            entry.offset = les32(e + 8);
            entry.time = les32(e + 12);
            entry.checksum = le32(e + 16);
        }
        const int64_t nameBlockOffset = directoryOffset + int64_t(entryCount) * kPodEntry;
        // This must run before the sort below, while entries are still in directory order. With
        // two entries the names start at 96 + 2 * 20 = 136; if the first member's data starts at
        // 160, the block is 24 bytes long.
        if (format == 200) {
            // The name block's size is not stored: it runs up to the first member's data.
            nameBlockSize = entryCount > 0 ? entries[0].offset - nameBlockOffset : 0;
            // Audit records follow the data of the last member in directory order, or the empty
            // directory when there are no members.
            auditOffset =
                entryCount > 0 ? int64_t(entries.back().offset) + entries.back().size : nameBlockOffset;
        }
        // Each name takes at least its terminator, and the upper limit allows 256 bytes a name, so
        // two members accept a block of 2 to 512 bytes.
        if (nameBlockSize < entryCount || nameBlockSize > 256 * int64_t(entryCount)) return 0;
        if (nameBlockOffset + nameBlockSize > fileSize) return 0;
        nameBlock.resize(static_cast<size_t>(nameBlockSize));
        if (!readAt(file, nameBlockOffset, nameBlock.data(), nameBlock.size())) return 0;
        if (format == 300) {
            // In POD3 the dependency records follow the names, and the audit records follow those.
            // Three dependencies put the audit records 3 * 264 = 792 bytes after dependencyOffset.
            dependencyOffset = nameBlockOffset + nameBlockSize;
            auditOffset = dependencyOffset + int64_t(kDependencyRecord) * dependencyCount;
        }
    }

    // Every name must start inside the block; a name without its terminator ends at the sentinel.
    const int64_t blockSize = static_cast<int64_t>(nameBlock.size());
    for (int64_t offset : nameOffsets)
        if (offset < 0 || offset >= blockSize) return 0;
    // The sentinel is added before any pointer is taken, since growing the vector may move its
    // storage. nameBlock must not change size from here until unmount.
    nameBlock.push_back(0);
    for (size_t i = 0; i < entries.size(); ++i)
        entries[i].name = nameBlock.data() + nameOffsets[i];
    // The sort comes after the names are linked, because nameOffsets matches entries only by
    // directory position. findEntry needs this order and must use the same comparison.
    std::sort(entries.begin(), entries.end(),
              [](const SPodEntry& a, const SPodEntry& b) { return compareDataNames(a.name, b.name) < 0; });
    return 1;
}

// Binary search over the sorted entries, returning an index or -1. If an archive holds a name
// twice, either copy may be returned. With no entries, high starts at -1 and the loop is skipped.
int CPodFile::findEntry(const char* name) const {
    if (!name) return -1;
    int low = 0, high = entryCount - 1;
    while (low <= high) {
        const int middle = low + (high - low) / 2;
        const int order = compareDataNames(name, entries[static_cast<size_t>(middle)].name);
        if (order == 0) return middle;
        if (order < 0)
            high = middle - 1;
        else
            low = middle + 1;
    }
    return -1;
}

// The index is not checked, so it must come from findEntry or a loop bounded by entryCount.
// info->path is left alone; the caller has already set it or sets it itself.
void CPodFile::fillFileInfo(int index, SFileInfo* info) const {
    const SPodEntry& entry = entries[static_cast<size_t>(index)];
    std::memcpy(info->realPath, path, sizeof info->realPath);
    info->offset = entry.offset;
    info->size = entry.size;
    info->time = entry.time;
    info->inArchive = 1;
    info->containerTime = fileTime;
}

// The sum covers the stored bytes from the member's offset, read in blocks of up to 64 KB. If the
// file ends early, the result covers just what was read; if the seek fails, it stays at the
// starting value 0xFFFFFFFF.
uint32_t CPodFile::computeOneFileCRC(int index) const {
    if (index < 0 || index >= entryCount) FATAL("CPodFile::computeOneFileCRC - invalid index");
    std::FILE* file = std::fopen(path, "rb");
    if (!file) FATAL("CPodFile::computeOneFileCRC - can't open %s", path);
    const SPodEntry& entry = entries[static_cast<size_t>(index)];
    uint32_t crc = 0xFFFFFFFFu;
    if (entry.offset >= 0 && fseeko(file, entry.offset, SEEK_SET) == 0) {
        unsigned char buffer[65536];
        int64_t left = entry.size;
        while (left > 0) {
            size_t want = left < int64_t(sizeof buffer) ? static_cast<size_t>(left) : sizeof buffer;
            size_t got = std::fread(buffer, 1, want, file);
            if (got == 0) break;
            crc32AddBuffer(crc, buffer, static_cast<int>(got));
            left -= static_cast<int64_t>(got);
        }
    }
    std::fclose(file);
    return crc;
}

// The caller's buffer must hold 312 bytes. Failure to open or read is fatal here, as the directory
// promised the record.
void CPodFile::getAuditRecord(int index, void* record) const {
    if (index < 0 || index >= auditCount)
        FATAL("CPodFile::getAuditRecord - invalid index.  Pod not mounted?");
    std::FILE* file = std::fopen(path, "rb");
    if (!file) FATAL("CPodFile::getAuditRecord - can't open %s", path);
    bool ok = readAt(file, auditOffset + int64_t(kAuditRecord) * index, record, kAuditRecord);
    std::fclose(file);
    if (!ok) FATAL("CPodFile::getAuditRecord - error reading %s", path);
}

// Works like getAuditRecord, but the buffer must hold 264 bytes.
void CPodFile::getDependencyRecord(int index, void* record) const {
    if (index < 0 || index >= dependencyCount)
        FATAL("CPodFile::getDependencyRecord - invalid index.  Pod not mounted?");
    std::FILE* file = std::fopen(path, "rb");
    if (!file) FATAL("CPodFile::getDependencyRecord - can't open %s", path);
    bool ok = readAt(file, dependencyOffset + int64_t(kDependencyRecord) * index, record, kDependencyRecord);
    std::fclose(file);
    if (!ok) FATAL("CPodFile::getDependencyRecord - error reading %s", path);
}

// ---- CPod

void CPod::init(CPod* list) {
    if (!list) FATAL("CPod::init - No .POD to init!");
    if (list->count == 0) list->mountDefault();
}

// Archives are asked in array order and the first hit ends the search. On a miss, info is left
// unchanged and 0 is returned, so the caller can look elsewhere.
int CPod::findFile(SFileInfo* info) {
    const CDataPath normal = CDataPath::normalize(info->path);
    for (int i = 0; i < count; ++i) {
        const int index = pods[i]->findEntry(normal.text().c_str());
        if (index >= 0) {
            pods[i]->fillFileInfo(index, info);
            return 1;
        }
    }
    return 0;
}

// The new archive goes to the end of the array, so files in archives mounted earlier hide its
// files of the same name. The CPod owns the object until it is dismounted.
void CPod::mountPod(const char* fileName) {
    if (count >= kMaxPods) FATAL("Too many .POD files at once!");
    auto* pod = new (std::nothrow) CPodFile;
    if (!pod) FATAL("Out of memory!");
    if (!pod->mount(fileName)) {
        delete pod;
        FATAL("Can't mount %s", fileName ? fileName : "");
    }
    pods[count++] = pod;
}

void CPod::dismountByName(const char* fileName) {
    SFileInfo info;
    std::snprintf(info.path, sizeof info.path, "%s", fileName ? fileName : "");
    char full[kMaxPath];
    if (!info.path[0] || !fullPath(full, &info)) return;
    // Runs backwards because dismountPod shifts later archives down; going forwards would skip the
    // one that moves into the freed place.
    for (int i = count - 1; i >= 0; --i)
        if (compareDataNames(pods[i]->path, full) == 0) dismountPod(i);
}

void CPod::remountAll() {
    for (int i = 0; i < count; ++i) {
        char again[kMaxPath];
        // mount clears the path before reading its argument, so the name has to be copied out
        // first.
        std::memcpy(again, pods[i]->path, sizeof again);
        if (!pods[i]->mount(again)) FATAL("Can't re-mount %s", again);
    }
}

void CPod::dismountPod(int index) {
    if (index < 0 || index >= count) FATAL("CPod::dismountPod - invalid index");
    delete pods[index];
    // Closing the gap keeps the order of the rest, and with it which archive wins a lookup.
    // Indexes and entry names held from before this call are no longer valid.
    for (int i = index; i + 1 < count; ++i)
        pods[i] = pods[i + 1];
    pods[--count] = nullptr;
}

void CPod::dismountAll() {
    for (int i = 0; i < count; ++i)
        delete pods[i];
    for (int i = 0; i < count; ++i)
        pods[i] = nullptr;
    count = 0;
}

// Starts a search whose position lives entirely in the caller's SPodSearch. Call findNext with the
// same structure to go on.
int CPod::findFirst(CPod* list, const char* pattern, SPodSearch* search) {
    std::snprintf(search->pattern, sizeof search->pattern, "%s", pattern ? pattern : "");
    search->archiveIndex = search->entryIndex = 0;
    return findNext(list, search);
}

// Unlike findFile, this also reports members hidden by an earlier archive, so one name can come up
// more than once. When nothing is left, info.path is emptied and 0 is returned.
int CPod::findNext(CPod* list, SPodSearch* search) {
    if (search->archiveIndex < 0) search->archiveIndex = 0;
    if (search->entryIndex < 0) search->entryIndex = 0;
    for (; list && search->archiveIndex < list->count; ++search->archiveIndex, search->entryIndex = 0) {
        const CPodFile* pod = list->pods[search->archiveIndex];
        for (; search->entryIndex < pod->entryCount; ++search->entryIndex) {
            const char* name = pod->entries[static_cast<size_t>(search->entryIndex)].name;
            if (!wildcardMatch(search->pattern, name, 0)) continue;
            std::snprintf(search->info.path, sizeof search->info.path, "%s", name);
            pod->fillFileInfo(search->entryIndex, &search->info);
            // Steps past the hit before returning; otherwise the next call would find the same
            // member again.
            ++search->entryIndex;
            return 1;
        }
    }
    search->info.path[0] = 0;
    return 0;
}

// Looks up like findFile but returns the archive itself. entryIndex may be null and is written
// only on a hit.
CPodFile* CPod::findPodOfFile(const char* directory, const char* name, int* entryIndex) {
    SFileInfo info;
    joinPath(&info, directory, name);
    const CDataPath normal = CDataPath::normalize(info.path);
    for (int i = 0; i < count; ++i) {
        const int index = pods[i]->findEntry(normal.text().c_str());
        if (index >= 0) {
            if (entryIndex) *entryIndex = index;
            return pods[i];
        }
    }
    return nullptr;
}

// Writes names into slots of width bytes, so with a width of 32 the third name starts at byte 64.
// Longer names are cut to width - 1 characters. Returns the number of slots filled, at most
// capacity.
int CPod::listMembersWithSuffix(const char* suffix, char* names, int capacity, int width) {
    // The suffix is cut to 11 characters and raised to upper case, and the comparison below is
    // exact, so a match needs the stored name to end in upper case.
    char upper[12] = {};
    std::snprintf(upper, sizeof upper, "%s", suffix ? suffix : "");
    for (char* c = upper; *c; ++c)
        if (*c >= 'a' && *c <= 'z') *c = static_cast<char>(*c - 'a' + 'A');
    const size_t suffixLength = std::strlen(upper);
    int found = 0;
    if (!names || width <= 0) return 0;
    for (int p = 0; p < count && found < capacity; ++p) {
        for (int e = 0; e < pods[p]->entryCount && found < capacity; ++e) {
            const char* name = pods[p]->entries[static_cast<size_t>(e)].name;
            const size_t length = std::strlen(name);
            if (length < suffixLength || std::strcmp(name + length - suffixLength, upper) != 0) continue;
            // A name that an earlier archive also holds was already considered there and is the
            // copy findFile would return, so it is listed once.
            bool earlier = false;
            for (int q = 0; q < p && !earlier; ++q)
                earlier = pods[q]->findEntry(name) >= 0;
            if (earlier) continue;
            std::snprintf(names + static_cast<size_t>(found) * width, static_cast<size_t>(width), "%s", name);
            ++found;
        }
    }
    return found;
}

// Works in three stages: drop archives with an unmet dependency, sort by priority, then move
// archives only as far as the dependency rules demand. Rules therefore override priorities.
void CPod::applyMountOrder() {
    struct SDependency {
        std::string name;
        int32_t relation;
    };
    auto dependenciesOf = [](const CPodFile* pod) {
        std::vector<SDependency> result;
        for (int i = 0; i < pod->dependencyCount; ++i) {
            unsigned char record[kDependencyRecord];
            pod->getDependencyRecord(i, record);
            char target[kMaxPath];
            copyField(target, sizeof target, record, 256);
            // Only the base name of the target counts, so a dependency on "data/extra.pod" is met
            // by a mounted "extra" from any folder. The signed relation sits at byte 260 of the
            // record.
            result.push_back({baseName(target), les32(record + 260)});
        }
        return result;
    };
    auto indexOf = [this](const std::string& name) {
        for (int i = 0; i < count; ++i)
            if (compareDataNames(baseName(pods[i]->path).c_str(), name.c_str()) == 0) return i;
        return -1;
    };
    // An archive that depends on one that is not mounted goes, until nothing changes.
    for (bool changed = true; changed;) {
        changed = false;
        for (int i = 0; i < count && !changed; ++i)
            for (const SDependency& d : dependenciesOf(pods[i]))
                if (d.relation != 0 && indexOf(d.name) < 0) {
                    dismountPod(i);
                    changed = true;
                    break;
                }
    }
    // Lower priority numbers come first and so win lookups. The sort is stable, so equal
    // priorities keep the order in which they were mounted.
    std::stable_sort(pods, pods + count, [](const CPodFile* a, const CPodFile* b) {
        return a->mountPriority < b->mountPriority;
    });
    std::vector<std::pair<const CPodFile*, const CPodFile*>> rules; // (first, second)
    for (int i = 0; i < count; ++i)
        for (const SDependency& d : dependenciesOf(pods[i])) {
            const int other = indexOf(d.name);
            if (d.relation == 0 || other < 0) continue;
            if (rules.size() >= static_cast<size_t>(kMaxRules))
                FATAL("Too many POD dependency ordering rules");
            // A negative relation puts this archive before its target, a positive one after it. An
            // archive naming itself with either sign makes a rule that can never be met and ends
            // in the circular FATAL below.
            if (d.relation < 0)
                rules.emplace_back(pods[i], pods[other]);
            else
                rules.emplace_back(pods[other], pods[i]);
        }
    // A copy is needed because pods is overwritten while archives are still being picked. The
    // rules hold object pointers, not positions, so they stay valid.
    std::vector<CPodFile*> remaining(pods, pods + count);
    std::vector<const CPodFile*> placed;
    for (int position = 0; position < count; ++position) {
        // Takes the first remaining archive whose predecessors are all placed. With the order A,
        // B, C and a rule that C precedes A, the picks are B, C, A.
        auto ready = std::find_if(remaining.begin(), remaining.end(), [&](const CPodFile* candidate) {
            for (const auto& rule : rules)
                if (rule.second == candidate &&
                    std::find(placed.begin(), placed.end(), rule.first) == placed.end())
                    return false;
            return true;
        });
        // Archives remain but each waits for another, so no order can satisfy the rules.
        if (ready == remaining.end()) FATAL("Circular POD mount order dependency detected.");
        pods[position] = *ready;
        placed.push_back(*ready);
        remaining.erase(ready);
    }
}

void CVantorPod::mountDefault() {
    CInStreamFile list;
    // When pod.ini opens, it alone decides what is mounted: a count, then that many names, in
    // lookup order. An unreadable count mounts nothing and does not fall back to the *.pod search.
    // A list shorter than its count ends quietly.
    if (list.open("pod.ini")) {
        int wanted = 0;
        if (scanStream(&list, "%d\n", &wanted) != 1) return;
        for (int i = 0; i < wanted; ++i) {
            char name[kMaxPath];
            if (scanStream(&list, "%255s\n", name) != 1) break;
            mountPod(name);
        }
        return;
    }
    CFileFinder finder;
    // finder.open() serves as the step to the next match here. Archives are mounted in the order
    // the finder reports them.
    for (int found = finder.findFirst("*.pod"); found; found = finder.open())
        mountPod(finder.name);
    finder.close();
}

int podFileInfoHook(SFileInfo* info) {
    return gPod.findFile(info);
}

// Optional callbacks through which the checksum functions report progress. Each is tested for null
// before it is called, so the functions also work with no view attached.
SPodMaintenanceView gPodMaintenanceView;

namespace {
// The format must contain exactly one %s, which receives fileName. Text beyond 1023 characters is
// cut.
void showPodStatus(const char* format, const char* fileName) {
    if (!gPodMaintenanceView.showStatus) return;
    char text[1024];
    std::snprintf(text, sizeof text, format, fileName);
    gPodMaintenanceView.showStatus(text);
}
} // namespace

// Recomputes the whole-file checksum and writes it into the header in place. It works for formats
// 1 and 200; others end in FATAL. Mounting supplies the format and the resolved path, and leaves
// no file open to clash with the writing.
void stampPodChecksum(const char* fileName) {
    showPodStatus("Computing CRC over entire pod: %s...", fileName);
    CPodFile pod;
    if (!pod.mount(fileName)) FATAL("Can't mount %s to check version", fileName);
    const int start = checksumStart(pod.format);
    if (start < 0) FATAL("Invalid pod version for %s: %d", fileName, pod.format);
    std::FILE* file = std::fopen(pod.path, "r+b");
    if (!file) FATAL("Can't mount %s to check version", fileName);
    const uint32_t crc = checksumFrom(file, start);
    // Stored low byte first, as le32 reads it back in verifyPod.
    const unsigned char bytes[4] = {static_cast<unsigned char>(crc), static_cast<unsigned char>(crc >> 8),
                                    static_cast<unsigned char>(crc >> 16),
                                    static_cast<unsigned char>(crc >> 24)};
    // The four bytes lie just before the summed range, so writing them does not alter the
    // checksum. The seek also meets C's rule of repositioning between reading and writing on one
    // stream.
    if (fseeko(file, start - 4, SEEK_SET) == 0) std::fwrite(bytes, 1, 4, file);
    std::fclose(file);
}

// Returns 1 only if the checks pass. Format 200 is checked member by member and then as a whole,
// format 1 only as a whole. EPD archives return 0 unchecked, and POD3 reaches the FATAL below.
int verifyPod(const char* fileName) {
    CPodFile pod;
    if (!pod.mount(fileName)) return 0;
    if (pod.format == 0) return 0;
    if (pod.format == 200) {
        const SPodMaintenanceView& view = gPodMaintenanceView;
        if (view.openPercentageWindow) view.openPercentageWindow("Checking individual file CRCs");
        std::vector<std::string> failed;
        int64_t dataStart = pod.entryCount > 0 ? pod.entries[0].offset : 0, dataEnd = dataStart;
        // Entries are in name order, not file order, so the extent of the data has to be found by
        // scanning them all.
        for (const SPodEntry& entry : pod.entries) {
            dataStart = std::min<int64_t>(dataStart, entry.offset);
            dataEnd = std::max<int64_t>(dataEnd, int64_t(entry.offset) + entry.size);
        }
        for (int i = 0; i < pod.entryCount; ++i) {
            const SPodEntry& entry = pod.entries[static_cast<size_t>(i)];
            // Progress is the member's position within the data: with data from 160 to 1160, a
            // member at 660 shows 500 of 1000. It can jump back and forth, as members are visited
            // by name.
            if (view.updatePercentageWindow)
                view.updatePercentageWindow(static_cast<float>(entry.offset - dataStart),
                                            static_cast<float>(dataEnd - dataStart));
            if (pod.computeOneFileCRC(i) != entry.checksum) failed.emplace_back(entry.name);
        }
        if (view.closeWindow) view.closeWindow();
        // All members are checked before giving up, so the list names every damaged one. The
        // whole-file check is then skipped.
        if (!failed.empty()) {
            if (view.listNames) view.listNames("!!!CRC CHECK FAILED!! on these files:", failed);
            return 0;
        }
    }
    showPodStatus("Verifying CRC for %s...", fileName);
    const int start = checksumStart(pod.format);
    if (start < 0) FATAL("Invalid pod version for %s: %d", fileName, pod.format);
    std::FILE* file = std::fopen(pod.path, "rb");
    if (!file) return 0;
    unsigned char stored[4];
    // The result is kept until the file is closed. checksumFrom seeks for itself, so it does not
    // depend on where this read stopped.
    const bool ok = readAt(file, start - 4, stored, 4);
    const uint32_t crc = checksumFrom(file, start);
    std::fclose(file);
    return ok && le32(stored) == crc ? 1 : 0;
}
