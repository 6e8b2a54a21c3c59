// qelosync: lists and deletes the node's backup objects on the Vaultrix
// server, and offers for deletion the objects that no RMAN catalogue knows
// any more. One command per run; the exit status is 0 or the failing
// step's code (see qeloExitStatus): leaving the pick list is 300, which
// shows as 44. A signal held while the SQL tool ran ends the process once
// the run has ended (see qeloSyncToolRun.h).
#include <string.h>

#include "agents/common/QELCTrace.h"
#include "agents/oracle/common/orcObj.h"
#include "agents/oracle/common/qeloSession.h"
#include "agents/oracle/utility/qeloCmdLine.h"
#include "agents/oracle/utility/qeloSyncCatalog.h"
#include "agents/oracle/utility/qeloSyncDates.h"
#include "agents/oracle/utility/qeloSyncObjects.h"
#include "agents/oracle/utility/qeloSyncToolRun.h"
#include "agents/oracle/utility/qeloUtilCalls.h"
#include "agents/oracle/utility/qeloUtilStart.h"
#include "common/nls/nlsMessage.h"
#include "qeloMessages.h"

namespace {

const char kMain[] = "main()";

void utSyncHelp(void) {
    nlprintf(MSG_BLANK_LINE);
    qeloPrintBanner();
    nlprintf(MSG_SYNC_HELP_USAGE);
    nlprintf(MSG_BLANK_LINE);
    nlprintf(MSG_SYNC_HELP_COMMANDS);
    nlprintf(MSG_BLANK_LINE);
    nlprintf(MSG_SYNC_HELP_OPTIONS);
    nlprintf(MSG_BLANK_LINE);
    nlprintf(MSG_BLANK_LINE);
}

// One command in its own server session, on the date range asked for. A
// session that does not start shows the start's text alone, then ends the
// block.
short qeloProcessCommand(orcObj_t *ctx, qeloOptionsInfo_t &options, qeloCommandsInfo_t commands) {
    static const char fn[] = "qeloProcessCommand()";
    nfDate fromDate, toDate;
    memset(&fromDate, 0, sizeof fromDate);
    memset(&toDate, 0, sizeof toDate);
    short rc = qeloSession(ctx);
    if (rc != 0) {
        QEL_TRACE(TR_ORCLEVEL0, " %s: qeloSession() failed rc = %d\n", fn, rc);
        char text[QELO_API_TEXT_SIZE];
        qeloTakeSessionText(ctx, text);
        nlprintf(MSG_TEXT_LINE, text);
        nlprintf(MSG_BLANK_LINE);
        return rc;
    }
    utGetDates(&fromDate, &toDate);
    if (commands.flag[QELO_CMD_SYNCDB])
        rc = utSyncRvkToRman(ctx, options, &toDate, &fromDate);
    else if (commands.flag[QELO_CMD_DELETE])
        rc = utDeleteFromRvk(ctx, options, &toDate, &fromDate);
    else if (commands.flag[QELO_CMD_QUERY])
        rc = utQueryRvk(ctx, options, &toDate, &fromDate);
    else
        rc = -1;
    qeloEndSession(ctx);
    return rc;
}

}  // namespace

int main(int argc, char **argv) {
    qeloUtilityRun run;
    orcObj_t &ctx = run.ctx;
    const qeloCommandsInfo_t &commands = run.commands;
    int rc = qeloStartUtility(argc, argv, &run, utSyncHelp);
    if (rc != 0) return qeloExitStatus(rc);

    if (commands.flag[QELO_CMD_SYNCDB] || commands.flag[QELO_CMD_DELETE] ||
        commands.flag[QELO_CMD_QUERY]) {
        rc = qeloProcessCommand(&ctx, run.options, commands);
        if (rc != 0)
            QEL_TRACE(TR_ORCLEVEL0, " %s: Exit - qeloProcessCommand() failed. rc = %d\n\n", kMain,
                      rc);
        const int status = qeloEndUtility(&ctx, rc);
        qeloSyncEndByHeldSignal();
        return status;
    }
    // A command of qeloconf, which this program does not carry out.
    if (!commands.flag[QELO_CMD_HELP]) {
        nlprintf(MSG_BLANK_LINE);
        nlprintf(MSG_BAD_COMMAND);
        nlprintf(MSG_BLANK_LINE);
    }
    utSyncHelp();
    return qeloEndUtility(&ctx, commands.flag[QELO_CMD_HELP] ? 0 : QELO_PARSE_BAD_COMMAND);
}
