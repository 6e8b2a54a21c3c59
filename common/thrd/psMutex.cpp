// POSIX mutex layer. All locks of the system are recursive; during the
// signal exit every call here is a no-op so that shutdown never blocks.
#include "common/thrd/pkMutex.h"

#include <cerrno>

#include "common/thrd/psSignal.h"
#include "common/thrd/thrdDiag.h"

// Wraps the pthread mutex calls. Lock, try-lock, unlock and destroy first ask getGlobalInSignal()
// and return 0 without touching the mutex once the signal exit is set; initialising does not ask,
// so a mutex can still be created then. Without given attributes the mutex is recursive, and a
// thread that locks it twice must unlock it twice.
int zpmMutexInit(pthread_mutex_t *m, const pthread_mutexattr_t *attr, const char * /*name*/) {
    if (attr) return pthread_mutex_init(m, attr);
    pthread_mutexattr_t recursive;
    int rc = pthread_mutexattr_init(&recursive);
    if (rc != 0) return rc;
    rc = pthread_mutexattr_settype(&recursive, PTHREAD_MUTEX_RECURSIVE);
    if (rc == 0) rc = pthread_mutex_init(m, &recursive);
    // The mutex does not depend on the attribute object afterwards, so it can go whether or not
    // the init succeeded.
    pthread_mutexattr_destroy(&recursive);
    return rc;
}

int psMutexLock(pthread_mutex_t *m, uint16_t /*unused*/) {
    if (getGlobalInSignal()) return 0;
    int rc = pthread_mutex_lock(m);
    if (rc == 0) return 0;
    // Arises with an error-checking mutex made through attr; a recursive one just counts the
    // relock.
    if (rc == EDEADLK) {
        THRD_TRACE(TR_THREAD, "psMutexLock : D E A D L O C K\n");
        return PK_RC_DEADLOCK;
    }
    THRD_TRACE(TR_THREAD, "psMutexLock : OUT OF MEMORY\n");
    return PK_RC_NO_MEMORY;
}

int psMutexUnlock(pthread_mutex_t *m) {
    if (getGlobalInSignal()) return 0;
    return pthread_mutex_unlock(m);
}

int psMutexTryLock(pthread_mutex_t *m) {
    if (getGlobalInSignal()) return 0;
    int rc = pthread_mutex_trylock(m);
    if (rc == 0) return 0;
    return rc == EBUSY ? PK_RC_BUSY : -1;
}

int psMutexDestroy(pthread_mutex_t *m) {
    if (getGlobalInSignal()) return 0;
    int rc = pthread_mutex_destroy(m);
    if (rc == EBUSY)
        THRD_TRACE(TR_THREAD, "%s: The mutex is busy\n", "psMutexDestroy()");
    else if (rc == EINVAL)
        THRD_TRACE(TR_THREAD, "%s: Invalid mutex\n", "psMutexDestroy()");
    else if (rc != 0)
        THRD_TRACE(TR_THREAD, "%s: pthread_mutex_destroy() returned %d\n", "psMutexDestroy()", rc);
    return rc;
}

void psDestroyAllMutex() {}
