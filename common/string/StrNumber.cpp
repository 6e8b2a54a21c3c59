// Number parsing. The wide unsigned and long-long forms parse the narrowed
// text, so they accept exactly what the narrow forms accept.
#include "common/string/StrConvert.h"
#include "common/string/StrLib.h"

#include <cstdlib>
#include <cwchar>

long StrToL(const char *s, char **end, int base) {
    return strtol(s, end, base);
}
long StrToL(const wchar_t *s, wchar_t **end, int base) {
    return wcstol(s, end, base);
}
double StrToD(const char *s, char **end) {
    return strtod(s, end);
}
double StrToD(const wchar_t *s, wchar_t **end) {
    return wcstod(s, end);
}

unsigned long StrToUl(const char *s, char **end, int base) {
    return psStrToUl(s, end, base);
}
unsigned long StrToUl(const wchar_t *s, wchar_t **end, int base) {
    return psStrToUl(s, end, base);
}
long long StrToLL(const char *s, char **end, int base) {
    return psStrToLL(s, end, base);
}
long long StrToLL(const wchar_t *s, wchar_t **end, int base) {
    return psStrToLL(s, end, base);
}
unsigned long long StrToUll(const char *s, char **end, int base) {
    return psStrToUll(s, end, base);
}
unsigned long long StrToUll(const wchar_t *s, wchar_t **end, int base) {
    return psStrToUll(s, end, base);
}

unsigned long psStrToUl(const char *s, char **end, int base) {
    return strtoul(s, end, base);
}
long long psStrToLL(const char *s, char **end, int base) {
    return strtoll(s, end, base);
}
unsigned long long psStrToUll(const char *s, char **end, int base) {
    return strtoull(s, end, base);
}

namespace {

// Parses the narrowed text with `parse` and sets *end as many characters
// into the wide text as the parse consumed bytes (the characters of a
// number are single bytes).
template <typename T, typename F>
T parseNarrowed(const wchar_t *s, wchar_t **end, int base, F parse) {
    StrNarrowScratch n;
    if (strToNarrow(s, n, STR_SCRATCH_BYTES) == STR_CONV_FAILED) {
        if (end) *end = const_cast<wchar_t *>(s);
        return 0;
    }
    char *nend = n;
    T v = parse(n, &nend, base);
    if (end) {
        size_t used = static_cast<size_t>(nend - n);
        size_t len = wcslen(s);
        *end = const_cast<wchar_t *>(s) + (used < len ? used : len);
    }
    return v;
}

}  // namespace

unsigned long psStrToUl(const wchar_t *s, wchar_t **end, int base) {
    return parseNarrowed<unsigned long>(s, end, base, strtoul);
}
long long psStrToLL(const wchar_t *s, wchar_t **end, int base) {
    return parseNarrowed<long long>(s, end, base, strtoll);
}
unsigned long long psStrToUll(const wchar_t *s, wchar_t **end, int base) {
    return parseNarrowed<unsigned long long>(s, end, base, strtoull);
}
