#include "platform/platform.h"

#include "platform/common/backend.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace platform {
namespace {
std::unique_ptr<detail::Backend> gBackend;
std::recursive_mutex gStartMutex;
} // namespace

bool initPlatform() {
    std::lock_guard lock(gStartMutex);
    if (gBackend) return true;
    const char* env = std::getenv("MORVALE_HEADLESS");
    bool forceHeadless = env && std::strcmp(env, "1") == 0;
    bool forceWindow = env && std::strcmp(env, "0") == 0;
    if (!forceHeadless) {
        gBackend = detail::makeSdlBackend();
        if (!gBackend && forceWindow) {
            std::fprintf(stderr, "platform: MORVALE_HEADLESS=0 but no display could be opened\n");
            return false;
        }
    }
    if (!gBackend) gBackend = detail::makeHeadlessBackend();
    return true;
}

void shutdownPlatform() {
    std::lock_guard lock(gStartMutex);
    if (!gBackend) return;
    detail::resetDisplay();
    gBackend->closeWindow();
    detail::resetWindow();
    gBackend.reset();
    detail::resetEvents();
}

BackendKind activeBackend() {
    std::lock_guard lock(gStartMutex);
    return gBackend ? gBackend->kind() : BackendKind::None;
}

namespace detail {
Backend& backend() {
    std::lock_guard lock(gStartMutex);
    if (!gBackend && !initPlatform()) gBackend = makeHeadlessBackend();
    return *gBackend;
}
} // namespace detail

} // namespace platform
