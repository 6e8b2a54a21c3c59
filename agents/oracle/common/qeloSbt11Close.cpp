// Close of a piece through the version 1.1 calls.
#include <stdlib.h>

#include "agents/common/QELCTrace.h"
#include "agents/oracle/common/orcBlock.h"
#include "agents/oracle/common/orcObj.h"
#include "agents/oracle/common/qeloErrorLog.h"
#include "agents/oracle/common/qeloInit.h"
#include "agents/oracle/common/qeloObjName.h"
#include "agents/oracle/common/qeloSbt11.h"
#include "agents/oracle/common/qeloSbt11Session.h"
#include "agents/oracle/common/qeloSbt11Transfer.h"
#include "qeloMessages.h"

namespace {

// The filespace update after the commit. The piece is whole on the server:
// a failure is only bookkeeping (to the error log here, to the activity
// logs by the update itself) and the close answers what the server holds.
void updateFSAfterCommit(uint32_t fd, orcObj_t *ctx) {
    short rc = psUpdateFS(fd, SearchOrcBlock(0), ctx);
    if (rc != 0) qeloLogApiRc(fd, rc);
}

}  // namespace

int qeloSbt11Close(bserc *se, uint32_t fd, uint64_t flags) {
    static const char fn[] = "sbtclose()";
    QEL_TRACE(TR_ORCLEVEL1, " %s: Enter\n", fn);
    *se = {0, 0};
    if (flags != 1 && flags != 2) {
        nlsText text = qeloFormatMsg(MSG_BAD_CLOSE_FLAGS);
        QEL_TRACE(TR_ORCLEVEL0, " %s: %s\n", fn, text ? text.get() : "wrong flags");
        return qeloSbt11Fail(se, 7021, MSG_BAD_CLOSE_FLAGS);
    }
    qeloSbt11Entry e;
    if (!qeloSbt11Find(&e)) return qeloSbt11Fail(se, 7020, ZPM_RC_INVALID_HANDLE);
    orcObj_t *ctx = e.ctx;
    const uint32_t state = qeloSbt11PieceOf(e.entry).state;
    short rc = 0;
    if (state == ORC_STATE_BACKUP) {
        if (ctx->bWriteFailed) {
            // A block is missing: the piece is aborted, nothing of it kept.
            rc = e.entry->lastRc != 0 ? e.entry->lastRc : (short)ZPM_RC_STORE_ERROR;
            abortSend(fd);
        } else {
            rc = closeSend(fd);
            if (rc == 0) updateFSAfterCommit(fd, ctx);
        }
    } else if (state == ORC_STATE_RESTORE || state == ORC_STATE_RESTORE_EOD) {
        rc = closeGet(fd);
    } else {
        return qeloSbt11FailAndCleanUp(se, 7022, 0, ctx);
    }
    if (rc != 0) return qeloSbt11FailAndCleanUp(se, 7023, rc, ctx);
    if (state != ORC_STATE_BACKUP) qeloCleanUp(ctx);  // a written piece keeps its session
    QEL_TRACE(TR_ORCLEVEL1, " %s: Exit - OK\n\n", fn);
    return 0;
}
