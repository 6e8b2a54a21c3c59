// Growable message buffers. The length is kept in characters for both
// forms; capacity grows in 4096-byte steps and a failed growth empties the
// buffer for good, so that the message yields no text.
#include "common/nls/nlsBuffer.h"

#include <stdlib.h>
#include <string.h>
#include <wchar.h>

nlsBuffer::nlsBuffer(uint64_t kb)
    : buf(nullptr), sizeKB(kb < INIT_SIZE_KB ? INIT_SIZE_KB : kb), len(0) {
    // Only the terminator needs clearing: every append writes its own. A
    // zero-filled buffer cost a clear of 4 KiB for every message printed.
    buf = malloc(sizeKB * 1024);
    if (buf == nullptr)
        sizeKB = 0;
    else
        *static_cast<wchar_t *>(buf) = L'\0';
}

nlsBuffer::~nlsBuffer() {
    free(buf);
}

bool nlsBuffer::checkBuffer(uint64_t need) {
    if (buf == nullptr) return false;
    if (need <= sizeKB * 1024) return true;
    // Rounds up to the next step: 5000 bytes give 1 * 4096 + 4096 = 8192, and sizeKB below becomes
    // 8. The two formulas must agree, since the next check relies on sizeKB.
    uint64_t size = need / 4096 * 4096 + 4096;
    void *grown = realloc(buf, size);
    // A failed realloc leaves the old block allocated, so it has to be freed here.
    if (grown == nullptr) {
        free(buf);
        buf = nullptr;
        sizeKB = 0;
        len = 0;
        return false;
    }
    buf = grown;
    sizeKB = 4 * (need / 4096) + 4;
    return true;
}

uint64_t nlsCharBuffer::addToBuffer(const char *text, size_t count) {
    if (text == nullptr) return len;
    size_t n = count == 0 ? strlen(text) : strnlen(text, count);
    if (!checkBuffer(len + n + 1)) return len;
    char *p = static_cast<char *>(buf);
    memcpy(p + len, text, n);
    p[len + n] = '\0';
    len = strlen(p);
    return len;
}

uint64_t nlsCharBuffer::addToBuffer(const wchar_t *text, size_t count) {
    if (text == nullptr) return len;
    // The null target only measures. Text that the locale cannot express is refused as a whole and
    // leaves the buffer unchanged.
    size_t n = wcstombs(nullptr, text, 0);
    if (n == static_cast<size_t>(-1)) return len;
    if (count != 0 && n > count) n = count;
    if (!checkBuffer(len + n + 1)) return len;
    char *p = static_cast<char *>(buf);
    // When count cuts the text, wcstombs stops before a character that would not fit completely,
    // so put can be less than n and the terminator goes after put.
    size_t put = wcstombs(p + len, text, n);
    if (put == static_cast<size_t>(-1)) put = 0;
    p[len + put] = '\0';
    len = strlen(p);
    return len;
}

uint64_t nlsWcharBuffer::addToBuffer(const char *text, size_t count) {
    if (text == nullptr) return len;
    size_t n = count == 0 ? strlen(text) : strnlen(text, count);
    // Each input byte gives at most one wide character, so n bounds the result; the final 4 bytes
    // are for the terminator.
    if (!checkBuffer(4 * len + 4 * n + 4)) return len;
    wchar_t *p = static_cast<wchar_t *>(buf) + len;
    mbstate_t state;
    memset(&state, 0, sizeof state);
    size_t i = 0, k = 0;
    while (i < n) {
        size_t r = mbrtowc(&p[k], text + i, n - i, &state);
        if (r == 0) break;
        if (r == static_cast<size_t>(-1) || r == static_cast<size_t>(-2)) {
            /* Not a character of the locale: keep the byte as its value. */
            p[k] = static_cast<unsigned char>(text[i]);
            // After an error the conversion state is unspecified; it is cleared so that the next
            // byte starts a new character.
            memset(&state, 0, sizeof state);
            r = 1;
        }
        i += r;
        k++;
    }
    p[k] = L'\0';
    len = wcslen(static_cast<wchar_t *>(buf));
    return len;
}

uint64_t nlsWcharBuffer::addToBuffer(const wchar_t *text, size_t count) {
    if (text == nullptr) return len;
    size_t n = wcslen(text);
    if (count != 0 && n > count) n = count;
    if (!checkBuffer(4 * len + 4 * n + 4)) return len;
    wchar_t *p = static_cast<wchar_t *>(buf);
    wmemcpy(p + len, text, n);
    p[len + n] = L'\0';
    len = wcslen(p);
    return len;
}
