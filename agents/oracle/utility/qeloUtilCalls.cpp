// Server calls of the utilities' commands and their failure texts.
#include "agents/oracle/utility/qeloUtilCalls.h"

#include <stdlib.h>
#include <string.h>

#include "agents/common/DZpmApiDL.h"
#include "agents/common/DZpmApiStatus.h"
#include "agents/common/QELCTrace.h"
#include "agents/oracle/common/qeloApiCalls.h"
#include "agents/oracle/common/qeloErrorLog.h"
#include "agents/oracle/common/qeloSession.h"
#include "agents/oracle/common/qeloText.h"
#include "common/nls/nlsMessage.h"
#include "qeloMessages.h"

// Turns a failing server call into text for the user: the API's words for a code go into the error
// log and, in most paths, onto the screen. qeloReportApiFailure builds on qeloTakeApiText, and
// qeloCommandSession on qeloTakeSessionText, which reads the context's error text instead. Callers
// supply buffers of QELO_API_TEXT_SIZE bytes.
void qeloTakeApiText(const orcObj_t *ctx, short rc, char *text) {
    qeloApiRcTextPlain(ctx->zpmHandle, rc, text, QELO_API_TEXT_SIZE);
    qeloErrorMsg(text);
}

// The text is copied out before the session ends, so the caller's copy does not depend on what
// ending does to the context.
void qeloTakeSessionText(orcObj_t *ctx, char *text) {
    qeloCopyText(text, QELO_API_TEXT_SIZE, ctx->errText);
    // A start that failed at the session information leaves its session open.
    qeloEndSession(ctx);
}

void qeloShowAndLogMsg(int msgNum) {
    nlprintf(msgNum);
    nlsText text = qeloFormatMsg(msgNum);
    if (!text) return;
    size_t len = text.length();
    // Cuts a single final line feed from the log's copy; the screen has already received the
    // message unchanged.
    if (len > 0 && text.get()[len - 1] == '\n') text.get()[len - 1] = '\0';
    qeloErrorMsg(text.get());
}

void qeloReportApiFailure(const orcObj_t *ctx, short rc) {
    char text[QELO_API_TEXT_SIZE];
    qeloTakeApiText(ctx, rc, text);
    nlprintf(MSG_BLANK_LINE);
    nlprintf(MSG_TEXT_LINE, text);
}

short qeloCommandSession(orcObj_t *ctx, const char *fn) {
    short rc = qeloSession(ctx);
    if (rc == 0) return 0;
    QEL_TRACE(TR_ORCLEVEL0, " %s: qeloSession() failed rc = %d\n", fn, rc);
    char text[QELO_API_TEXT_SIZE];
    qeloTakeSessionText(ctx, text);
    nlprintf(MSG_BLANK_LINE);
    nlprintf(MSG_TEXT_LINE, text);
    return rc;
}

short qeloCommandSessInfo(orcObj_t *ctx, const char *fn, ApiSessInfo *info) {
    memset(info, 0, sizeof *info);
    info->stVersion = ApiSessInfoVersion;
    QEL_TRACE(TR_ORCLEVEL2, " %s: Calling ZPMQUERYSESSINFO().\n", fn);
    short rc = gZpmApiObjP->dzpmQuerySessInfo(ZpmApiStatusObjP, ctx->zpmHandle, info);
    if (rc == 0) return 0;
    QEL_TRACE(TR_ORCLEVEL0, " %s: ZPMQUERYSESSINFO() failed rc = %d\n", fn, rc);
    qeloReportApiFailure(ctx, rc);
    // Clears whatever a failed call may have filled in, so callers never read half an answer.
    memset(info, 0, sizeof *info);
    return rc;
}
