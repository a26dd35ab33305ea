// Archives: one `.pod` file holding many members named by their data paths. `gPod` mounts a list of
// them and answers the file layer where a path lives (the first archive that holds it wins).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/file/file.h"

struct SPodEntry {
    const char* name = nullptr; // points into the archive's name block
    int32_t size = 0;
    int32_t offset = 0;
    int32_t time = 0;
    uint32_t checksum = 0;
};

// One mounted archive. Layouts: 1 old (headerless), 200 "POD2", 300 "POD3", 0 ".epd".
class CPodFile {
  public:
    CPodFile() = default;
    ~CPodFile() { unmount(); }
    CPodFile(const CPodFile&) = delete;
    CPodFile& operator=(const CPodFile&) = delete;

    // Reads the header, directory and names of a disk file; 0 refuses a malformed or missing one.
    int mount(const char* fileName);
    void unmount();
    int findEntry(const char* name) const; // binary search, case ignored; -1 when absent
    void fillFileInfo(int index, SFileInfo* info) const;

    uint32_t computeOneFileCRC(int index) const;
    void getAuditRecord(int index, void* record312) const;
    void getDependencyRecord(int index, void* record264) const;

    int format = 0;
    char path[kMaxPath] = {};
    int fileTime = 0;
    char comment[256] = {};
    char headerText2[256] = {};
    char headerText3[256] = {};
    int mountPriority = 1000;
    int entryCount = 0;
    std::vector<SPodEntry> entries;
    std::vector<char> nameBlock;
    int auditCount = 0;
    int64_t auditOffset = 0;
    int dependencyCount = 0;
    int64_t dependencyOffset = 0;

  private:
    int mountLayout(std::FILE* file, int64_t fileSize, const char* fileName);
};

// A wildcard search over the mounted archives.
struct SPodSearch {
    SFileInfo info; // the current match; its `path` holds the member's name
    char pattern[kMaxPath] = {};
    int archiveIndex = 0;
    int entryIndex = 0;
};

// The archive list: at most 100 archives in mount order; index 0 is asked first.
class CPod {
  public:
    static constexpr int kMaxPods = 100;

    CPod() = default;
    virtual ~CPod() { dismountAll(); }
    virtual void mountDefault() {}
    virtual int findFile(SFileInfo* info);
    virtual void mountPod(const char* fileName); // a refused mount is fatal
    virtual void dismountByName(const char* fileName);
    virtual void remountAll();

    static void init(CPod* list);
    void dismountPod(int index);
    void dismountAll();
    static int findFirst(CPod* list, const char* pattern, SPodSearch* search);
    static int findNext(CPod* list, SPodSearch* search);

    CPodFile* findPodOfFile(const char* directory, const char* name, int* entryIndex);
    int listMembersWithSuffix(const char* suffix, char* names, int capacity, int width);
    void applyMountOrder();

    int count = 0;
    CPodFile* pods[kMaxPods] = {};
};

// The game's archive list: by default every archive "pod.ini" names, or every "*.pod" here.
class CVantorPod : public CPod {
  public:
    ~CVantorPod() override { dismountAll(); }
    void mountDefault() override;
};

extern CVantorPod gPod;

// The file-information hook of the archives (ask it before the disk).
int podFileInfoHook(SFileInfo* info);

// What the maintenance checks below show on screen; the toolkit lends it at start-up (static
// initialisation). An unset entry shows nothing.
struct SPodMaintenanceView {
    void (*showStatus)(const char* text) = nullptr;
    void (*openPercentageWindow)(const char* title) = nullptr;
    void (*updatePercentageWindow)(float done, float total) = nullptr;
    void (*closeWindow)() = nullptr;
    // Lists the names under the title and waits for the user.
    void (*listNames)(const char* title, const std::vector<std::string>& names) = nullptr;
};
extern SPodMaintenanceView gPodMaintenanceView;

// Maintenance: stamp and check the whole-archive checksum (old layout and "POD2").
void stampPodChecksum(const char* fileName);
int verifyPod(const char* fileName);
