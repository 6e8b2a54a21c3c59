// The single trace object and the facility's process-wide state, for the
// files that implement the facility (and its tests). Callers use trace.h.
//
// Locks: objLock (recursive) guards opening, closing and resetting;
// wrapMutex (recursive) guards every write to a wrapped file, the wrap and
// the header update. Order: wrapMutex first, then objLock (a wrap that
// switches segments opens the next file while holding wrapMutex).
#ifndef COMMON_COMMONLIB_TRACEOBJECT_H
#define COMMON_COMMONLIB_TRACEOBJECT_H

#include <errno.h>
#include <pthread.h>
#include <stdio.h>

#include "common/commonlib/trace.h"

struct TraceObject {
    FILE *stream;   /* null, stdout, stderr or the trace file */
    FILE *errRoute; /* trRouteErrToFile */
    long dataStart; /* wrapped data starts here (behind the header) */
    long nextWrite; /* next wrapped write; bytes 12-23 of the header */
    pthread_mutex_t objLock;
    pthread_t lastThread; /* last writer; the thread banner's reference */
    cliType_t clientType;
    char errorProg[128];
    unsigned commTracing; /* a communication class is on */
    unsigned wrapMode;    /* size limit or segments set (files only) */
    unsigned firstEnable; /* the next trEnable switches PREFIX and TIMESTAMP on */
    unsigned stdoutAllowed;
    char baseName[TR_NAME_FIELD]; /* first completed name; segment names derive from it */
    char fileName[TR_NAME_FIELD]; /* current output name */
    unsigned maxSize;             /* MB, 0 = none */
    unsigned sizeConfigured;
    unsigned segSize;  /* MB, 0 = one file */
    unsigned segCount; /* 0/1 one file; ~0u unbounded */
    unsigned curSeg;   /* 1-based */
    unsigned prevSeg;
    unsigned lastSegSize;  /* MB of the highest-numbered segment */
    unsigned segSwitching; /* set while the wrap opens the next segment */
    unsigned started;
    unsigned consoleMode;
    trConsoleCallback_t consoleCb;
    void *consoleArg;
    trTIDProc_t tidProc;
    unsigned running; /* trBegin completed */

    /* The one object owns the output stream and its lock: never copied. */
    TraceObject() = default;
    TraceObject(const TraceObject &) = delete;
    TraceObject &operator=(const TraceObject &) = delete;
};

extern TraceObject *traceObj; /* null until new_TraceObject */
extern TraceObject traceObjStatic;
extern pthread_mutex_t wrapMutex;
extern int wrapMutexExists;
extern const char *const trSrcFile;

/* " Www Mmm dd hh:mm:ss yyyy" of this build, as ctime writes it. */
const char *trBuildDate(void);

/* wrapMutex exists for the rest of the process once created: a writer in
 * another thread may be about to lock it when the trace closes. */
void trEnsureWrapMutex(void);

/* Both locks in their order; recursive, so nested use is fine. */
void trLockBoth(void);
void trUnlockBoth(void);
void trLockWrap(void);
void trUnlockWrap(void);

/* Wrapped-file helpers (caller holds wrapMutex or objLock). ckwrap makes
 * room for n bytes and positions the stream; -1 when the stream is gone
 * (a segment switch could not open the next file). */
int trCkWrap(size_t n);
void trSetNextWrite(void);

/* Saves errno and puts it back at scope end. */
class TrErrnoKeeper {
public:
    TrErrnoKeeper() : saved_(errno) {}
    ~TrErrnoKeeper() { errno = saved_; }
    TrErrnoKeeper(const TrErrnoKeeper &) = delete;
    TrErrnoKeeper &operator=(const TrErrnoKeeper &) = delete;

private:
    int saved_;
};

/* Test reset: closes the output, destroys the object, clears every base
 * flag and test flag including TR_ERROR. */
void trResetForTests(void);

#endif
