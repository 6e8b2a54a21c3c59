// Deletion of a piece through the version 1.1 calls: by name and copy
// group, in a transaction of its own.
#include <string.h>

#include "agents/common/DZpmApiDL.h"
#include "agents/common/DZpmApiStatus.h"
#include "agents/common/QELCTrace.h"
#include "agents/oracle/common/CEventLog.h"
#include "agents/oracle/common/orcBlock.h"
#include "agents/oracle/common/orcObj.h"
#include "agents/oracle/common/qeloErrorLog.h"
#include "agents/oracle/common/qeloInit.h"
#include "agents/oracle/common/qeloPieceCall.h"
#include "agents/oracle/common/qeloSbt11.h"
#include "agents/oracle/common/qeloSbt11Session.h"
#include "qeloMessages.h"

int qeloSbt11Remove(bserc *se, const char *name) {
    static const char fn[] = "sbtremove()";
    QEL_TRACE(TR_ORCLEVEL1, " %s: Enter\n", fn);
    CEventLog log(fn);
    *se = {0, 0};
    qeloSbt11Entry e;
    if (!qeloSbt11Find(&e)) return qeloSbt11Fail(se, 7060, ZPM_RC_INVALID_HANDLE);
    qeloSbt11SetNode(e.entry);
    orcObj_t *ctx = e.ctx;
    // No name: refused before any server call, like the other calls do.
    if (name == nullptr || name[0] == '\0') {
        qeloReportMsg(ctx, MSG_NO_PIECE_NAME);
        return qeloSbt11FailAndCleanUp(se, 7085, MSG_NO_PIECE_NAME, ctx);
    }
    short rc = ozpmSess(se, ctx);
    if (rc != 0) {
        int32_t oer = se->oer == 7009 ? 7083 : se->oer == 7011 ? 7085 : se->oer;
        return qeloSbt11FailAndCleanUp(se, oer, rc, ctx);
    }
    const unsigned int handle = ctx->zpmHandle;
    S_zpmObjName objName;
    unsigned int copyGroup = 0;
    rc = qeloSbt11Lookup(handle, ctx, name, &objName, &copyGroup, nullptr, nullptr);
    if (rc == ZPM_RC_NO_MATCH) return qeloSbt11FailAndCleanUp(se, 7080, ZPM_RC_NO_MATCH, ctx);
    if (rc != 0) return qeloSbt11FailAndCleanUp(se, 7085, rc, ctx);

    rc = gZpmApiObjP->dzpmBeginTxn(ZpmApiStatusObjP, handle);
    if (rc != 0) {
        log.logApiMsg(handle, logBoth, logSevere, rc);
        return qeloSbt11FailAndCleanUp(se, 7085, rc, ctx);
    }
    zpmDelInfo info;
    memset(&info, 0, sizeof info);
    info.backInfo.stVersion = delBackVersion;
    info.backInfo.objNameP = &objName;
    info.backInfo.copyGroup = copyGroup;
    short d = gZpmApiObjP->dzpmDeleteObj(ZpmApiStatusObjP, handle, dtBackup, info);
    dsUint16_t reason = 0;
    if (d != 0) {
        UpdateOrcBlock(d, "ZPMDELETEOBJ()");
        short endRc = gZpmApiObjP->dzpmEndTxn(ZpmApiStatusObjP, handle, ZPM_VOTE_ABORT, &reason);
        short end = qeloCommitCode(endRc, reason);
        if (end != 0) log.logApiMsg(handle, logBoth, logSevere, end);
        return qeloSbt11FailAndCleanUp(se, 7085, d, ctx);
    }
    short endRc = gZpmApiObjP->dzpmEndTxn(ZpmApiStatusObjP, handle, ZPM_VOTE_COMMIT, &reason);
    // The piece is gone only when the commit answers 0 with reason 0.
    short code = qeloDeletionEndCode(endRc, reason);
    if (code != 0) {
        log.logApiMsg(handle, logBoth, logSevere, code);
        char text[1025] = "";
        qeloGetApiMsg(handle, 0, code, text);
        QEL_TRACE(TR_ORCLEVEL0, " %s: commit failed: %s\n", fn, text);
        return qeloSbt11FailAndCleanUp(se, 7085, code, ctx);
    }
    QEL_TRACE(TR_ORCLEVEL1, " %s: Exit - OK\n\n", fn);
    qeloCleanUp(ctx);
    return 0;
}
