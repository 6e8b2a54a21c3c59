// NameMatch_test.cpp - name patterns with '*' and '?'.
#include <gtest/gtest.h>

#include "standin/api/NameMatch.h"

namespace vrx_test {
namespace {

// Runs the wildcard matcher over a table of pattern, text and expected result, then checks its
// optional case argument on one pair.
struct WildcardCase {
    const char *pattern, *text;
    bool match;
};

TEST(WildcardMatch, Table) {
    // A '*' also matches an empty run, so "/a*" accepts "/a", while '?' needs exactly one
    // character, so "a?c" rejects "ac".
    const WildcardCase cases[] = {
        {"*", "", true},
        {"*", "/anything/at/all", true},
        {"/a*", "/a", true},
        {"/a*", "/abc", true},
        {"/a*", "/b", false},
        {"/*x", "/aax", true},
        {"/*x", "/axa", false},
        {"a?c", "abc", true},
        {"a?c", "ac", false},
        {"*a*b*", "xxaxxbxx", true},
        {"*a*b*", "xxbxxaxx", false},
        {"/piece", "/piece", true},
        {"/piece", "/piece2", false},
        {"", "", true},
        {"", "a", false},
        {"**", "a", true},
        {"/*/*", "/a/b", true},
        {"/*/*", "/ab", false},
    };
    for (const WildcardCase &c : cases)
        EXPECT_EQ(vrx::wildcardMatch(c.pattern, c.text), c.match) << c.pattern << " vs " << c.text;
    // With false the letters 'A' and 'a' match.
    EXPECT_TRUE(vrx::wildcardMatch("/A*", "/abc", false));
    EXPECT_FALSE(vrx::wildcardMatch("/A*", "/abc", true));
}

}  // namespace
}  // namespace vrx_test
