// Writing trace lines: the line prefix, the destinations and the bounded
// formatting of trPrintf and its kin, written once for narrow and wide
// formats.
#include "common/commonlib/traceObject.h"

#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "common/commonlib/trMessageText.h"
#include "common/cu/cuDate.h"

// Turns trace statements into text and delivers it to the one active output. The trPrintf family
// formats in vprintfLine and goes on to trOutTSTrMessage, which adds the line prefix; trPrint
// formats in printText and goes on to trOutTrMessage, which adds none. Both writers try the
// console callback first, then a standard stream, the wrapped file and the plain file. Wrapped
// writes hold wrapMutex, because they move the shared nextWrite offset and may replace the stream.
enum { kPrefixSize = 128 };

// Every tag is 14 characters wide, so the text after it lines up whatever the client type.
static const char *clientTag(cliType_t type) {
    switch ((int)type) {
        case 0: return "[ctCLBackup  ]";
        case 1: return "[ctCLAdmin   ]";
        case 2: return "[ctGUIBackup ]";
        case 3: return "[ctODBCDriver]";
        case 4: return "[ctCLAPI     ]";
        case 5: return "[ctCLSpaceMGT]";
        case 6: return "[ctDICAD     ]";
        case 7: return "[ctDIWebClien]";
        case 8: return "[ctJBBDaemon ]";
        case 9: return "[ctUtlAppl   ]";
        case 10: return "[ctCLUtlAppl ]";
        case 11: return "[ctGUIUtlAppl]";
        case 12: return "[ctDIJavaGUI ]";
        default: return "[ctUnkown    ]";
    }
}

static void appendBounded(char *buf, size_t size, const char *fmt, ...)
    __attribute__((format(printf, 3, 4)));
// The buffer must already be terminated, since the end is found with strlen. Text that does not
// fit is cut: with size 128 and 120 characters present, 7 more fit before the terminator.
static void appendBounded(char *buf, size_t size, const char *fmt, ...) {
    size_t len = strlen(buf);
    if (len + 1 >= size) return;
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(buf + len, size - len, fmt, ap);
    va_end(ap);
}

static int isStdStream(FILE *f) {
    return f == stdout || f == stderr;
}

static void unlockWrapHandler(void *) {
    trUnlockWrap();
}

/* One wrapped write: room, text, newest-end offset, END OF DATA marker.
 * Runs with deferred cancellation and a handler that releases wrapMutex. */
static int writeWrapped(const char *prefix, const char *text, int marker) {
    int rc = 0;
    int oldType = 0;
    // Under asynchronous cancellation the thread could end between taking the lock and registering
    // the handler, leaving wrapMutex locked.
    pthread_setcanceltype(PTHREAD_CANCEL_DEFERRED, &oldType);
    trLockWrap();
    pthread_cleanup_push(unlockWrapHandler, NULL);
    TraceObject *t = traceObj;
    if (t != NULL && t->stream != NULL) {
        fflush(t->stream);
        // trCkWrap also positions the stream at nextWrite and may switch to another segment file,
        // so t->stream must be read again afterwards. When it fails, nothing is written and the
        // result stays 0.
        if (trCkWrap(strlen(prefix) + strlen(text)) == 0) {
            rc = fprintf(t->stream, "%s%s", prefix, text);
            fflush(t->stream);
            // The offset is recorded before the marker, so the next write overwrites the marker. A
            // 50-byte line at offset 200 sets nextWrite to 250; the 14-byte marker follows there,
            // and the next line starts at 250 again.
            trSetNextWrite();
            if (marker) fputs("\nEND OF DATA\n\n", t->stream);
        }
    }
    // Runs the handler, which unlocks on the normal path too. Leaving the block by return would
    // skip it, and the old cancellation type may come back only once the lock is free.
    pthread_cleanup_pop(1);
    pthread_setcanceltype(oldType, &oldType);
    return rc;
}

/* The thread banner goes where the line goes, without END OF DATA. */
static void writeBanner(const char *banner) {
    TraceObject *t = traceObj;
    if (t->consoleMode) {
        if (t->consoleCb) t->consoleCb(trConsoleText, banner, t->consoleArg);
    } else if (isStdStream(t->stream)) {
        if (t->stdoutAllowed) fputs(banner, t->stream);
    } else if (t->wrapMode) {
        trLockWrap();
        // 68 is the length of the banner trTIDProc builds: 1 + 32 + 8 + 7 + 2 + 17 + 1 characters.
        if (t->stream != NULL && trCkWrap(68) == 0) {
            fputs(banner, t->stream);
            fflush(t->stream);
            trSetNextWrite();
        }
        trUnlockWrap();
    } else if (t->stream != NULL) {
        fputs(banner, t->stream);
    }
}

static void disableAfterWriteFailure(int withErrno, int err) {
    char name[TR_NAME_FIELD];
    // Copied before the reset, so the message does not depend on what trReset leaves in fileName.
    snprintf(name, sizeof name, "%s", traceObj->fileName);
    trReset(1);
    if (withErrno)
        printf("Unable to write to trace file %s error is (%d) %s. Tracing disabled.\n", name, err,
               strerror(err));
    else
        printf("Unable to write to trace file %s. Tracing disabled.\n", name);
    fflush(stdout);
}

int trOutTSTrMessage(const char *text) {
    TrErrnoKeeper keep;
    TraceObject *t = traceObj;
    if (t == NULL || t->stream == NULL || text == NULL) return 0;

    char prefix[kPrefixSize] = "";
    if (TR_TIMESTAMP) {
        nfDate now;
        long micro = 0;
        char dateText[DATE_TEXT_SIZE + 1] = "", timeText[DATE_TEXT_SIZE + 1] = "";
        GetTimeOfDay(&now, &micro);
        dateFmt(&now, dateText, timeText);
        // Microseconds are cut to milliseconds: 45678 gives 45 and prints as ".045".
        appendBounded(prefix, sizeof prefix, "%s %s.%03lu ", dateText, timeText,
                      (unsigned long)micro / 1000);
    }
    if (TR_PID) appendBounded(prefix, sizeof prefix, "[%.6u] ", (unsigned)getpid());
    if (TR_TID && t->tidProc != NULL) {
        char banner[kPrefixSize] = "", tid[64] = "";
        t->tidProc(banner, tid);
        // Written before the line itself, so the banner stands above the first line of the new
        // thread.
        if (banner[0] != '\0') writeBanner(banner);
        appendBounded(prefix, sizeof prefix, "%s", tid);
    }
    if (TR_CLIENTTYPE) appendBounded(prefix, sizeof prefix, "%s", clientTag(t->clientType));
    if (TR_TIMESTAMP || TR_PID || TR_TID) appendBounded(prefix, sizeof prefix, ": ");

    int rc = 0;
    if (t->consoleMode) {
        if (t->consoleCb) t->consoleCb(trConsoleText, text, t->consoleArg);
        return 0;
    }
    // Writing the banner can switch segments, and a segment that fails to open leaves no stream.
    if (t->stream == NULL) return 0;
    if (isStdStream(t->stream)) {
        if (!t->stdoutAllowed) {
            fflush(t->stream);
            return 0;
        }
        rc = fprintf(t->stream, "%s%s", prefix, text);
    } else if (t->wrapMode) {
        rc = writeWrapped(prefix, text, 1);
    } else {
        rc = fprintf(t->stream, "%s%s", prefix, text);
        /* A buffered line only fails when it reaches the file. */
        if (rc >= 0 && fflush(t->stream) != 0) rc = -1;
    }
    if (rc < 0) {
        disableAfterWriteFailure(0, 0);
        return rc;
    }
    // Read afresh from traceObj because a wrapped write may have replaced the stream. This flush
    // also pushes out the END OF DATA marker.
    if (traceObj->stream != NULL) fflush(traceObj->stream);
    return rc;
}

int trOutTrMessage(const char *text) {
    TrErrnoKeeper keep;
    TraceObject *t = traceObj;
    if (t == NULL || t->stream == NULL || text == NULL) return 0;
    int rc = 0, err = 0;
    if (t->consoleMode) {
        if (t->consoleCb) t->consoleCb(trConsoleText, text, t->consoleArg);
        return 0;
    }
    if (isStdStream(t->stream)) {
        // fputs reports only success or failure, so the count comes from strlen.
        if (t->stdoutAllowed) rc = fputs(text, t->stream) < 0 ? -1 : (int)strlen(text);
        fflush(t->stream);
        return rc;
    }
    if (t->wrapMode) {
        rc = writeWrapped("", text, 1);
    } else {
        // Cleared first and saved right after the write, so that the later flush cannot change the
        // error reported.
        errno = 0;
        rc = fprintf(t->stream, "%s", text);
        if (rc >= 0 && fflush(t->stream) != 0) rc = -1;
        err = errno;
    }
    if (traceObj->stream != NULL) fflush(traceObj->stream);
    if (rc < 0) disableAfterWriteFailure(1, t->wrapMode ? 0 : err);
    return rc;
}

/* One body for narrow and wide formats: the source prefix, then the
 * message, at most 5180 characters in all. */
template <typename Ch>
static int vprintfLine(const char *file, unsigned line, const Ch *fmt, va_list args) {
    if (!trCanOutPut() || fmt == NULL) return 0;
    TrErrnoKeeper keep;
    char buf[TR_LINE_BUFFER];
    int plen = TR_PREFIX ? trFormatSourcePrefix(buf, sizeof buf, file, line) : 0;
    buf[plen] = '\0';
    // One byte less than the buffer holds keeps the total at 5180: a 28-character prefix leaves
    // 5153 bytes, which is 5152 characters and the terminator.
    int n = trFormatMessage(buf + plen, (size_t)(TR_LINE_BUFFER - 1 - plen), fmt, args);
    trOutTSTrMessage(buf);
    // Counts what was formatted; the outcome of the write is not passed on.
    return plen + n;
}

/* The message without any prefix. */
template <typename Ch>
static void printText(const Ch *fmt, va_list args) {
    if (!trCanOutPut() || fmt == NULL) return;
    TrErrnoKeeper keep;
    char buf[TR_LINE_BUFFER];
    trFormatMessage(buf, TR_LINE_BUFFER - 1, fmt, args);
    trOutTrMessage(buf);
}

/* The variadic fronts only hand their arguments on. */

int trVPrintf(const char *file, unsigned line, const char *fmt, va_list args) {
    return vprintfLine(file, line, fmt, args);
}

int trVPrintf(const char *file, unsigned line, const wchar_t *fmt, va_list args) {
    return vprintfLine(file, line, fmt, args);
}

int trPrintf(const char *file, unsigned line, const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    int n = vprintfLine(file, line, fmt, ap);
    va_end(ap);
    return n;
}

int trPrintf(const char *file, unsigned line, const wchar_t *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    int n = vprintfLine(file, line, fmt, ap);
    va_end(ap);
    return n;
}

void TRACE_VA(char flag, const char *file, unsigned line, const char *fmt, ...) {
    // TRACEF has tested the flag already; this test serves direct calls.
    if (!flag) return;
    TrErrnoKeeper keep;
    va_list ap;
    va_start(ap, fmt);
    trVPrintf(file, line, fmt, ap);
    va_end(ap);
}

void trPrint(const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    printText(fmt, ap);
    va_end(ap);
}

void trPrint(const wchar_t *fmt, ...) {
    va_list ap;
    // The wide format selects the trFormatMessage overload that converts to multibyte text.
    va_start(ap, fmt);
    printText(fmt, ap);
    va_end(ap);
}
