// Condition variables and condition bundles (a posted flag, its MutexDesc and
// a condition). A bundle's posted flag is written under the bundle's mutex
// and is never reset by waiting; waiters re-check it after every wake-up.
#ifndef COMMON_THRD_PKCONDITION_H
#define COMMON_THRD_PKCONDITION_H

#include <pthread.h>
#include "common/thrd/pkMutex.h"

constexpr int PK_RC_WAIT_FAILED = 131;  // condition wait failed
constexpr int PK_RC_TIMED_OUT = 964;    // timed wait ended without a post

int psCreateCondition(pthread_cond_t *c);  // result of pthread_cond_init
// 0, or PK_RC_WAIT_FAILED.
int psWaitCondition(pthread_cond_t *c, pthread_mutex_t *m);
// Waits until *posted is set or ms milliseconds have passed: 0 when posted,
// PK_RC_TIMED_OUT on time-out, any other wait failure its error number.
int psTimedWaitCondition(pthread_cond_t *c, pthread_mutex_t *m, int ms, const int *posted,
                         int unused = 0);
int psSignalCondition(pthread_cond_t *c);
int psDestroyCondition(pthread_cond_t *c);

struct conditionBundle {
    int posted;  // 1 once posted
    MutexDesc *mutex;
    pthread_cond_t cond;

    // pkInitCb creates and pkDeleteCb destroys what it holds: never copied.
    conditionBundle() = default;
    conditionBundle(const conditionBundle &) = delete;
    conditionBundle &operator=(const conditionBundle &) = delete;
};

// posted 0, condition and mutex created: 0; condition failure 1; mutex -1.
int pkInitCb(conditionBundle *cb, int unused = 0);
int pkDeleteCb(conditionBundle *cb);  // null: 0; both destroy results or-ed
int pkPostCb(conditionBundle *cb);    // acquire, posted 1, signal, release
// The caller must own the bundle's mutex (else -1); waits until posted.
int pkWaitCb(conditionBundle *cb);
// One timed wait: 0 posted, PK_RC_TIMED_OUT, -1 when the mutex is not held.
int pkTimedWaitCb(conditionBundle *cb, int ms);

#endif
