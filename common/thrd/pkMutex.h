// Mutexes of the base library.
//  - psMutex*: thin layer over POSIX mutexes. Every lock of the system is a
//    recursive mutex created by psMutexInit: the owning thread may lock again
//    and must unlock as often.
//  - MutexDesc / pk*Mutex*: an owner-tracking recursive mutex with a nesting
//    count (the message system's cache lock). The owner fields are written
//    only by the holder. A release by a thread that does not own the lock is
//    ignored. Nested acquire/release come in pairs; a plain acquire sets no
//    nesting count and pairs with the plain release.
// While the process is in its signal exit (getGlobalInSignal() != 0) the
// psMutex lock, unlock, try-lock and destroy calls do nothing and return 0,
// so that no thread blocks on a lock during shutdown.
#ifndef COMMON_THRD_PKMUTEX_H
#define COMMON_THRD_PKMUTEX_H

#include <pthread.h>
#include <atomic>
#include <cstdint>

// Return codes of the mutex functions.
constexpr int PK_RC_NO_MEMORY = 102;  // lock failed for a reason other than deadlock
constexpr int PK_RC_BUSY = 932;       // try-lock: held by another thread
constexpr int PK_RC_DEADLOCK = 936;   // lock reported EDEADLK

// With null attributes the mutex becomes recursive; given attributes are used
// as they are. Result of pthread_mutex_init. The name is not used.
int zpmMutexInit(pthread_mutex_t *m, const pthread_mutexattr_t *attr, const char *name);
inline int psMutexInit(pthread_mutex_t *m, const pthread_mutexattr_t *attr = nullptr,
                       const char *name = nullptr) {
    return zpmMutexInit(m, attr, name);
}
// 0; PK_RC_DEADLOCK on EDEADLK; PK_RC_NO_MEMORY on any other failure.
int psMutexLock(pthread_mutex_t *m, uint16_t unused = 0);
int psMutexUnlock(pthread_mutex_t *m);   // result of pthread_mutex_unlock
int psMutexTryLock(pthread_mutex_t *m);  // 0 acquired, PK_RC_BUSY, -1 other failure
int psMutexDestroy(pthread_mutex_t *m);  // result of pthread_mutex_destroy

// Owner-tracking recursive mutex (heap record from pkCreateMutex).
struct MutexDesc {
    pthread_mutex_t mutex;         // recursive
    std::atomic<pthread_t> owner;  // holder; meaningful only while `owned`
    std::atomic<bool> owned;       // false = not held (through the pk calls)
    uint32_t nesting;              // nested acquisitions by the owner
};

// New record (not owned, nesting 0); null when memory or the mutex fails.
MutexDesc *pkCreateMutex();
// Plain acquire: -1 for null, else the lock result; success records the
// caller as owner.
int pkAcquireMutex(MutexDesc *md);
// Owner: nesting + 1, 0. Otherwise lock; success: owner = caller, nesting 1.
int pkAcquireMutexNested(MutexDesc *md);
// Try-lock; 0: owner = caller; PK_RC_BUSY when held elsewhere; -1 failure.
int pkTryMutex(MutexDesc *md);
int pkTryMutexNested(MutexDesc *md);
// Not the owner: nothing, 0. Owner: owner cleared, unlock (its result).
int pkReleaseMutex(MutexDesc *md);
// Not the owner: nothing, 0. Owner: nesting - 1; the last one clears the
// owner and unlocks.
int pkReleaseMutexNested(MutexDesc *md);
// 1 when the caller owns the lock, else 0.
int pkDoIhaveMutex(MutexDesc *md);
// Null: 0. Destroys the mutex and frees the record. A lock still held (by
// another thread, or by the caller) is given 2000 ms to be released and
// destroyed once more; when it is still held the record is NOT freed, so the
// holder keeps a valid lock (the record is then left to the process).
// Returns the first destroy result (EBUSY when it had to wait).
int pkDestroyMutex(MutexDesc *md);
void pkDestroyAllMutex();
void psDestroyAllMutex();

#endif
