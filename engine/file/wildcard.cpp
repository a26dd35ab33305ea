#include "engine/file/wildcard.h"

#include <cstdint>

namespace {
// Byte to compare: ASCII letters lowered; everything else as it is.
struct SFoldTable {
    uint8_t lower[256];
    constexpr SFoldTable() : lower() {
        for (int c = 0; c < 256; ++c)
            lower[c] = static_cast<uint8_t>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
};
constexpr SFoldTable kFold;

template <bool kFoldCase> int match(const unsigned char* pattern, const unsigned char* text) {
    auto same = [](unsigned char p, unsigned char t) {
        return kFoldCase ? kFold.lower[p] == kFold.lower[t] : p == t;
    };
    const unsigned char* starPattern = nullptr;
    const unsigned char* starText = nullptr;
    while (*text) {
        const unsigned char p = *pattern;
        if (p == '*') {
            do
                ++pattern;
            while (*pattern == '*');
            if (!*pattern) return 1; // a closing star takes the rest
            starPattern = pattern;
            starText = text;
        } else if (p && (p == '?' || same(p, *text))) {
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
} // namespace

// A star only ever needs to be retried from the latest one: whatever an earlier star could have
// swallowed, the later star can swallow too. So one backtrack point suffices, and the search never
// recurses.
int wildcardMatch(const char* pattern, const char* text, int caseSensitive) {
    if (!pattern || !text) return 0;
    const auto* p = reinterpret_cast<const unsigned char*>(pattern);
    const auto* t = reinterpret_cast<const unsigned char*>(text);
    return caseSensitive ? match<false>(p, t) : match<true>(p, t);
}
