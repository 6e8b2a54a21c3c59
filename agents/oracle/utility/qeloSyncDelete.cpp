// The pick-and-delete loop of DELETE and SYNCdb, and the deletion of the
// picked objects in server transactions.
#include "agents/oracle/utility/qeloSyncDelete.h"

#include <string.h>

#include <vector>

#include "agents/common/DZpmApiDL.h"
#include "agents/common/DZpmApiStatus.h"
#include "agents/common/QELCTrace.h"
#include "agents/common/utConsole.h"
#include "agents/oracle/common/qeloPieceCall.h"
#include "agents/oracle/utility/pkPickList.h"
#include "agents/oracle/utility/qeloSyncObjects.h"
#include "agents/oracle/utility/qeloUtilCalls.h"
#include "common/nls/nlsMessage.h"
#include "qeloMessages.h"

namespace {

const char kFn[] = "utDeleteFiles()";

short endTxn(orcObj_t *ctx, dsUint8_t vote) {
    dsUint16_t reason = 0;
    short rc = gZpmApiObjP->dzpmEndTxn(ZpmApiStatusObjP, ctx->zpmHandle, vote, &reason);
    QEL_TRACE(TR_ORCLEVEL2, " %s: ZPMENDTXN(vote %d) rc = %d, reason = %d\n", kFn, vote, rc,
              reason);
    // 0 only when the server confirmed the vote; a confirmation with a
    // reason is a failure with that reason.
    return qeloDeletionEndCode(rc, reason);
}

void report(orcObj_t *ctx, short rc) {
    qeloReportApiFailure(ctx, rc);
    nlprintf(MSG_BLANK_LINE);
}

// A transaction boundary between two deletions fails in the error log only.
void logOnly(orcObj_t *ctx, short rc) {
    char text[QELO_API_TEXT_SIZE];
    qeloTakeApiText(ctx, rc, text);
}

// The objects deleted in the open transaction, in the order of their
// deletes. Their elements stay in the list until the commit, so that only
// the commit's confirmation takes them out of it.
typedef std::vector<utRvkObj_s *> utTxnObjects;

// The objects of the transaction that just committed leave the list, in
// time proportional to their number.
void dropCommitted(utRvkList_t *list, utTxnObjects *txn) {
    for (utRvkObj_s *e : *txn) list->remove(e);
    txn->clear();
}

// After an abort or a failed commit the transaction's objects stay, as
// the server still holds them.
void keepUncommitted(utTxnObjects *txn) {
    txn->clear();
}

// Commits the open transaction: 0 and its objects gone from the list, or
// the failure (reported, on the screen too when shown).
short commit(utRvkList_t *list, orcObj_t *ctx, utTxnObjects *txn, bool shown) {
    short rc = endTxn(ctx, ZPM_VOTE_COMMIT);
    if (rc != 0) {
        keepUncommitted(txn);
        if (shown)
            report(ctx, rc);
        else
            logOnly(ctx, rc);
        return rc;
    }
    dropCommitted(list, txn);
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
            nlprintf(MSG_BLANK_LINE);
            nlprintf(MSG_NO_OBJECTS);
            nlprintf(MSG_BLANK_LINE);
            nlprintf(MSG_BLANK_LINE);
        }
    }
}

short utDeleteFiles(utRvkList_t *list, orcObj_t *ctx) {
    QEL_TRACE(TR_ORCLEVEL1, " %s: Enter\n", kFn);
    nlprintf(MSG_BLANK_LINE);
    nlprintf(MSG_DELETE_QUESTION);
    if (!PromptYN()) return 0;

    short rc = gZpmApiObjP->dzpmBeginTxn(ZpmApiStatusObjP, ctx->zpmHandle);
    if (rc != 0) {
        report(ctx, rc);
        return rc;
    }
    const unsigned limit = ctx->maxObjPerTxn;  // 0: the server sets no limit
    utTxnObjects txn;
    txn.reserve(limit);
    for (utRvkObj_s *e = list->getFirst(); e; e = list->getNext(e)) {
        if (!e->picked) continue;
        if (limit != 0 && txn.size() == limit) {
            rc = commit(list, ctx, &txn, false);
            if (rc != 0) return rc;
            rc = gZpmApiObjP->dzpmBeginTxn(ZpmApiStatusObjP, ctx->zpmHandle);
            if (rc != 0) {
                logOnly(ctx, rc);
                return rc;
            }
        }
        zpmDelInfo info;
        memset(&info, 0, sizeof info);
        info.backIDInfo.stVersion = delBackIDVersion;
        info.backIDInfo.objId = e->objId;
        short d = gZpmApiObjP->dzpmDeleteObj(ZpmApiStatusObjP, ctx->zpmHandle, dtBackupID, info);
        if (d != 0) {
            QEL_TRACE(TR_ORCLEVEL0, " %s: ZPMDELETEOBJ() failed rc = %d\n", kFn, d);
            report(ctx, d);
            keepUncommitted(&txn);
            short end = endTxn(ctx, ZPM_VOTE_ABORT);
            if (end == 0) return d;
            report(ctx, end);
            return end;
        }
        txn.push_back(e);
    }
    rc = commit(list, ctx, &txn, true);
    if (rc != 0) return rc;
    QEL_TRACE(TR_ORCLEVEL1, " %s: Exit - OK\n\n", kFn);
    return 0;
}
