/*
 * Matches in one loop without recursion, remembering only the latest star. On a mismatch that star
 * takes one more character and matching resumes after it. A null pattern or text never matches.
 */
#include "core/seams/wildcard_match.h"

namespace {
char fold(char c, int caseSensitive) {
    return (!caseSensitive && c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
} // namespace

int wildcardMatch(const char* pattern, const char* text, int caseSensitive) {
    if (!pattern || !text) return 0;
    const char* starPattern = nullptr;
    const char* starText = nullptr;
    while (*text) {
        if (*pattern == '*') {
            starPattern = ++pattern;
            starText = text;
        } else if (*pattern == '?' ||
                   (*pattern && fold(*pattern, caseSensitive) == fold(*text, caseSensitive))) {
            ++pattern;
            ++text;
        } else if (starPattern) {
            // With *ab on aab the star first takes nothing, b then fails against the second a, so
            // the star takes one a and the rest matches.
            pattern = starPattern;
            text = ++starText;
        } else {
            return 0;
        }
    }
    // Stars left over can match nothing; any other remaining character means the text ended too
    // soon.
    while (*pattern == '*')
        ++pattern;
    return *pattern == 0;
}
