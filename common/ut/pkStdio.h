// Portable stdio wrappers. The wide forms take wchar_t names and convert
// them to the local code set first (at most PK_MAX_NAME bytes).
#ifndef COMMON_UT_PKSTDIO_H
#define COMMON_UT_PKSTDIO_H

#include <stdarg.h>
#include <stddef.h>
#include <stdio.h>
#include <wchar.h>

enum {
    PK_MAX_NAME = 1025,        /* converted file name, bytes */
    PK_MAX_RENAME_NAME = 256,  /* each converted name of a rename */
    PK_MAX_COPY_BLOCK = 65536, /* pkBinCopyFile block limit */
    PK_COPY_PIECE = 512        /* pkCopyFile line pieces */
};

/* Results of pkBinCopyFile. */
enum { PK_COPY_OK = 0, PK_COPY_READ_FAIL = 152, PK_COPY_WRITE_FAIL = 165, PK_COPY_OPEN_FAIL = 942 };

FILE *pkFopen(const char *name, const char *mode);
FILE *pkFopen(const wchar_t *name, const wchar_t *mode);
char *pkFgets(char *buf, int size, FILE *stream);
wchar_t *pkFgets(wchar_t *buf, int size, FILE *stream);
int pkFputs(const char *text, FILE *stream);
int pkFputs(const wchar_t *text, FILE *stream);

/* 0 on success, else the low byte of the system library's result. */
int pkRemove(const char *name);
int pkRemove(const wchar_t *name);
int pkRename(const char *oldName, const char *newName);
int pkRename(const wchar_t *oldName, const wchar_t *newName);

/* vprintf and a flush of standard output; the count. The first argument
 * is not used. */
int pkPrintf(unsigned, const char *format, ...) __attribute__((format(printf, 2, 3)));
/* Bounded formatting into buf of bufSize bytes (always terminated when
 * bufSize > 0, longer output is cut); the number of characters stored, or
 * -1 on a formatting error. The first argument is not used. */
int pkSprintf(unsigned, char *buf, size_t bufSize, const char *format, ...)
    __attribute__((format(printf, 4, 5)));
int pkVsprintf(unsigned, char *buf, size_t bufSize, const char *format, va_list args)
    __attribute__((format(printf, 4, 0)));
/* -1 for a null stream, else vfprintf. */
int pkFprintf(unsigned, FILE *stream, const char *format, ...)
    __attribute__((format(printf, 3, 4)));

/* Text copy of source to target: 1 when the whole copy reached the target,
 * 0 on any failure. The copy is written next to the target and renamed over
 * it only when complete, so a failure leaves the old target in place. */
int pkCopyFile(const char *source, const char *target);
int pkCopyFile(const wchar_t *source, const wchar_t *target);

/* Binary copy in blocks of min(blockSize, 65536): PK_COPY_*. */
int pkBinCopyFile(const char *source, const char *target, unsigned long blockSize);
int pkBinCopyFile(const wchar_t *source, const wchar_t *target, unsigned long blockSize);

/* Not supported on this platform: does nothing, 0. */
int pkLocateFile(const char *, const char *, char *, unsigned, int);

/* A heap copy of a wide printf format in which the n-th conversion (bit n
 * of mask, "%%" counts) of letter s or c gets an "l" in front of the
 * letter; at most 21 conversions are widened. Caller frees; null without
 * memory. */
wchar_t *scanstr(unsigned mask, const wchar_t *format);

#endif
