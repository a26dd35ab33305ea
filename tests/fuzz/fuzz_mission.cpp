// Fuzzes the mission reader and the saved-game loader: the first byte picks the reader (even: a mission
// file's text; odd: a .mor file's bytes, expanded and read as a saved game), the rest is the input.
// Fatal errors and property errors become outcomes; only crashes and sanitizer reports fail.
#include "core/actor/actor_type.h"
#include "core/actor/property_io.h"
#include "core/mission/mission.h"
#include "core/mission/saved_game.h"
#include "support/stream/stream.h"
#include "tests/fuzz/fuzz_actor_blocks.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = false;
    if (!ready) {
        setUpActorBlockFuzzing();
        ready = true;
    }
    if (size < 1) return 0;
    const std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
    readActorBlocks([&] {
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
    });
    gSit.clear();
    setLoadedVersionsToCurrent();
    return 0;
}
