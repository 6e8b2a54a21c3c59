// Heap texts: appends that replace a heap text, duplicates, hex renderings.
// All memory is malloc'ed; the caller frees it.
#include "common/string/StrConvert.h"
#include "common/string/StrLib.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Whole wide form of a narrow text (no scratch limit); null when it cannot
// be converted or allocated.
wchar_t *wideHeapCopy(const char *s) {
    mbstate_t st{};
    const char *src = s;
    // First pass: with a null destination mbsrtowcs only counts, leaving out the terminator, and
    // validates the whole text before anything is allocated.
    size_t n = mbsrtowcs(nullptr, &src, 0, &st);
    if (n == static_cast<size_t>(-1)) return nullptr;
    wchar_t *w = static_cast<wchar_t *>(calloc(n + 1, sizeof(wchar_t)));
    if (!w) return nullptr;
    // The second pass must start from the initial state and the start of the text again.
    st = mbstate_t{};
    src = s;
    // The limit of n + 1 lets the terminator be converted as well.
    mbsrtowcs(w, &src, n + 1, &st);
    return w;
}

char *narrowHeapCopy(const wchar_t *s) {
    mbstate_t st{};
    const wchar_t *src = s;
    // Same two passes as wideHeapCopy, but n is a count of bytes, which can exceed the number of
    // wide characters.
    size_t n = wcsrtombs(nullptr, &src, 0, &st);
    if (n == static_cast<size_t>(-1)) return nullptr;
    char *out = static_cast<char *>(calloc(n + 1, 1));
    if (!out) return nullptr;
    st = mbstate_t{};
    src = s;
    wcsrtombs(out, &src, n + 1, &st);
    return out;
}

template <typename C>
C *joined(const C *a, size_t la, const C *b, size_t lb) {
    // la and lb exclude the terminators; the extra element holds the single one written at the
    // end.
    C *r = static_cast<C *>(malloc((la + lb + 1) * sizeof(C)));
    if (!r) return nullptr;
    memcpy(r, a, la * sizeof(C));
    memcpy(r + la, b, lb * sizeof(C));
    r[la + lb] = 0;
    return r;
}

size_t textLen(const char *s) {
    return strlen(s);
}
size_t textLen(const wchar_t *s) {
    return wcslen(s);
}

wchar_t *heapConverted(const char *s) {
    return wideHeapCopy(s);
}
char *heapConverted(const wchar_t *s) {
    return narrowHeapCopy(s);
}

// Same form: on failure the caller keeps its heap text.
template <typename C>
C *appendSame(C *heap, const C *add) {
    if (!heap || !add) return nullptr;
    C *r = joined(heap, textLen(heap), add, textLen(add));
    // heap is freed only after both texts have been copied, so add may point into heap itself.
    if (r) free(heap);
    return r;
}

// Mixed forms: the heap text is given up whatever happens.
template <typename C, typename O>
C *appendConverted(C *heap, const O *add) {
    if (!heap) return nullptr;
    C *conv = add ? heapConverted(add) : nullptr;
    // A missing or unconvertible add and a failed allocation all end as a null r, and the two
    // frees below run in each case; free accepts a null conv.
    C *r = conv ? joined(heap, textLen(heap), conv, textLen(conv)) : nullptr;
    free(conv);
    free(heap);
    return r;
}

}  // namespace

wchar_t *StrApp(wchar_t *heap, const wchar_t *add) {
    // On null the caller still owns heap, so the old pointer must be kept until the result has
    // been checked.
    return appendSame(heap, add);
}
char *StrApp(char *heap, const char *add) {
    return appendSame(heap, add);
}
wchar_t *StrApp(wchar_t *heap, const char *add) {
    // Once a non-null heap is passed in, it must not be used or freed again, even when the result
    // is null.
    return appendConverted(heap, add);
}
char *StrApp(char *heap, const wchar_t *add) {
    return appendConverted(heap, add);
}

wchar_t *StrDup(const wchar_t *s) {
    if (!s) return nullptr;
    // Counts the terminator, so the copy below brings it along.
    size_t n = wcslen(s) + 1;
    wchar_t *r = static_cast<wchar_t *>(malloc(n * sizeof(wchar_t)));
    if (r) wmemcpy(r, s, n);
    return r;
}

char *StrDup(const char *s) {
    if (!s) return nullptr;
    size_t n = strlen(s) + 1;
    char *r = static_cast<char *>(malloc(n));
    if (r) memcpy(r, s, n);
    return r;
}

wchar_t *StrDup(const wchar_t *, const wchar_t *s) {
    return StrDup(s);
}
char *StrDup(const char *, const char *s) {
    return StrDup(s);
}

wchar_t *StrDup(const wchar_t *, const char *s) {
    if (!s) return nullptr;
    // A narrow text never has more characters than bytes.
    size_t bytes = strlen(s);
    wchar_t *r = static_cast<wchar_t *>(calloc(bytes + 1, sizeof(wchar_t)));
    if (!r) return nullptr;
    mbstate_t st{};
    const char *src = s;
    // Converts straight into the heap area, so the scratch limit does not apply. The two bytes of
    // a UTF-8 "é" reserve three wide characters, of which one is used and the others stay zero.
    if (mbsrtowcs(r, &src, bytes + 1, &st) == static_cast<size_t>(-1)) {
        free(r);
        return nullptr;
    }
    return r;
}

char *StrDup(const char *, const wchar_t *s) {
    if (!s) return nullptr;
    // Sized by wide characters, not by a measuring pass: 3 characters give 4 x 3 + 4 = 16 bytes,
    // enough for UTF-8 at up to 4 bytes each.
    size_t size = sizeof(wchar_t) * wcslen(s) + sizeof(wchar_t);
    char *r = static_cast<char *>(malloc(size));
    if (!r) return nullptr;
    mbstate_t st{};
    const wchar_t *src = s;
    // The last byte is held back so that r[n] stays inside the area even if the conversion fills
    // the limit.
    size_t n = wcsrtombs(r, &src, size - 1, &st);
    if (n == static_cast<size_t>(-1)) {
        free(r);
        return nullptr;
    }
    r[n] = '\0';
    return r;
}

char *hex2String(const unsigned char *bytes, size_t n, char *out) {
    static const char digits[] = "0123456789ABCDEF";
    // Nothing is written for n = 0, not even a terminator, so out keeps its former content.
    if (n == 0) return out;
    for (size_t i = 0; i < n; ++i) {
        // High half first: byte 0x3F becomes '3' and then 'F'.
        out[2 * i] = digits[bytes[i] >> 4];
        out[2 * i + 1] = digits[bytes[i] & 0x0F];
    }
    out[2 * n] = '\0';
    return out;
}

wchar_t *hex2String(const unsigned char *bytes, size_t n, wchar_t *out) {
    if (n == 0) return out;
    char *narrow = static_cast<char *>(malloc(2 * n + 1));
    if (!narrow) return out;
    hex2String(bytes, n, narrow);
    // Runs through index 2 * n so that the terminator is widened too.
    for (size_t i = 0; i <= 2 * n; ++i) out[i] = static_cast<unsigned char>(narrow[i]);
    free(narrow);
    return out;
}
