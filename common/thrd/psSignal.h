// Signal design for a long-running multi-threaded client: fatal signals
// trapped by psTrapHandler, shutdown signals blocked in every thread and
// awaited by a dedicated thread in psWaitShutdown. No deliverable installs
// it. Once the shutdown wait ends, getGlobalInSignal() is 1 and the psMutex
// functions become no-ops.
#ifndef COMMON_THRD_PSSIGNAL_H
#define COMMON_THRD_PSSIGNAL_H

#include <signal.h>

// The two signal sets of psSetupSignals: [0] trapped, [1] awaited.
struct psSignalSets_t {
    sigset_t *trapSet;
    sigset_t *shutdownSet;
};

extern const int trapCatchTable[];  // SIGILL SIGFPE SIGBUS SIGSEGV SIGSYS SIGUSR1
extern const int trapCatchCount;
extern const int sigCatchTable[];  // SIGQUIT SIGTRAP SIGABRT SIGTERM SIGPWR SIGXCPU SIGXFSZ
extern const int sigCatchCount;

int getGlobalInSignal();
// Ignore SIGXFSZ and block the shutdown signals in the calling thread.
void psSignalInit();
// Installs the design; 0, or -1. The sets are handed back (heap; released
// with psFreeSignalSets) whenever they were allocated.
int psSetupSignals(psSignalSets_t *out);
void psFreeSignalSets(psSignalSets_t *sets);
// Waits for a shutdown signal; 0 after one arrived (the signal exit is then
// set), -1 when the wait fails.
int psWaitShutdown(psSignalSets_t *sets);
void psTrapHandler(int sig);
[[noreturn]] void psAbort();
int psSignalProcess(int code);  // 1: SIGTERM to the main process
int psSignalShutdownEvent();    // SIGTERM to the main process
void psSignalUnload(int unused);
// sigaction with the handler, no flags, empty mask; its result.
int pkInstallSignalHandler(int sig, void (*handler)(int), int unused = 0);

// Exit code of a thread ended by SIGUSR1.
extern void *const ThreadExitCode;

#endif
