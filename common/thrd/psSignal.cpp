// Signal design of a long-running multi-threaded client: fatal signals are
// trapped, shutdown signals are blocked in every thread and awaited by one
// dedicated thread.
#include "common/thrd/psSignal.h"

#include <pthread.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include "common/thrd/psThread.h"
#include "common/thrd/thrdDiag.h"

// Sorts signals into two groups and ends the process in a controlled way for each. psSetupSignals
// installs psTrapHandler for the trap table and blocks the shutdown table in the calling thread;
// threads created later inherit that mask, so it must run before they start. One thread then sits
// in psWaitShutdown until a blocked signal arrives, and sets the flag that getGlobalInSignal()
// reads. The sending functions direct SIGTERM, a member of the awaited set, at the captured main
// process.
const int trapCatchTable[] = {SIGILL,
#ifdef SIGEMT
                              SIGEMT,
#endif
                              SIGFPE, SIGBUS, SIGSEGV, SIGSYS, SIGUSR1};
const int trapCatchCount = sizeof trapCatchTable / sizeof trapCatchTable[0];

const int sigCatchTable[] = {SIGQUIT, SIGTRAP, SIGABRT, SIGTERM,
#ifdef SIGPWR
                             SIGPWR,
#endif
                             SIGXCPU, SIGXFSZ};
const int sigCatchCount = sizeof sigCatchTable / sizeof sigCatchTable[0];

void *const ThreadExitCode = reinterpret_cast<void *>(1);

namespace {

// Set by psWaitShutdown and not cleared again. Its release store pairs with the acquire load in
// getGlobalInSignal().
std::atomic<int> bInSignalExit{0};

const char *shutdownSignalName(int sig) {
    switch (sig) {
        case SIGINT: return "SIGINT";
        case SIGQUIT: return "SIGQUIT";
        case SIGTERM: return "SIGTERM";
        // Other awaited signals, such as SIGTRAP, are logged with an empty name and their number.
        default: return "";
    }
}

// SIGTERM to the captured main process. Without a captured process there is
// no target: kill(0, ...) would signal the whole process group.
int signalMainProcess() {
    pid_t pid = psGetMainPID();
    if (pid <= 0) return -1;
    return kill(pid, SIGTERM);
}

}  // namespace

int getGlobalInSignal() {
    return bInSignalExit.load(std::memory_order_acquire);
}

void psSignalInit() {
    // A write beyond the file size limit then fails with EFBIG instead of ending the process.
    signal(SIGXFSZ, SIG_IGN);
    sigset_t set;
    sigemptyset(&set);
    for (int i = 0; i < sigCatchCount; ++i) sigaddset(&set, sigCatchTable[i]);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

int pkInstallSignalHandler(int sig, void (*handler)(int), int /*unused*/) {
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = handler;
    // Without SA_RESTART, a blocking call interrupted by the handler can fail with EINTR rather
    // than resume.
    sa.sa_flags = 0;
    sigemptyset(&sa.sa_mask);
    return sigaction(sig, &sa, nullptr);
}

int psSetupSignals(psSignalSets_t *out) {
    // Writing to a closed pipe or socket then gives EPIPE instead of killing the process.
    signal(SIGPIPE, SIG_IGN);
    psSignalInit();
    sigset_t *traps = new (std::nothrow) sigset_t;
    sigset_t *shutdown = new (std::nothrow) sigset_t;
    // Deleting null does nothing, so this also covers the case where just one allocation failed;
    // *out is still untouched.
    if (!traps || !shutdown) {
        delete traps;
        delete shutdown;
        return -1;
    }
    out->trapSet = traps;
    out->shutdownSet = shutdown;
    sigemptyset(traps);
    for (int i = 0; i < trapCatchCount; ++i) sigaddset(traps, trapCatchTable[i]);
    sigemptyset(shutdown);
    for (int i = 0; i < sigCatchCount; ++i) sigaddset(shutdown, sigCatchTable[i]);
    pthread_sigmask(SIG_BLOCK, shutdown, nullptr);
    int rc = 0;
    for (int i = 0; i < trapCatchCount; ++i) {
        // The loop goes on after a failure, so -1 can come back with the other traps active and
        // the sets allocated.
        if (pkInstallSignalHandler(trapCatchTable[i], psTrapHandler) != 0) {
            THRD_DIAG(TR_THREAD, "Unable to establish handler for trap %d.\n", trapCatchTable[i]);
            rc = -1;
        }
    }
    return rc;
}

void psFreeSignalSets(psSignalSets_t *sets) {
    if (!sets) return;
    delete sets->trapSet;
    delete sets->shutdownSet;
    // Cleared so that a repeated call does not delete the sets twice.
    sets->trapSet = nullptr;
    sets->shutdownSet = nullptr;
}

int psWaitShutdown(psSignalSets_t *sets) {
    int sig = 0;
    int rc;
    for (;;) {
        // sigwait hands back its error as the return value, so rc and not errno decides the loop.
        rc = sigwait(sets->shutdownSet, &sig);
        int e = errno;
        THRD_TRACE(TR_THREAD,
                   "psWaitShutdown: sigwait returned(%d), reason(%s), errno(%d), reason(%s)\n", rc,
                   strerror(rc), e, strerror(e));
        if (rc != EINTR) break;
        THRD_TRACE(TR_THREAD, "psWaitShutdown: continue waiting...\n");
    }
    // Set before the result is examined: a failed wait also starts the signal exit.
    bInSignalExit.store(1, std::memory_order_release);
    if (rc != 0) {
        int e = errno;
        THRD_TRACE(TR_THREAD,
                   "sigwait failed in pkWaitshutdown. returned: %d, (errno %d: reason %s)\n", rc, e,
                   strerror(e));
        return -1;
    }
    THRD_TRACE(TR_THREAD, "QARN shutting down, signal %s (%d) \n", shutdownSignalName(sig), sig);
    return 0;
}

void psTrapHandler(int sig) {
    const char *name = "Unknown";
    THRD_TRACE(TR_THREAD, "%s thread %p terminating on signal %d\n", name,
               reinterpret_cast<void *>(psThreadSelf()), sig);
    // SIGUSR1, as sent by psThreadKill, ends just the receiving thread; the other trapped signals
    // go on to abort the process.
    if (sig == SIGUSR1) pthread_exit(ThreadExitCode);
    THRD_DIAG(TR_GENERAL, "%s thread, fatal error, signal %d\n", name, sig);
    psAbort();
}

void psAbort() {
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    // With the default action restored no SIGABRT handler can run first; abort() raises the signal
    // even where psSignalInit blocked it.
    sigaction(SIGABRT, &sa, nullptr);
    abort();
}

int psSignalProcess(int code) {
    if (code == 1) return signalMainProcess();
    THRD_TRACE(TR_THREAD, "Called with invalid signal (%d).\n", code);
    return 0;
}

int psSignalShutdownEvent() {
    return signalMainProcess();
}

void psSignalUnload(int /*unused*/) {}
