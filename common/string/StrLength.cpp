// Text lengths in bytes and characters.
#include "common/string/StrConvert.h"
#include "common/string/StrLib.h"

#include <cstring>

// Measures texts up to their terminator; only the narrow StrLenInChar decodes characters, so "aé"
// in UTF-8 has 3 bytes but 2 characters.
size_t StrLen(const wchar_t *s) {
    return s ? wcslen(s) : 0;
}
size_t StrLen(const char *s) {
    return s ? strlen(s) : 0;
}
size_t StrLenInByte(const wchar_t *s) {
    return sizeof(wchar_t) * wcslen(s);
}
size_t StrLenInByte(const char *s) {
    return strlen(s);
}
size_t StrLenInChar(const wchar_t *s) {
    return wcslen(s);
}

size_t StrLenInChar(const char *s) {
    size_t k = 0;
    // strCharBytes returns 0 only at the terminator, which ends the loop.
    for (size_t n; (n = strCharBytes(s)) != 0; s += n) ++k;
    return k;
}
