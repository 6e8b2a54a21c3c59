// Owner-tracking recursive mutex. The owner fields are written only by the
// thread that holds the mutex; another thread may read them, and can never
// see itself as owner unless it is, so the ownership test is exact for the
// caller.
#include "common/thrd/pkMutex.h"

#include <cerrno>
#include <new>

#include "common/thrd/psThread.h"
#include "common/thrd/thrdDiag.h"

namespace {

// Time a held lock is given at destruction to be released.
constexpr int kDestroyWaitMs = 2000;

bool callerOwns(const MutexDesc *md) {
    return md->owned.load(std::memory_order_acquire) &&
           psThreadEqual(md->owner.load(std::memory_order_relaxed), psThreadSelf());
}

void becomeOwner(MutexDesc *md) {
    md->owner.store(psThreadSelf(), std::memory_order_relaxed);
    md->owned.store(true, std::memory_order_release);
}

void clearOwner(MutexDesc *md) {
    md->nesting = 0;
    md->owned.store(false, std::memory_order_release);
}

// Destroys the mutex unless a thread holds it. pthread_mutex_destroy of a
// held mutex is undefined, so hold is checked first: through the owner
// fields, then by a try-lock (a holder that used the plain psMutex calls).
int destroyUnlessHeld(MutexDesc *md) {
    if (md->owned.load(std::memory_order_acquire)) return EBUSY;
    int rc = pthread_mutex_trylock(&md->mutex);
    if (rc == EBUSY) return EBUSY;
    if (rc == 0) pthread_mutex_unlock(&md->mutex);
    return psMutexDestroy(&md->mutex);
}

}  // namespace

MutexDesc *pkCreateMutex() {
    MutexDesc *md = new (std::nothrow) MutexDesc();
    if (!md) return nullptr;
    md->owned.store(false);
    md->nesting = 0;
    int rc = psMutexInit(&md->mutex, nullptr, nullptr);
    if (rc != 0) {
        THRD_DIAG(TR_GENERAL, "Create Mutex failed: %d.\n", rc);
        delete md;
        return nullptr;
    }
    return md;
}

int pkAcquireMutex(MutexDesc *md) {
    if (!md) return -1;
    int rc = psMutexLock(&md->mutex);
    if (rc == 0)
        becomeOwner(md);
    else
        THRD_DIAG(TR_GENERAL, "Acquire Mutex failed: invalid mutex.\n");
    return rc;
}

int pkAcquireMutexNested(MutexDesc *md) {
    if (!md) return -1;
    if (callerOwns(md)) {
        ++md->nesting;
        return 0;
    }
    int rc = psMutexLock(&md->mutex);
    if (rc == 0) {
        md->nesting = 1;
        becomeOwner(md);
    } else {
        THRD_DIAG(TR_GENERAL, "Acquire Mutex failed.\n");
    }
    return rc;
}

int pkTryMutex(MutexDesc *md) {
    if (!md) return -1;
    int rc = psMutexTryLock(&md->mutex);
    if (rc == 0)
        becomeOwner(md);
    else if (rc == -1)
        THRD_DIAG(TR_GENERAL, "Acquire Mutex failed: .\n");
    return rc;
}

int pkTryMutexNested(MutexDesc *md) {
    if (!md) return -1;
    if (callerOwns(md)) {
        ++md->nesting;
        return 0;
    }
    int rc = psMutexTryLock(&md->mutex);
    if (rc == 0) {
        md->nesting = 1;
        becomeOwner(md);
    } else if (rc == -1) {
        THRD_DIAG(TR_GENERAL, "Try Mutex failed: .\n");
    }
    return rc;
}

int pkReleaseMutex(MutexDesc *md) {
    if (!md || !callerOwns(md)) return 0;
    clearOwner(md);
    int rc = psMutexUnlock(&md->mutex);
    if (rc != 0) THRD_DIAG(TR_GENERAL, "Release Mutex failed: %d.\n", rc);
    return rc;
}

int pkReleaseMutexNested(MutexDesc *md) {
    if (!md || !callerOwns(md)) return 0;
    if (md->nesting > 1) {
        --md->nesting;
        return 0;
    }
    clearOwner(md);
    int rc = psMutexUnlock(&md->mutex);
    if (rc != 0) THRD_DIAG(TR_GENERAL, "Release Mutex failed: %d.\n", rc);
    return rc;
}

int pkDoIhaveMutex(MutexDesc *md) {
    if (!md) return 0;
    if (callerOwns(md)) return 1;
    if (md->owned.load(std::memory_order_acquire)) {
        unsigned long owner = static_cast<unsigned long>(md->owner.load(std::memory_order_relaxed));
        THRD_TRACE(TR_THREAD, "Mutex held by thread %lu (%lx)\n", owner, owner);
    } else {
        THRD_TRACE(TR_THREAD, "Mutex held by no thread.\n");
    }
    return 0;
}

int pkDestroyMutex(MutexDesc *md) {
    if (!md) return 0;
    int first = destroyUnlessHeld(md);
    if (first == EBUSY) {
        // The caller's own hold cannot end while it waits here: refuse at once.
        int second = EBUSY;
        if (!callerOwns(md)) {
            psThreadDelay(kDestroyWaitMs);
            second = destroyUnlessHeld(md);
        }
        if (second != 0) {
            // Still held: freeing it would pull the lock from under its holder.
            // The record stays allocated for the rest of the process.
            THRD_DIAG(TR_GENERAL, "Destroy Mutex failed: %d.\n", second);
            return first;
        }
    } else if (first != 0) {
        THRD_DIAG(TR_GENERAL, "Destroy Mutex failed: %d.\n", first);
    }
    delete md;
    return first;
}

void pkDestroyAllMutex() {}
