// Whether another thread could take a lock right now: the result of a
// try-lock from a fresh thread, which gives the lock straight back.
#ifndef COMMON_THRD_TESTS_THRDTESTSUPPORT_H
#define COMMON_THRD_TESTS_THRDTESTSUPPORT_H

#include <future>

#include "common/thrd/pkMutex.h"

inline int tryFromOtherThread(pthread_mutex_t *m) {
    return std::async(std::launch::async,
                      [m] {
                          int rc = psMutexTryLock(m);
                          if (rc == 0) psMutexUnlock(m);
                          return rc;
                      })
        .get();
}

inline int tryDescFromOtherThread(MutexDesc *md) {
    return std::async(std::launch::async,
                      [md] {
                          int rc = pkTryMutex(md);
                          if (rc == 0) pkReleaseMutex(md);
                          return rc;
                      })
        .get();
}

#endif
