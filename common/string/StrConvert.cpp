// Scratch conversions of the string library. Conversion state is local to
// each call, so the functions are re-entrant.
#include "common/string/StrConvert.h"

#include <climits>
#include <cstdlib>
#include <cstring>

// Converts text between the locale's multibyte form and wide characters, and measures multibyte
// characters. strToWide gives up at the first invalid sequence, while strToWideLoose replaces the
// byte and goes on. strCharBytes counts an invalid byte as one character too, so strOffsetOfChar
// can lead from a position in the wide text back to its byte.
size_t strToWide(const char *s, wchar_t *out) {
    mbstate_t st{};
    const char *src = s;
    size_t n = mbsrtowcs(out, &src, STR_SCRATCH_CHARS, &st);
    if (n == static_cast<size_t>(-1)) {
        out[0] = L'\0';
        return STR_CONV_FAILED;
    }
    // mbsrtowcs writes no terminator when it fills all STR_SCRATCH_CHARS places; n is then the
    // index of the extra last element.
    out[n] = L'\0';
    return n;
}

size_t strToWideLoose(const char *s, wchar_t *out) {
    mbstate_t st{};
    size_t k = 0;
    while (*s != '\0' && k < STR_SCRATCH_CHARS) {
        wchar_t wc;
        size_t n = mbrtowc(&wc, s, MB_LEN_MAX, &st);
        if (n == static_cast<size_t>(-1) || n == static_cast<size_t>(-2) || n == 0) {
            wc = static_cast<unsigned char>(*s);
            n = 1;
            // After a failure the state may hold part of a sequence, which would spoil the
            // decoding of the next byte.
            st = mbstate_t{};
        }
        out[k++] = wc;
        s += n;
    }
    out[k] = L'\0';
    return k;
}

size_t strToNarrow(const wchar_t *s, char *out, size_t maxBytes) {
    mbstate_t st{};
    const wchar_t *src = s;
    // Stops before a character that would not fit whole: two three-byte characters with maxBytes 4
    // give 3.
    size_t n = wcsrtombs(out, &src, maxBytes, &st);
    if (n == static_cast<size_t>(-1)) {
        out[0] = '\0';
        return STR_CONV_FAILED;
    }
    out[n] = '\0';
    return n;
}

size_t strCharBytes(const char *s) {
    if (*s == '\0') return 0;
    mbstate_t st{};
    size_t n = mbrlen(s, MB_LEN_MAX, &st);
    if (n == static_cast<size_t>(-1) || n == static_cast<size_t>(-2) || n == 0) return 1;
    return n;
}

size_t strOffsetOfChar(const char *s, size_t k) {
    size_t off = 0;
    // A k past the end yields the terminator's offset. In UTF-8 "aéb", character 2 is at 1 + 2 =
    // 3.
    for (size_t i = 0; i < k && s[off] != '\0'; ++i) off += strCharBytes(s + off);
    return off;
}

bool strCharFromInt(int c, wchar_t *out) {
    char bytes[sizeof(int) + 1] = {};
    if (c < 0 && c >= CHAR_MIN) {
        bytes[0] = static_cast<char>(c);
    } else {
        // In UTF-8, 0xA9C3 unpacks to the bytes C3 A9, which is "é".
        unsigned int u = static_cast<unsigned int>(c);
        for (size_t i = 0; i < sizeof(int); ++i)
            bytes[i] = static_cast<char>((u >> (8 * i)) & 0xFFu);
    }
    mbstate_t st{};
    wchar_t wc = 0;
    size_t n = mbrtowc(&wc, bytes, sizeof(int), &st);
    // A c of 0 passes: mbrtowc returns 0 and wc is L'\0'.
    if (n == static_cast<size_t>(-1) || n == static_cast<size_t>(-2)) return false;
    *out = wc;
    return true;
}
