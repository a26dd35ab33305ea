// The program's entry: one copy only, the program's directory as the current one, the window, the
// memory figures, then start-up, the title menu and shut-down.
#include "core/base/crt_rand.h"
#include "core/seams/startup_seams.h"
#include "core/startup/startup.h"
#include "platform/clock.h"
#include "platform/platform.h"
#include "platform/system.h"
#include "platform/threads.h"
#include "platform/window.h"
#include "wincore/window.h"

#include <cstdlib>
#include <unistd.h>

namespace {
constexpr char kClassName[] = "Dunmarrow";
}

// The command line is not used; the show mode is the window system's own here.
int WinMain(int /*showMode*/) {
    // A second copy asks the first to come forward and leaves.
    if (!platform::claimSingleInstance(kClassName)) std::exit(1);
    crtSrand(platform::millisecondClock());
    const std::string directory = platform::programDirectory();
    if (directory.empty() || chdir(directory.c_str()) != 0) std::exit(1);

    if (!platform::initPlatform()) std::exit(1);
    platform::closeWindowOnSignals();
    gMainWindow = platform::openWindow(kClassName);
    if (!gMainWindow) std::exit(1);
    platform::setThreadPriority(platform::currentThread(), platform::ThreadPriority::AboveNormal);

    const platform::MemoryStatus memory = platform::memoryStatus();
    gPhysicalMemory = memory.totalPhysical;
    // The original figure is the commit room left (free memory plus free page file); swap alone would be
    // zero on most machines here, which have none.
    gFreePageFile = memory.freeSwap + memory.freePhysical;

    startUp();
    seamTitleMenu();
    shutDown();
    std::exit(0);
}

int main() {
    return WinMain(1);
}
