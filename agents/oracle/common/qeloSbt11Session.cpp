// What the version 1.1 calls share (qeloSbt11Session.h).
#include "agents/oracle/common/qeloSbt11Session.h"

#include <stdlib.h>
#include <string.h>

#include "agents/common/DZpmApiDL.h"
#include "agents/common/DZpmApiStatus.h"
#include "agents/common/QELCTrace.h"
#include "agents/oracle/common/orcBlock.h"
#include "agents/oracle/common/orcObj.h"
#include "agents/oracle/common/qeloApiCalls.h"
#include "agents/oracle/common/qeloErrorLog.h"
#include "agents/oracle/common/qeloInit.h"
#include "agents/oracle/common/qeloObjName.h"
#include "agents/oracle/common/qeloPswdFile.h"
#include "common/thrd/ScopedLock.h"
#include "common/ut/utSecret.h"
#include "qeloMessages.h"

namespace {

const char kAppType[] = "QEL Oracle SUN";
const int kInitCalls = 5;  // session start calls while the server answers -50

}  // namespace

bool qeloSbt11Find(qeloSbt11Entry *out) {
    out->entry = nullptr;
    out->ctx = nullptr;
    int i = SearchOrcBlock(1);
    if (i < 0) return false;
    if (pOrcBlock[i].orcCtxP == nullptr) {
        qeloLogApiRc(0, ZPM_RC_INVALID_HANDLE);
        return false;
    }
    out->entry = &pOrcBlock[i];
    out->ctx = pOrcBlock[i].orcCtxP;
    return true;
}

qeloSbt11Piece qeloSbt11PieceOf(const orcBlock_t *entry) {
    ScopedLock l(&orcMutex);
    return {entry->blkSize, entry->state};
}

void qeloSbt11SetNode(const orcBlock_t *entry) {
    // setenv keeps its own copy: no buffer has to outlive the call.
    setenv("ZPMO_NODE", entry->nodeName, 1);
}

int qeloSbt11Fail(bserc *se, int32_t oer, int32_t rc) {
    se->oer = oer;
    se->rc = rc;
    QEL_TRACE(TR_ORCLEVEL0, " version 1.1 call failed: error record %d, %d\n\n", oer, rc);
    return -1;
}

int qeloSbt11FailAndCleanUp(bserc *se, int32_t oer, int32_t rc, orcObj_t *ctx) {
    qeloSbt11Fail(se, oer, rc);
    qeloCleanUp(ctx);
    return -1;
}

short Query_SessOptions(unsigned int handle) {
    optStruct opts;
    memset(&opts, 0, sizeof opts);
    short rc = gZpmApiObjP->dzpmQuerySessOptions(ZpmApiStatusObjP, handle, &opts);
    if (rc != 0) qeloLogApiRc(0, rc);
    return rc;
}

short ozpmSess(bserc *se, orcObj_t *ctx) {
    static const char fn[] = "ozpmSess()";
    QEL_TRACE(TR_ORCLEVEL1, " %s: Enter\n", fn);
    int i = SearchOrcBlock(0);
    if (i >= 0 && pOrcBlock[i].zpmHandle != 0) {
        // The session of a written piece, kept by its close: it ends here
        // rather than being left open under the new one.
        qeloApiTerminate(pOrcBlock[i].zpmHandle);
        InsertOrcHandle(0);
    }
    ctx->zpmHandle = 0;

    utSecret<char[qeloPswdBuf]> pswd;
    const bool generate = ctx->bUsePwGenerate != 0;
    if (!generate) {
        short rc = psqeloReadPswd(pswd.get(), ctx);
        if (rc != 0) {
            qeloSbt11Fail(se, 7011, rc);
            return rc;
        }
    }
    // In generate mode the API keeps the password: no node, no owner, no
    // password, and an options text that is not empty, as the session start
    // of the other calls does.
    char blank[] = " ";
    zpmApiVersion ver = {7, 1, 3};
    unsigned int handle = 0;
    short rc = 0;
    {
        ScopedLock l(&orcMutex);
        for (int call = 1; call <= kInitCalls; ++call) {
            rc = gZpmApiObjP->dzpmInit(
                ZpmApiStatusObjP, &handle, &ver, generate ? nullptr : ORC_OPT(ctx, OPT_QELO_NODE),
                generate ? nullptr : ORC_OPT(ctx, OPT_QELO_OWNER), pswd.get(),
                const_cast<char *>(kAppType), ORC_OPT(ctx, OPT_ZPMI_ORC_CONFIG),
                generate ? blank : nullptr);
            if (rc != ZPM_RC_SERVER_DOWN) break;
        }
        pswd.wipe();
    }
    if (rc != 0) {
        qeloLogApiRc(0, rc);
        qeloSbt11Fail(se, 7009, rc);
        return rc;
    }
    InsertOrcHandle(handle);
    ctx->zpmHandle = handle;
    rc = Query_SessOptions(handle);
    // The call fails: the record names the session start, whose session the
    // caller's clean-up ends.
    if (rc != 0) qeloSbt11Fail(se, 7009, rc);
    QEL_TRACE(TR_ORCLEVEL1, " %s: Exit - handle = %u, rc = %d\n\n", fn, handle, rc);
    return rc;
}

short qeloSbt11Lookup(unsigned int handle, const orcObj_t *ctx, const char *piece,
                      S_zpmObjName *name, unsigned int *copyGroup, char *mcName,
                      dsStruct64_t *objId) {
    if (psfillObjName(piece, ORC_OPT(ctx, OPT_QELO_FS), name) != 0) {
        qeloLogApiRc(0, ZPM_RC_NAME_TOO_LONG);
        return ZPM_RC_NAME_TOO_LONG;
    }
    short rc = queryObj(handle, name, ORC_OPT(ctx, OPT_QELO_OWNER), copyGroup, mcName, objId, 1);
    if (rc == qeloObjAmbiguous) {
        // None of them is known to be the piece.
        qeloReportMsg(nullptr, MSG_OBJECT_EXISTS, name->fs, name->hl, name->ll);
        return MSG_OBJECT_EXISTS;
    }
    return rc;
}
