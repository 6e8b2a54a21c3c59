// The one seam between the lock, thread and signal code and the trace
// facility: diagnostics (trace line and error-log copy) and plain trace
// lines. Internal to common/thrd.
#ifndef COMMON_THRD_THRDDIAG_H
#define COMMON_THRD_THRDDIAG_H

#include "common/commonlib/instrObject.h"
#include "common/commonlib/trace.h"

// Diagnostic under a class flag, with the source file and line of the call.
#define THRD_DIAG(classFlag, ...) \
    trLogDiagMsg(trBaseName(__FILE__), __LINE__, (classFlag), __VA_ARGS__)

// Trace line when the class is on.
#define THRD_TRACE(flag, ...) TRACEF(flag, __VA_ARGS__)

// Instrumentation of the thread functions: new and ending threads, and the
// delays and condition waits as categories of the calling thread. While the
// engine is not configured each hook returns at once.
enum thrdInstrCategory { THRD_INSTR_SLEEP = catSleep, THRD_INSTR_COND_WAIT = catThreadWait };
inline void thrdInstrBegin(thrdInstrCategory c) {
    instrObj.beginCategory(static_cast<categories>(c));
}
inline void thrdInstrEnd(thrdInstrCategory c) {
    instrObj.endCategory(static_cast<categories>(c));
}
inline void thrdInstrThreadStart(pthread_t thread) {
    instrObj.newThread(static_cast<uint32_t>(static_cast<unsigned long>(thread)));
}
inline void thrdInstrThreadEnd() {
    instrObj.endThread(instrThreadId());
}

#endif
