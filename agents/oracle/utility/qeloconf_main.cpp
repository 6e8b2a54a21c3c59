// qeloconf: shows how QEL for Oracle is set up (environment, client and
// session options, session information, versions) and changes the node's
// password. One command per run; the exit status is 0 or the failing
// step's code (see qeloExitStatus).

#include "agents/common/QELCTrace.h"
#include "agents/oracle/common/orcObj.h"
#include "agents/oracle/utility/qeloCmdLine.h"
#include "agents/oracle/utility/qeloPassWord.h"
#include "agents/oracle/utility/qeloShow.h"
#include "agents/oracle/utility/qeloUtilStart.h"
#include "common/nls/nlsMessage.h"
#include "qeloMessages.h"

namespace {

const char kMain[] = "main()";

void utConfHelp(void) {
    nlprintf(MSG_BLANK_LINE);
    qeloPrintBanner();
    nlprintf(MSG_CONF_HELP_USAGE);
    nlprintf(MSG_BLANK_LINE);
    nlprintf(MSG_CONF_HELP_COMMANDS);
    nlprintf(MSG_BLANK_LINE);
    nlprintf(MSG_CONF_HELP_OPTIONS);
    nlprintf(MSG_BLANK_LINE);
    nlprintf(MSG_BLANK_LINE);
}

typedef short (*showCommand_t)(orcObj_t *, qeloOptionsInfo_t &);

// The show commands in the order their flags are tested.
const struct {
    int code;
    showCommand_t run;
} kShowCommands[] = {
    {QELO_CMD_SHOWENVIRONMENT, qeloShowEnv},      {QELO_CMD_SHOWCLIOPTIONS, qeloShowCliOpts},
    {QELO_CMD_SHOWSESSOPTIONS, qeloShowSessOpts}, {QELO_CMD_SHOWSESSINFO, qeloShowSessInfo},
    {QELO_CMD_SHOWVERSIONS, qeloShowVersions},
};

}  // namespace

int main(int argc, char **argv) {
    qeloUtilityRun run;
    orcObj_t &ctx = run.ctx;
    const qeloCommandsInfo_t &commands = run.commands;
    int rc = qeloStartUtility(argc, argv, &run, utConfHelp);
    if (rc != 0) return qeloExitStatus(rc);

    for (const auto &c : kShowCommands) {
        if (!commands.flag[c.code]) continue;
        rc = c.run(&ctx, run.options);
        if (rc != 0)
            QEL_TRACE(TR_ORCLEVEL0, " %s: Exit - qeloShowEnv() failed. rc = %d\n\n", kMain, rc);
        return qeloEndUtility(&ctx, rc);
    }
    if (commands.flag[QELO_CMD_PASSWORD]) {
        rc = psqeloPassWord(&ctx);
        if (rc != 0)
            QEL_TRACE(TR_ORCLEVEL0, " %s: Exit - psqeloPassWord() failed. rc = %d\n\n", kMain, rc);
        return qeloEndUtility(&ctx, rc);
    }
    if (commands.flag[QELO_CMD_HELP]) {
        utConfHelp();
        return qeloEndUtility(&ctx, 0);
    }
    // SYNCdb, DELETE or Query: a command of qelosync, which this program
    // does not carry out; the run fails.
    nlprintf(MSG_BLANK_LINE);
    nlprintf(MSG_BAD_COMMAND);
    nlprintf(MSG_BLANK_LINE);
    utConfHelp();
    QEL_TRACE(TR_ORCLEVEL0, " %s: Exit - not a command of this program\n\n", kMain);
    return qeloEndUtility(&ctx, QELO_PARSE_BAD_COMMAND);
}
