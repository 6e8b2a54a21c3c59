// Byte dumps in several renderings (trace facility, SBT trace file).
#ifndef COMMON_UT_UTPRINTSTR_H
#define COMMON_UT_UTPRINTSTR_H

#include <stdio.h>

/* Rendering of a byte dump. In character renderings a byte that is not
 * printable shows as ".". Any other value renders as CF_CHAR (the fixed int
 * type makes every int a value the routines can be handed). */
enum CharForm : int {
    CF_EBCDIC = 0, /* EBCDIC bytes shown as characters */
    CF_CHAR = 1,   /* characters */
    CF_HEX = 2,    /* "%.2X" per byte */
    CF_HEX4 = 3,   /* hex, a blank every 4 bytes, a line feed every 32 */
    CF_MIXED = 4   /* characters, hex when the text is not single-byte */
};

/* Writes the rendering of length bytes to the stream. */
void PrintStr(FILE *stream, const unsigned char *bytes, int length, CharForm form);
/* Appends the rendering to buf, which the caller sizes: 2 per byte, plus
 * (length - 1) / 4 + (length - 1) / 32 for CF_HEX4, plus 1. */
void PrintStrToBuf(char *buf, const unsigned char *bytes, int length, CharForm form);

#endif
