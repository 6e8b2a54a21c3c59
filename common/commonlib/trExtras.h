// Trace extras: test flags, the thread banner, diagnostic messages, the
// link-refusing file name setter and the status listings.
#ifndef COMMON_COMMONLIB_TREXTRAS_H
#define COMMON_COMMONLIB_TREXTRAS_H

#include <stdio.h>
#include <wchar.h>

#include "common/commonlib/trTables.h"

/* Blank-separated NAME, NAME:number, NAME:"text" or ALL[:value] tokens.
 * 0, or -1 for an unknown name or a bad value (earlier tokens stay set).
 * The one-argument form uses TestClassTable (and applies the
 * DISABLECONSISTENTRC rule). Flags are never cleared here. */
int trProcTestFlags(const char *flags);
int trProcTestFlags(const char *flags, const TestClass *table);

/* Thread-id callback of every trace object: banner when the writing thread
 * changed (else empty), and "[%u] " with the thread id. */
void trTIDProc(char *banner, char *tidText);

/* Diagnostic of the base library's lock, thread and signal code: a trace
 * line when TR_ERROR is on or classFlag is 1, and a copy to the error log
 * headed by message 522 (unless TEST_DISABLE_DIAG_LOGMSGS).
 * Result: characters formatted, 0 without trace output, 102 no memory.
 * errno is preserved. */
int trLogDiagMsg(const char *file, unsigned line, unsigned char classFlag, const char *fmt, ...)
    __attribute__((format(printf, 4, 5)));
int trLogDiagMsg(const char *file, unsigned line, unsigned char classFlag, const wchar_t *fmt, ...);

/* Catalogue message by number as a trace line / as trace line and log. */
int trNlsPrintf(const char *file, unsigned line, unsigned msgNum, ...);
int trNlsLogPrintf(const char *file, unsigned line, unsigned char classFlag, unsigned msgNum, ...);

/* 0, -1 (invalid name, message 368) or 959 (symbolic link refused). */
int trSetTraceFileName(const char *name);

/* mode 'e' enabled classes, 'f' disabled, 'g' all; to standard output, or
 * into buffer when given (the caller sizes it for the whole listing). */
int trStatus(unsigned char mode, char *buffer);
int trQueryTestFlags(void);
int trPrintEnabledTestFlags(void);

void trSetErrorProg(const char *name);
char *trGetErrorProg(void);
void trRouteErrToFile(FILE *stream);

#endif
