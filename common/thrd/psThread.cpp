// Threads: identity, delay, creation, exit, kill, and the main thread and
// process of a program.
#include "common/thrd/psThread.h"

#include <sched.h>
#include <signal.h>
#include <sys/select.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <new>

#include "common/thrd/thrdDiag.h"

namespace {

// Wraps pthread creation, exit and signalling, and remembers which process and thread are the main
// ones. A ThreadCreate request goes to psThreadCreate directly, or by way of psAPIthreadCreate,
// which puts apiStartFunc between pthread and the caller's routine. Successful starts,
// psThreadExit and delays are reported to the thrdInstr functions. psCaptureMainThread fills the
// globals that the main-thread queries read.
std::atomic<pid_t> mainProcess{0};
pthread_t mainThread;
// pthread_t has no reserved value for "none", hence the flag. It is stored with release after
// mainThread and loaded with acquire before it, so a reader that sees true also sees the id.
std::atomic<bool> mainThreadSet{false};

// The caller's routine and argument, kept on the heap because psAPIthreadCreate may return before
// the new thread reads them. Once creation succeeds, the new thread owns the pair.
struct ApiStartPair {
    psThreadStart_t routine;
    void *arg;
};

void *apiStartFunc2(ApiStartPair *pair) {
    psThreadStart_t routine = pair->routine;
    void *arg = pair->arg;
    // Freed before the routine runs, so a routine that leaves through pthread_exit does not leak
    // it.
    delete pair;
    routine(arg);
    // The routine's own result is dropped; joining such a thread yields null.
    return nullptr;
}

void *apiStartFunc(void *p) {
    return apiStartFunc2(static_cast<ApiStartPair *>(p));
}

}  // namespace

pthread_t psThreadSelf() {
    return pthread_self();
}
int psThreadEqual(pthread_t a, pthread_t b) {
    return pthread_equal(a, b);
}
void psThreadYield() {
    sched_yield();
}

int psThread_attr_getdetachstate(const pthread_attr_t *attr, int *state) {
    return pthread_attr_getdetachstate(attr, state);
}

int psThreadHandleSelf(uint32_t * /*handle*/) {
    return 0;
}

void psThreadDelay(int ms) {
    thrdInstrBegin(THRD_INSTR_SLEEP);
    if (ms >= 1000)
        THRD_TRACE(TR_THREAD_STATUS, "Thread %lu delaying for %d milliseconds.\n",
                   static_cast<unsigned long>(psThreadSelf()), ms);
    struct timeval tv;
    tv.tv_sec = ms / 1000;
    // The remainder goes into microseconds: 1500 ms becomes tv_sec 1 and tv_usec 500000.
    tv.tv_usec = (ms % 1000) * 1000;
    select(0, nullptr, nullptr, nullptr, &tv);
    if (ms >= 1000)
        THRD_TRACE(TR_THREAD_STATUS, "Thread %lu awakened.\n",
                   static_cast<unsigned long>(psThreadSelf()));
    thrdInstrEnd(THRD_INSTR_SLEEP);
}

void psCaptureMainThread() {
    mainThread = pthread_self();
    mainThreadSet.store(true, std::memory_order_release);
    mainProcess.store(getpid());
}

pid_t psGetMainPID() {
    return mainProcess.load();
}
pthread_t psGetMainThreadId() {
    return mainThread;
}

int psIsMainThread() {
    return mainThreadSet.load(std::memory_order_acquire) &&
                   pthread_equal(mainThread, pthread_self())
               ? 1
               : 0;
}

int psSetThreadStackSize(pthread_attr_t *attr, size_t size) {
    if (!attr) return PS_RC_NULL_ARG;
    int rc = pthread_attr_setstacksize(attr, size);
    if (rc == 0)
        THRD_TRACE(TR_THREAD, "pthread_attr_setstacksize: new stacksize=%zu\n", size);
    else
        THRD_TRACE(TR_THREAD, "pthread_attr_setstacksize failed: errno=%d\n", rc);
    return rc;
}

int psSetThreadAttribs(pthread_attr_t * /*attr*/) {
    return 0;
}

int psThreadCreate(ThreadCreate *tc) {
    if (!tc) return PS_RC_NULL_ARG;
    pthread_t local;
    pthread_t *id = tc->threadId ? tc->threadId : &local;
    int rc;
    if (tc->attr) {
        int state = PTHREAD_CREATE_DETACHED;
        // *joinable is written only for joinable attributes; for detached ones, or when the query
        // fails, it keeps the caller's value.
        if (pthread_attr_getdetachstate(tc->attr, &state) == 0 &&
            state == PTHREAD_CREATE_JOINABLE && tc->joinable)
            *tc->joinable = 0;
        rc = pthread_create(id, tc->attr, tc->startRoutine, tc->startArg);
    } else {
        pthread_attr_t attr;
        rc = pthread_attr_init(&attr);
        if (rc != 0) return rc;
        pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
        // A refused stack size is only traced, and the thread is still created with the size the
        // attributes already had.
        if (tc->stackSize != 0) psSetThreadStackSize(&attr, tc->stackSize);
        rc = pthread_create(id, &attr, tc->startRoutine, tc->startArg);
        pthread_attr_destroy(&attr);
    }
    if (rc == 0) thrdInstrThreadStart(*id);
    return rc;
}

int psAPIthreadCreate(ThreadCreate *tc, const char *name) {
    if (!tc) return PS_RC_NULL_ARG;
    THRD_TRACE(TR_THREAD, "Starting thread %s\n", name ? name : "");
    ApiStartPair *pair = new (std::nothrow) ApiStartPair{tc->startRoutine, tc->startArg};
    if (!pair) return -1;
    // The caller's record is modified: startRoutine and startArg must be filled in again before it
    // is used for another thread.
    tc->startRoutine = apiStartFunc;
    tc->startArg = pair;
    int rc = psThreadCreate(tc);
    if (rc != 0) delete pair;  // no thread will take it
    return rc;
}

void psThreadExit(void *result, uint32_t /*unused*/) {
    THRD_TRACE(TR_THREAD, "Thread %lu exit called.\n", static_cast<unsigned long>(psThreadSelf()));
    // Must come before pthread_exit, which does not return.
    thrdInstrThreadEnd();
    pthread_exit(result);
}

int psThreadKill(pthread_t tid, uint32_t /*unused*/) {
    // Ends one thread only where psTrapHandler is installed for SIGUSR1; under the default action
    // the signal terminates the whole process.
    int rc = pthread_kill(tid, SIGUSR1);
    if (rc != 0) {
        int e = errno;
        THRD_TRACE(TR_THREAD, "pthread_kill returned: %d, tid = %lu, (errno %d: reason %s)\n", rc,
                   static_cast<unsigned long>(tid), e, strerror(e));
    }
    return rc;
}

int psIsThreadAlive(pthread_t tid, uint32_t /*unused*/) {
    return pthread_kill(tid, 0) == 0 ? 1 : 0;
}
