// Comparisons. Narrow texts compared case-insensitively or against wide
// text are converted first (at most STR_SCRATCH_CHARS characters); a byte
// that is not valid in the locale is compared as the character of its value.
#include "common/string/StrConvert.h"
#include "common/string/StrLib.h"

#include <cstring>
#include <cwctype>

namespace {

int sign(int v) {
    // strcmp and strncmp promise only the sign of their result, so it is reduced to -1, 0 or 1.
    return (v > 0) - (v < 0);
}

// Shared rule of StriCmp and StrniCmp over at most n characters.
int compareIgnoringCase(const wchar_t *a, const wchar_t *b, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        // The end tests come before the mapping, so a text that is a prefix of the other sorts
        // first and the loop ends even with n at kAll. For "abc" and "ABCD", a ends at index 3 and
        // the result is -1.
        if (a[i] == L'\0') return b[i] != L'\0' ? -1 : 0;
        if (b[i] == L'\0') return 1;
        int d = static_cast<int>(towupper(a[i])) - static_cast<int>(towupper(b[i]));
        // The raw difference is returned, not its sign: "a" against "C" gives 65 - 67 = -2.
        if (d != 0) return d;
    }
    return 0;
}

// Null rule of the case-insensitive and collating comparisons; true when it
// decided, with the result in *rc.
bool nullRule(const void *a, const void *b, int *rc) {
    // Testing b first makes two nulls equal. *rc is set only when the result is true, so callers
    // must not read it otherwise.
    if (!b) {
        *rc = a ? 1 : 0;
        return true;
    }
    if (!a) {
        *rc = -1;
        return true;
    }
    return false;
}

// Largest size_t, used as "no limit"; the terminators end the loop first.
constexpr size_t kAll = static_cast<size_t>(-1);

// The wide form a case-insensitive comparison works on: a wide text as it
// is, a narrow one converted into scratch.
const wchar_t *wideForm(const wchar_t *s, StrWideScratch &) {
    return s;
}
const wchar_t *wideForm(const char *s, StrWideScratch &scratch) {
    strToWideLoose(s, scratch);
    return scratch;
}

// StriCmp and StrniCmp for every pairing of narrow and wide texts: the null
// rule, then at most n characters of the wide forms.
template <typename A, typename B>
int compareAnyIgnoringCase(const A *a, const B *b, size_t n) {
    int rc;
    if (nullRule(a, b, &rc)) return rc;
    StrWideScratch wa, wb;
    return compareIgnoringCase(wideForm(a, wa), wideForm(b, wb), n);
}

}  // namespace

int StrCmp(const wchar_t *a, const wchar_t *b) {
    return wcscmp(a, b);
}

int StrCmp(const wchar_t *a, const char *b) {
    StrWideScratch wb;
    strToWideLoose(b, wb);
    return wcscmp(a, wb);
}

int StrCmp(const char *a, const char *b) {
    return sign(strcmp(a, b));
}

int StrCmp(const char *a, const wchar_t *b) {
    StrNarrowScratch nb;
    // With b reduced to the empty text, a non-empty a gives 1 and an empty a gives 0.
    if (strToNarrow(b, nb, STR_SCRATCH_CHARS) == STR_CONV_FAILED) nb[0] = '\0';
    return sign(strcmp(a, nb));
}

int StrnCmp(const wchar_t *a, const wchar_t *b, size_t n) {
    return wcsncmp(a, b, n);
}

int StrnCmp(const wchar_t *a, const char *b, size_t n) {
    StrWideScratch wb;
    strToWideLoose(b, wb);
    // n counts characters of the converted text, so a two-byte character of b uses up one of n.
    return wcsncmp(a, wb, n);
}

int StrnCmp(const char *a, const char *b, size_t n) {
    // n counts bytes here, unlike in the wide and mixed forms.
    return n == 0 ? 0 : sign(strncmp(a, b, n));
}

int StriCmp(const wchar_t *a, const wchar_t *b) {
    return compareAnyIgnoringCase(a, b, kAll);
}

int StriCmp(const wchar_t *a, const char *b) {
    return compareAnyIgnoringCase(a, b, kAll);
}

int StriCmp(const char *a, const wchar_t *b) {
    return compareAnyIgnoringCase(a, b, kAll);
}

int StriCmp(const char *a, const char *b) {
    return compareAnyIgnoringCase(a, b, kAll);
}

int StrniCmp(const wchar_t *a, const wchar_t *b, size_t n) {
    return compareAnyIgnoringCase(a, b, n);
}

int StrniCmp(const wchar_t *a, const char *b, size_t n) {
    return compareAnyIgnoringCase(a, b, n);
}

int StrniCmp(const char *a, const char *b, size_t n) {
    return compareAnyIgnoringCase(a, b, n);
}

int StrColl(const wchar_t *a, const wchar_t *b) {
    int rc;
    if (nullRule(a, b, &rc)) return rc;
    return wcscoll(a, b);
}

int StrColl(const char *a, const char *b) {
    int rc;
    if (nullRule(a, b, &rc)) return rc;
    // The order follows the locale's collation, and the result is passed on unreduced, so only its
    // sign is meaningful.
    return strcoll(a, b);
}
