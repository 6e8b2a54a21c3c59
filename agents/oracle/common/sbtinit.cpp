// Exported entry points of the entry frame: each is a thin extern "C"
// function over the agent (qeloEntry.h), run through the exception guard.
#include "agents/oracle/common/qeloEntry.h"
#include "agents/oracle/common/sbtExport.h"

SBT_EXPORT int sbtinit(bserc *se, sbtItem_t *in, sbtItem_t **out) {
    static const sbt_mms_fptr own = {
        sbtbackup, sbtclose2,  sbtcommand, sbtend,    sbterror, sbtinfo2, sbtinit2,
        sbtread2,  sbtremove2, sbtrestore, sbtwrite2, nullptr,  nullptr,  nullptr,
        nullptr,   nullptr,    nullptr,    nullptr,   nullptr,  nullptr,  nullptr};
    return sbtGuard(-1, [&] { return qeloSbtInit(se, in, out, &own); });
}

SBT_EXPORT int sbtinit2(void *ctx, uint64_t, sbtItem_t *in, void *) {
    return sbtGuard(-1, [&] { return qeloSbtInit2(toCtx(ctx), in); });
}

SBT_EXPORT int sbtcommand(void *ctx, uint64_t, char *command) {
    return sbtGuard(-1, [&] { return qeloSbtCommand(toCtx(ctx), command); });
}

SBT_EXPORT int sbterror(void *ctx, uint64_t, uint64_t *code, char **nativeText, char **utf8Text) {
    return sbtGuard(-1, [&] { return qeloSbtError(toCtx(ctx), code, nativeText, utf8Text); });
}

SBT_EXPORT void qeloQueryVersion(qeloVersion_t *v) {
    sbtGuard([&] { qeloFillVersion(v); });
}
