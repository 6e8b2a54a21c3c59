// SHOWCLIOPTIONS and SHOWSESSOPTIONS: the API's options record, without a
// session and of a session, in ten paged lines.
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "agents/common/DZpmApiDL.h"
#include "agents/common/DZpmApiStatus.h"
#include "agents/common/QELCTrace.h"
#include "agents/common/utConsole.h"
#include "agents/oracle/common/qeloSession.h"
#include "agents/oracle/utility/qeloShow.h"
#include "agents/oracle/utility/qeloUtilCalls.h"
#include "common/nls/nlsMessage.h"
#include "qeloMessages.h"

namespace {

// Prints the API's options record through the console pager, either as the client has it or as a
// session reports it. Both commands zero a record, let the API fill it and hand it to
// printOptions, which differs between them only in the title. The session variant must start a
// session before its query and end it on every path after that. Failed queries share queryFailed,
// while a session that does not start has its own text, printed directly.
const unsigned kFirstLine = 4;  // the page already holds the banner

// One paged line, formatted.
__attribute__((format(printf, 2, 3))) void pagedLine(unsigned *lines, const char *fmt, ...) {
    char line[1400];
    va_list args;
    va_start(args, fmt);
    vsnprintf(line, sizeof line, fmt, args);
    va_end(args);
    printMsgToScreen(lines, MSG_TEXT, line);
}

void printOptions(const char *title, const optStruct &o) {
    // Starts afresh for each listing and is then used for the title and the nine values.
    unsigned lines = kFirstLine;
    pagedLine(&lines, "%s", title);
    pagedLine(&lines, "   zpmiDir        = %s", o.zpmiDir);
    pagedLine(&lines, "   zpmiConfig     = %s", o.zpmiConfig);
    pagedLine(&lines, "   serverName     = %s", o.serverName);
    // The method is shown as the API's number, unlike SHOWENVIRONMENT, which turns it into a name.
    pagedLine(&lines, "   commMethod     = %d", o.commMethod);
    pagedLine(&lines, "   serverAddress  = %s", o.serverAddress);
    pagedLine(&lines, "   nodeName       = %s", o.nodeName);
    pagedLine(&lines, "   compression    = %d", o.compression);
    pagedLine(&lines, "   compressalways = %d", o.compressalways);
    pagedLine(&lines, "   passwordAccess = %d", o.passwordAccess);
}

// A failed options query: its text on the screen and in the error log.
short queryFailed(orcObj_t *ctx, const char *fn, short rc) {
    // The code comes back unchanged, so a caller can report and return in one statement.
    qeloReportApiFailure(ctx, rc);
    QEL_TRACE(TR_ORCLEVEL0, " %s: Exit - options query failed rc = %d\n\n", fn, rc);
    return rc;
}

}  // namespace

short qeloShowCliOpts(orcObj_t *ctx, qeloOptionsInfo_t &options) {
    static const char fn[] = "qeloShowCliOpts()";
    (void)options;
    QEL_TRACE(TR_ORCLEVEL1, " %s: Enter\n", fn);
    optStruct o;
    memset(&o, 0, sizeof o);
    // A zeroed record would pass for the options: a failure is reported.
    short rc = gZpmApiObjP->dzpmQueryCliOptions(ZpmApiStatusObjP, &o);
    if (rc != 0) return queryFailed(ctx, fn, rc);
    printOptions("RVK CLIENT OPTIONS:", o);
    QEL_TRACE(TR_ORCLEVEL1, " %s: Exit - OK\n\n", fn);
    return 0;
}

short qeloShowSessOpts(orcObj_t *ctx, qeloOptionsInfo_t &options) {
    static const char fn[] = "qeloShowSessOpts()";
    (void)options;
    QEL_TRACE(TR_ORCLEVEL1, " %s: Enter\n", fn);
    char text[QELO_API_TEXT_SIZE];
    short rc = qeloSession(ctx);
    if (rc != 0) {
        QEL_TRACE(TR_ORCLEVEL0, " %s: qeloSession() failed rc = %d\n", fn, rc);
        qeloTakeSessionText(ctx, text);
        nlprintf(MSG_TEXT_LINE, text);
        nlprintf(MSG_BLANK_LINE);
        return rc;
    }
    optStruct o;
    memset(&o, 0, sizeof o);
    rc = gZpmApiObjP->dzpmQuerySessOptions(ZpmApiStatusObjP, ctx->zpmHandle, &o);
    if (rc != 0) {
        queryFailed(ctx, fn, rc);
        qeloEndSession(ctx);
        return rc;
    }
    printOptions("RVK SESSION OPTIONS:", o);
    QEL_TRACE(TR_ORCLEVEL2, " %s: Calling ZPMTERMINATE().\n", fn);
    qeloEndSession(ctx);
    QEL_TRACE(TR_ORCLEVEL1, " %s: Exit - OK\n\n", fn);
    return 0;
}
