// Block write of a piece through the version 1.1 calls.
#include "agents/common/DZpmApiDL.h"
#include "agents/common/DZpmApiStatus.h"
#include "agents/common/QELCTrace.h"
#include "agents/oracle/common/orcBlock.h"
#include "agents/oracle/common/orcObj.h"
#include "agents/oracle/common/qeloErrorLog.h"
#include "agents/oracle/common/qeloInit.h"
#include "agents/oracle/common/qeloSbt11.h"
#include "agents/oracle/common/qeloSbt11Session.h"
#include "common/thrd/ScopedLock.h"
#include "qeloMessages.h"

// Sends one block of an open backup piece to the server and adds the bytes taken to the process's
// entry. The length comes from the entry's block size, so buf must hold that many bytes. The first
// failed block sets a flag in the context, and later calls for the piece then answer 7043 without
// sending.
int qeloSbt11Write(bserc *se, uint32_t fd, const char *buf) {
    static const char fn[] = "sbtwrite()";
    QEL_TRACE(TR_ORCBUFF, " %s: Enter\n", fn);
    *se = {0, 0};
    qeloSbt11Entry e;
    if (!qeloSbt11Find(&e)) return qeloSbt11Fail(se, 7040, ZPM_RC_INVALID_HANDLE);
    const qeloSbt11Piece piece = qeloSbt11PieceOf(e.entry);
    const uint32_t blkSize = piece.blkSize, state = piece.state;
    if (state != ORC_STATE_BACKUP) {
        qeloReportMsg(e.ctx, MSG_NOT_OPEN_FOR_WRITE);
        return qeloSbt11Fail(se, 7044, MSG_NOT_OPEN_FOR_WRITE);
    }
    // A piece with a lost block cannot be whole: nothing more is sent.
    if (e.ctx->bWriteFailed) return qeloSbt11Fail(se, 7043, e.entry->lastRc);
    // A null buffer keeps this code and takes the same path as a failed send, so it spoils the
    // piece too.
    short rc = ZPM_RC_NULL_DATABLK;
    DataBlk blk = {DataBlkVersion, blkSize, 0, const_cast<char *>(buf)};
    if (buf != nullptr) {
        rc = gZpmApiObjP->dzpmSendData(ZpmApiStatusObjP, fd, &blk);
        // A block the server took only in part would leave a hole.
        if (rc == 0 && blk.numBytes != blk.bufferLen) rc = ZPM_RS_ABORT_DATA_INCOMPLETE;
    }
    if (rc != 0) {
        qeloReportApiRc(e.ctx, rc);
        UpdateOrcBlock(rc, "ZPMSENDDATA()");
        e.ctx->bWriteFailed = 1;
        return qeloSbt11Fail(se, 7043, rc);
    }
    {
        ScopedLock l(&orcMutex);
        // The count lives in the block table, hence the mutex; it grows only after a whole block
        // was taken.
        e.entry->byteCount += blk.numBytes;
    }
    QEL_TRACE(TR_ORCBUFF, " %s: Exit - %u bytes sent\n", fn, blk.numBytes);
    return 0;
}
