// Open of a piece through the version 1.1 calls.
#include <string.h>

#include "agents/common/QELCTrace.h"
#include "agents/oracle/common/orcBlock.h"
#include "agents/oracle/common/orcObj.h"
#include "agents/oracle/common/qeloErrorLog.h"
#include "agents/oracle/common/qeloInit.h"
#include "agents/oracle/common/qeloPieceCall.h"
#include "agents/oracle/common/qeloSbt11.h"
#include "agents/oracle/common/qeloSbt11Session.h"
#include "agents/oracle/common/qeloSbt11Transfer.h"
#include "common/thrd/ScopedLock.h"
#include "qeloMessages.h"

int qeloSbt11Open(bserc *se, const char *name, uint64_t mode, uint64_t blockSize) {
    static const char fn[] = "sbtopen()";
    QEL_TRACE(TR_ORCLEVEL1, " %s: Enter\n", fn);
    *se = {0, 0};
    qeloSbt11Entry e;
    if (!qeloSbt11Find(&e)) return qeloSbt11Fail(se, 7060, ZPM_RC_INVALID_HANDLE);
    qeloSbt11SetNode(e.entry);
    orcObj_t *ctx = e.ctx;
    if (mode != 1 && mode != 2 && mode != 6) {
        qeloReportMsg(ctx, MSG_BAD_OPEN_MODE);
        return qeloSbt11FailAndCleanUp(se, 7002, MSG_BAD_OPEN_MODE, ctx);
    }
    if (name == nullptr || name[0] == '\0') {
        qeloReportMsg(ctx, MSG_NO_PIECE_NAME);
        return qeloSbt11FailAndCleanUp(se, 7012, MSG_NO_PIECE_NAME, ctx);
    }
    if (blockSize % 512 != 0) {
        qeloReportMsg(ctx, MSG_BAD_TAPE_BLOCK_SIZE);
        return qeloSbt11FailAndCleanUp(se, 7003, MSG_BAD_TAPE_BLOCK_SIZE, ctx);
    }
    // The entry keeps a 32-bit block size and the data block a 32-bit length.
    if (qeloBlockSizeRefused(ctx, blockSize))
        return qeloSbt11FailAndCleanUp(se, 7003, MSG_BAD_BLOCK_SIZE, ctx);

    if (ozpmSess(se, ctx) != 0) {
        qeloCleanUp(ctx);
        return -1;
    }
    const bool read = mode == 1;
    const unsigned int handle = ctx->zpmHandle;
    {
        ScopedLock l(&orcMutex);
        e.entry->blkSize = (uint32_t)blockSize;
        e.entry->state = read ? ORC_STATE_RESTORE : ORC_STATE_BACKUP;
        e.entry->zpmHandle = handle;
        e.entry->byteCount = 0;  // the occupancy of this piece alone
        ctx->bWriteFailed = 0;
    }
    const char *owner = ORC_OPT(ctx, OPT_QELO_OWNER);
    short rc =
        read ? prepareGet(handle, name, owner, ctx) : prepareSend(handle, "", name, owner, ctx);
    if (rc != 0) {
        // 2 ("no match") is answered as "not found" for either mode; for a
        // write it comes from the send's set-up, since the lookup's 2 lets
        // the send begin.
        if (rc == ZPM_RC_NO_MATCH) return qeloSbt11FailAndCleanUp(se, 7000, 0, ctx);
        return qeloSbt11FailAndCleanUp(se, 7011, rc, ctx);
    }
    QEL_TRACE(TR_ORCLEVEL1, " %s: Exit - descriptor %u\n\n", fn, handle);
    return (int)handle;
}
