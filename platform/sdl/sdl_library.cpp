#include "platform/sdl/sdl_library.h"

namespace platform::detail {

// SDL2's soname has kept its name through every 2.x release.
static_assert(SDL_MAJOR_VERSION == 2);
MORVALE_BOUND_TABLE(SSdlLibrary, sdl, "libSDL2-2.0.so.0", MORVALE_SDL_FUNCTIONS)

} // namespace platform::detail
