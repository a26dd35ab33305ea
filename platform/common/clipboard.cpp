/*
 * Passes clipboard text to the backend when it is Sdl, and otherwise keeps it inside the process,
 * where other programs do not see it.
 */
#include "platform/clipboard.h"

#include "platform/platform.h"
#include "platform/common/backend.h"

namespace platform {
namespace {
std::string gLocalText;
bool gLocalHasText = false;
} // namespace

bool setClipboardText(const char* text) {
    if (activeBackend() == BackendKind::Sdl) return detail::backend().setClipboardText(text);
    // Null is stored as empty text, which still counts as present.
    gLocalText = text ? text : "";
    gLocalHasText = true;
    return true;
}

bool getClipboardText(std::string& text) {
    if (activeBackend() == BackendKind::Sdl) return detail::backend().getClipboardText(text);
    text = gLocalHasText ? gLocalText : std::string();
    return gLocalHasText;
}

} // namespace platform
