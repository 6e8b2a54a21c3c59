// Upper-casing a text with a record of its former case, and the way back.
// Only single-byte letters are changed and recorded; the bytes of a
// multibyte character are stepped over whole.
#include <ctype.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include "agents/common/utConsole.h"

namespace {

enum { kModeNoLower = 0, kModeMixed = 1, kModeAllLower = 2, kModeMask = 3, kFirstBit = 2 };

// Calls fn(letter) for every single-byte letter of text, in order.
template <class Fn>
void eachLetter(char *text, Fn fn) {
    mbstate_t state;
    memset(&state, 0, sizeof state);
    size_t left = strlen(text);
    char *p = text;
    while (left > 0) {
        size_t n = mbrlen(p, left, &state);
        if (n == static_cast<size_t>(-1) || n == static_cast<size_t>(-2)) {
            memset(&state, 0, sizeof state);
            n = 1;  // not a character of the code set: one byte, no letter
        } else if (n == 1 && isalpha(static_cast<unsigned char>(*p))) {
            fn(p);
        }
        if (n == 0) break;
        p += n;
        left -= n;
    }
}

}  // namespace

void UpperCase(char *text, unsigned char *caseBits, unsigned short *bytesUsed) {
    if (text == nullptr || caseBits == nullptr) return;
    unsigned letters = 0, lower = 0;
    eachLetter(text, [&](char *c) {
        ++letters;
        if (islower(static_cast<unsigned char>(*c))) ++lower;
    });
    unsigned used = 1;
    caseBits[0] = 0;
    if (lower == 0) {
        caseBits[0] = kModeNoLower;
    } else if (lower == letters) {
        caseBits[0] = kModeAllLower;
    } else {
        used = (kFirstBit + letters + 7) / 8;
        memset(caseBits, 0, used);
        caseBits[0] = kModeMixed;
        unsigned bit = kFirstBit;
        eachLetter(text, [&](char *c) {
            if (islower(static_cast<unsigned char>(*c)))
                caseBits[bit / 8] |= static_cast<unsigned char>(1u << (bit % 8));
            ++bit;
        });
    }
    eachLetter(text,
               [](char *c) { *c = static_cast<char>(toupper(static_cast<unsigned char>(*c))); });
    if (bytesUsed) *bytesUsed = static_cast<unsigned short>(used);
}

void MixCase(char *text, const unsigned char *caseBits) {
    if (text == nullptr || caseBits == nullptr) return;
    const unsigned mode = caseBits[0] & kModeMask;
    if (mode == kModeAllLower) {
        eachLetter(
            text, [](char *c) { *c = static_cast<char>(tolower(static_cast<unsigned char>(*c))); });
    } else if (mode == kModeMixed) {
        unsigned bit = kFirstBit;
        eachLetter(text, [&](char *c) {
            if (caseBits[bit / 8] & (1u << (bit % 8)))
                *c = static_cast<char>(tolower(static_cast<unsigned char>(*c)));
            ++bit;
        });
    }
}
