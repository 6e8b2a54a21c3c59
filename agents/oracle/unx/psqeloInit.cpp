// psqeloInit.cpp - process-wide set-up of every sbtinit and the server
// API environment set-up (also run by the utilities), with its older form
// CallzpmSetUp.
#include "agents/oracle/unx/psqeloInit.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "agents/common/QELCTrace.h"
#include "agents/common/agtMemory.h"
#include "agents/oracle/common/orcBlock.h"
#include "agents/oracle/common/qeloApiCalls.h"
#include "agents/oracle/common/qeloErrorLog.h"
#include "agents/oracle/common/qeloProcessState.h"
#include "agents/oracle/common/qeloText.h"
#include "common/thrd/pkMutex.h"
#include "qeloMessages.h"
#include "qelo_build_config.h"

namespace {

// Prepares the state that the server API needs: psqeloInit resets the process-wide flags and
// locks, while psDoZpmSetUp and the older CallzpmSetUp build the API environment from the options
// in an orcObj_t. Both set-up paths fill their request through FillEnvSetUp. psDoZpmSetUp also
// asks the API how passwords are obtained and may build the environment a second time. The flag
// here remembers across calls that the locks exist.
bool mutexesCreated = false;

// Hands rc back after logging its text, so that a caller can report and return in one statement.
int16_t setUpFailed(orcObj_t *ctx, int16_t rc) {
    qeloApiRcTextPlain(ctx->zpmHandle, rc, ctx->errText, sizeof ctx->errText);
    qeloErrorMsg(ctx->errText);
    return rc;
}

}  // namespace

// Zeroes the whole structure first, so fields not named here go to the API as 0. Only the argv
// pointer is stored, so the array must outlive the set-up call.
void FillEnvSetUp(S_envSetUp *env, const orcObj_t *ctx, char **argv) {
    memset(env, 0, sizeof *env);
    env->stVersion = envSetUpVersion;
    qeloCopyText(env->zpmiDir, sizeof env->zpmiDir, ORC_OPT(ctx, OPT_ZPMI_DIR));
    qeloCopyText(env->zpmiConfig, sizeof env->zpmiConfig, ORC_OPT(ctx, OPT_ZPMI_ORC_CONFIG));
    qeloCopyText(env->zpmiLog, sizeof env->zpmiLog, ORC_OPT(ctx, OPT_ZPMI_LOG));
    env->argv = argv;
    qeloCopyText(env->logName, sizeof env->logName, QELO_ERRORLOG_NAME);
    env->inclExclCaseSensitive = 0;
}

int CallzpmSetUp(orcObj_t *ctx) {
    static const char fn[] = "CallzpmSetUp()";
    QEL_TRACE(TR_ORCLEVEL1, " %s: Enter\n", fn);
    AgtPtr<S_envSetUp> env = AGT_OWN(S_envSetUp, AGT_MALLOC(sizeof(S_envSetUp)));
    if (!env) {
        qeloReportMsg(ctx, MSG_NO_MEMORY);
        return MSG_NO_MEMORY;
    }
    FillEnvSetUp(env.get(), ctx, nullptr);
    if (pOrcBlock == nullptr) {
        int rc = InitOrcBlock();
        if (rc != 0) {
            if (rc != -1) qeloReportMsg(ctx, rc);
            QEL_TRACE(TR_ORCLEVEL0, " %s: Exit - block table, rc = %d\n\n", fn, rc);
            return -1;
        }
    }
    int16_t rc = qeloApiSetUp(env.get());
    if (rc != 0) {
        char text[1025] = "";
        qeloApiRcTextPlain(0, rc, text, sizeof text);
        qeloErrorMsg(text);
        QEL_TRACE(TR_ORCLEVEL0, " %s: Exit - zpmSetUp() rc = %d\n\n", fn, rc);
        return -1;
    }
    QEL_TRACE(TR_ORCLEVEL1, " %s: Exit - OK\n\n", fn);
    return 0;
}

int psqeloInit(void) {
    oracleThrdCtr = 0;
    bZpmSetUp = 0;
    bNlsSetUp = 0;
    // Locks from an earlier call are destroyed before they are initialised again; on the first
    // call there is nothing to destroy.
    if (mutexesCreated) {  // a new channel after sbtend: fresh locks
        psMutexDestroy(&orcMutex);
        psMutexDestroy(&initMutex);
    }
    psMutexInit(&orcMutex);
    psMutexInit(&initMutex);
    mutexesCreated = true;
    return 0;
}

int psDoZpmSetUp(orcObj_t *ctx) {
    QEL_TRACE(TR_ORCLEVEL1, " %s: Enter\n", "psDoZpmSetUp()");
    ctx->bUsePwGenerate = 1;

    char tmpName[] = QELO_TMP_PREFIX "XXXXXX";
    int fd = mkstemp(tmpName);
    if (fd < 0) {
        int err = errno;
        qeloReportMsg(nullptr, MSG_TEMP_FILE_FAILED);
        return err;
    }
    // The mode is set on the open descriptor, never again through the path.
    if (fchmod(fd, 0700) != 0) {
        int err = errno;
        close(fd);
        remove(tmpName);
        return err;
    }
    close(fd);
    char *argv[2] = {tmpName, nullptr};
    S_envSetUp env;
    FillEnvSetUp(&env, ctx, argv);
    int16_t rc = qeloApiSetUp(&env);
    if (rc != 0) {
        setUpFailed(ctx, rc);
        remove(tmpName);
        return rc;
    }
    ctx->state = ORC_STATE_READY;
    remove(tmpName);

    optStruct opt;
    memset(&opt, 0, sizeof opt);
    rc = qeloApiQueryCliOptions(&opt);
    if (rc != 0) {
        QEL_TRACE(TR_ORCLEVEL0, " %s: zpmQueryCliOptions() rc = %d\n", "psDoZpmSetUp()", rc);
        // The start-up fails: the environment made above is not left behind.
        qeloApiCleanUp();
        ctx->state = 0;
        return rc;
    }
    if (opt.passwordAccess == ZPM_PASSWD_PROMPT) {
        ctx->bUsePwGenerate = 0;
        qeloApiCleanUp();
        ctx->state = 0;
        FillEnvSetUp(&env, ctx, nullptr);
        rc = qeloApiSetUp(&env);
        if (rc != 0) return setUpFailed(ctx, rc);
        ctx->state = ORC_STATE_READY;
    } else if (ORC_OPT(ctx, OPT_QELO_NODE)[0] != '\0' || ORC_OPT(ctx, OPT_QELO_OWNER)[0] != '\0' ||
               ORC_OPT(ctx, OPT_QELO_PSWDPATH)[0] != '\0') {
        qeloReportMsg(ctx, MSG_PSWD_GENERATED_IGNORED);
        ORC_OPT(ctx, OPT_QELO_NODE)[0] = '\0';
        ORC_OPT(ctx, OPT_QELO_OWNER)[0] = '\0';
        ORC_OPT(ctx, OPT_QELO_PSWDPATH)[0] = '\0';
    }
    QEL_TRACE(TR_ORCLEVEL1, " %s: Exit - OK\n\n", "psDoZpmSetUp()");
    return 0;
}
