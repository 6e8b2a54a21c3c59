// Name patterns with '*' as the only wildcard.
#include <ctype.h>

#include "agents/common/utConsole.h"

namespace {

bool sameChar(char a, char b, int caseSensitive) {
    if (caseSensitive == 1) return a == b;
    return toupper(static_cast<unsigned char>(a)) == toupper(static_cast<unsigned char>(b));
}

}  // namespace

bool patternMatch(const char *pattern, const char *text, int caseSensitive) {
    if (pattern == nullptr || text == nullptr) return false;
    // Greedy with one resume point: after a '*' the match is retried one
    // text character further on each failure, so no input is exponential.
    const char *star = nullptr, *resume = nullptr;
    while (*text) {
        if (*pattern == '*') {
            while (*pattern == '*') ++pattern;
            if (*pattern == '\0') return true;
            star = pattern;
            resume = text;
        } else if (*pattern && sameChar(*pattern, *text, caseSensitive)) {
            ++pattern;
            ++text;
        } else if (star) {
            pattern = star;
            text = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == '*') ++pattern;
    return *pattern == '\0';
}
