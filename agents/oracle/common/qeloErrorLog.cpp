// qeloErrorLog.cpp - the error-log writer and the reporting helpers.
//
// The log's directory is read again from the options file for every line,
// so a changed ZPMI_LOG moves the next line while a channel runs.
#include "agents/oracle/common/qeloErrorLog.h"
#include "agents/oracle/common/qeloText.h"

#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <atomic>

#include "agents/common/QELCTrace.h"
#include "agents/oracle/common/qeloApiCalls.h"
#include "agents/oracle/common/qeloOptions.h"
#include "agents/oracle/unx/psqeloInstallDirs.h"
#include "agents/oracle/unx/psqeloProcessId.h"
#include "common/nls/nlsMessage.h"
#include "common/nls/nlsText.h"
#include "qeloMessages.h"

namespace {

const size_t kPathSize = 1025;

void copyErrText(orcObj_t *ctx, const char *text) {
    qeloCopyText(ctx->errText, sizeof ctx->errText, text);
}

// The directory the error log belongs in: ZPMI_LOG from the options file,
// else the installation directory.
void errorLogDir(char *dir, size_t size) {
    FILE *fp = nullptr;
    char optPath[kPathSize];
    int lineNo = 0, lineFlag = 0;
    bool haveDir = false;
    if (qeloOpenOptionFile(&fp, optPath, &lineNo, &lineFlag) == 0) {
        // An empty value is a directory name too: it is not writable, so
        // the working directory is used.
        haveDir = qeloGetOption(fp, "ZPMI_LOG", dir, &lineNo, &lineFlag) == 0;
        fclose(fp);
    }
    if (!haveDir) qeloCopyText(dir, size, psqeloGetQeloDir());
}

// The log's path for dir; false when dir cannot be written and the path is
// the working directory's log.
bool errorLogPathIn(const char *dir, char *path) {
    if (access(dir, W_OK) != 0) {
        qeloCopyText(path, kPathSize, QELO_ERRORLOG_NAME);
        return false;
    }
    size_t len = strlen(dir);
    snprintf(path, kPathSize, "%s%s%s", dir, (len > 0 && dir[len - 1] == '/') ? "" : "/",
             QELO_ERRORLOG_NAME);
    return true;
}

}  // namespace

int getErrorLog(char *path) {
    char dir[QELO_OPT_SLOT_SIZE] = "";
    errorLogDir(dir, sizeof dir);
    errorLogPathIn(dir, path);
    return 0;
}

void qeloErrorMsg(char *text) {
    char dir[QELO_OPT_SLOT_SIZE] = "";
    errorLogDir(dir, sizeof dir);
    char path[kPathSize];
    const bool pathInDir = errorLogPathIn(dir, path);
    char when[64];
    qeloGetCurTime(when, sizeof when);
    // One line of at most 1024 characters; a longer text is cut but the
    // line still ends with its line feed.
    char line[QELO_ERRLINE_MAX + 1];
    int n =
        snprintf(line, sizeof line, "%s TID<%u> ==> %s\n", when, psqeloGetID(), text ? text : "");
    if (n >= static_cast<int>(sizeof line)) line[sizeof line - 2] = '\n';
    if (psWriteError(path, line)) {
        qeloNoteErrorLogPlace(dir, pathInDir ? QELO_LOG_IN_PLACE : QELO_LOG_MOVED);
        return;
    }
    // The administrator's only record: the working directory's log takes
    // the line, else the product trace counts it as lost.
    if (pathInDir && psWriteError(QELO_ERRORLOG_NAME, line)) {
        qeloNoteErrorLogPlace(dir, QELO_LOG_MOVED);
        return;
    }
    qeloNoteErrorLogPlace(dir, QELO_LOG_LOST);
    static std::atomic<unsigned> lost{0};
    unsigned count = ++lost;
    QEL_TRACE(TR_ORCLEVEL0, " qeloErrorMsg(): error log line %u lost: %s", count, line);
}

static void reportVa(orcObj_t *ctx, int msgNum, va_list ap) {
    nlsText text = nlvText(msgNum, ap);
    if (text.length() == 0) return;
    if (ctx != nullptr) {
        copyErrText(ctx, text.get());
        qeloErrorMsg(ctx->errText);
    } else {
        qeloErrorMsg(text.get());
    }
}

void qeloReportMsg(orcObj_t *ctx, int msgNum, ...) {
    va_list ap;
    va_start(ap, msgNum);
    reportVa(ctx, msgNum, ap);
    va_end(ap);
}

void qeloReportApiRc(orcObj_t *ctx, int16_t rc) {
    if (ctx != nullptr) {
        qeloGetApiMsg(ctx->zpmHandle, 0, rc, ctx->errText);
        qeloErrorMsg(ctx->errText);
        return;
    }
    qeloLogApiRc(0, rc);
}

void qeloLogApiRc(uint32_t handle, int16_t rc) {
    char text[1025] = "";
    qeloGetApiMsg(handle, 0, rc, text);
    qeloErrorMsg(text);
}

void qeloSetSbtError(orcObj_t *ctx, uint64_t sbtCode) {
    if (ctx != nullptr) ctx->sbtErrCode = sbtCode;
}

void qeloReportNullCtx(const char *funcName) {
    qeloReportMsg(nullptr, MSG_NULL_PARAMETER, funcName, "ctx");
}

int qeloRefuseNullCtx(const char *funcName) {
    qeloReportNullCtx(funcName);
    return -1;
}

void qeloGetApiMsg(uint32_t handle, int flag, int16_t rc, char *buf) {
    (void)flag;
    if (buf == nullptr) return;
    qeloApiRcText(handle, rc, buf, 1025);
}

void writeToConsole(void) {}

void psgetMsgFileName(char *unused, char *out) {
    (void)unused;
    if (out != nullptr) strcpy(out, "qelo.cat");
}
