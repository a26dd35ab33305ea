/*
 * Writes bytes to a stdio file, a memory block or stderr behind one stream interface. A memory
 * stream keeps position apart from length: writing moves position, and length follows only when
 * passed. It either grows its own heap block on demand or, after openBuffer, fills a fixed block
 * of the caller's; close makes it growable again. The two functions at the end finish the writing
 * by handing the bytes to a caller or an input stream, which leaves the output stream closed.
 */
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/base/fatal.h"
#include "engine/file/file.h"
#include "support/stream/stream.h"

COutStreamDebug gDebugStream;

int COutStream::seek(int, int) {
    return 0;
}
int COutStream::tell() {
    return -1;
}

// ---- COutStreamFile

int COutStreamFile::isOpen() {
    // The stdio error flag stays set, so after a failed write the stream counts as not open,
    // though close still closes the file.
    return file && !std::ferror(file);
}

int COutStreamFile::close() {
    if (file) std::fclose(file);
    file = nullptr;
    return 1;
}

int COutStreamFile::open(const char* path, const char* mode) {
    close();
    file = openDiskFile(path, mode);
    return file ? 1 : 0;
}

int COutStreamFile::openInDir(const char* directory, const char* name, const char* mode) {
    close();
    file = openFile(directory, name, mode);
    return file ? 1 : 0;
}

int COutStreamFile::attach(std::FILE* newFile) {
    close();
    // The stream owns the file from here on: close will call fclose on it.
    file = newFile;
    return isOpen();
}

int COutStreamFile::put(int byte) {
    if (!file) return -2;
    // The mask makes put(-1) write the byte 0xFF.
    return std::fputc(byte & 0xFF, file) == EOF ? -2 : 0;
}

int COutStreamFile::write(const void* buffer, int count) {
    if (!file) return -2;
    if (count <= 0) return 0;
    size_t written = std::fwrite(buffer, 1, static_cast<size_t>(count), file);
    if (written < static_cast<size_t>(count) && std::ferror(file)) return -2;
    return static_cast<int>(written);
}

int COutStreamFile::seek(int offset, int origin) {
    if (!file) return 0;
    // C does not fix the values of these macros, so the origin codes 0 to 2 are mapped instead of
    // passed on.
    static const int kOrigins[3] = {SEEK_SET, SEEK_CUR, SEEK_END};
    if (origin < 0 || origin > 2) return 0;
    return std::fseek(file, offset, kOrigins[origin]) == 0 ? 1 : 0;
}

int COutStreamFile::tell() {
    if (!file) return -1;
    return static_cast<int>(std::ftell(file));
}

// ---- COutStreamMemory

namespace {

// What a growable stream grows to when it needs `needed` bytes: at least double, so a long text is
// copied a few times in all rather than once per 16 KB.
int64_t grownCapacity(int64_t needed, int32_t capacity) {
    // At capacity and position 100000, one more byte needs 116384 and gets 200000. Only the
    // doubling is capped; a need above INT32_MAX comes through for grow to refuse.
    return std::max(needed, std::min<int64_t>(int64_t(capacity) * 2, INT32_MAX));
}

} // namespace

bool COutStreamMemory::grow(int64_t newCapacity) {
    if (newCapacity > INT32_MAX) return false;
    // Kept apart from data until it is known to be good: when realloc fails, the old block is
    // still valid and still owned.
    auto* bigger = static_cast<unsigned char*>(std::realloc(data, static_cast<size_t>(newCapacity)));
    if (!bigger) return false;
    // Bytes skipped over by a seek past the end read back as zero, never as stale memory.
    std::memset(bigger + capacity, 0, static_cast<size_t>(newCapacity - capacity));
    data = bigger;
    capacity = static_cast<int32_t>(newCapacity);
    return true;
}

int COutStreamMemory::put(int byte) {
    if (position >= capacity) {
        if (!growable) return -1;
        // The first put on an empty stream asks for 0 + 16384 bytes. Counting from position also
        // covers a seek beyond the capacity.
        if (!grow(grownCapacity(int64_t(position) + 16384, capacity))) return -2;
    }
    data[position++] = static_cast<unsigned char>(byte);
    // Overwriting earlier bytes leaves length as it was.
    if (length < position) length = position;
    return 0;
}

int COutStreamMemory::write(const void* buffer, int count) {
    if (count <= 0) return 0;
    // Position may lie beyond capacity after a seek: 16384 - 20000 is -3616, below any count, so
    // the block grows.
    if (int64_t(capacity) - position < count) {
        if (growable) {
            if (!grow(grownCapacity(int64_t(position) + count + 16384, capacity))) return -2;
        } else {
            // A fixed block takes the part that fits: with capacity 100 and position 90, a count
            // of 20 is cut to 10.
            if (position >= capacity) return -1;
            count = capacity - position;
        }
    }
    std::memcpy(data + position, buffer, static_cast<size_t>(count));
    position += count;
    if (length < position) length = position;
    return 0;
}

int COutStreamMemory::seek(int offset, int origin) {
    int64_t target;
    switch (origin) {
    case 0:
        target = offset;
        break;
    case 1:
        target = int64_t(offset) + position;
        break;
    case 2:
        target = int64_t(offset) + capacity;
        break;
    default:
        return 0;
    }
    // Leaves room for the 16384 that put and write add: the furthest position, 2147467262, plus
    // 16384 is 2147483646, still a valid capacity.
    if (target < 0 || target > INT32_MAX - 16384 - 1) return 0;
    // A growable stream may go beyond its capacity; nothing is allocated until the next write.
    if (target > capacity && !growable) return 0;
    position = static_cast<int32_t>(target);
    return 1;
}

int COutStreamMemory::close() {
    // The flag also tells who owns the block: a fixed one belongs to the caller and is not freed.
    if (growable) std::free(data);
    data = nullptr;
    capacity = position = length = 0;
    growable = 1;
    return 1;
}

int COutStreamMemory::openBuffer(void* buffer, int bufferCapacity) {
    // Has to come before growable is cleared, or the stream's own old block would not be freed.
    close();
    position = length = 0;
    growable = 0;
    data = static_cast<unsigned char*>(buffer);
    // A null buffer gets capacity 0, so put answers -1 and never touches it.
    capacity = buffer && bufferCapacity > 0 ? bufferCapacity : 0;
    return 1;
}

// ---- COutStreamDebug

int COutStreamDebug::put(int byte) {
    std::fputc(byte & 0xFF, stderr);
    return 0;
}

int COutStreamDebug::write(const void* buffer, int count) {
    if (count <= 0) return count;
    const auto* bytes = static_cast<const char*>(buffer);
    // 600 bytes go out as 256, 256 and 88.
    for (int done = 0; done < count; done += 256) {
        int piece = count - done < 256 ? count - done : 256;
        std::fwrite(bytes + done, 1, static_cast<size_t>(piece), stderr);
    }
    return count;
}

// Unlike the base class, which answers quietly, asking this stream for a position ends the
// program.
int COutStreamDebug::seek(int, int) {
    FATAL("COutStreamDebug::seek - invalid operation");
}
int COutStreamDebug::tell() {
    FATAL("COutStreamDebug::tell - invalid operation");
}

// The block returned belongs to the caller, who releases it with free; it can be null when nothing
// was written. A fixed stream's bytes are copied, since its block is not the stream's to give
// away.
unsigned char* takeMemoryStreamData(COutStreamMemory& stream, int* length) {
    unsigned char* result = nullptr;
    const int n = stream.length;
    if (stream.growable) {
        result = stream.data;
        // Without this, the close below would free the block just handed over.
        stream.data = nullptr;
    } else if (n > 0) {
        result = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(n)));
        if (!result) FATAL("Out of memory");
        std::memcpy(result, stream.data, static_cast<size_t>(n));
    }
    if (length) *length = n;
    stream.close();
    return result;
}

void memoryOutToIn(COutStreamMemory& out, CInStreamMemory& in) {
    int length = 0;
    unsigned char* data = takeMemoryStreamData(out, &length);
    // With no bytes to pass on, the input stream ends up closed, so reading it answers -2 rather
    // than -1.
    if (length <= 0 || !data) {
        std::free(data);
        in.close();
        return;
    }
    // Ownership moves on to the input stream, whose close frees the block.
    in.openOwned(data, length);
}
