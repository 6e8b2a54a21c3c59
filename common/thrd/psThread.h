// Threads of the base library: the calling thread's identity, millisecond
// delay, creation, exit and kill, and the main thread and process captured by
// static initialisation of the programs (the shared library has none, so
// there both stay unset). Thread ids are pthread_t and are compared with
// psThreadEqual, never with ==.
#ifndef COMMON_THRD_PSTHREAD_H
#define COMMON_THRD_PSTHREAD_H

#include <pthread.h>
#include <sys/types.h>
#include <cstddef>
#include <cstdint>

constexpr int PS_RC_NULL_ARG = 109;  // null record or attributes

pthread_t psThreadSelf();
int psThreadEqual(pthread_t a, pthread_t b);  // non-zero when equal
void psThreadYield();
int psThread_attr_getdetachstate(const pthread_attr_t *attr, int *state);
int psThreadHandleSelf(uint32_t *handle);  // does nothing, 0

// Sleeps ms milliseconds (select without descriptors); a signal ends the
// delay early. With TR_THREAD_STATUS and ms >= 1000 the delay is traced.
void psThreadDelay(int ms);

// Main thread and process, captured by psCaptureMainThread() (run from a
// program's static initialisation). Unset: pid 0, no main thread.
void psCaptureMainThread();
pid_t psGetMainPID();
pthread_t psGetMainThreadId();  // meaningful only after capture
int psIsMainThread();           // 1 when captured and the caller is it

typedef void *(*psThreadStart_t)(void *);

// Thread creation request (zeroed by its constructor).
struct ThreadCreate {
    pthread_t *threadId = nullptr;   // receives the new thread's id
    pthread_attr_t *attr = nullptr;  // null: fresh detached attributes
    psThreadStart_t startRoutine = nullptr;
    int *joinable = nullptr;  // set to 0 when given attributes are joinable
    void *startArg = nullptr;
    size_t stackSize = 0;  // 0 = default (only without attributes)
};

// PS_RC_NULL_ARG for null; else the pthread_create result.
int psThreadCreate(ThreadCreate *tc);
// As psThreadCreate, with a traced start; -1 when no memory.
int psAPIthreadCreate(ThreadCreate *tc, const char *name);
[[noreturn]] void psThreadExit(void *result, uint32_t unused = 0);
// SIGUSR1 to the thread; result of pthread_kill.
int psThreadKill(pthread_t tid, uint32_t unused = 0);
int psIsThreadAlive(pthread_t tid, uint32_t unused = 0);  // 1 when signal 0 can be sent
// PS_RC_NULL_ARG for null attributes; else pthread_attr_setstacksize's result.
int psSetThreadStackSize(pthread_attr_t *attr, size_t size);
int psSetThreadAttribs(pthread_attr_t *attr);  // does nothing, 0

#endif
