// Statistics of a closed piece: elapsed time, rate and the reductions the
// server reported at the end of the object send.
#include "agents/oracle/common/qeloPieceStatistics.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "agents/common/QELCTrace.h"
#include "agents/oracle/common/CEventLog.h"
#include "agents/oracle/common/RMANTrace.h"
#include "agents/oracle/common/orcObj.h"
#include "common/cu/cuDate.h"
#include "common/cu/cuNumber.h"
#include "common/nls/nlsMessage.h"
#include "common/nls/nlsText.h"
#include "qeloMessages.h"

namespace {

// Turns the counters that a finished piece leaves in its context into texts and logs them. The
// backup and the restore path each send two messages to the server log, then repeat the second in
// the traces when one of them takes it. Backup sizes form a chain: the size after deduplication is
// the size before compression, and the total ratio sets the object bytes against the end of that
// chain. The context is only read here, so its start time, byte count, handle and reduction
// results must still be in place when these functions run.
uint64_t join64(const dsStruct64_t &v) {
    return ((uint64_t)v.hi << 32) | v.lo;
}

// A message used as a word inside another one, with its English fallback.
void wordText(int msgNum, const char *fallback, char *out, size_t size) {
    nlsText text = nlText(msgNum);
    snprintf(out, size, "%s", text.length() > 0 ? text.get() : fallback);
    size_t len = strlen(out);
    while (len > 0 && (out[len - 1] == '\n' || out[len - 1] == ' ')) out[--len] = '\0';
}

struct Timing {
    char elapsed[64];
    char rate[64];
};

Timing timing(const orcObj_t *ctx) {
    Timing t;
    double secs = difftime(time(nullptr), (time_t)ctx->startTime);
    // The floor of one second keeps the rate's divisor above zero for a very short piece, and also
    // covers a clock that was set back since the start.
    if (secs < 1.0) secs = 1.0;
    // The time text holds two digits of hours: a piece open for 100 hours or
    // more shows the longest time it can hold, never a wrapped one.
    const double kMaxShown = 100.0 * 3600 - 1;
    // Only the shown time is capped, at 359999 seconds or 99:59:59; the rate below still divides
    // by the real duration. For example, 3725 seconds splits into 1 hour, 2 minutes and 5 seconds.
    const unsigned long whole = (unsigned long)(secs < kMaxShown ? secs : kMaxShown);
    nfDate d;
    memset(&d, 0, sizeof d);
    d.hour = (unsigned char)(whole / 3600);
    d.min = (unsigned char)((whole / 60) % 60);
    d.sec = (unsigned char)(whole % 60);
    dateNfTimeToString(&d, t.elapsed);
    // The rate is in units of 1024 bytes per second: 2048000 bytes in 10 seconds give 200.00.
    snprintf(t.rate, sizeof t.rate, "%.2lf", (double)ctx->objBytes / (secs * 1024.0));
    return t;
}

void ratio(uint64_t from, uint64_t to, char *out, size_t size) {
    // The helper's result is in hundredths of a percent, so 2500 prints as 25.00%.
    snprintf(out, size, "%.2lf%%", numReductionRatioX10k(from, to) / 100.0);
}

void yesNo(bool yes, char *out, size_t size) {
    if (yes)
        wordText(MSG_WORD_YES, "Yes", out, size);
    else
        wordText(MSG_WORD_NO, "No", out, size);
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
    // A reduction that did not apply passes the size through unchanged, so the next step and the
    // total still start from a valid number. With 1000 bytes deduplicated to 600 and compressed to
    // 300, the ratios compare 1000 with 600, then 600 with 300.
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

}  // namespace

void qeloBackupStatistics(orcObj_t *ctx, CEventLog &log) {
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
        wordText(MSG_WORD_NONE, "None", encr, sizeof encr);

    char lanFree[64];
    yesNo(join64(ctx->lanFreeBytes) != 0, lanFree, sizeof lanFree);
    char total[32];
    ratio(ctx->objBytes, comp.after, total, sizeof total);

    log.logOrcMsg(ctx->zpmHandle, logServer, logInfo, MSG_BACKUP_BYTES_SENT, ctx->objName.fs,
                  ctx->objName.hl, ctx->objName.ll, bytes);
    log.logOrcMsg(ctx->zpmHandle, logServer, logInfo, MSG_BACKUP_STATISTICS, objName,
                  ctx->description, bytes, dedup.applied, dedup.size, dedup.ratio, comp.applied,
                  comp.size, comp.ratio, encr, lanFree, comp.size, total, t.elapsed, t.rate);
    if (!statisticsTraced()) return;
    nlsText text = nlText(MSG_BACKUP_STATISTICS, objName, ctx->description, bytes, dedup.applied,
                          dedup.size, dedup.ratio, comp.applied, comp.size, comp.ratio, encr,
                          lanFree, comp.size, total, t.elapsed, t.rate);
    if (text) {
        QEL_TRACE(TR_ORCLEVEL2, " %s: %s\n", fn, text.get());
        RMAN_TRACE(RMAN_TR_DETAIL, " %s: %s\n", fn, text.get());
    }
}

void qeloRestoreStatistics(orcObj_t *ctx, CEventLog &log) {
    static const char fn[] = "sbtclose2()";
    Timing t = timing(ctx);
    char bytes[32];
    snprintf(bytes, sizeof bytes, "%llu", (unsigned long long)ctx->objBytes);
    log.logOrcMsg(ctx->zpmHandle, logServer, logInfo, MSG_RESTORE_BYTES_RECEIVED, ctx->objName.fs,
                  ctx->objName.hl, ctx->objName.ll, bytes);
    log.logOrcMsg(ctx->zpmHandle, logServer, logInfo, MSG_RESTORE_STATISTICS, ctx->objName.fs,
                  ctx->objName.hl, ctx->objName.ll, bytes, t.elapsed, t.rate);
    if (!statisticsTraced()) return;
    nlsText text = nlText(MSG_RESTORE_STATISTICS, ctx->objName.fs, ctx->objName.hl, ctx->objName.ll,
                          bytes, t.elapsed, t.rate);
    if (text) {
        QEL_TRACE(TR_ORCLEVEL2, " %s: %s\n\n", fn, text.get());
        RMAN_TRACE(RMAN_TR_DETAIL, " %s: %s\n\n", fn, text.get());
    }
}
