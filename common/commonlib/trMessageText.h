// The message part of a trace line as local multibyte text, from a narrow
// or a wide format, for the line writers of the trace facility (trOutput,
// trDiag). The writers are templates on the format's character type; only
// this step differs between the two forms.
#ifndef COMMON_COMMONLIB_TRMESSAGETEXT_H
#define COMMON_COMMONLIB_TRMESSAGETEXT_H

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <wchar.h>

#include "common/commonlib/trace.h"

/* Formats into dst, which has room bytes (terminator included): at most
 * room - 1 bytes of text. Returns the bytes of text, 0 when formatting
 * failed (dst then holds whatever the C library left). */
inline int trFormatMessage(char *dst, size_t room, const char *fmt, va_list args) {
    int n = vsnprintf(dst, room, fmt, args);
    if (n < 0) return 0;
    return static_cast<size_t>(n) >= room ? static_cast<int>(room) - 1 : n;
}

/* The wide form formats wide text (at most a line's worth of characters)
 * and converts it; a character without a multibyte form ends the text
 * empty. dst is always terminated. */
inline int trFormatMessage(char *dst, size_t room, const wchar_t *fmt, va_list args) {
    wchar_t wide[TR_LINE_BUFFER];
    wide[0] = L'\0';
    if (vswprintf(wide, TR_LINE_BUFFER, fmt, args) < 0) wide[TR_LINE_BUFFER - 1] = L'\0';
    size_t n = wcstombs(dst, wide, room - 1);
    if (n == static_cast<size_t>(-1)) n = 0;
    dst[n] = '\0';
    return static_cast<int>(n);
}

#endif
