// Signal design: the shutdown wait and the signal exit that turns the
// mutex calls into no-ops. Each test runs in a process of its own.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>
#include <future>

#include "common/thrd/pkMutex.h"
#include "common/thrd/psSignal.h"
#include "common/thrd/psThread.h"

namespace {

TEST(PsSignal, ShutdownSignalEndsTheWaitAndMutexesStopActing) {
    psSignalSets_t sets{};
    ASSERT_EQ(psSetupSignals(&sets), 0);
    ASSERT_NE(sets.shutdownSet, nullptr);
    EXPECT_EQ(sigismember(sets.shutdownSet, SIGTERM), 1);
    EXPECT_EQ(sigismember(sets.trapSet, SIGSEGV), 1);
    EXPECT_EQ(getGlobalInSignal(), 0);
    // The waiter inherits the blocked shutdown signals from this thread.
    std::future<int> waiter =
        std::async(std::launch::async, [&sets] { return psWaitShutdown(&sets); });
    kill(getpid(), SIGTERM);
    EXPECT_EQ(waiter.get(), 0);
    EXPECT_EQ(getGlobalInSignal(), 1);

    pthread_mutex_t m;
    ASSERT_EQ(psMutexInit(&m), 0);
    pthread_mutex_lock(&m);
    // Held, yet nothing blocks or fails during the signal exit.
    EXPECT_EQ(std::async(std::launch::async, [&m] { return psMutexLock(&m); }).get(), 0);
    EXPECT_EQ(std::async(std::launch::async, [&m] { return psMutexTryLock(&m); }).get(), 0);
    EXPECT_EQ(psMutexDestroy(&m), 0);
    pthread_mutex_unlock(&m);
    psFreeSignalSets(&sets);
}

TEST(PsSignal, NoSignalWithoutACapturedMainProcess) {
    // Uncaptured, the main process id is 0, which must not become a signal
    // to the whole process group.
    ASSERT_EQ(psGetMainPID(), 0);
    EXPECT_EQ(psSignalProcess(1), -1);
    EXPECT_EQ(psSignalShutdownEvent(), -1);
}

TEST(PsSignal, SignalProcessSendsTermToTheMainProcess) {
    psCaptureMainThread();
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    ASSERT_EQ(psSignalProcess(1), 0);
    sigset_t pending;
    sigpending(&pending);
    EXPECT_EQ(sigismember(&pending, SIGTERM), 1);
    int sig = 0;
    sigwait(&set, &sig);
    EXPECT_EQ(psSignalProcess(5), 0);  // invalid code: traced only
}

TEST(PsSignal, InstalledHandlerRuns) {
    static volatile sig_atomic_t got = 0;
    ASSERT_EQ(pkInstallSignalHandler(SIGUSR2, [](int s) { got = s; }), 0);
    raise(SIGUSR2);
    EXPECT_EQ(got, SIGUSR2);
}

TEST(PsSignalDeath, FatalTrapAborts) {
    EXPECT_DEATH(
        {
            psSignalSets_t sets{};
            psSetupSignals(&sets);
            raise(SIGFPE);
        },
        "");
}

}  // namespace
