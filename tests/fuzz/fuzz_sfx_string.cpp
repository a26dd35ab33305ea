// Fuzzes the sound-effect string parser: the input is the string (up to its first NUL). Its fatal texts
// are outcomes; a parsed name always fits its buffer and ends where the options begin.
#include "core/sound/sound.h"
#include "tests/fixtures/fatal_catch.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string string(reinterpret_cast<const char*>(data),
                             strnlen(reinterpret_cast<const char*>(data), size));
    ScopedFatalThrow hook;
    try {
        char name[kSfxNameSize + 8];
        std::memset(name, 0x55, sizeof name);
        const char* rest = nullptr;
        parseSfxName(string.c_str(), name, sizeof name, &rest);
        if (!std::memchr(name, 0, sizeof name) || !rest || rest < string.c_str() ||
            rest > string.c_str() + string.size())
            std::abort();
        float volume = -1, pitch = -1;
        parseSfxOptions(rest, string.c_str(), &volume, &pitch);
        if (!(volume >= 0) || !(pitch > 0)) std::abort();
    } catch (const FatalErrorException& e) {
        if (std::strncmp(e.what(), "Invalid sfx string: ", 20) != 0) std::abort();
    }
    return 0;
}
