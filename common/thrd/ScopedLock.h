// Scoped holders of the base library's locks: a lock taken for the rest of
// a scope, so that no early return can leave it held.
#ifndef COMMON_THRD_SCOPEDLOCK_H
#define COMMON_THRD_SCOPEDLOCK_H

#include <pthread.h>

#include "common/thrd/pkMutex.h"

// Holds a psMutex lock until the end of the scope.
class ScopedLock {
public:
    explicit ScopedLock(pthread_mutex_t *m) : m_(m) { psMutexLock(m_); }
    ~ScopedLock() { psMutexUnlock(m_); }
    ScopedLock(const ScopedLock &) = delete;
    ScopedLock &operator=(const ScopedLock &) = delete;

private:
    pthread_mutex_t *m_;
};

// A nested acquisition of an owner-tracking mutex, released at the end of
// the scope. A null record or a failed acquisition holds nothing: the
// caller asks held() before it relies on the lock.
class ScopedNestedLock {
public:
    explicit ScopedNestedLock(MutexDesc *md)
        : md_(md != nullptr && pkAcquireMutexNested(md) == 0 ? md : nullptr) {}
    ~ScopedNestedLock() { unlock(); }
    ScopedNestedLock(const ScopedNestedLock &) = delete;
    ScopedNestedLock &operator=(const ScopedNestedLock &) = delete;

    bool held() const { return md_ != nullptr; }
    // Releases before the scope ends: the release's result, 0 when nothing
    // was held.
    int unlock() {
        MutexDesc *md = md_;
        md_ = nullptr;
        return md != nullptr ? pkReleaseMutexNested(md) : 0;
    }

private:
    MutexDesc *md_;
};

#endif
