/* Significant-line reader of the options file and other text files. */
#ifndef COMMON_UT_UTLINEREADER_H
#define COMMON_UT_UTLINEREADER_H

#include <stdio.h>

/* Next line that is neither empty, blank nor a comment ("*" as first
 * non-blank character), without its final line feed (or else carriage
 * return). Every physical read counts in *lineCounter (may be null). A line
 * longer than size - 1 arrives in pieces. Null at end of file. The last two
 * arguments are not used. */
char *utGetNextLine(char *buf, unsigned long size, FILE *stream, int *lineCounter, int = 0,
                    int = 0);

/* fopen; on success *rc = 0, on failure *rc is left unchanged. The last
 * argument is not used and may be null. */
FILE *utFileOpen(const char *name, const char *mode, int *rc, int * = nullptr);

#endif
