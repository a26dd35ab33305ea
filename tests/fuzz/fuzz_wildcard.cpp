// wildcardMatch against fnmatch(3): the input is a pattern and a text separated by the first NUL byte;
// the first byte's low bit picks case-sensitive matching. Patterns keep only letters, '*' and '?' so
// both sides mean the same thing.
#include <fnmatch.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/file/wildcard.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const int caseSensitive = data[0] & 1;
    std::string pattern, text;
    size_t i = 1;
    for (; i < size && data[i] != 0; ++i) {
        char c = static_cast<char>(data[i]);
        if (c == '*' || c == '?' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) pattern += c;
    }
    for (++i; i < size; ++i) {
        char c = static_cast<char>(data[i]);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.') text += c;
    }
    const int flags = FNM_NOESCAPE | (caseSensitive ? 0 : FNM_CASEFOLD);
    const int expected = fnmatch(pattern.c_str(), text.c_str(), flags) == 0;
    if (wildcardMatch(pattern.c_str(), text.c_str(), caseSensitive) != expected) std::abort();
    return 0;
}
