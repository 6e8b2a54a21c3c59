// qeloText.h - bounded text copies of the agent: the result always ends
// with a NUL inside the destination; a longer source is cut.
#ifndef AGENTS_ORACLE_COMMON_QELOTEXT_H
#define AGENTS_ORACLE_COMMON_QELOTEXT_H

#include <string.h>

/* Copies src (null: empty) into dst of size bytes; returns dst. */
inline char *qeloCopyText(char *dst, size_t size, const char *src) {
    if (dst == nullptr || size == 0) return dst;
    size_t n = src ? strnlen(src, size - 1) : 0;
    if (n > 0) memmove(dst, src, n);
    dst[n] = '\0';
    return dst;
}

/* Appends src to the text in dst of size bytes; returns dst. */
inline char *qeloAppendText(char *dst, size_t size, const char *src) {
    if (dst == nullptr || size == 0) return dst;
    size_t have = strnlen(dst, size - 1);
    qeloCopyText(dst + have, size - have, src);
    return dst;
}

#endif
