// Piece close: the end of the object send and its commit, or the end of
// the get, then the session's end.
#include "agents/oracle/common/qeloClose.h"

#include "agents/common/DZpmApiDL.h"
#include "agents/common/DZpmApiStatus.h"
#include "agents/common/QELCTrace.h"
#include "agents/oracle/common/CEventLog.h"
#include "agents/oracle/common/RMANTrace.h"
#include "agents/oracle/common/orcObj.h"
#include "agents/oracle/common/qeloBackup.h"
#include "agents/oracle/common/qeloErrorLog.h"
#include "agents/oracle/common/qeloObjName.h"
#include "agents/oracle/common/qeloPieceCall.h"
#include "agents/oracle/common/qeloPieceStatistics.h"
#include "agents/oracle/common/qeloSession.h"
#include "agents/oracle/common/sbtapi.h"
#include "qeloMessages.h"

namespace {

// A backup piece that did not end whole on the server: the API's text for
// code as error text, in the error log and in both activity logs; the
// piece counts as failed.
void sendFailed(orcObj_t *ctx, CEventLog &log, short code) {
    qeloReportApiRc(ctx, code);
    log.logApiMsg(ctx->zpmHandle, logBoth, logSevere, code);
    ctx->bWriteFailed = 1;
}

// The filespace update after a commit. The piece is whole on the server:
// a failing update is only bookkeeping, it goes to the error log and both
// activity logs, and RMAN is told what the server holds.
void updateFSAfterCommit(orcObj_t *ctx, CEventLog &log) {
    short rc = psqeloUpdateFS(ctx);
    if (rc != 0) log.logApiMsg(ctx->zpmHandle, logBoth, logWarning, rc);
}

}  // namespace

short closeSend(orcObj_t *ctx, uint64_t flags) {
    static const char fn[] = "closeSend()";
    CEventLog log(fn);
    log.initNodeName(ORC_OPT(ctx, OPT_QELO_NODE));
    QEL_TRACE(TR_ORCLEVEL1, " %s: Enter\n", fn);
    dsUint16_t reason = 0;
    if (flags == SBTCLOSE2_ABORT) {
        ctx->bWriteFailed = 1;
        gZpmApiObjP->dzpmEndTxn(ZpmApiStatusObjP, ctx->zpmHandle, ZPM_VOTE_ABORT, &reason);
        qeloGetApiMsg(ctx->zpmHandle, 0, (int16_t)reason, ctx->errText);
        return 0;
    }
    if (!qeloTestBufferClose(ctx, qeloSbtWrite2)) return -1;
    if (ctx->bWriteFailed) return 0;

    dsStruct64_t sent;
    short rc = gZpmApiObjP->dzpmEndSendObjEx(
        ZpmApiStatusObjP, ctx->zpmHandle, &sent, &ctx->compressedSize, &ctx->lanFreeBytes,
        &ctx->compressed, &ctx->encryptType, &ctx->dedup, &ctx->dedupSize);
    if (rc != 0) {
        // The object did not end whole on the server: it must not be committed.
        sendFailed(ctx, log, rc);
        gZpmApiObjP->dzpmEndTxn(ZpmApiStatusObjP, ctx->zpmHandle, ZPM_VOTE_ABORT, &reason);
        QEL_TRACE(TR_ORCLEVEL0, " %s: Exit - end of object send failed, rc = %d\n\n", fn, rc);
        return rc;
    }

    rc = gZpmApiObjP->dzpmEndTxn(ZpmApiStatusObjP, ctx->zpmHandle, ZPM_VOTE_COMMIT, &reason);
    if (rc == 0) {
        QEL_TRACE(TR_ORCLEVEL1, " %s: Exit - OK\n\n", fn);
        return 0;
    }
    short code = qeloCommitCode(rc, reason);
    sendFailed(ctx, log, code);
    QEL_TRACE(TR_ORCLEVEL0, " %s: Exit - commit failed, rc = %d, reason = %u\n\n", fn, rc, reason);
    return code;
}

short closeGet(orcObj_t *ctx) {
    static const char fn[] = "closeGet()";
    CEventLog log(fn);
    log.initNodeName(ORC_OPT(ctx, OPT_QELO_NODE));
    short rc = gZpmApiObjP->dzpmEndGetObj(ZpmApiStatusObjP, ctx->zpmHandle);
    if (rc != 0) {
        qeloGetApiMsg(ctx->zpmHandle, 0, rc, ctx->errText);
        log.queueApiMsg(ctx->zpmHandle, logBoth, logInfo, rc);
    }
    rc = gZpmApiObjP->dzpmEndGetData(ZpmApiStatusObjP, ctx->zpmHandle);
    if (rc != 0) {
        qeloReportApiRc(ctx, rc);
        log.queueApiMsg(ctx->zpmHandle, logBoth, logInfo, rc);
    }
    log.logQueuedMsgs();
    return rc;
}

int qeloSbtClose2(orcObj_t *ctx, uint64_t flags) {
    static const char fn[] = "sbtclose2()";
    RMAN_TRACE(RMAN_TR_FLOW, " %s: Enter\n", fn);
    QEL_TRACE(TR_ORCLEVEL1, " %s: Enter\n", fn);
    if (!ctx) return qeloRefuseNullCtx(fn);
    CEventLog log(fn);
    log.initNodeName(ORC_OPT(ctx, OPT_QELO_NODE));
    int rc = 0;
    switch (ctx->state) {
        case ORC_STATE_READY:
        case ORC_STATE_QUERY:
        case ORC_STATE_DELETE: break;
        case ORC_STATE_BACKUP:
            rc = closeSend(ctx, flags);
            if (rc == 0 && !ctx->bWriteFailed) {
                updateFSAfterCommit(ctx, log);
                qeloBackupStatistics(ctx, log);
            }
            break;
        case ORC_STATE_RESTORE:
        case ORC_STATE_RESTORE_EOD:
            rc = closeGet(ctx);
            if (rc == 0) qeloRestoreStatistics(ctx, log);
            break;
        default:
            qeloReportMsg(ctx, MSG_WRONG_STATE);
            RMAN_TRACE(RMAN_TR_ERROR, " %s: Exit - Wrong state, zpmHandle = %d, State = %d\n\n", fn,
                       ctx->zpmHandle, ctx->state);
            rc = -1;
            break;
    }
    qeloTestDataClose(ctx);
    ctx->state = ORC_STATE_CLOSED;
    qeloEndSession(ctx);
    if (rc != 0)
        return QELO_SBT_FAIL(ctx, SBT_ERR_GENERAL, " %s: Exit, zpmHandle = %d, rc = %d\n\n", fn,
                             ctx->zpmHandle, rc);
    RMAN_TRACE(RMAN_TR_FLOW, " %s: Exit - OK\n\n", fn);
    QEL_TRACE(TR_ORCLEVEL1, " %s: Exit - OK\n\n", fn);
    return 0;
}
