// The SQL tool's run for a catalogue query, and the signals held meanwhile.
#include <errno.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include "agents/oracle/unx/psqeloSqlTool.h"
#include "agents/oracle/utility/qeloSyncToolRun.h"

namespace {

const int kHeldSignals[4] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};

// Written by the handler and read by the one thread qelosync runs.
volatile sig_atomic_t gHeldSignal = 0;  // the first signal kept, 0 none
volatile sig_atomic_t gToolPid = 0;     // the tool not reaped yet, 0 none

void keepSignal(int sig) {
    const int saved = errno;
    if (gHeldSignal == 0) gHeldSignal = sig;
    const pid_t tool = static_cast<pid_t>(gToolPid);
    if (tool > 0 && (sig == SIGHUP || sig == SIGTERM)) kill(tool, sig);
    errno = saved;
}

void maskPassedOn(int how, sigset_t *old) {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGHUP);
    sigaddset(&set, SIGTERM);
    pthread_sigmask(how, &set, old);
}

}  // namespace

qeloSyncSignalHold::qeloSyncSignalHold() {
    struct sigaction keep;
    memset(&keep, 0, sizeof keep);
    keep.sa_handler = keepSignal;
    sigfillset(&keep.sa_mask);
    keep.sa_flags = 0;  // a wait is interrupted, so that the tool is told at once
    for (int i = 0; i < 4; ++i) {
        sigaction(kHeldSignals[i], nullptr, &m_old[i]);
        m_caught[i] = m_old[i].sa_handler != SIG_IGN;
        if (m_caught[i]) sigaction(kHeldSignals[i], &keep, nullptr);
    }
}

qeloSyncSignalHold::~qeloSyncSignalHold() {
    for (int i = 0; i < 4; ++i)
        if (m_caught[i]) sigaction(kHeldSignals[i], &m_old[i], nullptr);
}

int qeloSyncHeldSignal(void) {
    return gHeldSignal;
}

void qeloSyncEndByHeldSignal(void) {
    const int sig = gHeldSignal;
    if (sig == 0) return;
    fflush(nullptr);
    signal(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
}

int qeloSyncRunTool(const std::string &path, char *const argv[], int *status) {
    struct sigaction ignore, oldInt, oldQuit;
    memset(&ignore, 0, sizeof ignore);
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &oldInt);
    sigaction(SIGQUIT, &ignore, &oldQuit);
    fflush(nullptr);  // nothing buffered is written after the tool's output

    // A signal to pass on waits until the tool's id is known.
    sigset_t old;
    maskPassedOn(SIG_BLOCK, &old);
    pid_t pid = -1;
    const int rc = psqeloSpawnSqlTool(path, argv, -1, -1, &pid);
    if (rc == 0) gToolPid = pid;
    pthread_sigmask(SIG_SETMASK, &old, nullptr);

    *status = -1;
    if (rc == 0) {
        // Waited for without reaping, so that its id cannot go to another
        // process while a signal may still be passed on to it.
        siginfo_t info;
        while (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) < 0 &&
               errno == EINTR) {
        }
        maskPassedOn(SIG_BLOCK, &old);
        gToolPid = 0;
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
        while (waitpid(pid, status, 0) < 0) {
            if (errno != EINTR) {
                *status = -1;
                break;
            }
        }
    }
    sigaction(SIGINT, &oldInt, nullptr);
    sigaction(SIGQUIT, &oldQuit, nullptr);
    return rc;
}
