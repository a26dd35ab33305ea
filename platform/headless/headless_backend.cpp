// The headless bottom: no window and no dialogs; input comes only from pushEvent, frames are only kept.
// A termination signal asks the window to close, as the window session's does. When MORVALE_FRAME_DUMP
// names a file, the last frame shown is written there as PNG when the window closes. MORVALE_FIXED_STEP
// and MORVALE_INPUT script the run (platform/input_script.h).
#include "platform/common/backend.h"
#include "platform/input_script.h"
#include "platform/png.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace platform::detail {
namespace {
volatile std::sig_atomic_t gCloseAsked = 0;

// The first signal asks the window to close; a second one (nobody is reading the events) ends the process.
void askToClose(int signalNumber) {
    if (gCloseAsked) {
        std::signal(signalNumber, SIG_DFL);
        std::raise(signalNumber);
        return;
    }
    gCloseAsked = 1;
}

class HeadlessBackend final : public Backend {
  public:
    HeadlessBackend() { setUpScriptedRun(); }
    BackendKind kind() const override { return BackendKind::Headless; }
    bool openWindow(const char*) override { return true; }
    void closeWindow() override {
        const char* dump = std::getenv("MORVALE_FRAME_DUMP");
        PresentedFrame frame;
        if (dump && *dump && readPresentedFrame(frame))
            writePng(dump, frame.width, frame.height, frame.pixels.data());
    }
    void readInput() override {
        if (gCloseAsked) {
            gCloseAsked = 0;
            queueEvent(closeEvent());
        }
        runInputScript();
    }
    void systemKey(int, int keyCode, bool down) override {
        queueEvent(keyEvent(down ? EventType::KeyDown : EventType::KeyUp, keyCode));
    }
    void present(const PresentedFrame& frame) override {
        afterScriptedPresent(frame.width, frame.height, frame.pixels.data());
    }
    bool messageBox(const char*, const char*, MessageBoxButtons, MessageBoxIcon, MessageBoxAnswer&) override {
        return false; // answered with the default button
    }
    void warpMouse(int, int) override {}
    void showCursor(bool) override {}
    void raise() override {
        std::fprintf(stderr, "[window] brought forward\n");
        std::fflush(stderr);
    }
    void setWindowed(bool) override {}
};
} // namespace

std::unique_ptr<Backend> makeHeadlessBackend() {
    return std::make_unique<HeadlessBackend>();
}

void closeOnSignals() {
    struct sigaction action {};
    action.sa_handler = askToClose;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

} // namespace platform::detail
