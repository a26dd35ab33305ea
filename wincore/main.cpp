// The program's entry: one copy only, the program's directory as the current one, the window, the
// memory figures, then start-up, the title menu and shut-down.
#include "core/base/console.h"
#include "core/base/crt_rand.h"
#include "core/frontend/frontend.h"
#include "core/startup/startup.h"
#include "platform/clock.h"
#include "platform/platform.h"
#include "platform/system.h"
#include "platform/threads.h"
#include "platform/window.h"
#include "wincore/window.h"

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {
constexpr char kClassName[] = "Dunmarrow";
}

// The command line is not used; the show mode is the window system's own here.
int WinMain(int /*showMode*/) {
    // A second copy asks the first to come forward and leaves.
    if (!platform::claimSingleInstance(kClassName)) std::exit(1);
    // The system's millisecond clock as it counts on the original, from the machine's start: the
    // platform's own clock starts with the process and would seed every run alike.
    const uint32_t seed = platform::machineMillisecondClock();
    crtSrand(seed);
    platform::debugOutput(("entry: random seed " + std::to_string(seed) + "\n").c_str());
    const std::string directory = platform::programDirectory();
    if (directory.empty() || chdir(directory.c_str()) != 0) std::exit(1);
    // The console was built before this point; its log of an earlier run is deleted here, in the
    // program's directory, never in the folder the program was started from.
    gConsole->clear();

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
    titleMenu();
    shutDown();
    std::exit(0);
}

int main() {
    return WinMain(1);
}
