// qeloconf: shows how QEL for Oracle is set up (environment, client and
// session options, session information, versions) and changes the node's
// password. One command per run; the exit status is 0 or the failing
// step's code (see qeloExitStatus).
#include <string.h>

#include "agents/common/QELCTrace.h"
#include "agents/oracle/common/orcObj.h"
#include "agents/oracle/utility/qeloCmdLine.h"
#include "agents/oracle/utility/qeloPassWord.h"
#include "agents/oracle/utility/qeloShow.h"
#include "agents/oracle/utility/qeloUtilStart.h"
#include "common/nls/nlsMessage.h"

namespace {

const char kMain[] = "main()";

void utConfHelp(void) {
    nlprintf(131);
    qeloPrintBanner();
    nlprintf(2583);
    nlprintf(131);
    nlprintf(2584);
    nlprintf(131);
    nlprintf(2585);
    nlprintf(131);
    nlprintf(131);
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

int endRun(orcObj_t *ctx, int rc) {
    closeSess(ctx);
    if (rc == 0) QEL_TRACE(TR_ORCLEVEL1, " %s: Exit - OK\n\n", kMain);
    qeloEndTrace();
    return qeloExitStatus(rc);
}

}  // namespace

int main(int argc, char **argv) {
    orcObj_t ctx;
    memset(&ctx, 0, sizeof ctx);
    qeloCommandsInfo_t commands;
    memset(&commands, 0, sizeof commands);
    qeloOptionsInfo_t options;
    memset(&options, 0, sizeof options);

    int rc = qeloStartUtility(argc, argv, &ctx, &commands, &options, utConfHelp);
    if (rc != 0) return qeloExitStatus(rc);

    for (const auto &c : kShowCommands) {
        if (!commands.flag[c.code]) continue;
        rc = c.run(&ctx, options);
        if (rc != 0)
            QEL_TRACE(TR_ORCLEVEL0, " %s: Exit - qeloShowEnv() failed. rc = %d\n\n", kMain, rc);
        return endRun(&ctx, rc);
    }
    if (commands.flag[QELO_CMD_PASSWORD]) {
        rc = psqeloPassWord(&ctx);
        if (rc != 0)
            QEL_TRACE(TR_ORCLEVEL0, " %s: Exit - psqeloPassWord() failed. rc = %d\n\n", kMain, rc);
        return endRun(&ctx, rc);
    }
    if (commands.flag[QELO_CMD_HELP]) {
        utConfHelp();
        return endRun(&ctx, 0);
    }
    // SYNCdb, DELETE or Query: a command of qelosync, which this program
    // does not carry out; the run fails.
    nlprintf(131);
    nlprintf(102);
    nlprintf(131);
    utConfHelp();
    QEL_TRACE(TR_ORCLEVEL0, " %s: Exit - not a command of this program\n\n", kMain);
    return endRun(&ctx, QELO_PARSE_BAD_COMMAND);
}
