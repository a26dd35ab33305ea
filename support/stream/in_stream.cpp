/*
 * Reads bytes from a host file or a memory block behind one stream interface. In a file stream,
 * position counts from the start of the member, which may lie at memberOffset inside a larger
 * physical file. Reads are served from an aligned window, and fill reloads it when position falls
 * outside; seek and unget move only position. A memory stream indexes its block directly and frees
 * it only when it owns it. In both, reading answers -1 at the end and -2 when nothing is open.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/base/fatal.h"
#include "engine/file/file.h"
#include "support/stream/stream.h"

namespace {
// The seek target for an origin, or -1 when the origin is unknown.
int64_t seekTarget(int offset, int origin, int32_t position, int32_t size) {
    // The sums are 64-bit: position 2000000000 plus offset 2000000000 gives 4000000000 instead of
    // overflowing, and the callers' range check then refuses it.
    switch (origin) {
    case 0:
        return offset;
    case 1:
        return int64_t(offset) + position;
    case 2:
        return int64_t(offset) + size;
    default:
        return -1;
    }
}
} // namespace

// A stream that does not override these refuses: 0 for unget and seek, -1 for tell.
int CInStream::unget(int) {
    return 0;
}
int CInStream::seek(int, int) {
    return 0;
}
int CInStream::tell() {
    return -1;
}

// ---- CInStreamFile

int CInStreamFile::close() {
    // Works on a half-opened stream and when called twice. Only bufferBlock is freed, because
    // window points into it.
    if (handle >= 0) ::close(handle);
    handle = -1;
    size = memberOffset = position = 0;
    std::free(bufferBlock);
    bufferBlock = window = nullptr;
    windowStart = 0;
    held = 0;
    return 1;
}

bool CInStreamFile::openHost(const char* hostPath) {
    handle = ::open(hostPath, O_RDONLY | O_CLOEXEC);
    if (handle < 0) return false;
    struct stat status;
    // Opening a directory read-only succeeds, hence the type check. The descriptor stays open on
    // this failure, so both callers close it themselves.
    if (fstat(handle, &status) != 0 || !S_ISREG(status.st_mode)) return false;
    return true;
}

int CInStreamFile::open(const char* path) {
    close();
    position = 0;
    if (!path || !path[0]) return 0;
    const std::string host = resolveDataPath(CDataPath::normalize(path));
    struct stat status;
    if (!openHost(host.c_str()) || fstat(handle, &status) != 0 || status.st_size > INT32_MAX) {
        close();
        return 0;
    }
    memberOffset = 0;
    size = static_cast<int32_t>(status.st_size);
    bufferBlock = static_cast<unsigned char*>(std::malloc(capacity + 31));
    if (!bufferBlock) FATAL("Out of memory");
    // Rounds up to a multiple of 32: a block at 0x1010 gives a window at 0x1020. The 31 extra
    // bytes allocated keep a full capacity behind the rounded address.
    window =
        reinterpret_cast<unsigned char*>((reinterpret_cast<uintptr_t>(bufferBlock) + 31) & ~uintptr_t(31));
    return 1;
}

int CInStreamFile::openInDir(const char* directory, const char* name) {
    close();
    position = 0;
    SFileInfo info;
    joinPath(&info, directory, name);
    // Stream positions are 32-bit: a file of 2 GiB or more is not opened (nor is open's).
    if (getFileInfo(&info) && info.size >= 0 && info.size <= INT32_MAX && info.offset >= 0) {
        size = static_cast<int32_t>(info.size);
        memberOffset = info.offset;
        // Closing here brings each failure, a failed lookup included, to the one handle test
        // below.
        if (!openHost(info.realPath) && handle >= 0) {
            ::close(handle);
            handle = -1;
        }
    }
    if (handle < 0) {
        close();
        return 0;
    }
    bufferBlock = static_cast<unsigned char*>(std::malloc(capacity + 31));
    if (!bufferBlock) FATAL("Out of memory");
    window =
        reinterpret_cast<unsigned char*>((reinterpret_cast<uintptr_t>(bufferBlock) + 31) & ~uintptr_t(31));
    return 1;
}

int CInStreamFile::openHandle(int, int, int) {
    FATAL("Hey, we're using windows handles for low-level file I/O!");
}

// Loads the aligned block that holds `position`. False when nothing could be read there (the
// physical file may be shorter than an archive's directory claims).
bool CInStreamFile::fill() {
    // The block is aligned in the physical file, not in the member, and the mask needs a capacity
    // that is a power of two. With a capacity of 4096, say, memberOffset 5000 and position 100
    // give physical 5100, start 4096 and windowStart -904; the byte is then at window index 1004.
    // A negative windowStart is therefore normal.
    const int64_t physical = int64_t(memberOffset) + position;
    const int64_t start = physical & ~int64_t(capacity - 1);
    windowStart = start - memberOffset;
    // Emptied first, so that a failed seek or read cannot leave old bytes standing under the new
    // windowStart.
    held = 0;
    if (lseek(handle, static_cast<off_t>(start), SEEK_SET) < 0) return false;
    ssize_t got;
    // A signal can interrupt the read before any byte arrives; that is no error, so it is tried
    // again.
    do {
        got = ::read(handle, window, capacity);
    } while (got < 0 && errno == EINTR);
    if (got <= 0) return false;
    held = static_cast<int>(got);
    // A short read may end before position, and then the wanted byte is not in the window.
    return position - windowStart < held;
}

int CInStreamFile::peek() {
    if (handle < 0) return -2;
    if (position >= size) return -1;
    // Negative after a seek back before the window, too large after moving beyond it. After
    // opening, held is 0, which forces the first fill.
    int64_t at = position - windowStart;
    if (at < 0 || at >= held) {
        if (!fill()) return -1;
        at = position - windowStart;
    }
    return window[at];
}

int CInStreamFile::get() {
    int byte = peek();
    if (byte >= 0) ++position;
    return byte;
}

int CInStreamFile::unget(int byte) {
    // The byte is checked but not stored: the next get returns the file's own byte again.
    if (byte < 0 || byte > 255 || handle < 0 || position <= 0) return 0;
    --position;
    return 1;
}

int CInStreamFile::read(void* buffer, int count) {
    if (handle < 0) return -2;
    if (position >= size) return -1;
    if (count <= 0) return 0;
    // Comparing with what is left, rather than adding count to position, cannot overflow on a huge
    // count.
    int total = count < size - position ? count : size - position;
    auto* out = static_cast<unsigned char*>(buffer);
    int copied = 0;
    while (copied < total) {
        int64_t at = position - windowStart;
        if (at < 0 || at >= held) {
            // Pieces copied before the failure are not reported, and position stays past them.
            if (!fill()) return -2;
            at = position - windowStart;
        }
        // With held 4096 and at 4000, a read of 200 bytes takes 96 here, then refills and takes
        // 104.
        int chunk = static_cast<int>(held - at);
        if (chunk > total - copied) chunk = total - copied;
        std::memcpy(out + copied, window + at, static_cast<size_t>(chunk));
        copied += chunk;
        position += chunk;
    }
    return copied;
}

int CInStreamFile::seek(int offset, int origin) {
    if (handle < 0) return 0;
    int64_t target = seekTarget(offset, origin, position, size);
    // A target equal to size is allowed; the next read there answers -1.
    if (origin < 0 || origin > 2 || target < 0 || target > size) return 0;
    position = static_cast<int32_t>(target);
    return 1;
}

int CInStreamFile::tell() {
    return handle < 0 ? -1 : position;
}

int CInStreamFile::eof() {
    if (handle < 0) return -1;
    return position < size ? 0 : 1;
}

// ---- CInStreamMemory

int CInStreamMemory::close() {
    if (ownsData) std::free(const_cast<unsigned char*>(data));
    data = nullptr;
    size = position = 0;
    ownsData = 0;
    return 1;
}

int CInStreamMemory::open(const void* buffer, int bufferSize) {
    close();
    position = 0;
    // The bytes are not copied, so the buffer has to outlive the stream's use of it.
    data = static_cast<const unsigned char*>(buffer);
    size = bufferSize < 0 ? 0 : bufferSize;
    return 1;
}

int CInStreamMemory::openOwned(void* buffer, int bufferSize) {
    open(buffer, bufferSize);
    // Set after open, whose close resets it. The buffer must come from malloc, because close hands
    // it to free.
    ownsData = 1;
    return 1;
}

int CInStreamMemory::peek() {
    // A null buffer counts as not open, even though open answered 1 for it.
    if (!data) return -2;
    if (position >= size) return -1;
    return data[position];
}

int CInStreamMemory::get() {
    int byte = peek();
    if (byte >= 0) ++position;
    return byte;
}

int CInStreamMemory::unget(int byte) {
    if (byte < 0 || byte > 255 || !data || position <= 0) return 0;
    --position;
    return 1;
}

int CInStreamMemory::read(void* buffer, int count) {
    if (!data) return -2;
    if (position >= size) return -1;
    if (count <= 0) return 0;
    int n = count < size - position ? count : size - position;
    std::memcpy(buffer, data + position, static_cast<size_t>(n));
    position += n;
    return n;
}

int CInStreamMemory::seek(int offset, int origin) {
    if (!data) return -2;
    int64_t target = seekTarget(offset, origin, position, size);
    if (origin < 0 || origin > 2 || target < 0 || target > size) return 0;
    position = static_cast<int32_t>(target);
    return 1;
}

int CInStreamMemory::tell() {
    return data ? position : -1;
}

int CInStreamMemory::eof() {
    if (!data) return -1;
    return position < size ? 0 : 1;
}
