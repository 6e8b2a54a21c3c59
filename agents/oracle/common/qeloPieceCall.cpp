// What the SBT calls of a piece share.
#include "agents/oracle/common/qeloPieceCall.h"

#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "agents/common/DZpmApiDL.h"
#include "agents/common/DZpmApiStatus.h"
#include "agents/common/QELCTrace.h"
#include "agents/common/agtMemory.h"
#include "agents/oracle/common/RMANTrace.h"
#include "agents/oracle/common/orcObj.h"
#include "agents/oracle/common/qeloDbSize.h"
#include "agents/oracle/common/qeloErrorLog.h"
#include "agents/oracle/common/sbtapi.h"
#include "common/thrd/psThread.h"
#include "common/unx/psFile.h"
#include "qeloMessages.h"

namespace {

// Shared tail of qeloSbtFailAt and qeloSbtFailApiAt. The SBT code is kept whether or not tracing
// is on; the trace line needs an existing trace object with the error class enabled. The caller
// owns ap and must pair va_start with va_end around this call, since ap may be used up here.
int failVa(orcObj_t *ctx, uint64_t sbtCode, const char *file, unsigned line, const char *fmt,
           va_list ap) {
    qeloSetSbtError(ctx, sbtCode);
    if (rmanTrcClass != nullptr && rmanTrcClass->isOn(RMAN_TR_ERROR)) {
        rmanTrcClass->trPrintHdr(file, line);
        rmanTrcClass->trPrintBdyV(fmt, ap);
    }
    return -1;
}

}  // namespace

bool qeloChannelBusy(orcObj_t *ctx, qeloBusyReport report) {
    if (ctx->state == ORC_STATE_READY || ctx->state == ORC_STATE_CLOSED) return false;
    if (report == qeloBusyReport::textAndErrorLog) {
        qeloReportMsg(ctx, MSG_WRONG_STATE);
    } else {
        memset(ctx->errText, 0, sizeof ctx->errText);
        nlsText text = qeloFormatMsg(MSG_WRONG_STATE);
        if (text) snprintf(ctx->errText, sizeof ctx->errText, "%s", text.get());
    }
    qeloSetSbtError(ctx, SBT_ERR_GENERAL);
    return true;
}

int qeloSbtFailAt(orcObj_t *ctx, uint64_t sbtCode, const char *file, unsigned line, const char *fmt,
                  ...) {
    va_list ap;
    va_start(ap, fmt);
    int rc = failVa(ctx, sbtCode, file, line, fmt, ap);
    va_end(ap);
    return rc;
}

int qeloSbtFailApiAt(orcObj_t *ctx, short rc, uint64_t sbtCode, const char *file, unsigned line,
                     const char *fmt, ...) {
    qeloReportApiRc(ctx, rc);
    va_list ap;
    va_start(ap, fmt);
    int result = failVa(ctx, sbtCode, file, line, fmt, ap);
    va_end(ap);
    return result;
}

// The reason counts only beside 2302; with any other endRc it is ignored and endRc is passed on
// unchanged.
short qeloCommitCode(short endRc, dsUint16_t reason) {
    if (endRc == ZPM_RC_CHECK_REASON_CODE && reason != 0) return (short)reason;
    return endRc;
}

short qeloDeletionEndCode(short endRc, dsUint16_t reason) {
    if (endRc == 0 && reason != 0) return (short)reason;
    return qeloCommitCode(endRc, reason);
}

bool qeloBlockSizeRefused(orcObj_t *ctx, uint64_t blockSize) {
    if (blockSize != 0 && blockSize <= UINT32_MAX) return false;
    char size[24];
    snprintf(size, sizeof size, "%llu", (unsigned long long)blockSize);
    qeloReportMsg(ctx, MSG_BAD_BLOCK_SIZE, size);
    return true;
}

// Example: with bufferLen 100 and a first answer of 40 bytes, the next request asks for 60 bytes
// at offset 40. Once these arrive numBytes is 100 and the loop ends, still with "more data" as the
// code.
short qeloFillBlock(unsigned int handle, DataBlk *blk) {
    short rc = gZpmApiObjP->dzpmGetData(ZpmApiStatusObjP, handle, blk);
    while (rc == ZPM_RC_MORE_DATA && blk->numBytes < blk->bufferLen) {
        if (blk->numBytes == 0) return ZPM_RC_STORE_ERROR;
        // A copy is used so that the caller's bufferPtr and bufferLen keep describing the whole
        // block; only numBytes is carried back.
        DataBlk rest = *blk;
        rest.bufferPtr = blk->bufferPtr + blk->numBytes;
        rest.bufferLen = blk->bufferLen - blk->numBytes;
        rest.numBytes = 0;
        rc = gZpmApiObjP->dzpmGetData(ZpmApiStatusObjP, handle, &rest);
        if (rc == ZPM_RC_MORE_DATA && rest.numBytes == 0) return ZPM_RC_STORE_ERROR;
        // Bytes that come with the finishing answer count too, so a short last block gets its true
        // length. After a failing code numBytes keeps the earlier total.
        if (rc == ZPM_RC_MORE_DATA || rc == ZPM_RC_FINISHED) blk->numBytes += rest.numBytes;
    }
    return rc;
}

DataBlk qeloPieceBlock(const orcObj_t *ctx, void *buf) {
    DataBlk blk;
    memset(&blk, 0, sizeof blk);
    blk.stVersion = DataBlkVersion;
    blk.bufferLen = (dsUint32_t)ctx->blockSize;
    blk.numBytes = 0;
    blk.bufferPtr = static_cast<char *>(buf);
    return blk;
}

void qeloPieceDbSize(orcObj_t *ctx) {
    if (!TEST_ORCPROTECTSIZE.set) ctx->dbSizeBytes = protectSize();
}

void qeloTestBufferOpen(orcObj_t *ctx) {
    if (!TEST_BUFFERORACLEDATA.set) return;
    if (ctx->testBufP) AGT_FREE(ctx->testBufP);
    uint64_t size = TEST_BUFFERORACLEDATA.number > 0
                        ? (uint64_t)TEST_BUFFERORACLEDATA.number * ctx->blockSize
                        : ctx->blockSize;
    ctx->testBufSize = (uint32_t)size;
    ctx->testBufP = static_cast<char *>(AGT_MALLOC(ctx->testBufSize));
    ctx->testBufBytes = 0;
    ctx->testBufFlush = 0;
    ctx->testBufEmpty = 1;
}

// Example: a flag number of 3 and blocks of 8192 bytes give a 24576-byte buffer. Two writes return
// true with 8192 and 16384 bytes held; the third fills it and all 24576 bytes are handed over in
// one block.
bool qeloTestBufferCollect(orcObj_t *ctx, const void *buf, DataBlk *blk) {
    if (!TEST_BUFFERORACLEDATA.set || !ctx->testBufP) return false;
    // The close's flush sends what is held without adding its buffer.
    if (!(ctx->testBufBytes < ctx->testBufSize && ctx->testBufFlush == 1)) {
        if ((uint64_t)ctx->testBufBytes + ctx->blockSize <= ctx->testBufSize) {
            memcpy(ctx->testBufP + ctx->testBufBytes, buf, (size_t)ctx->blockSize);
            ctx->testBufBytes += (uint32_t)ctx->blockSize;
        }
        ctx->testBufEmpty = 0;
        if (ctx->testBufBytes < ctx->testBufSize) return true;
    }
    // blk points into the test buffer itself, not at a copy, so the send must be over before the
    // next block is collected.
    blk->bufferPtr = ctx->testBufP;
    blk->bufferLen = ctx->testBufBytes;
    ctx->testBufEmpty = 1;
    ctx->testBufFlush = 0;
    ctx->testBufBytes = 0;
    return false;
}

// The write function must pass through qeloTestBufferCollect, which sees testBufFlush and hands
// over the held bytes. After an earlier failed write they are dropped, and the result is still
// true.
bool qeloTestBufferClose(orcObj_t *ctx, int (*write)(orcObj_t *ctx, void *buf)) {
    if (!TEST_BUFFERORACLEDATA.set || !ctx->testBufP) return true;
    bool sent = true;
    if (!ctx->testBufEmpty && !ctx->bWriteFailed) {
        ctx->testBufFlush = 1;
        // RMAN has been told nothing of this send: its failure fails the close.
        sent = write(ctx, ctx->testBufP) == 0;
    }
    AGT_FREE(ctx->testBufP);
    return sent;
}

void qeloOpenTestData(orcObj_t *ctx, const char *piece, const char *suffix) {
    if (!TEST_ORACLEDATA.set) return;
    char path[2048];
    snprintf(path, sizeof path, "%s/%s%s", ORC_OPT(ctx, OPT_ZPMI_LOG), piece, suffix);
    if (ctx->testFile) fclose(ctx->testFile);
    // A copy of the database's data: private, and never written through a
    // name that another user of the log directory planted.
    int fd = psFileOpenRegular(path, O_WRONLY | O_CREAT | O_TRUNC, 0600, nullptr);
    ctx->testFile = fd >= 0 ? fdopen(fd, "w") : nullptr;
    if (ctx->testFile == nullptr && fd >= 0) close(fd);
}

void qeloTestDataWrite(orcObj_t *ctx, const void *bytes, size_t len) {
    if (TEST_ORACLEDATA.set && ctx->testFile) fwrite(bytes, 1, len, ctx->testFile);
}

void qeloTestDataClose(orcObj_t *ctx) {
    if (!ctx->testFile) return;
    fclose(ctx->testFile);
    // Reset so that qeloTestChannelEnd, coming after a piece's close, does not close the file
    // twice.
    ctx->testFile = nullptr;
}

void qeloTestDelay() {
    if (TEST_ORACLEDELAY.set && TEST_ORACLEDELAY.number != 0)
        psThreadDelay(TEST_ORACLEDELAY.number);
}

// Bytes still collected are discarded here; only qeloTestBufferClose sends them.
void qeloTestChannelEnd(orcObj_t *ctx) {
    if (ctx->testBufP) AGT_FREE(ctx->testBufP);
    qeloTestDataClose(ctx);
}
