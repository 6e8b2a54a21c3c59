// Condition variables and condition bundles.
#include "common/thrd/pkCondition.h"

#include <sys/time.h>
#include <cerrno>
#include <ctime>

#include "common/thrd/psSignal.h"
#include "common/thrd/psThread.h"
#include "common/thrd/thrdDiag.h"
#include "common/unx/dsTimer.h"

// Wraps POSIX condition variables and builds a one-way event on them from a flag, a mutex and a
// condition. A waiter acquires the bundle's mutex and then waits; the poster sets the flag under
// the same mutex and signals, so a post made before the wait is not lost. Only initialisation
// clears the flag here, so later waits return at once.
int psCreateCondition(pthread_cond_t *c) {
    int rc = pthread_cond_init(c, nullptr);
    if (rc != 0) THRD_DIAG(TR_THREAD, "Create condition failed: %d.\n", rc);
    return rc;
}

int psWaitCondition(pthread_cond_t *c, pthread_mutex_t *m) {
    thrdInstrBegin(THRD_INSTR_COND_WAIT);
    int rc = pthread_cond_wait(c, m);
    thrdInstrEnd(THRD_INSTR_COND_WAIT);
    if (rc == 0) return 0;
    THRD_TRACE(TR_THREAD, "Condition wait failed: error %d\n", rc);
    return PK_RC_WAIT_FAILED;
}

int psTimedWaitCondition(pthread_cond_t *c, pthread_mutex_t *m, int ms, const int *posted,
                         int /*unused*/) {
    struct timeval now;
    GetTod(&now);
    // For ms 1500 at 0.7 s past the second, nsec is 1200000000: one second is carried and tv_nsec
    // becomes 200000000. A tv_nsec of a full second or more would make the wait fail with EINVAL.
    long nsec = static_cast<long>(ms % 1000) * 1000000L + static_cast<long>(now.tv_usec) * 1000L;
    struct timespec deadline;
    deadline.tv_sec = ms / 1000 + now.tv_sec + nsec / 1000000000L;
    deadline.tv_nsec = nsec % 1000000000L;
    // The deadline is absolute, so waiting again after a wake-up without a post does not lengthen
    // the total time.
    for (;;) {
        int rc = pthread_cond_timedwait(c, m, &deadline);
        if (rc == 0) {
            if (*posted) return 0;
            continue;  // woken without a post
        }
        // A post can arrive just as the time runs out, so the flag decides.
        if (rc == ETIMEDOUT) return *posted ? 0 : PK_RC_TIMED_OUT;
        return rc;
    }
}

int psSignalCondition(pthread_cond_t *c) {
    int rc = pthread_cond_signal(c);
    if (rc != 0) THRD_TRACE(TR_THREAD, "Signal condition failed: %d.\n", rc);
    return rc;
}

int psDestroyCondition(pthread_cond_t *c) {
    if (getGlobalInSignal()) return 0;
    int rc;
    // EBUSY means the condition is still in use: wake all waiters and let them run before trying
    // again.
    while ((rc = pthread_cond_destroy(c)) == EBUSY) {
        pthread_cond_broadcast(c);
        psThreadYield();
    }
    if (rc != 0) THRD_TRACE(TR_THREAD, "Destroy condition failed: %d.\n", rc);
    return rc;
}

int pkInitCb(conditionBundle *cb, int /*unused*/) {
    cb->posted = 0;
    cb->mutex = nullptr;
    if (psCreateCondition(&cb->cond) != 0) return 1;
    cb->mutex = pkCreateMutex();
    if (!cb->mutex) {
        pthread_cond_destroy(&cb->cond);
        return -1;
    }
    return 0;
}

int pkDeleteCb(conditionBundle *cb) {
    if (!cb) return 0;
    int rc = pkDestroyMutex(cb->mutex);
    cb->mutex = nullptr;
    return rc | psDestroyCondition(&cb->cond);
}

int pkPostCb(conditionBundle *cb) {
    int rc = pkAcquireMutex(cb->mutex);
    if (rc != 0) return rc;
    cb->posted = 1;
    rc = psSignalCondition(&cb->cond);
    pkReleaseMutex(cb->mutex);
    return rc;
}

namespace {

// The wait released and re-took the mutex; another thread may have been
// recorded as owner meanwhile.
void ownAgain(MutexDesc *md, uint32_t nesting) {
    md->nesting = nesting;
    md->owner.store(psThreadSelf(), std::memory_order_relaxed);
    md->owned.store(true, std::memory_order_release);
}

}  // namespace

int pkWaitCb(conditionBundle *cb) {
    if (!pkDoIhaveMutex(cb->mutex)) {
        THRD_DIAG(TR_GENERAL, "Mutex not held on condition wait.\n");
        return -1;
    }
    int rc = 0;
    // A poster's release sets nesting to 0 and clears owned, so the count is saved here and
    // restored after each wait. Otherwise the waiter would not count as owner and its release
    // would be ignored, leaving the mutex locked.
    uint32_t nesting = cb->mutex->nesting;
    while (!cb->posted) {
        rc = psWaitCondition(&cb->cond, &cb->mutex->mutex);
        ownAgain(cb->mutex, nesting);
        if (rc != 0) break;
    }
    return rc;
}

int pkTimedWaitCb(conditionBundle *cb, int ms) {
    if (!pkDoIhaveMutex(cb->mutex)) {
        THRD_DIAG(TR_GENERAL, "Mutex not held on condition wait.\n");
        return -1;
    }
    if (cb->posted) return 0;
    uint32_t nesting = cb->mutex->nesting;
    int rc = psTimedWaitCondition(&cb->cond, &cb->mutex->mutex, ms, &cb->posted);
    // Needed after a time-out too, since the wait re-takes the mutex before it returns.
    ownAgain(cb->mutex, nesting);
    return rc;
}
