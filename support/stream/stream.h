// Byte streams over files (loose or archive members), memory and the debug output, with scanf- and
// printf-style helpers and line readers. Reads give 0..255, -1 at the end, -2 not open or error.
#pragma once

#include <cstdint>
#include <cstdio>

class CInStream {
  public:
    virtual ~CInStream() = default;
    virtual int get() = 0;
    virtual int unget(int byte); // 1 done, 0 not
    virtual int peek() = 0;
    virtual int read(void* buffer, int count) = 0; // bytes copied, -1 at the end, -2 error
    virtual int seek(int offset, int origin);      // origin 0 start, 1 current, 2 end; 1 done, 0 not
    virtual int tell();                            // position, -1 not open
    virtual int isOpen() = 0;
    virtual int eof() = 0; // 1 at the end, 0 before it, -1 not open
};

// Reads a file through a 4096-byte window aligned to 32 bytes. On an archive member, `size`
// bounds every operation: reads never leave the member.
class CInStreamFile : public CInStream {
  public:
    CInStreamFile() = default;
    explicit CInStreamFile(const char* path) { open(path); }
    CInStreamFile(const char* directory, const char* name) { openInDir(directory, name); }
    ~CInStreamFile() override { close(); }
    CInStreamFile(const CInStreamFile&) = delete;
    CInStreamFile& operator=(const CInStreamFile&) = delete;

    int get() override;
    int unget(int byte) override;
    int peek() override;
    int read(void* buffer, int count) override;
    int seek(int offset, int origin) override;
    int tell() override;
    int isOpen() override { return handle >= 0; }
    int eof() override;

    virtual int close();
    // Opens a disk file by data path (no archive lookup). 1 done, 0 not.
    virtual int open(const char* path);
    // Opens by directory and name through the file layer: an archive member or a loose file.
    virtual int openInDir(const char* directory, const char* name);
    [[noreturn]] virtual int openHandle(int handle, int size, int offset);

    static constexpr int capacity = 4096;

  private:
    bool fill();
    bool openHost(const char* hostPath);

    int handle = -1;
    int32_t size = 0;
    int32_t memberOffset = 0;
    int32_t position = 0;
    unsigned char* bufferBlock = nullptr;
    unsigned char* window = nullptr;
    int64_t windowStart = 0;
    int held = 0;
};

class CInStreamMemory : public CInStream {
  public:
    CInStreamMemory() = default;
    CInStreamMemory(const void* buffer, int size) { open(buffer, size); }
    ~CInStreamMemory() override { close(); }
    CInStreamMemory(const CInStreamMemory&) = delete;
    CInStreamMemory& operator=(const CInStreamMemory&) = delete;

    int get() override;
    int unget(int byte) override;
    int peek() override;
    int read(void* buffer, int count) override;
    int seek(int offset, int origin) override;
    int tell() override;
    int isOpen() override { return data != nullptr; }
    int eof() override;

    virtual int close();
    virtual int open(const void* buffer, int size); // borrowed
    virtual int openOwned(void* buffer, int size);  // freed (std::free) on close

  private:
    const unsigned char* data = nullptr;
    int32_t size = 0;
    int32_t position = 0;
    int ownsData = 0;
};

class COutStream {
  public:
    virtual ~COutStream() = default;
    virtual int put(int byte) = 0; // 0 done, negative on error
    virtual int write(const void* buffer, int count) = 0;
    virtual int seek(int offset, int origin);
    virtual int tell();
};

class COutStreamFile : public COutStream {
  public:
    COutStreamFile() = default;
    COutStreamFile(const char* path, const char* mode) { open(path, mode); }
    ~COutStreamFile() override { close(); }
    COutStreamFile(const COutStreamFile&) = delete;
    COutStreamFile& operator=(const COutStreamFile&) = delete;

    int put(int byte) override;
    int write(const void* buffer, int count) override; // bytes written, -2 on error
    int seek(int offset, int origin) override;
    int tell() override;

    virtual int isOpen();
    virtual int close();
    // A data path on disk (its folder must exist).
    virtual int open(const char* path, const char* mode);
    // Through the file layer: a write mode creates the directory.
    virtual int openInDir(const char* directory, const char* name, const char* mode);
    // Takes ownership of an open standard I/O file.
    virtual int attach(std::FILE* file);

  private:
    std::FILE* file = nullptr;
};

class COutStreamMemory : public COutStream {
  public:
    COutStreamMemory() = default; // empty and growable
    COutStreamMemory(void* buffer, int capacity) { openBuffer(buffer, capacity); }
    ~COutStreamMemory() override { close(); }
    COutStreamMemory(const COutStreamMemory&) = delete;
    COutStreamMemory& operator=(const COutStreamMemory&) = delete;

    int put(int byte) override;                        // 0 done, -1 a fixed stream is full, -2 out of memory
    int write(const void* buffer, int count) override; // 0 done (a fixed stream stores what fits)
    int seek(int offset, int origin) override;         // origin 2 counts from the capacity
    int tell() override { return position; }

    virtual int close();
    virtual int openBuffer(void* buffer, int capacity); // fixed, borrowed

    const unsigned char* bytes() const { return data; }
    int written() const { return length; }
    int room() const { return capacity; }

  private:
    friend unsigned char* takeMemoryStreamData(COutStreamMemory& stream, int* length);
    bool grow(int64_t newCapacity);

    unsigned char* data = nullptr;
    int32_t capacity = 0;
    int32_t position = 0;
    int32_t length = 0;
    int growable = 1;
};

// Sends text to the developer's debug channel (standard error here).
class COutStreamDebug : public COutStream {
  public:
    int put(int byte) override;
    int write(const void* buffer, int count) override; // answers count
    [[noreturn]] int seek(int offset, int origin) override;
    [[noreturn]] int tell() override;
};

extern COutStreamDebug gDebugStream;

int scanStream(CInStream* stream, const char* format, ...) __attribute__((format(scanf, 2, 3)));
int printStream(COutStream* stream, const char* format, ...) __attribute__((format(printf, 2, 3)));
int readStreamLine(CInStream* stream, char* buffer, int size); // length, -1 at the end, -2 error
int skipStreamLines(CInStream* stream, int count);
int skipStreamSpace(CInStream* stream);

// The written bytes (std::malloc'd; the caller frees them with std::free); the stream is closed.
unsigned char* takeMemoryStreamData(COutStreamMemory& stream, int* length);
// The written bytes become the input stream's owned data, or the input is closed when none.
void memoryOutToIn(COutStreamMemory& out, CInStreamMemory& in);
