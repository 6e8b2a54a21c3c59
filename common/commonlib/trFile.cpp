// Choosing, opening and closing the trace output; size limits.
#include "common/commonlib/traceObject.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <unistd.h>

#include "common/commonlib/trFileOpen.h"
#include "common/cu/cuDate.h"
#include "common/unx/psFile.h"
#include "common/ut/utTokens.h"

// Chooses where trace output goes and keeps that choice in the shared traceObj. trBegin stores the
// name through trSetTraceFileNameNoLink, then selects the console callback, a standard stream or a
// file, which is opened plain or wrapped. The size setters work out the segment layout and turn
// wrapMode on; trBegin reads that mode when it opens the file, so sizes have to be set before it.
// trClose ends the output and empties the file name, which lets trSetTraceFileName accept a new
// one.
int trOpenNoFollow(const char *name, int flags, int create) {
    int fd = psFileOpenRegular(name, flags | O_NOFOLLOW, create ? TR_FILE_MODE : 0, NULL);
    // The helper's own code for a non-regular file becomes the open() convention of -1 plus errno,
    // because openPlain only tests for a negative descriptor.
    if (fd == PS_OPEN_NOT_REGULAR) {
        errno = EINVAL;
        return -1;
    }
    return fd;
}

static int isStreamName(const char *name) {
    return strcasecmp(name, "STDOUT") == 0 || strcasecmp(name, "STDERR") == 0 ||
           strcasecmp(name, "CONSOLE") == 0;
}

static int invalidName(void) {
    printf("Invalid trace file name\n");
    fflush(stdout);
    return TR_RC_BAD_NAME;
}

int trSetTraceFileNameNoLink(const char *name) {
    TrErrnoKeeper keep;
    if (name == NULL || name[0] == '\0' || strlen(name) > TR_MAX_FILE_NAME || traceObj == NULL)
        return invalidName();

    // Declared at function level because name may point into it until the end of the function.
    char unquoted[UT_TOKEN_BUF_SIZE];
    if (name[0] == '\'' || name[0] == '"') {
        const char *cursor = name;
        if (GetQuotedToken(&cursor, unquoted) != 0 || unquoted[0] == '\0') return invalidName();
        name = unquoted;
    }

    TraceObject *t = traceObj;
    if (isStreamName(name)) {
        snprintf(t->fileName, sizeof t->fileName, "%s", name);
        return 0;
    }

    /* $PWD, "/" and the name must fit the name field. */
    char completed[TR_NAME_FIELD] = "";
    if (psBuildCurrentPath(completed, name, sizeof completed) != 0) return invalidName();
    // An empty result means there was nothing to complete, so the name is used as given.
    if (completed[0] == '\0') snprintf(completed, sizeof completed, "%s", name);

    // baseName is filled only while empty, so reopening for another segment keeps the same stem.
    // With baseName /tmp/t.log, two or more segments and curSeg 2, the file name becomes
    // /tmp/t.log.2.
    if (t->baseName[0] == '\0') snprintf(t->baseName, sizeof t->baseName, "%s", completed);
    int n;
    if (t->segCount >= 2)
        n = snprintf(t->fileName, sizeof t->fileName, "%s.%u", t->baseName, t->curSeg);
    else
        n = snprintf(t->fileName, sizeof t->fileName, "%s", t->baseName);
    // A cut name would point at a different file, so it is cleared rather than kept.
    if (n < 0 || (size_t)n >= sizeof t->fileName) {
        t->fileName[0] = '\0';
        return invalidName();
    }
    return 0;
}

static int openPlain(TraceObject *t) {
    int fd = trOpenNoFollow(t->fileName, O_WRONLY | O_APPEND | O_CREAT, 1);
    if (fd < 0) return -1;
    t->stream = fdopen(fd, "a");
    // Until fdopen succeeds no FILE owns the descriptor, so it has to be closed by hand;
    // afterwards fclose in trClose releases both.
    if (t->stream == NULL) {
        close(fd);
        return -1;
    }
    fprintf(t->stream,
            "RVK Trace   ZEQ Vaultrix 7.1.3.0 DEVBUILD\nBuild Date: %s\n"
            "BEGINNING NEW TRACE\n\n",
            trBuildDate());
    fflush(t->stream);
    return 0;
}

static void announce(TraceObject *t) {
    char line[TR_NAME_FIELD + 64];
    snprintf(line, sizeof line, "Tracing to file: %s\n", t->fileName);
    trOutTSTrMessage(line);
    snprintf(line, sizeof line, "Tracefile maximum length set to %lu MB.\n",
             (unsigned long)t->maxSize);
    trOutTSTrMessage(line);
    nfDate now;
    char dateText[DATE_TEXT_SIZE + 1] = "", timeText[DATE_TEXT_SIZE + 1] = "";
    dateLocal(&now);
    dateFmt(&now, dateText, timeText);
    snprintf(line, sizeof line,
             "----------------------------------------------------------------\n"
             "%s %s - Trace begun.\n",
             dateText, timeText);
    trOutTSTrMessage(line);
}

// Returns the name setter's code, TR_RC_OPEN_FAILED or 0. announceFlag matters only when a file is
// opened while no trace is running.
int trBegin(const char *name, int announceFlag) {
    TrErrnoKeeper keep;
    int rc = trSetTraceFileNameNoLink(name);
    if (rc != 0) return rc;
    TraceObject *t = traceObj;
    if (t->stream != NULL) return 0;

    trLockBoth();
    int isFile = 0;
    if (strcasecmp(t->fileName, "CONSOLE") == 0) {
        if (t->consoleCb != NULL) {
            if (t->consoleCb(trConsoleOpen, NULL, t->consoleArg) == 0) {
                t->consoleMode = 1;
                t->wrapMode = 0;
                t->started = 1;
                // Text goes to the callback in console mode, but the output routines return early
                // on a null stream, so stderr is stored to let them pass.
                t->stream = stderr;
                printf("Tracing to stderr\n");
                fflush(stdout);
            } else {
                t->consoleMode = 0;
                t->stream = NULL;
            }
        }
    } else if (strcasecmp(t->fileName, "STDOUT") == 0) {
        t->wrapMode = 0;
        t->stream = stdout;
        trOutTSTrMessage("Tracing to stdout\n");
    } else if (strcasecmp(t->fileName, "STDERR") == 0) {
        t->wrapMode = 0;
        t->stream = stderr;
        trOutTSTrMessage("Tracing to stderr\n");
    } else {
        isFile = 1;
        int orc = t->wrapMode ? trOpenWrapped() : openPlain(t);
        if (orc != 0) {
            if (t->stdoutAllowed) {
                printf("Unable to open trace output file %s\n", t->fileName);
                fflush(stdout);
            }
            t->stream = NULL;
            trUnlockBoth();
            trReset(1);
            return TR_RC_OPEN_FAILED;
        }
        if (t->wrapMode) {
            // A segment switch continues a running trace and names the segment it came from;
            // otherwise the new-trace heading is written, provided trCkWrap grants its 21
            // characters (sizeof less the null).
            if (t->segSwitching) {
                fprintf(t->stream, "Continued from end of segment %u\n\n", t->prevSeg);
                fflush(t->stream);
                trSetNextWrite();
            } else {
                static const char begin[] = "BEGINNING NEW TRACE\n\n";
                if (trCkWrap(sizeof begin - 1) == 0) {
                    fputs(begin, t->stream);
                    fflush(t->stream);
                    trSetNextWrite();
                }
            }
        }
    }

    // During a segment switch running is still 1, so the announcement is not repeated in each
    // segment. The timestamp flag is set first so that the announced lines already carry the time.
    if (isFile && t->running == 0 && t->stream != NULL) {
        if (t->sizeConfigured) {
            t->started = 1;
            TR_TIMESTAMP = 1;
            TR_PREFIX = 1;
        }
        if (announceFlag == 1) announce(t);
        t->started = 1;
    }
    t->running = 1;
    trUnlockBoth();
    return 0;
}

int trSetMaxTraceSegSize(unsigned megabytes) {
    if (traceObj == NULL) return 0;
    TraceObject *t = traceObj;
    if (megabytes > 0) {
        unsigned s = megabytes;
        if (t->maxSize > 0) {
            unsigned m = t->maxSize;
            if (s > m) s = m;
            // Rounds up, and the last segment takes the remainder: 10 MB in segments of 3 gives
            // (10 - 1) / 3 + 1 = 4 segments, the last of 1 MB; 9 MB gives 3 segments, the last a
            // full 3 MB.
            t->segCount = (m - 1) / s + 1;
            t->lastSegSize = (m % s) ? m % s : s;
        } else {
            // Without a total limit the segment count is the largest unsigned value, so numbering
            // is in effect unbounded.
            t->segCount = ~0u;
            t->lastSegSize = s;
        }
        t->segSize = s;
        t->wrapMode = 1;
        t->sizeConfigured = 1;
        trEnsureWrapMutex();
    } else {
        t->segSize = 0;
        t->lastSegSize = 0;
        t->curSeg = 1;
        t->prevSeg = 0;
        t->segSwitching = 0;
        t->sizeConfigured = 1;
        t->segCount = 0;
    }
    return 0;
}

int trSetMaxTraceSize(unsigned megabytes) {
    if (traceObj == NULL) return 0;
    TraceObject *t = traceObj;
    if (megabytes > 0) {
        t->maxSize = megabytes;
        t->wrapMode = 1;
        t->sizeConfigured = 1;
        // The layout depends on maxSize, stored just above, so it is recomputed here. Above 1000
        // MB segments are imposed: 2500 gives three, the last of 500 MB.
        if (t->segSize > 0)
            trSetMaxTraceSegSize(t->segSize);
        else if (megabytes > 1000)
            trSetMaxTraceSegSize(1000);
        trEnsureWrapMutex();
    } else {
        t->wrapMode = 0;
        t->maxSize = 0;
        t->sizeConfigured = 1;
    }
    return 0;
}

void trClose(int reset) {
    if (traceObj == NULL) return;
    TrErrnoKeeper keep;
    TraceObject *t = traceObj;
    trLockBoth();
    // Read before trReset, so the end marker depends on the mode the file was written in.
    unsigned wasWrap = t->wrapMode;
    if (reset == 1) trReset(0);
    if (!t->segSwitching) {
        if (t->consoleCb != NULL) t->consoleCb(trConsoleClose, NULL, t->consoleArg);
        t->consoleMode = 0;
    }
    FILE *f = t->stream;
    if (f != NULL && f != stdout && f != stderr) {
        // The marker goes at nextWrite, the end of the newest text, which need not be the end of a
        // wrapped file. A segment switch leaves it out because the trace goes on.
        if (wasWrap && !t->segSwitching) {
            fseek(f, t->nextWrite, SEEK_SET);
            fputs("\nEND OF DATA - close\n\n", f);
        }
        if (fclose(f) != 0) {
            printf("Unable to close trace output file %s: %s \n", t->fileName, strerror(errno));
            fflush(stdout);
        }
    }
    t->stream = NULL;
    t->fileName[0] = '\0';
    trUnlockBoth();
}
