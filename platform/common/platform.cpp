#include "platform/platform.h"

#include "platform/common/backend.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace platform {
namespace {
// Made once and held for the process's life (never freed): a reference backend() handed to any thread
// stays valid through a shut-down.
detail::Backend* gBackend = nullptr;
bool gStarted = false;
std::recursive_mutex gStartMutex;
} // namespace

bool initPlatform() {
    std::lock_guard lock(gStartMutex);
    const char* env = std::getenv("MORVALE_HEADLESS");
    bool forceHeadless = env && std::strcmp(env, "1") == 0;
    bool forceWindow = env && std::strcmp(env, "0") == 0;
    // A start after a shut-down keeps the backend, unless it asks for the window and the backend is
    // headless (a process that ran headless, or a child of one); the old one stays allocated.
    if (gBackend && !(forceWindow && !gStarted && gBackend->kind() == BackendKind::Headless))
        return gStarted = true;
    std::unique_ptr<detail::Backend> made;
    if (!forceHeadless) {
        made = detail::makeSdlBackend();
        if (!made && forceWindow) {
            std::fprintf(stderr, "platform: MORVALE_HEADLESS=0 but no display could be opened\n");
            return false;
        }
    }
    if (!made) made = detail::makeHeadlessBackend();
    gBackend = made.release();
    return gStarted = true;
}

void shutdownPlatform() {
    std::lock_guard lock(gStartMutex);
    if (!gStarted) return;
    detail::resetDisplay();
    gBackend->closeWindow();
    detail::resetWindow();
    gStarted = false;
    detail::resetEvents();
}

BackendKind activeBackend() {
    std::lock_guard lock(gStartMutex);
    return gStarted ? gBackend->kind() : BackendKind::None;
}

void closeWindowOnSignals() {
    std::lock_guard lock(gStartMutex);
    if (gStarted && gBackend->kind() == BackendKind::Headless) detail::closeOnSignals();
}

namespace detail {
Backend& backend() {
    std::lock_guard lock(gStartMutex);
    if (!gStarted && !initPlatform()) {
        if (!gBackend) gBackend = makeHeadlessBackend().release();
        gStarted = true;
    }
    return *gBackend;
}
} // namespace detail

} // namespace platform
