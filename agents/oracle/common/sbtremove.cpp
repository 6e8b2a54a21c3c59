// sbtremove2: deletes pieces. Every name is looked up before anything is
// deleted; each found object is then deleted by its id in a transaction of
// its own, and the names without an object are reported.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "agents/common/DZpmApiDL.h"
#include "agents/common/DZpmApiStatus.h"
#include "agents/common/QELCTrace.h"
#include "agents/oracle/common/CEventLog.h"
#include "agents/oracle/common/RMANTrace.h"
#include "agents/oracle/common/orcObj.h"
#include "agents/oracle/common/qeloErrorLog.h"
#include "agents/oracle/common/qeloObjName.h"
#include "agents/oracle/common/qeloPieceCall.h"
#include "agents/oracle/common/qeloSession.h"
#include "agents/oracle/common/sbtapi.h"

#define QELO_SBT_EXPORT extern "C" __attribute__((visibility("default")))

// One object found for deletion.
struct objFileInfo_t {
    S_zpmObjName objName;
    dsUint32_t copyGroup;
    dsStruct64_t objId;
};

namespace {

short endTxnCode(orcObj_t *ctx) {
    dsUint16_t reason = 0;
    short rc = gZpmApiObjP->dzpmEndTxn(ZpmApiStatusObjP, ctx->zpmHandle, ZPM_VOTE_COMMIT, &reason);
    if (rc == ZPM_RC_CHECK_REASON_CODE && reason != 0) return (short)reason;
    return rc;
}

}  // namespace

// Deletes one object by id: 0 when deleted and committed, else the code.
short qeloDelBackObj(orcObj_t *ctx, const objFileInfo_t *rec) {
    static const char fn[] = "qeloDelBackObj()";
    CEventLog log(fn);
    log.initNodeName(ORC_OPT(ctx, OPT_QELO_NODE));
    short rc = gZpmApiObjP->dzpmBeginTxn(ZpmApiStatusObjP, ctx->zpmHandle);
    if (rc != 0) {
        qeloSetSbtError(ctx, SBT_ERR_GENERAL);
        qeloReportApiRc(ctx, rc);
        log.logApiMsg(ctx->zpmHandle, logBoth, logSevere, rc);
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
        qeloSetSbtError(ctx, SBT_ERR_GENERAL);
        qeloReportApiRc(ctx, d);
        log.queueApiMsg(ctx->zpmHandle, logBoth, logSevere, d);
        RMAN_TRACE(RMAN_TR_ERROR,
                   " %s: ZPMDELETEOBJ() failed\n rc          : %d\n zpmHandle   : %d\n\n", fn, d,
                   ctx->zpmHandle);
        short e = endTxnCode(ctx);
        if (e != 0) {
            qeloReportApiRc(ctx, e);
            log.queueApiMsg(ctx->zpmHandle, logBoth, logSevere, e);
        }
        log.logQueuedMsgs();
        RMAN_TRACE(RMAN_TR_ERROR, " %s: Exit - ZPMDELETEOBJ() failed\n\n", fn);
        return d;
    }
    short e = endTxnCode(ctx);
    if (e == 0) {
        log.logQueuedMsgs();
        return 0;
    }
    qeloSetSbtError(ctx, SBT_ERR_GENERAL);
    qeloReportApiRc(ctx, e);
    log.logApiMsg(ctx->zpmHandle, logBoth, logSevere, e);
    return e;
}

QELO_SBT_EXPORT int sbtremove2(void *vctx, uint64_t, char **names) {
    static const char fn[] = "sbtremove2()";
    orcObj_t *ctx = static_cast<orcObj_t *>(vctx);
    RMAN_TRACE(RMAN_TR_FLOW, " %s: Enter \n", fn);
    QEL_TRACE(TR_ORCLEVEL1, " %s: Enter\n", fn);
    if (!ctx) return qeloRefuseNullCtx(fn);
    if (!names) {
        qeloReportMsg(ctx, 2501);
        qeloSetSbtError(ctx, SBT_ERR_GENERAL);
        RMAN_TRACE(RMAN_TR_ERROR, " %s: Exit File Name is NULL, zpmHandle = %d\n", fn,
                   ctx->zpmHandle);
        return -1;
    }
    if (qeloChannelBusy(ctx, qeloBusyReport::textAndErrorLog)) {
        RMAN_TRACE(RMAN_TR_ERROR, " %s: Exit - wrong state, zpmHandle = %d, state = %d\n", fn,
                   ctx->zpmHandle, ctx->state);
        return -1;
    }
    short rc = qeloSession(ctx);
    if (rc != 0) {
        qeloSetSbtError(ctx, SBT_ERR_GENERAL);
        RMAN_TRACE(RMAN_TR_ERROR, " %s: Exit qeloSession() failed, zpmHandle = %d, rc = %d\n\n", fn,
                   ctx->zpmHandle, rc);
        return -1;
    }
    ctx->state = ORC_STATE_DELETE;
    CEventLog log(fn);
    log.initNodeName(ORC_OPT(ctx, OPT_QELO_NODE));

    objFileInfo_t *recs = nullptr;
    qeloLookup_t *look = nullptr;
    auto finish = [&](int result) {
        if (result == 0) log.logQueuedMsgs();
        qeloEndSession(ctx);
        ctx->state = ORC_STATE_CLOSED;
        free(recs);
        free(look);
        if (result == 0) {
            RMAN_TRACE(RMAN_TR_FLOW, " %s: Exit - OK\n\n", fn);
            QEL_TRACE(TR_ORCLEVEL1, " %s: Exit - OK\n\n", fn);
        }
        return result;
    };

    size_t n = 0;
    while (names[n]) ++n;
    if (n == 0) return finish(0);
    recs = static_cast<objFileInfo_t *>(calloc(n, sizeof(objFileInfo_t)));
    look = static_cast<qeloLookup_t *>(malloc(sizeof(qeloLookup_t)));
    if (!recs || !look) {
        qeloSetSbtError(ctx, SBT_ERR_GENERAL);
        qeloReportMsg(ctx, 2522);
        RMAN_TRACE(RMAN_TR_ERROR, " %s: Exit - No memory. zpmHandle = %d\n\n", fn, ctx->zpmHandle);
        return finish(-1);
    }

    size_t found = 0;
    for (size_t i = 0; i < n; ++i) {
        bool fits = psqeloFillObjName(ctx, names[i]) == 0;
        memset(look, 0, sizeof *look);
        rc = fits ? qeloLookupExact(ctx, look) : 0;
        if (look->beginRc != 0 && look->beginRc != ZPM_RC_FS_NOT_KNOWN) {
            qeloSetSbtError(ctx, SBT_ERR_GENERAL);
            qeloReportApiRc(ctx, look->beginRc);
            log.logApiMsg(ctx->zpmHandle, logBoth, logSevere, look->beginRc);
            RMAN_TRACE(RMAN_TR_ERROR,
                       " %s: Exit ZPMBEGINQUERY() failed, zpmHandle = %d, rc = %d, Object Name = "
                       "'%s%s%s', Owner =  '%s', Object State = %d\n",
                       fn, ctx->zpmHandle, look->beginRc, ctx->objName.fs, ctx->objName.hl,
                       ctx->objName.ll, ORC_OPT(ctx, OPT_QELO_OWNER), ZPM_ACTIVE);
            return finish(-1);
        }
        if (look->beginRc == 0 && rc != 0) {
            qeloSetSbtError(ctx, SBT_ERR_GENERAL);
            qeloReportApiRc(ctx, rc);
            log.logApiMsg(ctx->zpmHandle, logBoth, logSevere, rc);
            RMAN_TRACE(RMAN_TR_ERROR,
                       " %s: Exit ZPMGETNEXTQOBJ() failed, zpmHandle = %d, rc = %d, Object Name = "
                       "'%s%s%s', Owner = %s, Object State = %d\n\n",
                       fn, ctx->zpmHandle, rc, ctx->objName.fs, ctx->objName.hl, ctx->objName.ll,
                       ORC_OPT(ctx, OPT_QELO_OWNER), ZPM_ACTIVE);
            return finish(-1);
        }
        if (look->matches > 1) {
            // Several active objects of exactly this name: which one is the
            // piece cannot be told, so nothing is deleted.
            qeloSetSbtError(ctx, SBT_ERR_GENERAL);
            qeloReportMsg(ctx, 2503, ctx->objName.fs, ctx->objName.hl, ctx->objName.ll);
            return finish(-1);
        }
        if (look->matches == 1) {
            recs[found].objName = look->resp.objName;
            recs[found].copyGroup = look->resp.copyGroup;
            recs[found].objId = look->resp.objId;
            ++found;
        } else {
            qeloSetSbtError(ctx, SBT_ERR_GENERAL);
            qeloGetApiMsg(ctx->zpmHandle, 0, ZPM_RC_NO_MATCH, ctx->errText);
            if (fits)
                log.queueOrcMsg(ctx->zpmHandle, logBoth, logWarning, 2604, ctx->objName.fs,
                                ctx->objName.hl, ctx->objName.ll);
            else
                log.queueOrcMsg(ctx->zpmHandle, logBoth, logWarning, 2604,
                                ORC_OPT(ctx, OPT_QELO_FS), "/", names[i]);
        }
        log.logQueuedMsgs();
    }

    for (size_t i = 0; i < found; ++i) {
        if (qeloDelBackObj(ctx, &recs[i]) != 0) {
            RMAN_TRACE(RMAN_TR_ERROR, " %s: Exit - qeloDelBackObj() failed.\n", fn);
            return finish(-1);
        }
    }
    return finish(0);
}
