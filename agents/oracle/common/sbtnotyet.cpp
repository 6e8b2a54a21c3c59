/*
 * sbtnotyet.cpp - entry points whose work is not in this build yet.
 *
 * Each fails honestly: the version 2.0 calls keep SBT code 7501 and a text
 * for sbterror, the version 1.1 calls fill the error record {7501, -1}; the
 * text also goes to the error log. Nothing here pretends to move data.
 * Functions leave this file as they are implemented elsewhere.
 */
#include <stdio.h>

#include "agents/oracle/common/RMANTrace.h"
#include "agents/oracle/common/orcObj.h"
#include "agents/oracle/common/qeloErrorLog.h"
#include "agents/oracle/common/qeloInit.h"
#include "agents/oracle/common/sbtapi.h"

#define SBT_EXPORT __attribute__((visibility("default")))

namespace {

void notYet11(bserc *se, const char *fn) {
    char text[200];
    snprintf(text, sizeof text, "%s: not available in this build of the library", fn);
    qeloErrorMsg(text);
    if (se != nullptr) *se = {SBT_ERR_GENERAL, -1};
}

}  // namespace

extern "C" {

SBT_EXPORT int sbtopen(bserc *se, char *, uint64_t, uint64_t) {
    notYet11(se, "sbtopen()");
    return -1;
}
SBT_EXPORT int sbtwrite(bserc *se, uint32_t, char *) {
    notYet11(se, "sbtwrite()");
    return -1;
}
SBT_EXPORT int sbtread(bserc *se, uint32_t, char *) {
    notYet11(se, "sbtread()");
    return -1;
}
SBT_EXPORT int sbtclose(bserc *se, uint32_t, uint64_t) {
    notYet11(se, "sbtclose()");
    return -1;
}
SBT_EXPORT char **sbtinfo(bserc *se, char *) {
    notYet11(se, "sbtinfo()");
    return nullptr;
}
SBT_EXPORT int sbtremove(bserc *se, char *) {
    notYet11(se, "sbtremove()");
    return -1;
}

}  // extern "C"
