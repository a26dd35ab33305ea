// The byte input of the MPEG audio decoder: an open file, archive member or memory block read in order.
// The decoder reaches its data only through this interface, so a stream of the file layer plugs in
// with one small adaptor.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

class CMP3Input {
  public:
    virtual ~CMP3Input() = default;
    // Reads up to `bytes` bytes; answers how many were read (0 at the end or on an error).
    virtual int read(void* buffer, int bytes) = 0;
    // Moves to an absolute byte position; answers true on success.
    virtual bool seek(long position) = 0;
    virtual long tell() = 0;
};

// A block of bytes held in memory (copied in).
class CMP3MemoryInput final : public CMP3Input {
  public:
    CMP3MemoryInput(const void* data, size_t size);
    int read(void* buffer, int bytes) override;
    bool seek(long position) override;
    long tell() override { return long(pos); }

  private:
    std::vector<uint8_t> bytes;
    size_t pos = 0;
};

// A file on disk; owns the handle and closes it.
class CMP3FileInput final : public CMP3Input {
  public:
    explicit CMP3FileInput(std::FILE* file) : file(file) {}
    ~CMP3FileInput() override;
    CMP3FileInput(const CMP3FileInput&) = delete;
    CMP3FileInput& operator=(const CMP3FileInput&) = delete;
    int read(void* buffer, int bytes) override;
    bool seek(long position) override;
    long tell() override;

  private:
    std::FILE* file;
};
