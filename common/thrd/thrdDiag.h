// The one seam between the lock, thread and signal code and the trace
// facility: diagnostics (trace line and error-log copy) and plain trace
// lines. Internal to common/thrd.
#ifndef QELO_COMMON_THRD_THRDDIAG_H
#define QELO_COMMON_THRD_THRDDIAG_H

#include "common/commonlib/trace.h"

// Diagnostic under a class flag, with the source file and line of the call.
#define THRD_DIAG(classFlag, ...) \
    trLogDiagMsg(trBaseName(__FILE__), __LINE__, (classFlag), __VA_ARGS__)

// Trace line when the class is on.
#define THRD_TRACE(flag, ...) TRACEF(flag, __VA_ARGS__)

// Instrumentation categories bracketed here. The engine is never
// initialised in this system, so every bracket returns at once; the hooks
// keep the places where a measuring build would announce them.
enum thrdInstrCategory { THRD_INSTR_SLEEP = 17, THRD_INSTR_COND_WAIT = 32 };
inline void thrdInstrBegin(thrdInstrCategory) {}
inline void thrdInstrEnd(thrdInstrCategory) {}
inline void thrdInstrThreadStart() {}
inline void thrdInstrThreadEnd() {}

#endif
