// sbtclose2 and sbtend: a backup piece is committed only when every block
// went to the server and the object send ended cleanly; anything less is
// aborted and reported. A restore ends its get. Both send statistics.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "agents/common/DZpmApiDL.h"
#include "agents/common/DZpmApiStatus.h"
#include "agents/common/QELCTrace.h"
#include "agents/common/agtMemory.h"
#include "agents/oracle/common/CEventLog.h"
#include "agents/oracle/common/RMANTrace.h"
#include "agents/oracle/common/orcObj.h"
#include "agents/oracle/common/qeloErrorLog.h"
#include "agents/oracle/common/qeloInfoList.h"
#include "agents/oracle/common/qeloInit.h"
#include "agents/oracle/common/qeloObjName.h"
#include "agents/oracle/common/qeloSession.h"
#include "agents/oracle/common/sbtapi.h"
#include "common/cu/cuDate.h"
#include "common/cu/cuNumber.h"
#include "common/nls/nlsMessage.h"

#define QELO_SBT_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

uint64_t join64(const dsStruct64_t &v) {
    return ((uint64_t)v.hi << 32) | v.lo;
}

// A message used as a word inside another one, with its English fallback.
void wordText(int msgNum, const char *fallback, char *out, size_t size) {
    char *text = nullptr;
    nlsprintf(text, msgNum);
    snprintf(out, size, "%s", text && text[0] ? text : fallback);
    size_t len = strlen(out);
    while (len > 0 && (out[len - 1] == '\n' || out[len - 1] == ' ')) out[--len] = '\0';
    free(text);
}

struct Timing {
    char elapsed[64];
    char rate[64];
};

Timing timing(const orcObj_t *ctx) {
    Timing t;
    double secs = difftime(time(nullptr), (time_t)ctx->startTime);
    if (secs < 1.0) secs = 1.0;
    unsigned long whole = (unsigned long)secs;
    nfDate d;
    memset(&d, 0, sizeof d);
    d.hour = (unsigned char)(secs / 3600);
    d.min = (unsigned char)((whole / 60) % 60);
    d.sec = (unsigned char)(whole % 60);
    dateNfTimeToString(&d, t.elapsed);
    snprintf(t.rate, sizeof t.rate, "%.2lf", (double)ctx->objBytes / (secs * 1024.0));
    return t;
}

void ratio(uint64_t from, uint64_t to, char *out, size_t size) {
    snprintf(out, size, "%.2lf%%", numReductionRatioX10k(from, to) / 100.0);
}

void yesNo(bool yes, char *out, size_t size) {
    if (yes)
        wordText(507, "Yes", out, size);
    else
        wordText(508, "No", out, size);
}

// One reduction of a piece on the server (deduplication, then compression):
// whether it applied, the size after it and its ratio to the size before.
struct Reduction {
    uint64_t after;
    char applied[64];
    char size[32];
    char ratio[32];
};

Reduction reduction(bool applied, const dsStruct64_t &appliedSize, uint64_t before) {
    Reduction r;
    r.after = applied ? join64(appliedSize) : before;
    yesNo(applied, r.applied, sizeof r.applied);
    snprintf(r.size, sizeof r.size, "%llu", (unsigned long long)r.after);
    ratio(before, r.after, r.ratio, sizeof r.ratio);
    return r;
}

// The statistics texts are formatted for the traces only when one takes them.
bool statisticsTraced() {
    return TR_ORCLEVEL2 || (rmanTrcClass && rmanTrcClass->isOn(RMAN_TR_DETAIL));
}

void backupStatistics(orcObj_t *ctx, CEventLog &log) {
    static const char fn[] = "sbtclose2()";
    Timing t = timing(ctx);
    char bytes[32], objName[2400];
    snprintf(bytes, sizeof bytes, "%llu", (unsigned long long)ctx->objBytes);
    snprintf(objName, sizeof objName, "%s%s%s", ctx->objName.fs, ctx->objName.hl, ctx->objName.ll);

    Reduction dedup = reduction(ctx->dedup == 1, ctx->dedupSize, ctx->objBytes);
    Reduction comp = reduction(ctx->compressed == 1, ctx->compressedSize, dedup.after);

    char encr[64];
    if (ctx->encryptType & ZPM_ENCRYPT_AES_128BIT)
        snprintf(encr, sizeof encr, "AES_128BIT");
    else if (ctx->encryptType & ZPM_ENCRYPT_AES_256BIT)
        snprintf(encr, sizeof encr, "AES_256BIT");
    else if (ctx->encryptType & ZPM_ENCRYPT_DES_56BIT)
        snprintf(encr, sizeof encr, "DES_56BIT");
    else
        wordText(2528, "None", encr, sizeof encr);

    char lanFree[64];
    yesNo(join64(ctx->lanFreeBytes) != 0, lanFree, sizeof lanFree);
    char total[32];
    ratio(ctx->objBytes, comp.after, total, sizeof total);

    log.logOrcMsg(ctx->zpmHandle, logServer, logInfo, 2535, ctx->objName.fs, ctx->objName.hl,
                  ctx->objName.ll, bytes);
    log.logOrcMsg(ctx->zpmHandle, logServer, logInfo, 2526, objName, ctx->description, bytes,
                  dedup.applied, dedup.size, dedup.ratio, comp.applied, comp.size, comp.ratio, encr,
                  lanFree, comp.size, total, t.elapsed, t.rate);
    if (!statisticsTraced()) return;
    char *text = nullptr;
    nlsprintf(text, 2526, objName, ctx->description, bytes, dedup.applied, dedup.size, dedup.ratio,
              comp.applied, comp.size, comp.ratio, encr, lanFree, comp.size, total, t.elapsed,
              t.rate);
    if (text) {
        QEL_TRACE(TR_ORCLEVEL2, " %s: %s\n", fn, text);
        RMAN_TRACE(RMAN_TR_DETAIL, " %s: %s\n", fn, text);
        free(text);
    }
}

void restoreStatistics(orcObj_t *ctx, CEventLog &log) {
    static const char fn[] = "sbtclose2()";
    Timing t = timing(ctx);
    char bytes[32];
    snprintf(bytes, sizeof bytes, "%llu", (unsigned long long)ctx->objBytes);
    log.logOrcMsg(ctx->zpmHandle, logServer, logInfo, 2536, ctx->objName.fs, ctx->objName.hl,
                  ctx->objName.ll, bytes);
    log.logOrcMsg(ctx->zpmHandle, logServer, logInfo, 2527, ctx->objName.fs, ctx->objName.hl,
                  ctx->objName.ll, bytes, t.elapsed, t.rate);
    if (!statisticsTraced()) return;
    char *text = nullptr;
    nlsprintf(text, 2527, ctx->objName.fs, ctx->objName.hl, ctx->objName.ll, bytes, t.elapsed,
              t.rate);
    if (text) {
        QEL_TRACE(TR_ORCLEVEL2, " %s: %s\n\n", fn, text);
        RMAN_TRACE(RMAN_TR_DETAIL, " %s: %s\n\n", fn, text);
        free(text);
    }
}

}  // namespace

// The backup half of the close: 0 when the piece is committed (or was
// already given up), else the failing API code.
short closeSend(orcObj_t *ctx, uint64_t flags) {
    static const char fn[] = "closeSend()";
    CEventLog log(fn);
    log.initNodeName(ORC_OPT(ctx, OPT_QELO_NODE));
    QEL_TRACE(TR_ORCLEVEL1, " %s: Enter\n", fn);
    dsUint16_t reason = 0;
    if (flags == SBTCLOSE2_ABORT) {
        ctx->bWriteFailed = 1;
        gZpmApiObjP->dzpmEndTxn(ZpmApiStatusObjP, ctx->zpmHandle, ZPM_VOTE_ABORT, &reason);
        qeloGetApiMsg(ctx->zpmHandle, 0, (int16_t)reason, ctx->errText);
        return 0;
    }
    bool flushFailed = false;
    if (TEST_BUFFERORACLEDATA.set && ctx->testBufP) {
        if (!ctx->testBufEmpty && !ctx->bWriteFailed) {
            ctx->testBufFlush = 1;
            // RMAN has been told nothing of this send: its failure fails the close.
            flushFailed = sbtwrite2(ctx, 0, ctx->testBufP) != 0;
        }
        AGT_FREE(ctx->testBufP);
    }
    if (flushFailed) return -1;
    if (ctx->bWriteFailed) return 0;

    dsStruct64_t sent;
    short rc = gZpmApiObjP->dzpmEndSendObjEx(
        ZpmApiStatusObjP, ctx->zpmHandle, &sent, &ctx->compressedSize, &ctx->lanFreeBytes,
        &ctx->compressed, &ctx->encryptType, &ctx->dedup, &ctx->dedupSize);
    if (rc != 0) {
        // The object did not end whole on the server: it must not be committed.
        qeloReportApiRc(ctx, rc);
        log.logApiMsg(ctx->zpmHandle, logBoth, logSevere, rc);
        gZpmApiObjP->dzpmEndTxn(ZpmApiStatusObjP, ctx->zpmHandle, ZPM_VOTE_ABORT, &reason);
        ctx->bWriteFailed = 1;
        QEL_TRACE(TR_ORCLEVEL0, " %s: Exit - end of object send failed, rc = %d\n\n", fn, rc);
        return rc;
    }

    rc = gZpmApiObjP->dzpmEndTxn(ZpmApiStatusObjP, ctx->zpmHandle, ZPM_VOTE_COMMIT, &reason);
    if (rc == 0) {
        QEL_TRACE(TR_ORCLEVEL1, " %s: Exit - OK\n\n", fn);
        return 0;
    }
    short code = rc;
    if (rc == ZPM_RC_CHECK_REASON_CODE && reason != 0) code = (short)reason;
    qeloReportApiRc(ctx, code);
    log.logApiMsg(ctx->zpmHandle, logBoth, logSevere, code);
    ctx->bWriteFailed = 1;
    QEL_TRACE(TR_ORCLEVEL0, " %s: Exit - commit failed, rc = %d, reason = %u\n\n", fn, rc, reason);
    return code;
}

// The restore half: 0, or the failing code of the data-get end.
short closeGet(orcObj_t *ctx) {
    static const char fn[] = "closeGet()";
    CEventLog log(fn);
    log.initNodeName(ORC_OPT(ctx, OPT_QELO_NODE));
    short rc = gZpmApiObjP->dzpmEndGetObj(ZpmApiStatusObjP, ctx->zpmHandle);
    if (rc != 0) {
        qeloGetApiMsg(ctx->zpmHandle, 0, rc, ctx->errText);
        log.queueApiMsg(ctx->zpmHandle, logBoth, logInfo, rc);
    }
    rc = gZpmApiObjP->dzpmEndGetData(ZpmApiStatusObjP, ctx->zpmHandle);
    if (rc != 0) {
        qeloReportApiRc(ctx, rc);
        log.queueApiMsg(ctx->zpmHandle, logBoth, logInfo, rc);
    }
    log.logQueuedMsgs();
    return rc;
}

QELO_SBT_EXPORT int sbtclose2(void *vctx, uint64_t flags) {
    static const char fn[] = "sbtclose2()";
    orcObj_t *ctx = static_cast<orcObj_t *>(vctx);
    RMAN_TRACE(RMAN_TR_FLOW, " %s: Enter\n", fn);
    QEL_TRACE(TR_ORCLEVEL1, " %s: Enter\n", fn);
    if (!ctx) return qeloRefuseNullCtx(fn);
    CEventLog log(fn);
    log.initNodeName(ORC_OPT(ctx, OPT_QELO_NODE));
    int rc = 0;
    switch (ctx->state) {
        case ORC_STATE_READY:
        case ORC_STATE_QUERY:
        case ORC_STATE_DELETE: break;
        case ORC_STATE_BACKUP:
            rc = closeSend(ctx, flags);
            if (rc == 0 && !ctx->bWriteFailed) {
                rc = psqeloUpdateFS(ctx);
                backupStatistics(ctx, log);
            }
            break;
        case ORC_STATE_RESTORE:
        case ORC_STATE_RESTORE_EOD:
            rc = closeGet(ctx);
            if (rc == 0) restoreStatistics(ctx, log);
            break;
        default:
            qeloReportMsg(ctx, 2614);
            RMAN_TRACE(RMAN_TR_ERROR, " %s: Exit - Wrong state, zpmHandle = %d, State = %d\n\n", fn,
                       ctx->zpmHandle, ctx->state);
            rc = -1;
            break;
    }
    if (TEST_ORACLEDATA.set && ctx->testFile) {
        fclose(ctx->testFile);
        ctx->testFile = nullptr;
    }
    ctx->state = ORC_STATE_CLOSED;
    qeloEndSession(ctx);
    if (rc != 0) {
        qeloSetSbtError(ctx, SBT_ERR_GENERAL);
        RMAN_TRACE(RMAN_TR_ERROR, " %s: Exit, zpmHandle = %d, rc = %d\n\n", fn, ctx->zpmHandle, rc);
        return -1;
    }
    RMAN_TRACE(RMAN_TR_FLOW, " %s: Exit - OK\n\n", fn);
    QEL_TRACE(TR_ORCLEVEL1, " %s: Exit - OK\n\n", fn);
    return 0;
}

QELO_SBT_EXPORT int sbtend(void *vctx, uint64_t) {
    static const char fn[] = "sbtend()";
    orcObj_t *ctx = static_cast<orcObj_t *>(vctx);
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
    if (ctx->testBufP) AGT_FREE(ctx->testBufP);
    if (ctx->testFile) {
        fclose(ctx->testFile);
        ctx->testFile = nullptr;
    }
    ctx->zpmHandle = 0;
    qeloCleanUp(ctx);
    return 0;
}
