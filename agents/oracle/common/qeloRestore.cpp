// Restore of a piece: the one server object of a piece is read back
// straight into RMAN's buffers.
#include "agents/oracle/common/qeloRestore.h"

#include <string.h>
#include <time.h>

#include "agents/common/DZpmApiDL.h"
#include "agents/common/DZpmApiStatus.h"
#include "agents/common/QELCTrace.h"
#include "agents/oracle/common/RMANTrace.h"
#include "agents/oracle/common/orcObj.h"
#include "agents/oracle/common/qeloErrorLog.h"
#include "agents/oracle/common/qeloObjName.h"
#include "agents/oracle/common/qeloPieceCall.h"
#include "agents/oracle/common/qeloPieceOpen.h"
#include "agents/oracle/common/qeloSession.h"
#include "agents/oracle/common/sbtapi.h"

int qeloSbtRestore(orcObj_t *ctx, const char *name, size_t blockSize) {
    static const char fn[] = "sbtrestore()";
    RMAN_TRACE(RMAN_TR_FLOW, " %s: Enter\n", fn);
    QEL_TRACE(TR_ORCLEVEL1, " %s: Enter\n", fn);
    // The refusal of a busy channel goes to RMAN only, not to the error log.
    switch (qeloCheckPieceOpen(ctx, fn, name, blockSize, qeloBusyReport::textOnly)) {
        case qeloPieceOpenCheck::accepted: break;
        case qeloPieceOpenCheck::refused: return -1;
        case qeloPieceOpenCheck::busy:
            return QELO_SBT_FAIL(ctx, SBT_ERR_GENERAL,
                                 " %s: Exit - wrong state, state = %d, zpmHandle: %d\n\n", fn,
                                 ctx->state, ctx->zpmHandle);
    }
    memset(&ctx->objName, 0, sizeof ctx->objName);
    memset(ctx->errText, 0, sizeof ctx->errText);
    ctx->objBytes = 0;
    ctx->blockSize = blockSize;
    ctx->buffersSent = 0;
    ctx->startTime = (int64_t)time(nullptr);

    short rc = qeloSession(ctx);
    if (rc != 0)
        return QELO_SBT_FAIL(ctx, SBT_ERR_GENERAL,
                             " %s: Exit qeloSession() failed, zpmHandle = %d, rc       : %d\n\n",
                             fn, ctx->zpmHandle, rc);
    ctx->state = ORC_STATE_RESTORE;

    rc = qeloLookUpPiece(ctx, name, qeloObjFound);
    if (rc != 0)
        return QELO_SBT_FAIL(ctx, SBT_ERR_NOTFOUND,
                             " %s: Exit File Not Found, zpmHandle = %d, rc =  %d\n\n", fn,
                             ctx->zpmHandle, rc);

    rc = qeloPrepGet(ctx);
    if (rc != 0)
        return QELO_SBT_FAIL(ctx, SBT_ERR_GENERAL,
                             " %s: Exit qeloPrepGet() failed, zpmHandle = %d, rc %d\n\n", fn,
                             ctx->zpmHandle, rc);
    qeloOpenTestData(ctx, name, ".GET");
    RMAN_TRACE(RMAN_TR_FLOW, " %s: Exit - OK\n\n", fn);
    QEL_TRACE(TR_ORCLEVEL1, " %s: Exit - OK\n\n", fn);
    return 0;
}

int qeloSbtRead2(orcObj_t *ctx, void *buf) {
    static const char fn[] = "sbtread2()";
    RMAN_TRACE(RMAN_TR_FLOW, " %s: Enter\n", fn);
    QEL_TRACE(TR_ORCBUFF, " %s: Enter\n", fn);
    if (!ctx) return qeloRefuseNullCtx(fn);
    DataBlk blk = qeloPieceBlock(ctx, buf);
    // The last block that held data was returned as a success, so its end is reported here, on the
    // next call, without asking the server again. With blocks of 100 bytes, a piece of 250 can
    // arrive as 100, 100 and 50, and the fourth call gives end of file.
    if (ctx->state == ORC_STATE_RESTORE_EOD) {
        qeloSetSbtError(ctx, SBT_ERR_EOF);
        RMAN_TRACE(RMAN_TR_DETAIL, " %s: Exit, End of File, zpmHandle = %d\n\n", fn,
                   ctx->zpmHandle);
        return -1;
    }
    qeloTestDelay();

    short rc = qeloFillBlock(ctx->zpmHandle, &blk);
    if (rc == ZPM_RC_FINISHED) {
        ctx->state = ORC_STATE_RESTORE_EOD;
        // The server finished without sending anything more, so there is no block to deliver and
        // the counters stay as they are. The old error text is cleared because reaching the end is
        // no error.
        if (blk.numBytes == 0) {
            memset(ctx->errText, 0, sizeof ctx->errText);
            qeloSetSbtError(ctx, SBT_ERR_EOF);
            RMAN_TRACE(RMAN_TR_DETAIL, " %s: Exit - EOF, zpmHandle = %d\n", fn, ctx->zpmHandle);
            return -1;
        }
    } else if (rc != ZPM_RC_MORE_DATA) {
        return QELO_SBT_FAIL_API(ctx, rc, SBT_ERR_GENERAL,
                                 " %s: Exit ZPMGETDATA() failed. zpmHandle = %d, rc = %d\n\n", fn,
                                 ctx->zpmHandle, rc);
    }

    qeloTestDataWrite(ctx, buf, (size_t)ctx->blockSize);
    ctx->buffersSent++;
    // Adds the bytes received, not the block size, because the last block may be short: 100, 100
    // and 50 make 250.
    ctx->objBytes += blk.numBytes;
    // The pointer is tested because trPrintStr is called on it directly. The dump shows at most 32
    // bytes, and a shorter block is dumped only as far as it was filled.
    if (rmanTrcClass && rmanTrcClass->isOn(RMAN_TR_DETAIL)) {
        RMAN_TRACE(RMAN_TR_DETAIL, " \n Buffer: ");
        rmanTrcClass->trPrintStr(static_cast<const unsigned char *>(buf),
                                 blk.numBytes < 32 ? (int)blk.numBytes : 32, RMAN_DUMP_HEX);
    }
    QEL_TRACE(TR_ORCBUFF, " %s: block %u, %u bytes\n", fn, ctx->buffersSent, blk.numBytes);
    RMAN_TRACE(RMAN_TR_FLOW, " %s: Exit - OK\n\n", fn);
    return 0;
}
