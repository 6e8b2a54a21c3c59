// The trace object: creation, destruction, reset, locks and status.
#include "common/commonlib/traceObject.h"

#include <stdlib.h>
#include <string.h>

#include "common/thrd/pkMutex.h"

// Keeps the process's one trace object in static storage and publishes it through traceObj, which
// is null before creation and after deletion, so the functions here test it first. Creation zeroes
// the storage, clears the class and test flags and sets up both locks. objLock lives and dies with
// the object, while wrapMutex is created once and outlasts it. trReset changes settings under both
// locks; the small setters and getters take none.
TraceObject *traceObj = NULL;
TraceObject traceObjStatic;
pthread_mutex_t wrapMutex;
int wrapMutexExists = 0;
const char *const trSrcFile = "trace.cpp";

static pthread_once_t wrapOnce = PTHREAD_ONCE_INIT;

static void createWrapMutex(void) {
    psMutexInit(&wrapMutex, NULL, "wrapMutex");
    wrapMutexExists = 1;
}

void trEnsureWrapMutex(void) {
    // Threads that arrive together wait here until createWrapMutex has finished, so none can lock
    // a half-made mutex.
    pthread_once(&wrapOnce, createWrapMutex);
}

void trLockWrap(void) {
    trEnsureWrapMutex();
    pthread_mutex_lock(&wrapMutex);
}

void trUnlockWrap(void) {
    pthread_mutex_unlock(&wrapMutex);
}

void trLockBoth(void) {
    trLockWrap();
    // Without an object only wrapMutex is taken. trUnlockBoth tests traceObj again, so the pointer
    // must not change between the two calls.
    if (traceObj) pthread_mutex_lock(&traceObj->objLock);
}

void trUnlockBoth(void) {
    if (traceObj) pthread_mutex_unlock(&traceObj->objLock);
    trUnlockWrap();
}

const char *trBaseName(const char *path) {
    if (path == NULL) return "";
    const char *slash = strrchr(path, '/');
    // The result points into path and lives as long as it: "a/b/c.cpp" gives "c.cpp".
    return slash ? slash + 1 : path;
}

int trFormatSourcePrefix(char *buf, size_t size, const char *file, unsigned line) {
    int n = snprintf(buf, size, "%-20s(%4u): ", file ? file : "", line);
    if (n < 0) n = 0;
    if ((size_t)n >= size) n = (int)size - 1;
    return n;
}

/* Every base flag but the first row's (ERROR keeps its value). */
static void clearBaseClassFlags(void) {
    for (const TrClass *c = ClassTable + 1; c->name != NULL; ++c) *c->flag = 0;
}

int new_TraceObject(cliType_t clientType, pthread_t creatingThread, trTIDProc_t tidProc,
                    int /*unused*/) {
    TrErrnoKeeper keep;
    if (traceObj != NULL) return 0;
    /* Plain fields and a lock not created yet: cleared as a whole. */
    memset(static_cast<void *>(&traceObjStatic), 0, sizeof traceObjStatic);
    traceObj = &traceObjStatic;
    clearBaseClassFlags();
    for (const TestClass *t = TestClassTable; t->name != NULL; ++t) {
        t->flag->set = 0;
        t->flag->number = 0;
        t->flag->text = NULL;
    }
    psMutexInit(&traceObj->objLock, NULL, "traceObj");
    traceObj->lastThread = creatingThread;
    traceObj->clientType = clientType;
    traceObj->stream = NULL;
    traceObj->firstEnable = 1;
    traceObj->stdoutAllowed = 1;
    traceObj->curSeg = 1;
    traceObj->tidProc = tidProc;
    trEnsureWrapMutex();
    return 0;
}

// Does not close the stream, so trClose has to run first, as in trResetForTests.
void delete_TraceObject(void) {
    TrErrnoKeeper keep;
    if (traceObj != NULL) {
        pthread_mutex_destroy(&traceObj->objLock);
        traceObj = NULL;
    }
    clearBaseClassFlags();
    for (const TestClass *t = TestClassTable; t->name != NULL; ++t) {
        free(t->flag->text);
        // Nulling the pointer makes a repeated call free nothing twice.
        t->flag->text = NULL;
    }
}

void trReset(int closeOutput) {
    if (traceObj == NULL) return;
    TrErrnoKeeper keep;
    /* Taking wrapMutex first lets a wrapped write in progress finish. */
    trLockBoth();
    clearBaseClassFlags();
    // Closed while the size settings below still describe the output.
    if (closeOutput == 1) trClose(0);
    traceObj->maxSize = 0;
    traceObj->segSize = 0;
    traceObj->wrapMode = 0;
    traceObj->sizeConfigured = 0;
    traceObj->running = 0;
    traceObj->firstEnable = 1;
    traceObj->baseName[0] = '\0';
    trUnlockBoth();
}

void trStartTracing(void) {
    // Without a file name the request is silently ignored.
    if (traceObj && traceObj->fileName[0] != '\0') traceObj->started = 1;
}

void trStopTracing(void) {
    if (traceObj) traceObj->started = 0;
}

void trSetNoStdout(void) {
    if (traceObj) traceObj->stdoutAllowed = 0;
}

void trInstallConsoleCallback(trConsoleCallback_t callback, void *arg) {
    if (traceObj == NULL) return;
    traceObj->consoleCb = callback;
    traceObj->consoleArg = arg;
}

int trIsCommTracingEnabled(void) {
    return traceObj ? (int)traceObj->commTracing : 0;
}
int trGetTraceState(void) {
    return traceObj ? (int)traceObj->started : 0;
}
int trIsStarted(void) {
    // Stays 1 after trStopTracing, which clears only started.
    return traceObj ? (int)traceObj->running : 0;
}
int trTraceIsRunning(void) {
    return traceObj ? (int)traceObj->running : 0;
}

char *trGetTraceFileName(void) {
    static char empty[1] = "";
    return traceObj ? traceObj->fileName : empty;
}

int trCanOutPut(void) {
    if (traceObj == NULL || traceObj->stream == NULL || !traceObj->started) return 0;
    // With stdoutAllowed off and no console, only a real file counts as output.
    if (traceObj->stdoutAllowed || traceObj->consoleMode) return 1;
    if (traceObj->stream == stdout || traceObj->stream == stderr) return 0;
    return 1;
}

void trSetErrorProg(const char *name) {
    if (traceObj == NULL || name == NULL) return;
    snprintf(traceObj->errorProg, sizeof traceObj->errorProg, "%s", name);
}

char *trGetErrorProg(void) {
    static char empty[1] = "";
    return traceObj ? traceObj->errorProg : empty;
}

void trRouteErrToFile(FILE *stream) {
    if (traceObj) traceObj->errRoute = stream;
}

void trResetForTests(void) {
    if (traceObj != NULL) trClose(1);
    delete_TraceObject();
    // Starts at the first row, which clearBaseClassFlags skips.
    for (const TrClass *c = ClassTable; c->name != NULL; ++c) *c->flag = 0;
    for (const TestClass *t = TestClassTable; t->name != NULL; ++t) {
        t->flag->set = 0;
        t->flag->number = 0;
    }
}
