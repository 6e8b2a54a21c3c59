// Name patterns with '*' as the only wildcard.
#include <gtest/gtest.h>

#include <string>

#include "agents/common/utConsole.h"

namespace {

// Checks the matcher from a table of patterns, then with null arguments and a costly input. The
// pattern must cover the whole text, and a star may stand for nothing. In the match of *x*y with
// axbxcy, the first star can take a and the second bxc.
TEST(ConsolePatterns, StarMatchesAnyRun) {
    struct Case {
        const char *pattern, *text;
        int caseSensitive;
        bool match;
    } cases[] = {
        {"", "", 0, true},
        {"", "a", 0, false},
        {"*", "", 0, true},
        {"*", "/any/name", 0, true},
        {"a*c", "abc", 0, true},
        {"a*c", "ac", 0, true},
        {"a**c", "abbbc", 0, true},
        {"a*c", "abd", 0, false},
        {"abc", "abcd", 0, false},
        {"abc*", "ab", 0, false},
        {"*x*y", "axbxcy", 0, true},
        {"*x*y", "axbxcyz", 0, false},
        {"/ORA*", "/ora/db1", 0, true},
        {"/ORA*", "/ora/db1", 1, false},
        {"/ora*", "/ora/db1", 1, true},
        {"?", "?", 0, true},  // no other wildcard
        {"?", "a", 0, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.match, patternMatch(c.pattern, c.text, c.caseSensitive))
            << c.pattern << " ~ " << c.text;
    EXPECT_FALSE(patternMatch(nullptr, "a", 0));
    EXPECT_FALSE(patternMatch("a", nullptr, 0));
    // Many stars against a long text that fails at its end: no blow-up.
    std::string text(4000, 'a');
    // No time limit is set here, so a matcher that tries every split among the stars would show up
    // as a hang.
    EXPECT_FALSE(patternMatch("*a*a*a*a*a*a*a*a*a*a*b", text.c_str(), 0));
}

}  // namespace
