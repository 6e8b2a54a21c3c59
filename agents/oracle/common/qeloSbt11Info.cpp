// Query of a piece through the version 1.1 calls: the storage pool of its
// management class.
#include <stdio.h>
#include <stdlib.h>

#include "agents/common/QELCTrace.h"
#include "agents/oracle/common/CEventLog.h"
#include "agents/oracle/common/orcBlock.h"
#include "agents/oracle/common/orcObj.h"
#include "agents/oracle/common/qeloErrorLog.h"
#include "agents/oracle/common/qeloInit.h"
#include "agents/oracle/common/qeloSbt11.h"
#include "agents/oracle/common/qeloSbt11Session.h"
#include "agents/oracle/common/qeloSession.h"
#include "common/thrd/ScopedLock.h"
#include "qeloMessages.h"

namespace {

// Longest storage pool name kept, without the terminator. The buffers and the size passed on in
// queryMC are all kPoolChars + 1, that is 62 bytes, so a change here must stay in step with the
// callers of queryMC.
const size_t kPoolChars = 61;

// The answer: valid until the next query.
char poolText[kPoolChars + 1];
// The second slot stays null and ends the array for the caller.
char *answer[2] = {nullptr, nullptr};

// Gives the query's failures their null answer. The clean-up has run by the time it returns, so
// callers must not touch ctx or the entry afterwards.
char **failInfo(bserc *se, int32_t oer, int32_t rc, orcObj_t *ctx) {
    qeloSbt11FailAndCleanUp(se, oer, rc, ctx);
    return nullptr;
}

}  // namespace

short queryMC(unsigned int handle, const char *mcName, char *pool) {
    CEventLog log("queryMC()");
    const char *node = getenv("ZPMO_NODE");
    log.initNodeName(node ? node : "");
    qeloMCQueryRc q = qeloQueryMCDetail(handle, mcName, pool, kPoolChars + 1);
    // The earliest failing step decides the answer: with codes 0, 5 and 7 for begin, fetch and
    // end, rc is 5.
    short rc = q.beginRc != 0 ? q.beginRc : q.fetchRc != 0 ? q.fetchRc : q.endRc;
    if (rc != 0) log.logApiMsg(handle, logBoth, logSevere, rc);
    return rc;
}

char **qeloSbt11Info(bserc *se, const char *name) {
    static const char fn[] = "sbtinfo()";
    QEL_TRACE(TR_ORCLEVEL1, " %s: Enter\n", fn);
    *se = {0, 0};
    qeloSbt11Entry e;
    if (!qeloSbt11Find(&e)) {
        qeloSbt11Fail(se, 7111, ZPM_RC_INVALID_HANDLE);
        return nullptr;
    }
    orcObj_t *ctx = e.ctx;
    ctx->state = (int16_t)e.entry->state;
    qeloSbt11SetNode(e.entry);
    if (name == nullptr || name[0] == '\0') {
        qeloReportMsg(ctx, MSG_NO_PIECE_NAME);
        return failInfo(se, 7095, MSG_NO_PIECE_NAME, ctx);
    }
    if (ctx->state == ORC_STATE_READY) {
        short rc = ozpmSess(se, ctx);
        if (rc != 0) return failInfo(se, se->oer == 7009 ? 7092 : se->oer, rc, ctx);
    }
    // Otherwise the open piece's session serves.
    unsigned int handle = e.entry->zpmHandle;
    ctx->zpmHandle = handle;
    S_zpmObjName objName;
    char mcName[ZPM_MAX_MC_NAME_LENGTH + 1] = "";
    short rc = qeloSbt11Lookup(handle, ctx, name, &objName, nullptr, mcName, nullptr);
    if (rc == ZPM_RC_NO_MATCH) return failInfo(se, 7090, ZPM_RC_NO_MATCH, ctx);
    if (rc != 0) return failInfo(se, 7094, rc, ctx);
    char pool[kPoolChars + 1] = "";
    rc = queryMC(handle, mcName, pool);
    if (rc != 0) return failInfo(se, 7094, rc, ctx);
    {
        ScopedLock l(&orcMutex);
        snprintf(poolText, sizeof poolText, "%s", pool);
        answer[0] = poolText;
        answer[1] = nullptr;
    }
    QEL_TRACE(TR_ORCLEVEL1, " %s: Exit - pool '%s'\n\n", fn, poolText);
    qeloCleanUp(ctx);
    return answer;
}
