// wildcardMatch: worked cases, and agreement with fnmatch(3) over random patterns of letters, '*' and '?'.
#include <fnmatch.h>
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "engine/file/wildcard.h"

// Runs wildcardMatch over a table of small cases, then over one pattern that is costly to
// backtrack, then beside fnmatch on 20,000 random pairs, each tried with and without case. Results
// are compared as the ints 0 and 1, so another non-zero value for a match would fail.
TEST(WildcardMatch, WorkedCases) {
    struct Case {
        const char* pattern;
        const char* text;
        int caseSensitive;
        int expected;
    };
    const Case cases[] = {
        {"*.WAV", "door.wav", 0, 1},
        {"*.WAV", "door.wav", 1, 0},
        {"a?c", "ac", 0, 0},
        {"a?c", "abc", 0, 1},
        {"*", "", 0, 1},
        {"", "", 0, 1},
        {"", "a", 0, 0},
        {"?", "", 0, 0},
        {"**", "abc", 0, 1},
        {"a*b*c", "aXbYbZc", 0, 1},
        {"a*b*c", "aXbYbZ", 0, 0},
        {"*ab", "aab", 0, 1},
        {"*a*a*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", 0, 0},
        {"CAM_*", "cam_hall2", 0, 1},
        {"*.pod", "data\\town.POD", 0, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wildcardMatch(c.pattern, c.text, c.caseSensitive), c.expected)
            << c.pattern << " vs " << c.text << " case " << c.caseSensitive;
}

TEST(WildcardMatch, LongStarRunsStayFast) {
    // Exponential as a naive recursion: this would not finish in the test's lifetime.
    std::string pattern;
    // Forty "*a" and a final "*b" can split 5000 a's in a vast number of ways, and without a b in
    // the text all of them fail.
    for (int i = 0; i < 40; ++i)
        pattern += "*a";
    pattern += "*b";
    std::string text(5000, 'a');
    EXPECT_EQ(wildcardMatch(pattern.c_str(), text.c_str(), 0), 0);
    text += 'b';
    EXPECT_EQ(wildcardMatch(pattern.c_str(), text.c_str(), 0), 1);
}

TEST(WildcardMatch, AgreesWithFnmatch) {
    std::mt19937 random(1234);
    const char patternChars[] = "abAB*?";
    const char textChars[] = "abAB";
    for (int round = 0; round < 20000; ++round) {
        std::string pattern, text;
        // Lengths run from 0 to 8, so empty patterns and empty texts come up too.
        int patternLength = static_cast<int>(random() % 9);
        int textLength = static_cast<int>(random() % 9);
        for (int i = 0; i < patternLength; ++i)
            pattern += patternChars[random() % 6];
        for (int i = 0; i < textLength; ++i)
            text += textChars[random() % 4];
        for (int caseSensitive = 0; caseSensitive < 2; ++caseSensitive) {
            // Neither FNM_PATHNAME nor FNM_PERIOD is set, so a star also covers slashes and
            // leading dots. fnmatch answers 0 for a match, hence the comparison that turns it into
            // 1.
            int flags = FNM_NOESCAPE | (caseSensitive ? 0 : FNM_CASEFOLD);
            int expected = fnmatch(pattern.c_str(), text.c_str(), flags) == 0;
            ASSERT_EQ(wildcardMatch(pattern.c_str(), text.c_str(), caseSensitive), expected)
                << "'" << pattern << "' vs '" << text << "' case " << caseSensitive;
        }
    }
}
