// The trace facility: one trace output per process, written by class.
//
// Usage in base-library code (the class flag is tested before anything is
// formatted, so a disabled class costs one byte test):
//
//     TRACEF(TR_GENERAL, "psFoo: rc = %d\n", rc);
//
// All state lives in the single TraceObject (traceObject.h). Every function
// here leaves errno as the caller saw it. Lock order: wrapMutex before the
// object lock. Agent and utility code writes through QELCTrace
// (agents/common/QELCTrace.h) instead.
#ifndef COMMON_COMMONLIB_TRACE_H
#define COMMON_COMMONLIB_TRACE_H

#include <pthread.h>
#include <stdarg.h>
#include <stddef.h>
#include <stdio.h>
#include <wchar.h>

#include "common/commonlib/trExtras.h"
#include "common/commonlib/trTables.h"
#include "common/nls/nlsTypes.h"
#include "common/ut/utPrintStr.h"

/* Fills banner (a line written before the prefix; empty when none, at most
 * 127 bytes) and tidText (appended to the line prefix, at most 63 bytes). */
typedef void (*trTIDProc_t)(char *banner, char *tidText);

enum trConsoleMsg_t { trConsoleOpen = 0, trConsoleText = 1, trConsoleClose = 2 };
/* kind 0 open (return 0 to accept), 1 one text, 2 close. */
typedef int (*trConsoleCallback_t)(trConsoleMsg_t kind, const char *text, void *arg);

/* Return codes of the facility. */
enum {
    TR_RC_OK = 0,
    TR_RC_BAD_NAME = -1,     /* invalid file or flag name */
    TR_RC_OPEN_FAILED = 426, /* trace output cannot be opened */
    TR_RC_NO_MEMORY = 102,
    TR_RC_NULL_ARG = 109,
    TR_RC_LINK_REFUSED = 959 /* the trace file name is a symbolic link */
};

/* Line buffer of every statement: a formatted line holds at most 5180
 * characters (5181 for agent statements). */
enum { TR_LINE_BUFFER = 5182, TR_MAX_FILE_NAME = 1024, TR_NAME_FIELD = 1280 };

/* Base name of a source path, for the "%-20s(%4u): " prefix. */
const char *trBaseName(const char *path);
/* The source prefix "%-20s(%4u): " into buf; its length (cut to size). */
int trFormatSourcePrefix(char *buf, size_t size, const char *file, unsigned line);

/* Base-library trace statement: flag test first, then TRACE_VA. */
#define TRACEF(flag, ...)                                                              \
    do {                                                                               \
        if (flag) TRACE_VA((char)(flag), trBaseName(__FILE__), __LINE__, __VA_ARGS__); \
    } while (0)

/* Creation and destruction of the single object. A second creation leaves
 * the first object and all its settings in place and returns 0. */
int new_TraceObject(cliType_t clientType, pthread_t creatingThread, trTIDProc_t tidProc,
                    int unused);
void delete_TraceObject(void);

/* Enable or disable classes by name: simple names, aggregates, ALL, each
 * optionally negated with "-"; case does not matter. 0, or -1 at the first
 * unknown name (earlier names stay applied; "Invalid trace flag: %s\n" on
 * standard output unless quiet). The two-argument form uses ClassTable and
 * AggrTable. */
int trEnable(const char *flags, int quiet);
int trEnable(const char *flags, int quiet, const TrClass *classes, const TrAggrClass *aggregates);

/* Table look-ups shared by trEnable and trProcTestFlags; exact match of an
 * upper-case name; null when absent. */
const TrClass *FindSimple(const char *name, const TrClass *classes);
const TestClass *FindSimple(const char *name, const TestClass *flags);
const TrAggrClass *FindAggregate(const char *name, const TrAggrClass *aggregates);
int ResolveName(const char *text, int enable, int quiet, const TrClass *classes,
                const TrAggrClass *aggregates);

/* Output selection. name: a file, or STDOUT, STDERR, CONSOLE (any case).
 * A bare name is completed with $PWD (else the working directory). */
int trSetTraceFileNameNoLink(const char *name);
/* 0, -1 (invalid name) or 426 (cannot open). Files are opened without
 * following a symbolic link and created with mode 0640. announce = 1 writes
 * the "Tracing to file" lines. */
int trBegin(const char *name, int announce);
/* Megabytes; 0 = no limit / no segments. */
int trSetMaxTraceSize(unsigned megabytes);
int trSetMaxTraceSegSize(unsigned megabytes);

/* Formatted lines with the optional "%-20s(%4u): " source prefix and the
 * line prefix (timestamp, PID, TID, client type). Result: characters
 * formatted, 0 when output is off. */
int trPrintf(const char *file, unsigned line, const char *fmt, ...)
    __attribute__((format(printf, 3, 4)));
int trPrintf(const char *file, unsigned line, const wchar_t *fmt, ...);
int trVPrintf(const char *file, unsigned line, const char *fmt, va_list args)
    __attribute__((format(printf, 3, 0)));
int trVPrintf(const char *file, unsigned line, const wchar_t *fmt, va_list args);
void TRACE_VA(char flag, const char *file, unsigned line, const char *fmt, ...)
    __attribute__((format(printf, 4, 5)));
/* Unprefixed text. */
void trPrint(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
void trPrint(const wchar_t *fmt, ...);

/* Byte dump in a CharForm rendering (0 EBCDIC, 1 characters, 2 hex,
 * 3 grouped hex, 4 characters or hex for multibyte text). */
void trPrintStr(const unsigned char *bytes, int length, CharForm form);
void trPrintFormattedDump(const void *start, unsigned length, unsigned char bytesPerLine);

/* Write an already formatted text: with the line prefix / without it.
 * Negative on a write failure (tracing is then disabled). */
int trOutTSTrMessage(const char *text);
int trOutTrMessage(const char *text);
/* 1 when a trace write would reach an output. */
int trCanOutPut(void);

/* reset = 1 resets the settings first. Tolerates a closed output. */
void trClose(int reset);
/* close = 1 also closes the output. Clears the base class flags but ERROR. */
void trReset(int close);

void trStartTracing(void);
void trStopTracing(void);
void trSetNoStdout(void);
void trInstallConsoleCallback(trConsoleCallback_t callback, void *arg);

int trIsCommTracingEnabled(void);
int trGetTraceState(void);  /* started flag */
int trIsStarted(void);      /* running flag */
int trTraceIsRunning(void); /* running flag */
char *trGetTraceFileName(void);

int trQuery(void);
int trQueryTraceFlags(void);
int trInitializeStatusLog(const char *directory, const char *fileName, char *resultPath);

#endif
