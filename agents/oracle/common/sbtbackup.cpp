// sbtbackup and sbtwrite2: a backup piece becomes one new server object,
// sent block by block from RMAN's buffers in place.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "agents/common/DZpmApiDL.h"
#include "agents/common/DZpmApiStatus.h"
#include "agents/common/QELCTrace.h"
#include "agents/common/agtMemory.h"
#include "agents/oracle/common/RMANTrace.h"
#include "agents/oracle/common/orcObj.h"
#include "agents/oracle/common/qeloDbSize.h"
#include "agents/oracle/common/qeloErrorLog.h"
#include "agents/oracle/common/qeloObjName.h"
#include "agents/oracle/common/qeloPieceCall.h"
#include "agents/oracle/common/qeloSession.h"
#include "agents/oracle/common/sbtapi.h"
#include "common/thrd/psThread.h"

#define QELO_SBT_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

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
    const size_t room = sizeof ctx->description - 2;  // closing quote, terminator
    size_t len = 0;
    ctx->description[len++] = '"';
    for (const sbtItem_t *it = list; it && it->type != SBTOBJ_END; ++it) {
        switch (it->type) {
            case SBTOBJ_DBNAME: {
                const char *db = static_cast<const char *>(it->value);
                QEL_TRACE(TR_ORCLEVEL2, " %s: DBNAME   = '%s'\n", "sbtbackup()",
                          db ? db : "<NULL>");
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

// Ends a piece whose block could not be sent: after 157 the object send is
// ended and the transaction ended with a commit vote (the server aborts it
// and names the reason); after anything else the transaction is aborted.
void abandonSend(orcObj_t *ctx, short rc) {
    dsUint16_t reason = 0;
    if (rc == ZPM_RC_WILL_ABORT) {
        gZpmApiObjP->dzpmEndSendObj(ZpmApiStatusObjP, ctx->zpmHandle);
        short end =
            gZpmApiObjP->dzpmEndTxn(ZpmApiStatusObjP, ctx->zpmHandle, ZPM_VOTE_COMMIT, &reason);
        if (end == ZPM_RC_CHECK_REASON_CODE) qeloReportApiRc(ctx, (short)reason);
    } else {
        gZpmApiObjP->dzpmEndTxn(ZpmApiStatusObjP, ctx->zpmHandle, ZPM_VOTE_ABORT, &reason);
    }
}

}  // namespace

QELO_SBT_EXPORT int sbtbackup(void *vctx, uint64_t, char *name, sbtItem_t *objList,
                              size_t blockSize, size_t maxSize, uint32_t copyNumber,
                              uint32_t mediaPool) {
    static const char fn[] = "sbtbackup()";
    orcObj_t *ctx = static_cast<orcObj_t *>(vctx);
    RMAN_TRACE(RMAN_TR_FLOW, " %s: Enter\n", fn);
    QEL_TRACE(TR_ORCLEVEL1, " %s: Enter\n", fn);
    if (!ctx) return qeloRefuseNullCtx(fn);
    // The state is tested before anything is touched: a refused call leaves
    // the open piece exactly as it was.
    if (qeloChannelBusy(ctx, qeloBusyReport::textAndErrorLog)) {
        RMAN_TRACE(RMAN_TR_ERROR, " %s: Exit - wrong state. zpmHandle = %d, state = %d\n\n", fn,
                   ctx->zpmHandle, ctx->state);
        return -1;
    }
    if (!name) {
        qeloReportMsg(ctx, 2539, fn, "name");
        qeloSetSbtError(ctx, SBT_ERR_GENERAL);
        return -1;
    }

    memset(ctx->objInfo, 0, sizeof ctx->objInfo);
    memset(&ctx->objName, 0, sizeof ctx->objName);
    ctx->buffersSent = 0;
    ctx->objBytes = 0;
    ctx->blockSize = blockSize;
    ctx->maxSize = maxSize;
    ctx->copyNumber = copyNumber;
    ctx->mediaPool = mediaPool;
    ctx->bWriteFailed = 0;
    strcpy(ctx->objInfo, "stStream");
    ctx->startTime = (int64_t)time(nullptr);
    buildDescription(ctx, objList);
    QEL_TRACE(TR_ORCLEVEL2, " %s: piece '%s', block size %zu, max size %zu, copy %u\n", fn, name,
              blockSize, maxSize, copyNumber);

    ctx->state = ORC_STATE_BACKUP;
    short rc = qeloSession(ctx);
    if (rc != 0) {
        qeloSetSbtError(ctx, SBT_ERR_GENERAL);
        RMAN_TRACE(RMAN_TR_ERROR, " %s: Exit - qeloSession() failed. zpmHandle = %d, rc = %d\n\n",
                   fn, ctx->zpmHandle, rc);
        return -1;
    }

    rc = psqeloFillObjName(ctx, name);
    if (rc != 0) {
        qeloReportApiRc(ctx, ZPM_RC_NAME_TOO_LONG);
    } else {
        rc = qeloQueryObj(ctx);
        if (rc == qeloObjAbsent) rc = 0;
    }
    if (rc != 0) {
        qeloSetSbtError(ctx, SBT_ERR_EXISTS);
        RMAN_TRACE(RMAN_TR_ERROR, " %s: Exit - qeloQueryObj() failed. zpmHandle = %d, rc = %d\n\n",
                   fn, ctx->zpmHandle, rc);
        qeloEndSession(ctx);
        ctx->state = ORC_STATE_CLOSED;
        return -1;
    }

    rc = qeloPrepSend(ctx);
    if (rc != 0) {
        qeloSetSbtError(ctx, SBT_ERR_GENERAL);
        RMAN_TRACE(RMAN_TR_ERROR,
                   " %s: Exit - qeloPrepSend().zpmHandle = %d, rc = %d, Object Name = %s%s%s\n", fn,
                   ctx->zpmHandle, rc, ctx->objName.fs, ctx->objName.hl, ctx->objName.ll);
        return -1;
    }

    if (TEST_BUFFERORACLEDATA.set) {
        if (ctx->testBufP) AGT_FREE(ctx->testBufP);
        uint64_t size = TEST_BUFFERORACLEDATA.number > 0
                            ? (uint64_t)TEST_BUFFERORACLEDATA.number * blockSize
                            : (uint64_t)blockSize;
        ctx->testBufSize = (uint32_t)size;
        ctx->testBufP = static_cast<char *>(AGT_MALLOC(ctx->testBufSize));
        ctx->testBufBytes = 0;
        ctx->testBufFlush = 0;
        ctx->testBufEmpty = 1;
    }
    if (TEST_ORACLEDATA.set) qeloOpenTestData(ctx, name, ".SEND");
    if (!TEST_ORCPROTECTSIZE.set) ctx->dbSizeBytes = protectSize();

    RMAN_TRACE(RMAN_TR_FLOW, " %s: Exit - OK\n\n", fn);
    QEL_TRACE(TR_ORCLEVEL1, " %s: Exit - OK\n\n", fn);
    return 0;
}

QELO_SBT_EXPORT int sbtwrite2(void *vctx, uint64_t, void *buf) {
    static const char fn[] = "sbtwrite2()";
    orcObj_t *ctx = static_cast<orcObj_t *>(vctx);
    RMAN_TRACE(RMAN_TR_FLOW, " %s: Enter\n", fn);
    QEL_TRACE(TR_ORCBUFF, " %s: Enter\n", fn);
    if (!ctx) return qeloRefuseNullCtx(fn);
    memset(ctx->errText, 0, sizeof ctx->errText);
    if (ctx->bWriteFailed) {
        qeloReportMsg(nullptr, 2539, fn, "buf");
        RMAN_TRACE(RMAN_TR_ERROR,
                   " %s: Exit - Error from previous call detected no data sent to RVK API\n", fn);
        return -1;
    }
    if (!buf) {
        qeloSetSbtError(ctx, SBT_ERR_GENERAL);
        ctx->bWriteFailed = 1;
        qeloReportMsg(nullptr, 2539, fn, "buf");
        // The piece cannot be whole any more: its transaction is aborted now.
        abandonSend(ctx, 0);
        RMAN_TRACE(RMAN_TR_ERROR, " %s: Exit - NULL Oracle data buffer\n", fn);
        return -1;
    }

    DataBlk blk = qeloPieceBlock(ctx, buf);

    if (TEST_BUFFERORACLEDATA.set && ctx->testBufP) {
        if (!(ctx->testBufBytes < ctx->testBufSize && ctx->testBufFlush == 1)) {
            if ((uint64_t)ctx->testBufBytes + ctx->blockSize <= ctx->testBufSize) {
                memcpy(ctx->testBufP + ctx->testBufBytes, buf, (size_t)ctx->blockSize);
                ctx->testBufBytes += (uint32_t)ctx->blockSize;
            }
            ctx->testBufEmpty = 0;
            if (ctx->testBufBytes < ctx->testBufSize) {
                RMAN_TRACE(RMAN_TR_FLOW, " %s: Exit - OK\n\n", fn);
                return 0;
            }
        }
        blk.bufferPtr = ctx->testBufP;
        blk.bufferLen = ctx->testBufBytes;
        ctx->testBufEmpty = 1;
        ctx->testBufFlush = 0;
        ctx->testBufBytes = 0;
    }
    if (TEST_ORACLEDATA.set && ctx->testFile)
        fwrite(blk.bufferPtr, 1, blk.bufferLen, ctx->testFile);
    if (TEST_ORACLEDELAY.set && TEST_ORACLEDELAY.number != 0)
        psThreadDelay(TEST_ORACLEDELAY.number);

    short rc = gZpmApiObjP->dzpmSendData(ZpmApiStatusObjP, ctx->zpmHandle, &blk);
    // A send that took less than the block would leave a hole in the piece:
    // it fails like any other send, and the transaction is aborted.
    if (rc == 0 && blk.numBytes != blk.bufferLen) {
        QEL_TRACE(TR_ORCLEVEL0, " %s: %u of %u bytes taken\n", fn, blk.numBytes, blk.bufferLen);
        rc = ZPM_RS_ABORT_DATA_INCOMPLETE;
    }
    if (rc == 0) {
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

    ctx->bWriteFailed = 1;
    qeloSetSbtError(ctx, SBT_ERR_GENERAL);
    qeloReportApiRc(ctx, rc);
    abandonSend(ctx, rc);
    RMAN_TRACE(RMAN_TR_ERROR, " %s: Exit - ZPMSENDDATA() failed. zpmHandle = %d\n\n", fn,
               ctx->zpmHandle);
    QEL_TRACE(TR_ORCLEVEL0, " %s: Exit - ZPMSENDDATA() failed, rc = %d\n\n", fn, rc);
    return -1;
}
