// Block read of a piece through the version 1.1 calls.
#include <stdlib.h>

#include "agents/common/QELCTrace.h"
#include "agents/oracle/common/orcBlock.h"
#include "agents/oracle/common/orcObj.h"
#include "agents/oracle/common/qeloErrorLog.h"
#include "agents/oracle/common/qeloInit.h"
#include "agents/oracle/common/qeloPieceCall.h"
#include "agents/oracle/common/qeloSbt11.h"
#include "agents/oracle/common/qeloSbt11Session.h"
#include "common/thrd/ScopedLock.h"
#include "qeloMessages.h"

namespace {

// End of data: message 2505 is for the product trace only.
int endOfData(bserc *se) {
    nlsText text = qeloFormatMsg(MSG_END_OF_PIECE);
    QEL_TRACE(TR_ORCLEVEL1, " %s: %s\n", "sbtread()", text ? text.get() : "end of data");
    return qeloSbt11Fail(se, 7061, MSG_END_OF_PIECE);
}

}  // namespace

int qeloSbt11Read(bserc *se, uint32_t fd, char *buf) {
    static const char fn[] = "sbtread()";
    QEL_TRACE(TR_ORCBUFF, " %s: Enter\n", fn);
    *se = {0, 0};
    qeloSbt11Entry e;
    if (!qeloSbt11Find(&e)) return qeloSbt11Fail(se, 7060, ZPM_RC_INVALID_HANDLE);
    const qeloSbt11Piece piece = qeloSbt11PieceOf(e.entry);
    const uint32_t blkSize = piece.blkSize, state = piece.state;
    if (buf == nullptr) {
        qeloReportApiRc(e.ctx, ZPM_RC_NULL_DATABLK);
        return qeloSbt11Fail(se, 7065, ZPM_RC_NULL_DATABLK);
    }
    if (state == ORC_STATE_RESTORE_EOD) return endOfData(se);
    if (state != ORC_STATE_RESTORE) {
        qeloReportMsg(e.ctx, MSG_NOT_OPEN_FOR_READ);
        return qeloSbt11Fail(se, 7065, MSG_NOT_OPEN_FOR_READ);
    }
    DataBlk blk = {DataBlkVersion, blkSize, 0, buf};
    short rc = qeloFillBlock(fd, &blk);
    if (rc == ZPM_RC_MORE_DATA) return 0;
    if (rc != ZPM_RC_FINISHED) {
        qeloReportApiRc(e.ctx, rc);
        return qeloSbt11Fail(se, 7064, rc);
    }
    if (!qeloSbt11Find(&e)) return qeloSbt11Fail(se, 7060, ZPM_RC_INVALID_HANDLE);
    {
        ScopedLock l(&orcMutex);
        e.entry->state = ORC_STATE_RESTORE_EOD;
    }
    if (blk.numBytes == 0) return endOfData(se);
    QEL_TRACE(TR_ORCBUFF, " %s: Exit - last block, %u bytes\n", fn, blk.numBytes);
    return 0;
}
