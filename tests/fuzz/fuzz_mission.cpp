// Fuzzes the mission reader and the saved-game loader: the first byte picks the reader (even: a mission
// file's text; odd: a .mor file's bytes, expanded and read as a saved game), the rest is the input.
// Fatal errors and property errors become outcomes; only crashes and sanitizer reports fail.
#include "core/actor/actor_type.h"
#include "core/actor/property_io.h"
#include "core/mission/mission.h"
#include "core/mission/saved_game.h"
#include "shape/toolkit_frame.h"
#include "support/stream/stream.h"
#include "tests/fixtures/fatal_catch.h"
#include "tests/fixtures/toolkit_screen.h"

#include <cstdint>
#include <stdexcept>
#include <string>

namespace {
struct PropertyError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
void throwPropertyError(const char* message) {
    throw PropertyError(message);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = false;
    if (!ready) {
        setPropertyErrorHook(throwPropertyError);
        // Refusals and warnings open toolkit boxes: a screen to draw them on, answered at once.
        static CToolkitScreen* screen = new CToolkitScreen();
        (void)screen;
        setToolkitPresentHook([](int) { CToolkitScreen::typeChar('\r'); });
        ready = true;
    }
    if (size < 1) return 0;
    const std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
    ScopedFatalThrow fatal;
    try {
        if (data[0] % 2 == 0) {
            CInStreamMemory in(input.data(), static_cast<int>(input.size()));
            gSit.load(&in, 1);
            COutStreamMemory out; // what was read must save again
            gSit.saveStream(&out);
        } else {
            std::string text, refusal;
            if (expandSavedGameFile(input, text, refusal, 1 << 20)) {
                CInStreamMemory in(text.data(), static_cast<int>(text.size()));
                readSavedGameText(&in, 1, refusal);
            }
        }
    } catch (const PropertyError&) {
        resetPropertyIo();
    } catch (const FatalErrorException&) {
        resetPropertyIo();
    }
    gSit.clear();
    setLoadedVersionsToCurrent();
    return 0;
}
