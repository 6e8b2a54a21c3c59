// Searches and spans. The narrow forms search the wide conversion of the
// text and map the found character back to the caller's text by counting the
// bytes of the characters before it, so the result is always the first byte
// of a character, also in texts longer than the scratch area.
#include "common/string/StrConvert.h"
#include "common/string/StrLib.h"

#include <climits>
#include <cstring>
#include <cwctype>

namespace {

// Looks up characters, substrings and spans in narrow and wide text. The wide forms end in a C
// library call. The narrow StrChr and StrrChr meet in searchChar and the narrow spans in
// narrowSpan; both convert into scratch buffers and turn a wide index into a byte offset with
// strOffsetOfChar. StriChr builds a set of both cases and leaves the search to StrpBrk. The narrow
// StrStr compares bytes directly, without conversion.
char *mapBack(const char *s, const wchar_t *wide, const wchar_t *found) {
    return const_cast<char *>(s) + strOffsetOfChar(s, static_cast<size_t>(found - wide));
}

bool emptyOrNull(const char *s) {
    return !s || *s == '\0';
}
bool emptyOrNull(const wchar_t *s) {
    return !s || *s == L'\0';
}

// Shared by StrChr and StrrChr (narrow).
char *searchChar(const char *s, int c, bool last, int *err) {
    if (err) *err = 0;
    // An empty text gives null even when c is 0, whereas a search for 0 in "abc" gives s + 3. s
    // itself must not be null here.
    if (*s == '\0') return nullptr;
    StrWideScratch w;
    if (strToWide(s, w) == STR_CONV_FAILED) {
        if (err) *err = STR_RC_CONVERSION;
        return nullptr;
    }
    if (w[0] == L'\0') return nullptr;
    wchar_t wc;
    // A code that strCharFromInt rejects counts as not found, and *err stays 0.
    if (!strCharFromInt(c, &wc)) return nullptr;
    // The terminator is taken from s, not from w: the copy can be cut short, and its end would
    // then map into the middle of the text.
    if (wc == L'\0') return const_cast<char *>(s) + strlen(s);
    const wchar_t *f = last ? wcsrchr(w, wc) : wcschr(w, wc);
    return f ? mapBack(s, w, f) : nullptr;
}

}  // namespace

wchar_t *StrStr(const wchar_t *s, const wchar_t *pat) {
    if (emptyOrNull(s) || emptyOrNull(pat)) return nullptr;
    return const_cast<wchar_t *>(wcsstr(s, pat));
}

char *StrStr(const char *s, const char *pat) {
    if (emptyOrNull(s) || emptyOrNull(pat)) return nullptr;
    return const_cast<char *>(strstr(s, pat));
}

wchar_t *StrChr(const wchar_t *s, wchar_t c) {
    return const_cast<wchar_t *>(wcschr(s, c));
}
char *StrChr(const char *s, int c) {
    return searchChar(s, c, false, nullptr);
}

wchar_t *StrrChr(const wchar_t *s, wchar_t c) {
    return const_cast<wchar_t *>(wcsrchr(s, c));
}
char *StrrChr(const char *s, int c) {
    return searchChar(s, c, true, nullptr);
}

wchar_t *StrrChr(const wchar_t *s, wchar_t c, int *err) {
    if (err) *err = 0;
    return StrrChr(s, c);
}

char *StrrChr(const char *s, int c, int *err) {
    return searchChar(s, c, true, err);
}

wchar_t *StriChr(const wchar_t *s, wchar_t c) {
    // 'a' gives the set "aA". A character without case appears twice, which does not change the
    // search. For c of 0 the set is empty, so StrpBrk returns null.
    wchar_t set[3] = {static_cast<wchar_t>(towlower(c)), static_cast<wchar_t>(towupper(c)), L'\0'};
    return StrpBrk(s, set);
}

char *StriChr(const char *s, int c) {
    wchar_t wc;
    if (!strCharFromInt(c, &wc)) return nullptr;
    wchar_t wset[3] = {static_cast<wchar_t>(towlower(wc)), static_cast<wchar_t>(towupper(wc)),
                       L'\0'};
    // Two characters of at most MB_LEN_MAX bytes each, plus the terminator.
    char set[2 * MB_LEN_MAX + 1];
    if (strToNarrow(wset, set, 2 * MB_LEN_MAX) == STR_CONV_FAILED) return nullptr;
    return StrpBrk(s, set);
}

size_t StrSpn(const wchar_t *s, const wchar_t *accept) {
    if (emptyOrNull(s) || emptyOrNull(accept)) return 0;
    return wcsspn(s, accept);
}

size_t StrcSpn(const wchar_t *s, const wchar_t *reject) {
    if (emptyOrNull(s) || emptyOrNull(reject)) return 0;
    return wcscspn(s, reject);
}

namespace {

size_t narrowSpan(const char *s, const char *set, bool accept) {
    if (emptyOrNull(s) || emptyOrNull(set)) return 0;
    StrWideScratch ws, wset;
    // A failed conversion gives 0, the same result as a text whose first character already ends
    // the span.
    if (strToWide(s, ws) == STR_CONV_FAILED || strToWide(set, wset) == STR_CONV_FAILED) return 0;
    size_t k = accept ? wcsspn(ws, wset) : wcscspn(ws, wset);
    // k counts characters but the result counts bytes: in UTF-8, two leading two-byte letters from
    // the set give k = 2 and a result of 4.
    return k == 0 ? 0 : strOffsetOfChar(s, k);
}

}  // namespace

size_t StrSpn(const char *s, const char *accept) {
    return narrowSpan(s, accept, true);
}
size_t StrcSpn(const char *s, const char *reject) {
    return narrowSpan(s, reject, false);
}

wchar_t *StrpBrk(const wchar_t *s, const wchar_t *set) {
    if (emptyOrNull(s) || emptyOrNull(set)) return nullptr;
    return const_cast<wchar_t *>(wcspbrk(s, set));
}

char *StrpBrk(const char *s, const char *set) {
    if (emptyOrNull(s) || emptyOrNull(set)) return nullptr;
    StrWideScratch ws, wset;
    if (strToWide(s, ws) == STR_CONV_FAILED || ws[0] == L'\0') return nullptr;
    if (strToWide(set, wset) == STR_CONV_FAILED || wset[0] == L'\0') return nullptr;
    const wchar_t *f = wcspbrk(ws, wset);
    return f ? mapBack(s, ws, f) : nullptr;
}
