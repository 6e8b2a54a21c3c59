// qeloEntry.cpp - the SBT entry frame: sbtinit's output list and function
// table, sbtinit2's context copy, sbtcommand, sbterror, qeloQueryVersion.
#include "agents/oracle/common/qeloEntry.h"

#include <stdlib.h>
#include <string.h>

#include "agents/common/QELCTrace.h"
#include "agents/oracle/common/RMANTrace.h"
#include "agents/oracle/common/orcBlock.h"
#include "agents/oracle/common/qeloErrorLog.h"
#include "agents/oracle/common/qeloInit.h"
#include "agents/oracle/common/qeloText.h"
#include "common/thrd/pkMutex.h"
#include "qeloMessages.h"

// Handles the start of RMAN's dialogue with the library and the calls that set options or fetch
// the last error. qeloSbtInit prepares the process and returns a list whose entries point at
// static storage here, including the function table filled by loadFuncPs. qeloSbtInit2 then copies
// a prepared context into RMAN's area and starts the RMAN trace with the file name kept by
// qeloSbtInit. qeloSbtCommand and qeloSbtError work on that context, while the trace settings and
// version numbers are shared by the whole process.
char traceFile[1025] = "";
char qeloDesc[513] = "";
sbtItem_t output[10];
sbt_mms_fptr funcPStruct;
uint64_t apivsn = 0x0200;
uint64_t traceLevel = 0;
uint64_t clientApiVsn = 0;
int32_t OpNotify = 0;
int bProxyLoaded = 0;

namespace {

// Values the output list points at.
uint64_t maxFileSize = 0;
// The size RMAN is told to reserve for a context. qeloSbtInit2 writes a whole orcObj_t into that
// area, so this must not be less than the structure's size.
uint64_t ctxSize = QELO_CTX_AREA_SIZE;
// One byte for each part of the version: 07, 01, 03, 00 is 7.1.3.0. The same version is written
// out in qeloSbtInit and qeloFillVersion, so the three have to change together.
uint64_t libVersion = 0x07010300;
uint64_t proxyFileLimit = 100;

}  // namespace

// Fills the table with the library's own entry points, then lets the proxy copy library add its
// functions. The result in bProxyLoaded later decides whether qeloSbtInit announces proxy copy at
// all.
void loadFuncPs(const sbt_mms_fptr *own) {
    QEL_TRACE(TR_PROXY1, " %s: Enter\n", "loadFuncPs()");
    memset(&funcPStruct, 0, sizeof funcPStruct);
    funcPStruct.sbtbackup = own->sbtbackup;
    funcPStruct.sbtclose2 = own->sbtclose2;
    funcPStruct.sbtcommand = own->sbtcommand;
    funcPStruct.sbtend = own->sbtend;
    funcPStruct.sbterror = own->sbterror;
    funcPStruct.sbtinfo2 = own->sbtinfo2;
    funcPStruct.sbtinit2 = own->sbtinit2;
    funcPStruct.sbtread2 = own->sbtread2;
    funcPStruct.sbtremove2 = own->sbtremove2;
    funcPStruct.sbtrestore = own->sbtrestore;
    funcPStruct.sbtwrite2 = own->sbtwrite2;
    char desc[513];
    memset(desc, 0, sizeof desc);
    bProxyLoaded = psLoadPCFunctions(&funcPStruct, desc) == 0;
    if (!bProxyLoaded) {
        // Treats the proxy members as an array starting at sbtpcbackup, so they must stay
        // adjacent, of one type and at the end of the table. Clearing them all means a load that
        // failed halfway leaves no usable-looking pointer behind.
        sbtpc_t *slots = &funcPStruct.sbtpcbackup;
        for (int i = 0; i < SBT_FPTR_SLOTS - SBT_FPTR_FIRST_PROXY; ++i) slots[i] = nullptr;
        QEL_TRACE(TR_PROXY2,
                  " %s: Proxy Copy library loading failed, assign sbtpc function with null\n",
                  "loadFuncPs()");
    } else {
        qeloAppendText(qeloDesc, sizeof qeloDesc, " ");
        qeloAppendText(qeloDesc, sizeof qeloDesc, desc);
    }
    QEL_TRACE(TR_PROXY1, " %s: Exit - OK\n\n", "loadFuncPs()");
}

int qeloSbtInit(bserc *se, sbtItem_t *in, sbtItem_t **out, const sbt_mms_fptr *own) {
    static const char fn[] = "sbtinit()";
    traceFile[0] = '\0';
    if (se != nullptr) {
        se->oer = 0;
        se->rc = 0;
    }
    // A channel of this process is still open: keep it intact.
    if (oracleThrdCtr > 0) {
        char text[] = " qeloInit(): Error - Could not initialize InitOrcBlock()";
        psNonNlsErrorMsg(text);
        if (se != nullptr) *se = {SBT_ERR_INITFAIL, -1};
        return -1;
    }
    psqeloInit();
    int rc = qeloInit();
    // The caller sees only -1; the code from qeloInit travels in se->rc.
    if (rc != 0) {
        if (se != nullptr) *se = {SBT_ERR_INITFAIL, rc};
        return -1;
    }
    QEL_TRACE(TR_ORCLEVEL1, " %s: Enter\n", fn);
    // Starts the description afresh on each call. It has to come before loadFuncPs, which appends
    // the proxy library's text to it.
    snprintf(qeloDesc, sizeof qeloDesc, "%s: version %d.%d.%d.%d", "Varnel", 7, 1, 3, 0);

    for (sbtItem_t *it = in; it != nullptr && it->type != SBTINIT_IN_END; ++it) {
        if (it->type != SBTINIT_IN_TRACEFILE || it->value == nullptr) continue;
        const char *name = static_cast<const char *>(it->value);
        // The longest name taken has 1024 characters, leaving one byte for the end. If several
        // names are given, the last one that fits is kept.
        if (strlen(name) >= sizeof traceFile) {
            // Longer than the field: not cut to another file's name.
            QEL_TRACE(TR_ORCLEVEL0, " %s: Rman Trace File name too long, ignored\n", fn);
            continue;
        }
        qeloCopyText(traceFile, sizeof traceFile, name);
    }
    QEL_TRACE(TR_ORCLEVEL2, " %s: Rman Trace File: '%s'\n", fn, traceFile);

    int n = 0;
    output[n++] = {SBTINIT_OUT_MAXSIZE, &maxFileSize};
    const char *qelOracle = getenv("QEL_ORACLE");
    // Set on every call, so a changed environment takes effect: exactly "2.1.10" announces 0x0101,
    // that is 1.1, and anything else or no value announces 0x0200, that is 2.0.
    apivsn = (qelOracle != nullptr && strcmp(qelOracle, "2.1.10") == 0) ? 0x0101 : 0x0200;
    output[n++] = {SBTINIT_OUT_APIVSN, &apivsn};
    loadFuncPs(own);
    output[n++] = {SBTINIT_OUT_DESC, qeloDesc};
    output[n++] = {SBTINIT_OUT_FUNCTABLE, &funcPStruct};
    output[n++] = {SBTINIT_OUT_CTXSIZE, &ctxSize};
    output[n++] = {SBTINIT_OUT_LIBVSN, &libVersion};
    if (bProxyLoaded) {
        output[n++] = {SBTINIT_OUT_PROXY, nullptr};
        output[n++] = {SBTINIT_OUT_PROXYLIMIT, &proxyFileLimit};
    }
    // The end mark lands at index 6, or 8 with the two proxy entries, so at most nine of the ten
    // slots are used. A new entry needs the array size checked, as RMAN reads up to this mark.
    output[n] = {SBTINIT_OUT_END, nullptr};
    QEL_TRACE(TR_ORCLEVEL2, " %s: initOutCounter = %d\n", fn, n);
    if (out != nullptr) *out = output;
    QEL_TRACE(TR_ORCLEVEL1, " %s: Exit - OK\n\n", fn);
    return 0;
}

int qeloSbtInit2(orcObj_t *ctx, sbtItem_t *in) {
    static const char fn[] = "sbtinit2()";
    QEL_TRACE(TR_ORCLEVEL1, " %s: Enter\n", fn);
    if (ctx == nullptr) {
        qeloReportNullCtx(fn);
        qeloCleanUp(nullptr);
        return -1;
    }
    psMutexLock(&initMutex);
    int idx = SearchOrcBlock(1);
    if (idx < 0 || pOrcBlock[idx].orcCtxP == nullptr) {
        qeloReportMsg(nullptr, MSG_NULL_PARAMETER, "SearchOrcBlock()", "orcCtxP");
        psMutexUnlock(&initMutex);
        qeloCleanUp(nullptr);
        return -1;
    }
    memcpy(ctx, pOrcBlock[idx].orcCtxP, sizeof *ctx);
    psMutexUnlock(&initMutex);

    for (sbtItem_t *it = in; it != nullptr && it->type != SBTINIT2_IN_END; ++it) {
        if (it->type == SBTINIT2_IN_TRACELEVEL && it->value != nullptr)
            traceLevel = *static_cast<uint64_t *>(it->value);
        else if (it->type == SBTINIT2_IN_CLIENTVSN && it->value != nullptr)
            clientApiVsn = *static_cast<uint64_t *>(it->value);
        else if (it->type == SBTINIT2_IN_OPNOTIFY)
            OpNotify = 1;
    }
    if (rmanTrcClass != nullptr) {
        rmanTrcClass->trBegin(traceFile);
        rmanTrcClass->trEnable(RMAN_TR_ERROR, 1);
        if (traceLevel != 0) rmanTrcClass->trEnable(RMAN_TR_FLOW, 1);
        if (traceLevel >= 2) rmanTrcClass->trEnable(RMAN_TR_DETAIL, 1);
    }
    RMAN_TRACE(RMAN_TR_FLOW, " %s: Enter\n", fn);
    RMAN_TRACE(RMAN_TR_FLOW, " %s\n Rman Trace Level   = %d\n Client API Version = %d.%d\n", fn,
               static_cast<int>(traceLevel), static_cast<int>((clientApiVsn >> 8) & 0xFF),
               static_cast<int>(clientApiVsn & 0xFF));
    RMAN_TRACE(RMAN_TR_FLOW, " %s: Exit - OK\n", fn);
    QEL_TRACE(TR_ORCLEVEL1, " %s: Exit - OK\n\n", fn);
    return 0;
}

int qeloSbtCommand(orcObj_t *ctx, const char *command) {
    static const char fn[] = "sbtcommand()";
    QEL_TRACE(TR_ORCLEVEL1, " %s: Enter\n", fn);
    RMAN_TRACE(RMAN_TR_FLOW, " %s: Enter\n", fn);
    if (ctx == nullptr) {
        qeloReportNullCtx(fn);
        return -1;
    }
    QEL_TRACE(TR_ORCLEVEL2, " %s: command = '%s'\n", fn, command ? command : "<NULL>");
    if (command != nullptr && *command != '\0') {
        // At most 512 characters in all, whatever the area held before.
        ctx->sessOptions[sizeof ctx->sessOptions - 1] = '\0';
        size_t have = strlen(ctx->sessOptions);
        size_t room = sizeof ctx->sessOptions - 1 - have;
        size_t add = strnlen(command, 512);
        if (add > room) add = room;
        memcpy(ctx->sessOptions + have, command, add);
        ctx->sessOptions[have + add] = '\0';
    }
    RMAN_TRACE(RMAN_TR_FLOW, " %s: Exit - OK\n\n", fn);
    QEL_TRACE(TR_ORCLEVEL1, " %s: Exit - OK\n\n", fn);
    return 0;
}

int qeloSbtError(orcObj_t *ctx, uint64_t *code, char **nativeText, char **utf8Text) {
    static const char fn[] = "sbterror()";
    QEL_TRACE(TR_ORCLEVEL1, " %s: Enter\n", fn);
    RMAN_TRACE(RMAN_TR_FLOW, " %s: Enter \n", fn);
    if (ctx == nullptr) {
        qeloReportNullCtx(fn);
        return -1;
    }
    // RMAN gets a pointer into the context, not a copy, so the text must be ended here and changes
    // with the next error recorded. The code and text are not cleared by reading them.
    ctx->errText[sizeof ctx->errText - 1] = '\0';
    if (code != nullptr) *code = ctx->sbtErrCode;
    if (nativeText != nullptr) *nativeText = ctx->errText;
    if (utf8Text != nullptr) *utf8Text = nullptr;
    QEL_TRACE(TR_ORCLEVEL2,
              " %s:  Error Code = %d, Native Message = '%s', Unicode Message = '%s'\n", fn,
              static_cast<int>(ctx->sbtErrCode), ctx->errText, "<NULL>");
    RMAN_TRACE(RMAN_TR_DETAIL,
               " %s:  Error Code = %d, Native Message = '%s', Unicode Message = '%s'\n", fn,
               static_cast<int>(ctx->sbtErrCode), ctx->errText, "<NULL>");
    RMAN_TRACE(RMAN_TR_FLOW, " %s: Exit - OK\n\n", fn);
    QEL_TRACE(TR_ORCLEVEL1, " %s: Exit - OK\n\n", fn);
    return 0;
}

// A null target is ignored. snprintf keeps the text within its field and always ends it.
void qeloFillVersion(qeloVersion_t *v) {
    if (v == nullptr) return;
    v->version = 7;
    v->release = 1;
    v->level = 3;
    v->sublevel = 0;
    snprintf(v->text, sizeof v->text, "%s %s", "64bit", "QEL Oracle SUN");
}
