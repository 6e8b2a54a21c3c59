// Case conversion and case tests. Narrow texts are converted through wide
// text; a converted text is written back only where it fits, because some
// characters take more bytes in the other case (U+0250, two bytes in UTF-8,
// upper-cases to U+2C6F, three bytes).
#include "common/string/StrConvert.h"
#include "common/string/StrLib.h"

#include <cstring>
#include <cwctype>

namespace {

enum class Case { Upper, Lower };

wint_t mapCase(wint_t c, Case to) {
    return to == Case::Upper ? towupper(c) : towlower(c);
}

// The first `count` characters of s mapped; the text is left unchanged when
// it cannot be converted, has STR_SCRATCH_CHARS characters or more, or its
// converted form is longer than the original.
char *narrowCase(char *s, size_t count, Case to) {
    if (!s) return s;
    StrWideScratch w;
    size_t n = strToWide(s, w);
    if (n == STR_CONV_FAILED || n >= STR_SCRATCH_CHARS) return s;
    for (size_t i = 0; i < n && i < count; ++i) w[i] = static_cast<wchar_t>(mapCase(w[i], to));
    size_t origBytes = strlen(s);
    StrNarrowScratch out;
    size_t bytes = strToNarrow(w, out, STR_SCRATCH_CHARS);
    if (bytes == STR_CONV_FAILED || bytes > origBytes) return s;
    memcpy(s, out, bytes + 1);
    return s;
}

wchar_t *wideCase(wchar_t *s, size_t count, Case to) {
    if (!s) return s;
    for (size_t i = 0; i < count && s[i] != L'\0'; ++i)
        s[i] = static_cast<wchar_t>(mapCase(s[i], to));
    return s;
}

constexpr size_t kAll = static_cast<size_t>(-1);

template <typename C>
C *ascii(C *s, Case to) {
    if (!s) return s;
    for (C *p = s; *p; ++p) {
        if (to == Case::Upper && *p >= 'a' && *p <= 'z') *p = static_cast<C>(*p - 'a' + 'A');
        if (to == Case::Lower && *p >= 'A' && *p <= 'Z') *p = static_cast<C>(*p - 'A' + 'a');
    }
    return s;
}

int wideIsCase(const wchar_t *s, Case c) {
    for (; *s; ++s)
        if (mapCase(*s, c) != static_cast<wint_t>(*s)) return 0;
    return 1;
}

}  // namespace

char *psStrUpper(char *s) {
    return narrowCase(s, kAll, Case::Upper);
}
char *psStrLower(char *s) {
    return narrowCase(s, kAll, Case::Lower);
}

wchar_t *StrUpper(wchar_t *s) {
    return wideCase(s, kAll, Case::Upper);
}
char *StrUpper(char *s) {
    return psStrUpper(s);
}
wchar_t *StrLower(wchar_t *s) {
    return wideCase(s, kAll, Case::Lower);
}
char *StrLower(char *s) {
    return psStrLower(s);
}

wchar_t *StrUpper7Bit(wchar_t *s) {
    return ascii(s, Case::Upper);
}
char *StrUpper7Bit(char *s) {
    return ascii(s, Case::Upper);
}
wchar_t *StrLower7Bit(wchar_t *s) {
    return ascii(s, Case::Lower);
}
char *StrLower7Bit(char *s) {
    return ascii(s, Case::Lower);
}

wchar_t *StrnUpper(wchar_t *s, size_t n) {
    return wideCase(s, n, Case::Upper);
}
char *StrnUpper(char *s, size_t n) {
    return narrowCase(s, n, Case::Upper);
}

int IsStrLower(const wchar_t *s) {
    return !s ? 1 : wideIsCase(s, Case::Lower);
}
int IsStrUpper(const wchar_t *s) {
    return !s ? 1 : wideIsCase(s, Case::Upper);
}

int IsStrLower(const char *s) {
    if (!s) return 1;
    StrWideScratch w;
    strToWideLoose(s, w);
    return wideIsCase(w, Case::Lower);
}

int IsStrUpper(const char *s) {
    if (!s) return 1;
    StrWideScratch w;
    strToWideLoose(s, w);
    return wideIsCase(w, Case::Upper);
}
