#include "platform/sdl/sdl_clipboard.h"

#include <SDL.h>

namespace platform::detail {

bool sdlSetClipboardText(const char* text) {
    return SDL_SetClipboardText(text ? text : "") == 0;
}

bool sdlGetClipboardText(std::string& text) {
    // One request only: asking whether there is text would already fetch it once from its owner.
    text.clear();
    char* got = SDL_GetClipboardText();
    if (!got) return false;
    text = got;
    SDL_free(got);
    return !text.empty();
}

} // namespace platform::detail
