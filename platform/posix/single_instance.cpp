// One copy per user and name: a lock file held for the process's life, and a datagram socket beside it
// through which a second copy asks the first to come forward.
#include "platform/common/backend.h"
#include "platform/window.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform {
namespace {
int gLockFd = -1;
int gSocketFd = -1;
std::string gSocketPath;
int gRequests = 0;
constexpr char kRequest[] = "come forward";

std::string runtimeDirectory() {
    const char* dir = std::getenv("XDG_RUNTIME_DIR");
    struct stat st {};
    if (dir && *dir == '/' && stat(dir, &st) == 0 && S_ISDIR(st.st_mode)) return dir;
    return "/tmp";
}

// Only letters, digits, '-' and '_' reach the file names.
std::string basePath(const char* name) {
    std::string clean;
    for (const char* p = name; *p && clean.size() < 64; ++p) {
        char c = *p;
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                  c == '_';
        clean += ok ? c : '_';
    }
    const std::string directory = runtimeDirectory();
    std::string path = directory + "/morvale-" + std::to_string(getuid()) + "-" + clean;
    if (path.size() + 6 > sizeof(sockaddr_un{}.sun_path)) {
        // A socket's path has a short limit: a runtime folder too deep for it is stood for in /tmp by a
        // hash of its path, so that copies started with different runtime folders stay apart there too.
        uint64_t hash = 14695981039346656037ull; // FNV-1a
        for (unsigned char c : directory)
            hash = (hash ^ c) * 1099511628211ull;
        char hex[17];
        std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
        path = "/tmp/morvale-" + std::to_string(getuid()) + "-" + clean.substr(0, 32) + "-" + hex;
    }
    return path;
}

bool fillAddress(sockaddr_un& address, const std::string& path) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}
} // namespace

bool claimSingleInstance(const char* name) {
    if (gLockFd >= 0) return true;
    std::string base = basePath(name ? name : "");
    int fd = open((base + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return true; // no place for the lock: run rather than refuse
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        if (errno != EWOULDBLOCK) return true;
        int s = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un address;
        if (s >= 0 && fillAddress(address, base + ".sock"))
            sendto(s, kRequest, sizeof kRequest - 1, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&address),
                   sizeof address);
        if (s >= 0) close(s);
        return false;
    }
    gLockFd = fd;
    gSocketPath = base + ".sock";
    unlink(gSocketPath.c_str());
    int s = socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_un address;
    if (s >= 0 && fillAddress(address, gSocketPath) &&
        bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        gSocketFd = s;
    } else if (s >= 0) {
        close(s);
    }
    return true;
}

void releaseInstance() {
    if (gSocketFd >= 0) {
        close(gSocketFd);
        unlink(gSocketPath.c_str());
        gSocketFd = -1;
    }
    if (gLockFd >= 0) {
        close(gLockFd);
        gLockFd = -1;
    }
}

int comeForwardRequests() {
    return gRequests;
}

namespace detail {
void serviceSingleInstance() {
    if (gSocketFd < 0) return;
    char buffer[32];
    while (true) {
        ssize_t n = recv(gSocketFd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n < 0) break;
        if (static_cast<size_t>(n) == sizeof kRequest - 1 && std::memcmp(buffer, kRequest, n) == 0) {
            ++gRequests;
            raiseWindow(currentWindow());
        }
    }
}
} // namespace detail

} // namespace platform
