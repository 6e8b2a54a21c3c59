// Significant-line reader of the options file and other text files.
#ifndef COMMON_UT_UTLINEREADER_H
#define COMMON_UT_UTLINEREADER_H

#include <stdio.h>

/* Why utGetNextLine gave no line. */
enum utLineRc_t {
    utLineOk = 0,    /* a significant line is in the buffer */
    utLineEnd,       /* end of file */
    utLineReadError, /* the stream failed */
    utLineTooLong,   /* a line longer than size - 1 characters */
    utLineHasNul     /* a line holding a NUL byte */
};

/* Next line that is neither empty, blank nor a comment ("*" as first
 * non-blank character), without its final line feed (or else carriage
 * return). Every physical line counts once in *lineCounter (may be null).
 *
 * A line is read whole or not at all: a line that does not fit size - 1
 * characters, or that holds a NUL byte, is a bad line, whatever it holds
 * (a comment too). It is read to its end and counted, and null is returned;
 * the buffer then holds its first size - 1 characters (NUL bytes included),
 * so that a caller can say what the line began with, but none of it is a
 * line. Null at end of file too; *why (may be null) tells which. The two
 * int arguments are not used. */
char *utGetNextLine(char *buf, unsigned long size, FILE *stream, int *lineCounter, int = 0, int = 0,
                    utLineRc_t *why = nullptr);

/* fopen; on success *rc = 0, on failure *rc is left unchanged. The last
 * argument is not used and may be null. */
FILE *utFileOpen(const char *name, const char *mode, int *rc, int * = nullptr);

#endif
