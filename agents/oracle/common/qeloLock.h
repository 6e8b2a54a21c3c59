// Holds one of the channel's mutexes for the rest of a scope, so that no
// early return can leave it locked.
#ifndef QELO_AGENTS_ORACLE_COMMON_QELOLOCK_H
#define QELO_AGENTS_ORACLE_COMMON_QELOLOCK_H

#include <pthread.h>

#include "common/thrd/pkMutex.h"

class QeloLock {
public:
    explicit QeloLock(pthread_mutex_t *m) : m_(m) { psMutexLock(m_); }
    ~QeloLock() { psMutexUnlock(m_); }
    QeloLock(const QeloLock &) = delete;
    QeloLock &operator=(const QeloLock &) = delete;

private:
    pthread_mutex_t *m_;
};

#endif
