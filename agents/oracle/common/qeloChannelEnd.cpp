// Channel end.
#include "agents/oracle/common/qeloChannelEnd.h"

#include "agents/common/QELCTrace.h"
#include "agents/oracle/common/RMANTrace.h"
#include "agents/oracle/common/orcObj.h"
#include "agents/oracle/common/qeloErrorLog.h"
#include "agents/oracle/common/qeloInfoList.h"
#include "agents/oracle/common/qeloInit.h"
#include "agents/oracle/common/qeloPieceCall.h"
#include "agents/oracle/common/qeloSession.h"

int qeloSbtEnd(orcObj_t *ctx) {
    static const char fn[] = "sbtend()";
    RMAN_TRACE(RMAN_TR_FLOW, " %s: Enter \n", fn);
    QEL_TRACE(TR_ORCLEVEL1, " %s: Enter\n", fn);
    if (!ctx) {
        // Without a context there is no session to end; the process-wide
        // state is released all the same.
        qeloReportNullCtx(fn);
        qeloCleanUp(nullptr);
        return -1;
    }
    // Every path that ends a session clears the handle, so a handle left
    // here is a session still open.
    qeloEndSession(ctx);
    ctx->state = ORC_STATE_CLOSED;
    qeloFreeInfoList(ctx);
    qeloTestChannelEnd(ctx);
    ctx->zpmHandle = 0;
    qeloCleanUp(ctx);
    return 0;
}
