// The utilities' start-up, session close and exit status.
#include "agents/oracle/utility/qeloUtilStart.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <new>

#include "agents/common/QELCTrace.h"
#include "agents/common/unx/psConsole.h"
#include "agents/oracle/common/orcBlock.h"
#include "agents/oracle/common/qeloApiCalls.h"
#include "agents/oracle/common/qeloErrorLog.h"
#include "agents/oracle/common/qeloInit.h"
#include "agents/oracle/common/qeloOptions.h"
#include "common/nls/nlsMessage.h"
#include "common/nls/nlsObject.h"
#include "common/thrd/pkMutex.h"
#include "qeloMessages.h"
#include "qelo_build_config.h"

namespace {

// Brings a utility from its command line to a loaded API, and takes it down again with an exit
// status. qeloStartUtility fills the run's records step by step; once the trace object exists, a
// failing step leaves through endRun, which closes the message system before deleting that object.
// A successful start must be paired with qeloEndUtility, which does the same and maps the result
// code. The trace object is global, so nothing may trace through it after qeloEndTrace.
const char kMain[] = "main()";
// Its sizeof counts the terminator, which gives optFileEnv room for the prefix, the path and the
// closing zero.
const char kEnvName[] = "QELO_OPTFILE=";

// The process environment keeps pointing at this entry until the process
// ends; it holds any path the command line accepts.
char optFileEnv[sizeof kEnvName + QELO_CLI_PATH_SIZE];

// The catalogue of the directory ZPMI_ORC_DIR names did not open, and the
// message system went with it: the installation directory's catalogue says
// why the run stops, after the message system's own warning.
void reportCatalogueStop(const orcObj_t *ctx, int rc) {
    nlsOutRoutine_t routines[NLS_NUM_SEVERITIES] = {};
    if (newNlsGlobalObject(routines, 1) == nullptr) return;
    setNlsGlobalObjectMsgPrefix("KWU");
    if (qeloStartInstallCatalogue() != 0) return;
    nlprintf(MSG_BLANK_LINE);
    nlprintf(MSG_CATALOGUE_NOT_OPENED, ORC_OPT(ctx, OPT_ZPMI_ORC_DIR), rc);
    nlprintf(MSG_BLANK_LINE);
}

// A failure after the trace object exists.
int endRun(orcObj_t *ctx, int code) {
    closeSess(ctx);
    qeloEndTrace();
    return code;
}

}  // namespace

qeloUtilityRun::qeloUtilityRun() {
    memset(&ctx, 0, sizeof ctx);
    memset(&commands, 0, sizeof commands);
    memset(&options, 0, sizeof options);
}

// 300 has low bits of 44 and passes through, whereas 512 has none and becomes 255.
int qeloExitStatus(int code) {
    if (code == 0) return 0;
    return (code & 0xff) != 0 ? code : QELO_EXIT_OTHER_FAILURE;
}

void qeloPrintBanner(void) {
    nlprintf(MSG_BANNER, 7, 1, 3, 1, 0, QELO_BUILD_DATE_TEXT, QELO_BUILD_TIME_TEXT);
}

void qeloEndTrace(void) {
    delete trcClass;
    // Clearing the pointer makes a second call harmless, since deleting null does nothing.
    trcClass = nullptr;
}

int qeloEndUtility(orcObj_t *ctx, int rc) {
    closeSess(ctx);
    if (rc == 0) QEL_TRACE(TR_ORCLEVEL1, " %s: Exit - OK\n\n", kMain);
    qeloEndTrace();
    return qeloExitStatus(rc);
}

void closeSess(orcObj_t *ctx) {
    QEL_TRACE(TR_ORCLEVEL1, " %s: Enter\n", "closeSess()");
    qeloTellErrorLogDetours(false);
    nlterm();
    destroyNlsGlobalObject();
    // The API is cleaned up only when the context reached the ready state, so early failures can
    // call this too.
    if (ctx != nullptr && ctx->state == ORC_STATE_READY) qeloApiCleanUp();
    QEL_TRACE(TR_ORCLEVEL1, " %s: Exit - OK\n\n", "closeSess()");
}

int qeloStartUtility(int argc, char **argv, qeloUtilityRun *run, void (*help)(void)) {
    orcObj_t *ctx = &run->ctx;
    qeloCommandsInfo_t *commands = &run->commands;
    qeloOptionsInfo_t *options = &run->options;
    psMutexInit(&orcMutex);
    psMutexInit(&initMutex);

    nlsOutRoutine_t routines[NLS_NUM_SEVERITIES] = {};
    if (newNlsGlobalObject(routines, 1) == nullptr) {
        char text[] = "newNlsGlobalObject() failed.  No memory left.\n";
        psNonNlsErrorMsg(text);
        return QELO_RC_OPTFILE;
    }
    setNlsGlobalObjectMsgPrefix("KWU");
    qeloTellErrorLogDetours(true);

    // The result is kept and reported further down, once the options and the catalogue are in
    // place.
    const short parsed = qeloParseCmdLine(argc, argv, commands, options);
    psClearScrn();
    // No banner for help or a parse error, because the help text that follows prints its own.
    if (parsed == 0 && !commands->flag[QELO_CMD_HELP]) qeloPrintBanner();

    if (options->optFile[0] != '\0') {
        snprintf(optFileEnv, sizeof optFileEnv, "%s%s", kEnvName, options->optFile);
        // putenv stores the pointer and not a copy, so the entry must lie in static storage. It
        // has to be set before qeloSetOptions runs.
        if (putenv(optFileEnv) != 0) {
            nlprintf(MSG_NO_MEMORY);
            closeSess(ctx);
            return -1;
        }
    }

    trcClass = new (std::nothrow) QELCTrace();
    if (trcClass == nullptr) {
        char text[100];
        snprintf(text, sizeof text, " %s: Error - Could not initialize Trace Object.", kMain);
        psNonNlsErrorMsg(text);
        closeSess(ctx);
        return -1;
    }

    int rc = qeloSetOptions(ctx);
    if (rc != 0) {
        // Help is still shown when the options file is bad, though the run then ends with the
        // failure's code.
        if (commands->flag[QELO_CMD_HELP]) help();
        nlprintf(MSG_BLANK_LINE);
        nlprintf(MSG_OPTIONS_FILE_BAD);
        nlprintf(MSG_BLANK_LINE);
        return endRun(ctx, rc);
    }
    ctx->cliType = ctCLUtlAppl;
    rc = callNlinit(ctx);
    if (rc != 0) {
        reportCatalogueStop(ctx, rc);
        return endRun(ctx, rc);
    }
    qeloInitTrace(ctx);

    if (parsed != 0) {
        help();
        qeloPrintError(parsed, argc > 1 ? argv[1] : nullptr);
        return endRun(ctx, parsed);
    }

    if (qeloApiCreate() != 0) {
        nlprintf(MSG_NO_MEMORY);
        return endRun(ctx, MSG_NO_MEMORY);
    }
    rc = qeloApiLoad();
    if (rc != 0) {
        nlprintf(MSG_API_NOT_LOADED);
        return endRun(ctx, rc);
    }
    rc = psDoZpmSetUp(ctx);
    // Tested apart from rc, so a text left by a successful set-up is shown as well.
    if (ctx->errText[0] != '\0') {
        nlprintf(MSG_BLANK_LINE);
        nlprintf(MSG_TEXT_LINE, ctx->errText);
    }
    if (rc != 0) return endRun(ctx, rc);
    qeloTraceHeaderInfo(ctx);
    return 0;
}
