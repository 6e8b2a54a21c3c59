/*
 * sbtinit.cpp - exported entry points of the entry frame. Each is a thin
 * extern "C" function over the agent; no C++ exception leaves the library.
 */
#include "agents/oracle/common/qeloEntry.h"
#include "agents/oracle/common/sbtapi.h"

#define SBT_EXPORT __attribute__((visibility("default")))

extern "C" {

SBT_EXPORT int sbtinit(bserc *se, sbtItem_t *in, sbtItem_t **out) {
    static const sbt_mms_fptr own = {
        sbtbackup, sbtclose2,  sbtcommand, sbtend,    sbterror, sbtinfo2, sbtinit2,
        sbtread2,  sbtremove2, sbtrestore, sbtwrite2, nullptr,  nullptr,  nullptr,
        nullptr,   nullptr,    nullptr,    nullptr,   nullptr,  nullptr,  nullptr};
    try {
        return qeloSbtInit(se, in, out, &own);
    } catch (...) {
        return -1;
    }
}

SBT_EXPORT int sbtinit2(void *ctx, uint64_t flags, sbtItem_t *in, void *reserved) {
    (void)flags;
    (void)reserved;
    try {
        return qeloSbtInit2(static_cast<orcObj_t *>(ctx), in);
    } catch (...) {
        return -1;
    }
}

SBT_EXPORT int sbtcommand(void *ctx, uint64_t flags, char *command) {
    (void)flags;
    try {
        return qeloSbtCommand(static_cast<orcObj_t *>(ctx), command);
    } catch (...) {
        return -1;
    }
}

SBT_EXPORT int sbterror(void *ctx, uint64_t flags, uint64_t *code, char **nativeText,
                        char **utf8Text) {
    (void)flags;
    try {
        return qeloSbtError(static_cast<orcObj_t *>(ctx), code, nativeText, utf8Text);
    } catch (...) {
        return -1;
    }
}

SBT_EXPORT void qeloQueryVersion(qeloVersion_t *v) {
    qeloFillVersion(v);
}

}  // extern "C"
