// How an exported SBT function is written: the export macro, and the guard
// that keeps every C++ exception inside the library.
//
// The library runs inside the database server process, which must never be
// ended by it: an exception that reached the host's C frames would end the
// process. Each exported function therefore runs its operation through
// sbtGuard, which answers a throw as the call's failure:
//
//     SBT_EXPORT int sbtcommand(void *ctx, uint64_t, char *command) {
//         return sbtGuard(-1, [&] { return qeloSbtCommand(toCtx(ctx), command); });
//     }
#ifndef AGENTS_ORACLE_COMMON_SBTEXPORT_H
#define AGENTS_ORACLE_COMMON_SBTEXPORT_H

#include "agents/oracle/common/orcObj.h"
#include "agents/oracle/common/sbtapi.h"

// Unmangled and visible from outside the library (everything else is hidden).
#define SBT_EXPORT extern "C" __attribute__((visibility("default")))

// RMAN's context area, which the library treats as its channel context.
inline orcObj_t *toCtx(void *ctx) {
    return static_cast<orcObj_t *>(ctx);
}

// Runs op and returns its result; a throw is answered with failure.
template <class R, class Op>
R sbtGuard(R failure, Op &&op) noexcept {
    try {
        return op();
    } catch (...) {
        return failure;
    }
}

// The version 1.1 form: a throw also fills the caller's error record with
// {7501, -1}, as every other failure of these calls does.
template <class R, class Op>
R sbtGuard(bserc *se, R failure, Op &&op) noexcept {
    try {
        return op();
    } catch (...) {
        if (se != nullptr) *se = {SBT_ERR_GENERAL, -1};
        return failure;
    }
}

// The error record of a version 1.1 call, or spare when the caller gave
// none, so that every call can clear and fill one.
inline bserc *sbtRecord(bserc *se, bserc &spare) {
    return se != nullptr ? se : &spare;
}

// The form for a function without a result: a throw ends the call.
template <class Op>
void sbtGuard(Op &&op) noexcept {
    try {
        op();
    } catch (...) {
    }
}

#endif
