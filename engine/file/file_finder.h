// CFileFinder: a directory search on disk by a data path pattern ("*" and "?" in the last part).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CFileFinder {
  public:
    // One directory entry as the host reports it, before conversion.
    struct SSystemRecord {
        std::string name;
        bool directory = false;
        bool readOnly = false;
        bool hidden = false;
        int64_t size = 0;
        int64_t writeTime = 0; // seconds since 1970
    };

    CFileFinder() = default;
    ~CFileFinder() { close(); }
    CFileFinder(const CFileFinder&) = delete;
    CFileFinder& operator=(const CFileFinder&) = delete;

    int findFirst(const char* pattern); // 1 when a match was found
    int open();                         // the next match: 1 found, 0 at the end
    void close();
    void convertStruct(const SSystemRecord& record);

    char name[256] = {};
    int attributes = 0; // 1 archive, 2 hidden, 4 directory, 8 read-only
    int size = 0;
    int time = 0;   // last write, seconds since 1970 plus 3600
    int isOpen = 0; // the search is open (the record's `open` flag)

  private:
    std::vector<SSystemRecord> matches_; // the system's search handle
    size_t next_ = 0;
};
