// The pick-and-delete loop of DELETE and SYNCdb, and the deletion of the
// picked objects in server transactions.
#include "agents/oracle/utility/qeloSyncDelete.h"

#include <string.h>

#include "agents/common/DZpmApiDL.h"
#include "agents/common/DZpmApiStatus.h"
#include "agents/common/QELCTrace.h"
#include "agents/common/utConsole.h"
#include "agents/oracle/common/qeloPieceCall.h"
#include "agents/oracle/utility/pkPickList.h"
#include "agents/oracle/utility/qeloSyncObjects.h"
#include "agents/oracle/utility/qeloUtilCalls.h"
#include "common/nls/nlsMessage.h"

namespace {

const char kFn[] = "utDeleteFiles()";

// The failure code of a transaction end: 0 only when the server confirmed
// the vote; a confirmation with a reason is a failure with that reason.
short txnEndCode(short endRc, dsUint16_t reason) {
    short code = qeloCommitCode(endRc, reason);
    return code == 0 && reason != 0 ? static_cast<short>(reason) : code;
}

short endTxn(orcObj_t *ctx, dsUint8_t vote) {
    dsUint16_t reason = 0;
    short rc = gZpmApiObjP->dzpmEndTxn(ZpmApiStatusObjP, ctx->zpmHandle, vote, &reason);
    QEL_TRACE(TR_ORCLEVEL2, " %s: ZPMENDTXN(vote %d) rc = %d, reason = %d\n", kFn, vote, rc,
              reason);
    return txnEndCode(rc, reason);
}

void report(orcObj_t *ctx, short rc) {
    qeloReportApiFailure(ctx, rc);
    nlprintf(131);
}

// The objects deleted in the transaction that just committed leave the
// list; they lie between from and the walk's position.
void dropCommitted(utRvkList_t *list, utRvkObj_s *from) {
    for (utRvkObj_s *e = from; e;) e = e->deleting ? list->remove(e) : list->getNext(e);
}

// After an abort or a failed commit the transaction's objects stay, as
// the server still holds them.
void keepUncommitted(utRvkList_t *list) {
    for (utRvkObj_s *e = list->getFirst(); e; e = list->getNext(e)) e->deleting = 0;
}

// Commits the open transaction, whose first deleted object is txnStart:
// 0 and its objects gone from the list, or the failure (reported).
short commit(utRvkList_t *list, orcObj_t *ctx, utRvkObj_s *txnStart) {
    short rc = endTxn(ctx, ZPM_VOTE_COMMIT);
    if (rc != 0) {
        keepUncommitted(list);
        report(ctx, rc);
        return rc;
    }
    dropCommitted(list, txnStart);
    return 0;
}

}  // namespace

short utProcessPickList(orcObj_t *ctx, utRvkList_t *list) {
    for (;;) {
        short rc = pkPickHandler(list);
        if (rc != 0) return rc;
        rc = utDeleteFiles(list, ctx);
        if (rc != 0) return rc;
        if (list->getCount() == 0) {
            nlprintf(131);
            nlprintf(2599);
            nlprintf(131);
            nlprintf(131);
        }
    }
}

short utDeleteFiles(utRvkList_t *list, orcObj_t *ctx) {
    QEL_TRACE(TR_ORCLEVEL1, " %s: Enter\n", kFn);
    nlprintf(131);
    nlprintf(2580);
    if (!PromptYN()) return 0;

    short rc = gZpmApiObjP->dzpmBeginTxn(ZpmApiStatusObjP, ctx->zpmHandle);
    if (rc != 0) {
        report(ctx, rc);
        return rc;
    }
    const unsigned limit = ctx->maxObjPerTxn;  // 0: the server sets no limit
    unsigned inTxn = 0;
    utRvkObj_s *txnStart = nullptr;  // the first object deleted in the open transaction
    for (utRvkObj_s *e = list->getFirst(); e; e = list->getNext(e)) {
        if (!e->picked) continue;
        if (limit != 0 && inTxn == limit) {
            rc = commit(list, ctx, txnStart);
            if (rc != 0) return rc;
            rc = gZpmApiObjP->dzpmBeginTxn(ZpmApiStatusObjP, ctx->zpmHandle);
            if (rc != 0) {
                report(ctx, rc);
                return rc;
            }
            inTxn = 0;
            txnStart = nullptr;
        }
        zpmDelInfo info;
        memset(&info, 0, sizeof info);
        info.backIDInfo.stVersion = delBackIDVersion;
        info.backIDInfo.objId = e->objId;
        short d = gZpmApiObjP->dzpmDeleteObj(ZpmApiStatusObjP, ctx->zpmHandle, dtBackupID, info);
        if (d != 0) {
            QEL_TRACE(TR_ORCLEVEL0, " %s: ZPMDELETEOBJ() failed rc = %d\n", kFn, d);
            report(ctx, d);
            keepUncommitted(list);
            short end = endTxn(ctx, ZPM_VOTE_ABORT);
            if (end == 0) return d;
            report(ctx, end);
            return end;
        }
        e->deleting = 1;
        if (txnStart == nullptr) txnStart = e;
        ++inTxn;
    }
    rc = commit(list, ctx, txnStart);
    if (rc != 0) return rc;
    QEL_TRACE(TR_ORCLEVEL1, " %s: Exit - OK\n\n", kFn);
    return 0;
}
