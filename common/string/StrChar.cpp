// Single characters: stepping, sizes, conversion, classes and case of one
// character, and the replacement of one character by another.
#include "common/string/StrConvert.h"
#include "common/string/StrLib.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <cwctype>

// Steps over, measures, converts and classifies single characters, decoding narrow ones in the
// current locale with conversion state local to the call. CharAdv and the narrow-to-narrow
// CharConv take their step from strCharBytes, so an invalid byte passes as one character, whereas
// CharSize reports it as -1. The narrow ReplaceChar finds its matches through StrChr, which keeps
// it on character boundaries.
wchar_t *CharAdv(const wchar_t *s) {
    if (!s || *s == L'\0') return nullptr;
    return const_cast<wchar_t *>(s + 1);
}

char *CharAdv(const char *s) {
    if (!s || *s == '\0') return nullptr;
    return const_cast<char *>(s + strCharBytes(s));
}

int CharSize(const wchar_t *) {
    return 1;
}

int CharSize(const char *s) {
    if (!s) return 0;
    mbstate_t st{};
    size_t n = mbrlen(s, MB_LEN_MAX, &st);
    // Invalid and incomplete sequences both give -1; the terminator gives 0, because mbrlen
    // reports a NUL as length 0.
    if (n == static_cast<size_t>(-1) || n == static_cast<size_t>(-2)) return -1;
    return static_cast<int>(n);
}

int CharConv(char *out, wchar_t in) {
    mbstate_t st{};
    size_t n = wcrtomb(out, in, &st);
    // A NUL input is no failure: wcrtomb stores it and returns 1, so 0 is left to mean an
    // unconvertible character.
    if (n == static_cast<size_t>(-1)) {
        out[0] = '\0';
        return 0;
    }
    out[n] = '\0';
    return static_cast<int>(n);
}

int CharConv(wchar_t *out, const char *in) {
    mbstate_t st{};
    wchar_t wc = 0;
    size_t n = mbrtowc(&wc, in, MB_LEN_MAX, &st);
    // Here 0 is ambiguous: an empty text also makes mbrtowc return 0 and stores the same L'\0' as
    // a failure.
    if (n == static_cast<size_t>(-1) || n == static_cast<size_t>(-2)) {
        *out = L'\0';
        return 0;
    }
    *out = wc;
    return static_cast<int>(n);
}

int CharConv(char *out, const char *in) {
    size_t n = strCharBytes(in);
    memcpy(out, in, n);
    out[n] = '\0';
    return static_cast<int>(n);
}

namespace {
int uc(char c) {
    // Plain char may be signed, and the cctype functions accept only unsigned char values or EOF;
    // byte 0xE9 held as -23 must reach them as 233.
    return static_cast<unsigned char>(c);
}
}  // namespace

int IsSpace(char c) {
    return isspace(uc(c)) != 0;
}
int IsSpace(wchar_t c) {
    return iswspace(c) != 0;
}
int IsAlpha(char c) {
    return isalpha(uc(c)) != 0;
}
int IsAlpha(wchar_t c) {
    return iswalpha(c) != 0;
}
int IsDigit(char c) {
    return isdigit(uc(c)) != 0;
}
int IsDigit(wchar_t c) {
    return iswdigit(c) != 0;
}
int IsLower(char c) {
    return islower(uc(c)) != 0;
}
int IsLower(wchar_t c) {
    return iswlower(c) != 0;
}
int IsUpper(char c) {
    return isupper(uc(c)) != 0;
}
int IsUpper(wchar_t c) {
    return iswupper(c) != 0;
}
int IsPrint(char c) {
    return isprint(uc(c)) != 0;
}
int IsPrint(wchar_t c) {
    return iswprint(c) != 0;
}
int IsAlnum(char c) {
    return isalnum(uc(c)) != 0;
}
int IsAlnum(wchar_t c) {
    return iswalnum(c) != 0;
}
int IsCntrl(char c) {
    return iscntrl(uc(c)) != 0;
}
int IsCntrl(wchar_t c) {
    return iswcntrl(c) != 0;
}
int IsGraph(char c) {
    return isgraph(uc(c)) != 0;
}
int IsGraph(wchar_t c) {
    return iswgraph(c) != 0;
}
char ToLower(char c) {
    return static_cast<char>(tolower(uc(c)));
}
wchar_t ToLower(wchar_t c) {
    return static_cast<wchar_t>(towlower(c));
}
char ToUpper(char c) {
    return static_cast<char>(toupper(uc(c)));
}
wchar_t ToUpper(wchar_t c) {
    return static_cast<wchar_t>(towupper(c));
}

int IsSBCSStr(const wchar_t *) {
    return 0;
}

int IsSBCSStr(const char *s) {
    if (!s) return 0;
    mbstate_t st{};
    for (; *s; ++s) {
        size_t n = mbrlen(s, MB_LEN_MAX, &st);
        // Stepping by one byte is right because any other length, including an error, ends the
        // loop here.
        if (n != 1) return 0;
    }
    return 1;
}

void ReplaceChar(char *s, char from, char to) {
    if (!s) return;
    if (strlen(s) >= STR_REPLACE_MAX) {
        // Cut at the last whole character that ends within the limit, never
        // inside a multibyte character.
        size_t cut = 0;
        // A two-byte character starting at offset 1278 would end at 1280, so the cut falls at
        // 1278; a single byte there ends at 1279 and is kept.
        for (size_t n; (n = strCharBytes(s + cut)) != 0 && cut + n <= STR_REPLACE_MAX;) cut += n;
        s[cut] = '\0';
        return;
    }
    // The *p test matters when from is NUL: StrChr then finds the terminator, which must stay. A
    // match is one byte long, so p + 1 starts the next character.
    for (char *p = StrChr(s, from); p && *p; p = StrChr(p + 1, from)) *p = to;
}

void ReplaceChar(wchar_t *s, wchar_t from, wchar_t to) {
    if (!s) return;
    if (wcslen(s) >= STR_REPLACE_MAX) {
        // With exactly 1279 characters this only rewrites the existing terminator.
        s[STR_REPLACE_MAX] = L'\0';
        return;
    }
    for (wchar_t *p = s; *p; ++p)
        if (*p == from) *p = to;
}
