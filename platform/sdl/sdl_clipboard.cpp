#include "platform/sdl/sdl_clipboard.h"

#include "platform/sdl/sdl_library.h"

namespace platform::detail {

bool sdlSetClipboardText(const char* text) {
    return sdl().SDL_SetClipboardText(text ? text : "") == 0;
}

bool sdlGetClipboardText(std::string& text) {
    // One request only: asking whether there is text would already fetch it once from its owner.
    text.clear();
    char* got = sdl().SDL_GetClipboardText();
    if (!got) return false;
    text = got;
    sdl().SDL_free(got);
    return !text.empty();
}

} // namespace platform::detail
