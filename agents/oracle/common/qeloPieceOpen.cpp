// The checks that open a backup or a restore piece.
#include "agents/oracle/common/qeloPieceOpen.h"

#include "agents/oracle/common/orcObj.h"
#include "agents/oracle/common/qeloErrorLog.h"
#include "agents/oracle/common/qeloObjName.h"
#include "agents/oracle/common/sbtapi.h"
#include "qeloMessages.h"

qeloPieceOpenCheck qeloCheckPieceOpen(orcObj_t *ctx, const char *fn, const char *name,
                                      size_t blockSize, qeloBusyReport busyReport) {
    if (!ctx) {
        qeloReportNullCtx(fn);
        return qeloPieceOpenCheck::refused;
    }
    // The state is tested before anything else: a refused call leaves the
    // open piece exactly as it was.
    if (qeloChannelBusy(ctx, busyReport)) return qeloPieceOpenCheck::busy;
    if (!name) {
        qeloReportMsg(ctx, MSG_NULL_PARAMETER, fn, "name");
        qeloSetSbtError(ctx, SBT_ERR_GENERAL);
        return qeloPieceOpenCheck::refused;
    }
    if (qeloBlockSizeRefused(ctx, blockSize)) {
        QELO_SBT_FAIL(ctx, SBT_ERR_GENERAL, " %s: Exit - block size %zu refused\n\n", fn,
                      blockSize);
        return qeloPieceOpenCheck::refused;
    }
    return qeloPieceOpenCheck::accepted;
}

short qeloLookUpPiece(orcObj_t *ctx, const char *name, short wanted) {
    short rc = psqeloFillObjName(ctx, name);
    if (rc != 0) {
        qeloReportApiRc(ctx, ZPM_RC_NAME_TOO_LONG);
        return rc;
    }
    rc = qeloQueryObj(ctx);
    return rc == wanted ? 0 : rc;
}
