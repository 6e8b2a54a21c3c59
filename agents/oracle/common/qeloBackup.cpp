// Backup of a piece: one new server object, sent block by block from RMAN's
// buffers in place.
#include "agents/oracle/common/qeloBackup.h"

#include <stdio.h>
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
#include "qeloMessages.h"

namespace {

// Opens a backup piece as a new server object and sends its data one block per call. qeloSbtBackup
// checks the channel state and the arguments, resets the piece fields of the context, starts a
// session, looks the object name up and prepares the send; qeloSbtWrite2 then sends each buffer
// and counts it. The two calls share the context: its session handle carries the open send, and
// bWriteFailed, once set, makes later writes fail until another piece is opened. A failed send
// also ends the server transaction, so no part of the piece is committed.
const char *fileTypeName(uint64_t t) {
    switch (t) {
        case 1: return "DATAFILE";
        case 2: return "ARCHLOG";
        case 3: return "OTHER";
        default: return "UNKNOWN";
    }
}

// The piece description: the database names in double quotes. Names that do
// not fit are cut so that the closing quote always stays.
void buildDescription(orcObj_t *ctx, const sbtItem_t *list) {
    // With 1028 bytes, room is 1026: the opening quote takes index 0 and names fill at most 1 to
    // 1025. The closing quote then lands at 1026 and the terminator at 1027, the last byte.
    const size_t room = sizeof ctx->description - 2;  // closing quote, terminator
    size_t len = 0;
    ctx->description[len++] = '"';
    // The list has no count, so it must end with an SBTOBJ_END item. A null list is accepted and
    // gives just the two quotes.
    for (const sbtItem_t *it = list; it && it->type != SBTOBJ_END; ++it) {
        switch (it->type) {
            case SBTOBJ_DBNAME: {
                const char *db = static_cast<const char *>(it->value);
                QEL_TRACE(TR_ORCLEVEL2, " %s: DBNAME   = '%s'\n", "sbtbackup()",
                          db ? db : "<NULL>");
                // A second name item continues where the first stopped, inside the same quotes and
                // with no separator. A single name PROD gives "PROD" with its quotes, 6
                // characters.
                for (; db && *db && len < room; ++db) ctx->description[len++] = *db;
                break;
            }
            case SBTOBJ_DBID:
                QEL_TRACE(TR_ORCLEVEL2, " %s: DBID     = %llu\n", "sbtbackup()",
                          it->value ? (unsigned long long)*static_cast<const uint64_t *>(it->value)
                                    : 0ull);
                break;
            case SBTOBJ_FILETYPE:
                QEL_TRACE(
                    TR_ORCLEVEL2, " %s: FILETYPE = %s\n", "sbtbackup()",
                    it->value ? fileTypeName(*static_cast<const uint64_t *>(it->value)) : "<NULL>");
                break;
            default:
                QEL_TRACE(TR_ORCLEVEL2, " %s: unknown object type %llu\n", "sbtbackup()",
                          (unsigned long long)it->type);
                break;
        }
    }
    ctx->description[len++] = '"';
    ctx->description[len] = '\0';
}

// The context's piece fields for a new piece.
void resetPiece(orcObj_t *ctx, const sbtItem_t *objList, size_t blockSize, size_t maxSize,
                uint32_t copyNumber, uint32_t mediaPool) {
    memset(ctx->objInfo, 0, sizeof ctx->objInfo);
    memset(&ctx->objName, 0, sizeof ctx->objName);
    ctx->buffersSent = 0;
    ctx->objBytes = 0;
    ctx->blockSize = blockSize;
    ctx->maxSize = maxSize;
    ctx->copyNumber = copyNumber;
    ctx->mediaPool = mediaPool;
    // Lets writes through again after a failed piece, as qeloSbtWrite2 sends nothing while this
    // flag is set.
    ctx->bWriteFailed = 0;
    strcpy(ctx->objInfo, "stStream");
    ctx->startTime = (int64_t)time(nullptr);
    buildDescription(ctx, objList);
}

// Ends a piece whose block could not be sent: after 157 the object send is
// ended and the transaction ended with a commit vote (the server aborts it
// and names the reason); after anything else the transaction is aborted.
void abandonSend(orcObj_t *ctx, short rc) {
    dsUint16_t reason = 0;
    if (rc == ZPM_RC_WILL_ABORT) {
        gZpmApiObjP->dzpmEndSendObj(ZpmApiStatusObjP, ctx->zpmHandle);
        short end =
            gZpmApiObjP->dzpmEndTxn(ZpmApiStatusObjP, ctx->zpmHandle, ZPM_VOTE_COMMIT, &reason);
        // The reason is reported only when the end of the transaction answers with this code. It
        // is an API return code in its own right, so it goes through the same reporting as others.
        if (end == ZPM_RC_CHECK_REASON_CODE) qeloReportApiRc(ctx, (short)reason);
    } else {
        gZpmApiObjP->dzpmEndTxn(ZpmApiStatusObjP, ctx->zpmHandle, ZPM_VOTE_ABORT, &reason);
    }
}

}  // namespace

int qeloSbtBackup(orcObj_t *ctx, const char *name, const sbtItem_t *objList, size_t blockSize,
                  size_t maxSize, uint32_t copyNumber, uint32_t mediaPool) {
    static const char fn[] = "sbtbackup()";
    RMAN_TRACE(RMAN_TR_FLOW, " %s: Enter\n", fn);
    QEL_TRACE(TR_ORCLEVEL1, " %s: Enter\n", fn);
    switch (qeloCheckPieceOpen(ctx, fn, name, blockSize, qeloBusyReport::textAndErrorLog)) {
        case qeloPieceOpenCheck::accepted: break;
        case qeloPieceOpenCheck::refused: return -1;
        case qeloPieceOpenCheck::busy:
            return QELO_SBT_FAIL(ctx, SBT_ERR_GENERAL,
                                 " %s: Exit - wrong state. zpmHandle = %d, state = %d\n\n", fn,
                                 ctx->zpmHandle, ctx->state);
    }

    resetPiece(ctx, objList, blockSize, maxSize, copyNumber, mediaPool);
    QEL_TRACE(TR_ORCLEVEL2, " %s: piece '%s', block size %zu, max size %zu, copy %u\n", fn, name,
              blockSize, maxSize, copyNumber);

    ctx->state = ORC_STATE_BACKUP;
    short rc = qeloSession(ctx);
    if (rc != 0)
        return QELO_SBT_FAIL(ctx, SBT_ERR_GENERAL,
                             " %s: Exit - qeloSession() failed. zpmHandle = %d, rc = %d\n\n", fn,
                             ctx->zpmHandle, rc);

    rc = qeloLookUpPiece(ctx, name, qeloObjAbsent);
    if (rc != 0) {
        QELO_SBT_FAIL(ctx, SBT_ERR_EXISTS,
                      " %s: Exit - qeloQueryObj() failed. zpmHandle = %d, rc = %d\n\n", fn,
                      ctx->zpmHandle, rc);
        qeloEndSession(ctx);
        ctx->state = ORC_STATE_CLOSED;
        return -1;
    }

    rc = qeloPrepSend(ctx);
    if (rc != 0)
        return QELO_SBT_FAIL(
            ctx, SBT_ERR_GENERAL,
            " %s: Exit - qeloPrepSend().zpmHandle = %d, rc = %d, Object Name = %s%s%s\n", fn,
            ctx->zpmHandle, rc, ctx->objName.fs, ctx->objName.hl, ctx->objName.ll);

    qeloTestBufferOpen(ctx);
    qeloOpenTestData(ctx, name, ".SEND");
    qeloPieceDbSize(ctx);

    RMAN_TRACE(RMAN_TR_FLOW, " %s: Exit - OK\n\n", fn);
    QEL_TRACE(TR_ORCLEVEL1, " %s: Exit - OK\n\n", fn);
    return 0;
}

int qeloSbtWrite2(orcObj_t *ctx, void *buf) {
    static const char fn[] = "sbtwrite2()";
    RMAN_TRACE(RMAN_TR_FLOW, " %s: Enter\n", fn);
    QEL_TRACE(TR_ORCBUFF, " %s: Enter\n", fn);
    if (!ctx) return qeloRefuseNullCtx(fn);
    memset(ctx->errText, 0, sizeof ctx->errText);
    if (ctx->bWriteFailed) {
        // The SBT code of the earlier failure stays.
        qeloReportMsg(nullptr, MSG_NULL_PARAMETER, fn, "buf");
        RMAN_TRACE(RMAN_TR_ERROR,
                   " %s: Exit - Error from previous call detected no data sent to RVK API\n", fn);
        return -1;
    }
    if (!buf) {
        ctx->bWriteFailed = 1;
        qeloReportMsg(nullptr, MSG_NULL_PARAMETER, fn, "buf");
        // The piece cannot be whole any more: its transaction is aborted now.
        abandonSend(ctx, 0);
        return QELO_SBT_FAIL(ctx, SBT_ERR_GENERAL, " %s: Exit - NULL Oracle data buffer\n", fn);
    }

    DataBlk blk = qeloPieceBlock(ctx, buf);
    if (qeloTestBufferCollect(ctx, buf, &blk)) {
        RMAN_TRACE(RMAN_TR_FLOW, " %s: Exit - OK\n\n", fn);
        return 0;
    }
    qeloTestDataWrite(ctx, blk.bufferPtr, blk.bufferLen);
    qeloTestDelay();

    short rc = gZpmApiObjP->dzpmSendData(ZpmApiStatusObjP, ctx->zpmHandle, &blk);
    // A send that took less than the block would leave a hole in the piece:
    // it fails like any other send, and the transaction is aborted.
    if (rc == 0 && blk.numBytes != blk.bufferLen) {
        QEL_TRACE(TR_ORCLEVEL0, " %s: %u of %u bytes taken\n", fn, blk.numBytes, blk.bufferLen);
        rc = ZPM_RS_ABORT_DATA_INCOMPLETE;
    }
    if (rc != 0) {
        ctx->bWriteFailed = 1;
        qeloReportApiRc(ctx, rc);
        abandonSend(ctx, rc);
        QEL_TRACE(TR_ORCLEVEL0, " %s: Exit - ZPMSENDDATA() failed, rc = %d\n\n", fn, rc);
        return QELO_SBT_FAIL(ctx, SBT_ERR_GENERAL,
                             " %s: Exit - ZPMSENDDATA() failed. zpmHandle = %d\n\n", fn,
                             ctx->zpmHandle);
    }

    ctx->buffersSent++;
    ctx->objBytes += blk.numBytes;
    if (rmanTrcClass && rmanTrcClass->isOn(RMAN_TR_DETAIL)) {
        RMAN_TRACE(RMAN_TR_DETAIL, " %s: Sent Data to RVK Server\n", fn);
        RMAN_TRACE(RMAN_TR_DETAIL, " \n Buffer: ");
        rmanTrcClass->trPrintStr(reinterpret_cast<const unsigned char *>(blk.bufferPtr),
                                 blk.bufferLen < 32 ? (int)blk.bufferLen : 32, RMAN_DUMP_HEX);
    }
    QEL_TRACE(TR_ORCBUFF, " %s: block %u, %u bytes sent\n", fn, ctx->buffersSent, blk.numBytes);
    RMAN_TRACE(RMAN_TR_FLOW, " %s: Exit - OK\n\n", fn);
    return 0;
}
