// The window system's clipboard through SDL2 (its video subsystem must be running).
#pragma once

#include <string>

namespace platform::detail {
bool sdlSetClipboardText(const char* text);
bool sdlGetClipboardText(std::string& text);
} // namespace platform::detail
