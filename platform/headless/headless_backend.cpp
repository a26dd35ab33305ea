// The headless bottom: no window and no dialogs; input comes only from pushEvent, frames are only kept.
#include "platform/common/backend.h"

namespace platform::detail {
namespace {
class HeadlessBackend final : public Backend {
  public:
    BackendKind kind() const override { return BackendKind::Headless; }
    bool openWindow(const char*) override { return true; }
    void closeWindow() override {}
    void readInput() override {}
    void systemKey(int, int keyCode, bool down) override {
        queueEvent(keyEvent(down ? EventType::KeyDown : EventType::KeyUp, keyCode));
    }
    void present(const PresentedFrame&) override {}
    bool messageBox(const char*, const char*, MessageBoxButtons, MessageBoxIcon, MessageBoxAnswer&) override {
        return false; // answered with the default button
    }
    void warpMouse(int, int) override {}
    void showCursor(bool) override {}
    void raise() override {}
    void setWindowed(bool) override {}
};
} // namespace

std::unique_ptr<Backend> makeHeadlessBackend() {
    return std::make_unique<HeadlessBackend>();
}

} // namespace platform::detail
