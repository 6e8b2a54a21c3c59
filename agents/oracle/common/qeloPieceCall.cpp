// What the SBT calls of a piece share.
#include "agents/oracle/common/qeloPieceCall.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "agents/oracle/common/orcObj.h"
#include "agents/oracle/common/qeloErrorLog.h"
#include "agents/oracle/common/sbtapi.h"

bool qeloChannelBusy(orcObj_t *ctx, qeloBusyReport report) {
    if (ctx->state == ORC_STATE_READY || ctx->state == ORC_STATE_CLOSED) return false;
    if (report == qeloBusyReport::textAndErrorLog) {
        qeloReportMsg(ctx, 2614);
    } else {
        memset(ctx->errText, 0, sizeof ctx->errText);
        char *text = qeloFormatMsg(2614);
        if (text) {
            snprintf(ctx->errText, sizeof ctx->errText, "%s", text);
            free(text);
        }
    }
    qeloSetSbtError(ctx, SBT_ERR_GENERAL);
    return true;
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

void qeloOpenTestData(orcObj_t *ctx, const char *piece, const char *suffix) {
    char path[2048];
    snprintf(path, sizeof path, "%s/%s%s", ORC_OPT(ctx, OPT_ZPMI_LOG), piece, suffix);
    if (ctx->testFile) fclose(ctx->testFile);
    ctx->testFile = fopen(path, "w");
}
