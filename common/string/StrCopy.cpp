// Copies and concatenations. memmove makes every same-form copy safe for
// overlapping areas, which callers use to shift text within a buffer.
#include "common/string/StrConvert.h"
#include "common/string/StrLib.h"

#include <cstring>

// Copies and appends texts, converting the source first when its form differs from the
// destination's. Mixed forms convert into a scratch area on the stack before the destination is
// touched, so a failed conversion can still be handled by leaving it alone, emptying it or writing
// this error text, depending on the function. Destination sizes are not passed in; the caller must
// provide the room.
const char STR_CONVERSION_ERROR_TEXT[] = "Conversion error - invalid source!";

wchar_t *StrCpy(wchar_t *dst, const wchar_t *src) {
    if (!dst || !src) return nullptr;
    // The length is measured before anything moves, so StrCpy(s, s + 2) can drop the first two
    // characters in place.
    wmemmove(dst, src, wcslen(src) + 1);
    return dst;
}

char *StrCpy(char *dst, const char *src) {
    if (!dst || !src) return nullptr;
    memmove(dst, src, strlen(src) + 1);
    return dst;
}

wchar_t *StrCpy(wchar_t *dst, const char *src) {
    if (!dst || !src) return nullptr;
    StrWideScratch w;
    if (strToWide(src, w) == STR_CONV_FAILED) {
        // The error text is cut to the source's length so that it fits wherever
        // the source's characters would have.
        size_t cut = strlen(src);
        size_t i = 0;
        // A bad source of 5 bytes yields "Conve"; the full 34 characters appear only from 34 bytes
        // on.
        for (; i < cut && STR_CONVERSION_ERROR_TEXT[i] != '\0'; ++i)
            dst[i] = static_cast<unsigned char>(STR_CONVERSION_ERROR_TEXT[i]);
        dst[i] = L'\0';
        return dst;
    }
    wmemcpy(dst, w, wcslen(w) + 1);
    return dst;
}

char *StrCpy(char *dst, const wchar_t *src) {
    if (!dst || !src) return nullptr;
    StrNarrowScratch n;
    // Unlike the wide destination, a narrow one gets an empty text, not the error text, on
    // failure.
    if (strToNarrow(src, n, STR_SCRATCH_CHARS) == STR_CONV_FAILED) n[0] = '\0';
    memcpy(dst, n, strlen(n) + 1);
    return dst;
}

wchar_t *StrnCpy(wchar_t *dst, const wchar_t *src, size_t n) {
    if (!dst || !src) return nullptr;
    // Reads at most n characters, so src needs no terminator within that range.
    size_t len = wcsnlen(src, n);
    wmemmove(dst, src, len);
    // Padding has to follow the move: with overlapping areas it could otherwise overwrite source
    // characters not yet copied. "ab" with n = 5 gives two characters and three NULs.
    if (len < n) wmemset(dst + len, L'\0', n - len);
    return dst;
}

char *StrnCpy(char *dst, const char *src, size_t n) {
    if (!dst || !src) return nullptr;
    size_t len = strnlen(src, n);
    memmove(dst, src, len);
    if (len < n) memset(dst + len, '\0', n - len);
    return dst;
}

wchar_t *StrnCpy(wchar_t *dst, const char *src, size_t n) {
    if (!dst || !src) return nullptr;
    StrWideScratch w;
    if (strToWide(src, w) == STR_CONV_FAILED) return nullptr;
    // Calls the wide form, which applies n to the converted characters and pads the rest.
    return StrnCpy(dst, w, n);
}

char *StrnCpy(char *dst, const wchar_t *src, size_t n) {
    if (!dst || !src) return nullptr;
    StrNarrowScratch s;
    if (strToNarrow(src, s, STR_SCRATCH_BYTES) == STR_CONV_FAILED) return nullptr;
    // n counts bytes of the converted text, not characters of src.
    return StrnCpy(dst, s, n);
}

wchar_t *StrCat(wchar_t *dst, const wchar_t *src) {
    // Unlike the same-form copies, the appends do not allow overlapping areas.
    return wcscat(dst, src);
}
char *StrCat(char *dst, const char *src) {
    return strcat(dst, src);
}

wchar_t *StrCat(wchar_t *dst, const char *src) {
    StrWideScratch w;
    // Returning dst here looks the same to the caller as appending an empty text.
    if (strToWide(src, w) == STR_CONV_FAILED) return dst;
    return wcscat(dst, w);
}

char *StrCat(char *dst, const wchar_t *src) {
    StrNarrowScratch s;
    if (strToNarrow(src, s, STR_SCRATCH_BYTES) == STR_CONV_FAILED) return dst;
    return strcat(dst, s);
}

wchar_t *StrnCat(wchar_t *dst, const wchar_t *src, size_t n) {
    // wcsncat adds a terminator after the n characters, so dst needs room for n + 1 beyond its
    // present text.
    return wcsncat(dst, src, n);
}
char *StrnCat(char *dst, const char *src, size_t n) {
    return strncat(dst, src, n);
}

wchar_t *StrnCat(wchar_t *dst, const char *src, size_t n) {
    StrWideScratch w;
    if (strToWide(src, w) == STR_CONV_FAILED) return dst;
    // The limit applies after conversion: n is in characters here, but in bytes when the
    // destination is narrow.
    return wcsncat(dst, w, n);
}

char *StrnCat(char *dst, const wchar_t *src, size_t n) {
    StrNarrowScratch s;
    if (strToNarrow(src, s, STR_SCRATCH_BYTES) == STR_CONV_FAILED) return dst;
    return strncat(dst, s, n);
}

char *MemMove(char *dst, const char *src, size_t n) {
    // Moves exactly n bytes and adds no terminator.
    return static_cast<char *>(memmove(dst, src, n));
}
wchar_t *MemMove(wchar_t *dst, const wchar_t *src, size_t n) {
    return wmemmove(dst, src, n);
}
