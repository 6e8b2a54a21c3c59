// Piece deletion: all lookups first, then one transaction per object.
#include "agents/oracle/common/qeloDelete.h"

#include <limits.h>
#include <string.h>

#include "agents/common/DZpmApiDL.h"
#include "agents/common/DZpmApiStatus.h"
#include "agents/common/QELCTrace.h"
#include "agents/common/agtMemory.h"
#include "agents/oracle/common/CEventLog.h"
#include "agents/oracle/common/RMANTrace.h"
#include "agents/oracle/common/orcObj.h"
#include "agents/oracle/common/qeloErrorLog.h"
#include "agents/oracle/common/qeloObjName.h"
#include "agents/oracle/common/qeloPieceCall.h"
#include "agents/oracle/common/qeloSession.h"
#include "agents/oracle/common/sbtapi.h"
#include "qeloMessages.h"

namespace {

// Deletes pieces in two passes over RMAN's list of names. qeloSbtRemove2 checks the call, opens a
// session and hands the list to removeNames, which turns each name into a server object id and
// only then calls qeloDelBackObj once for each id found. The passes are kept apart so that a
// failed or ambiguous lookup stops the call while the server is still unchanged. Failures leave
// their code and text in the context, and the session is ended on success and failure alike.
const char kFn[] = "sbtremove2()";

// When a failure's code goes to the activity logs.
enum class Send { now, queued };

// A failed API call of a deletion: SBT code 7501, the API's text for rc as
// error text and in the error log, and rc for both activity logs.
void apiFailed(orcObj_t *ctx, CEventLog &log, short rc, Send when) {
    qeloSetSbtError(ctx, SBT_ERR_GENERAL);
    qeloReportApiRc(ctx, rc);
    if (when == Send::now)
        log.logApiMsg(ctx->zpmHandle, logBoth, logSevere, rc);
    else
        log.queueApiMsg(ctx->zpmHandle, logBoth, logSevere, rc);
}

// Ends the transaction with the commit vote: 0, or the failure code. After a
// deletion the server took, 0 beside a reason is a failure too, since the
// deletion did not take effect.
short endTxnCode(orcObj_t *ctx, bool deleted) {
    dsUint16_t reason = 0;
    short rc = gZpmApiObjP->dzpmEndTxn(ZpmApiStatusObjP, ctx->zpmHandle, ZPM_VOTE_COMMIT, &reason);
    return deleted ? qeloDeletionEndCode(rc, reason) : qeloCommitCode(rc, reason);
}

// Looks up every name, then deletes what was found: 0 or -1 (reported).
int removeNames(orcObj_t *ctx, char **names, CEventLog &log) {
    size_t n = 0;
    while (names[n]) ++n;
    if (n == 0) return 0;
    AgtPtr<objFileInfo_t> recs = AGT_OWN(
        objFileInfo_t, n <= UINT_MAX ? AGT_CALLOC((unsigned)n, sizeof(objFileInfo_t)) : nullptr);
    AgtPtr<qeloLookup_t> look = AGT_OWN(qeloLookup_t, AGT_MALLOC(sizeof(qeloLookup_t)));
    if (!recs || !look) {
        qeloReportMsg(ctx, MSG_NO_MEMORY);
        return QELO_SBT_FAIL(ctx, SBT_ERR_GENERAL, " %s: Exit - No memory. zpmHandle = %d\n\n", kFn,
                             ctx->zpmHandle);
    }

    size_t found = 0;
    for (size_t i = 0; i < n; ++i) {
        bool fits = psqeloFillObjName(ctx, names[i]) == 0;
        memset(look.get(), 0, sizeof *look);
        short rc = fits ? qeloLookupExact(ctx, look.get()) : 0;
        if (look->beginRc != 0 && look->beginRc != ZPM_RC_FS_NOT_KNOWN) {
            apiFailed(ctx, log, look->beginRc, Send::now);
            RMAN_TRACE(RMAN_TR_ERROR,
                       " %s: Exit ZPMBEGINQUERY() failed, zpmHandle = %d, rc = %d, Object Name = "
                       "'%s%s%s', Owner =  '%s', Object State = %d\n",
                       kFn, ctx->zpmHandle, look->beginRc, ctx->objName.fs, ctx->objName.hl,
                       ctx->objName.ll, ORC_OPT(ctx, OPT_QELO_OWNER), ZPM_ACTIVE);
            return -1;
        }
        if (look->beginRc == 0 && rc != 0) {
            apiFailed(ctx, log, rc, Send::now);
            RMAN_TRACE(RMAN_TR_ERROR,
                       " %s: Exit ZPMGETNEXTQOBJ() failed, zpmHandle = %d, rc = %d, Object Name = "
                       "'%s%s%s', Owner = %s, Object State = %d\n\n",
                       kFn, ctx->zpmHandle, rc, ctx->objName.fs, ctx->objName.hl, ctx->objName.ll,
                       ORC_OPT(ctx, OPT_QELO_OWNER), ZPM_ACTIVE);
            return -1;
        }
        if (look->matches > 1) {
            // Several active objects of exactly this name: which one is the
            // piece cannot be told, so nothing is deleted.
            qeloSetSbtError(ctx, SBT_ERR_GENERAL);
            qeloReportMsg(ctx, MSG_OBJECT_EXISTS, ctx->objName.fs, ctx->objName.hl,
                          ctx->objName.ll);
            return -1;
        }
        if (look->matches == 1) {
            objFileInfo_t &rec = recs.get()[found++];
            rec.objName = look->resp.objName;
            rec.copyGroup = look->resp.copyGroup;
            rec.objId = look->resp.objId;
        } else {
            qeloSetSbtError(ctx, SBT_ERR_GENERAL);
            qeloGetApiMsg(ctx->zpmHandle, 0, ZPM_RC_NO_MATCH, ctx->errText);
            if (fits)
                log.queueOrcMsg(ctx->zpmHandle, logBoth, logWarning, MSG_PIECE_NOT_FOUND,
                                ctx->objName.fs, ctx->objName.hl, ctx->objName.ll);
            else
                log.queueOrcMsg(ctx->zpmHandle, logBoth, logWarning, MSG_PIECE_NOT_FOUND,
                                ORC_OPT(ctx, OPT_QELO_FS), "/", names[i]);
        }
        log.logQueuedMsgs();
    }

    for (size_t i = 0; i < found; ++i) {
        if (qeloDelBackObj(ctx, &recs.get()[i]) != 0) {
            RMAN_TRACE(RMAN_TR_ERROR, " %s: Exit - qeloDelBackObj() failed.\n", kFn);
            return -1;
        }
    }
    return 0;
}

}  // namespace

short qeloDelBackObj(orcObj_t *ctx, const objFileInfo_t *rec) {
    static const char fn[] = "qeloDelBackObj()";
    CEventLog log(fn);
    log.initNodeName(ORC_OPT(ctx, OPT_QELO_NODE));
    short rc = gZpmApiObjP->dzpmBeginTxn(ZpmApiStatusObjP, ctx->zpmHandle);
    if (rc != 0) {
        apiFailed(ctx, log, rc, Send::now);
        RMAN_TRACE(RMAN_TR_ERROR, " %s: Exit ZPMBEGINTXN() failed, zpmHandle = %d, rc = %d\n\n", fn,
                   ctx->zpmHandle, rc);
        return rc;
    }
    zpmDelInfo info;
    memset(&info, 0, sizeof info);
    info.backIDInfo.stVersion = delBackIDVersion;
    info.backIDInfo.objId = rec->objId;
    short d = gZpmApiObjP->dzpmDeleteObj(ZpmApiStatusObjP, ctx->zpmHandle, dtBackupID, info);
    if (d != 0) {
        apiFailed(ctx, log, d, Send::queued);
        RMAN_TRACE(RMAN_TR_ERROR,
                   " %s: ZPMDELETEOBJ() failed\n rc          : %d\n zpmHandle   : %d\n\n", fn, d,
                   ctx->zpmHandle);
        short e = endTxnCode(ctx, false);
        if (e != 0) apiFailed(ctx, log, e, Send::queued);
        log.logQueuedMsgs();
        RMAN_TRACE(RMAN_TR_ERROR, " %s: Exit - ZPMDELETEOBJ() failed\n\n", fn);
        return d;
    }
    short e = endTxnCode(ctx, true);
    if (e == 0) {
        log.logQueuedMsgs();
        return 0;
    }
    apiFailed(ctx, log, e, Send::now);
    return e;
}

int qeloSbtRemove2(orcObj_t *ctx, char **names) {
    const char *fn = kFn;
    RMAN_TRACE(RMAN_TR_FLOW, " %s: Enter \n", fn);
    QEL_TRACE(TR_ORCLEVEL1, " %s: Enter\n", fn);
    if (!ctx) return qeloRefuseNullCtx(fn);
    if (!names) {
        qeloReportMsg(ctx, MSG_NO_PIECE_NAME);
        return QELO_SBT_FAIL(ctx, SBT_ERR_GENERAL, " %s: Exit File Name is NULL, zpmHandle = %d\n",
                             fn, ctx->zpmHandle);
    }
    if (qeloChannelBusy(ctx, qeloBusyReport::textAndErrorLog))
        return QELO_SBT_FAIL(ctx, SBT_ERR_GENERAL,
                             " %s: Exit - wrong state, zpmHandle = %d, state = %d\n", fn,
                             ctx->zpmHandle, ctx->state);
    short rc = qeloSession(ctx);
    if (rc != 0)
        return QELO_SBT_FAIL(ctx, SBT_ERR_GENERAL,
                             " %s: Exit qeloSession() failed, zpmHandle = %d, rc = %d\n\n", fn,
                             ctx->zpmHandle, rc);
    ctx->state = ORC_STATE_DELETE;
    CEventLog log(fn);
    log.initNodeName(ORC_OPT(ctx, OPT_QELO_NODE));
    int result = removeNames(ctx, names, log);
    if (result == 0) log.logQueuedMsgs();
    qeloEndSession(ctx);
    ctx->state = ORC_STATE_CLOSED;
    if (result != 0) return -1;
    RMAN_TRACE(RMAN_TR_FLOW, " %s: Exit - OK\n\n", fn);
    QEL_TRACE(TR_ORCLEVEL1, " %s: Exit - OK\n\n", fn);
    return 0;
}
