#include "shape/wildcard.h"

namespace {
unsigned char fold(char c, int caseSensitive) {
    unsigned char u = static_cast<unsigned char>(c);
    return (!caseSensitive && u >= 'A' && u <= 'Z') ? static_cast<unsigned char>(u - 'A' + 'a') : u;
}
} // namespace

// A star only ever needs to be retried from the latest one: whatever an earlier star could have
// swallowed, the later star can swallow too. So one backtrack point suffices, and the search never
// recurses.
int wildcardMatch(const char* pattern, const char* text, int caseSensitive) {
    if (!pattern || !text) return 0;
    const char* starPattern = nullptr;
    const char* starText = nullptr;
    while (*text) {
        if (*pattern == '*') {
            while (*pattern == '*')
                ++pattern;
            if (!*pattern) return 1;
            starPattern = pattern;
            starText = text;
        } else if (*pattern &&
                   (*pattern == '?' || fold(*pattern, caseSensitive) == fold(*text, caseSensitive))) {
            ++pattern;
            ++text;
        } else if (starPattern) {
            pattern = starPattern;
            text = ++starText;
        } else {
            return 0;
        }
    }
    while (*pattern == '*')
        ++pattern;
    return *pattern == 0;
}
