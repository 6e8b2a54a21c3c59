// NameMatch.cpp - wildcard matching with backtracking on the last '*'
// (linear in practice, no recursion).
#include "standin/api/NameMatch.h"

#include <cctype>

namespace vrx {

// Tells patterns from plain names and matches a whole name against a pattern in one loop over the
// text.
bool hasWildcard(const std::string &pattern) {
    return pattern.find_first_of("*?") != std::string::npos;
}

bool wildcardMatch(const std::string &pattern, const std::string &text, bool caseSensitive) {
    auto same = [caseSensitive](char a, char b) {
        if (caseSensitive) return a == b;
        return std::tolower(static_cast<unsigned char>(a)) ==
               std::tolower(static_cast<unsigned char>(b));
    };
    size_t p = 0, t = 0;
    size_t starP = std::string::npos, starT = 0;
    while (t < text.size()) {
        // Tested before the literal case, so a star in the text cannot use up the pattern's star
        // as an ordinary character.
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starT = t;
        } else if (p < pattern.size() && (pattern[p] == '?' || same(pattern[p], text[t]))) {
            ++p;
            ++t;
        } else if (starP != std::string::npos) {
            // The star takes one more character: a*bc on abbc fails at index 2 (c against b),
            // restarts there with b and then matches.
            p = starP + 1;
            t = ++starT;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

}  // namespace vrx
