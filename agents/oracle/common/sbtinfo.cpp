// sbtinfo2: what the server holds for each of RMAN's piece names.
//
// The answer list has n*10+1 entries of {type, value}; each name gives
// NAME, then NOTFOUND, or METHOD, SHARE, ORDER, CRETIME, EXPTIME, LABEL and
// (when the object has one) MGMTCLASS; END follows the last name. The list
// belongs to the library until the next sbtinfo2 or sbtend.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "agents/common/DZpmApiDL.h"
#include "agents/common/DZpmApiStatus.h"
#include "agents/common/QELCTrace.h"
#include "agents/oracle/common/RMANTrace.h"
#include "agents/oracle/common/orcObj.h"
#include "agents/oracle/common/qeloErrorLog.h"
#include "agents/oracle/common/qeloInfoList.h"
#include "agents/oracle/common/qeloObjName.h"
#include "agents/oracle/common/qeloPieceCall.h"
#include "agents/oracle/common/qeloSession.h"
#include "agents/oracle/common/sbtapi.h"

#define QELO_SBT_EXPORT extern "C" __attribute__((visibility("default")))

static_assert(sizeof(qeloInfoEntry_t) == sizeof(sbtItem_t), "answer entries are RMAN's items");

namespace {

const size_t kNameBytes = 512;
const size_t kLabelBytes = 64;

int64_t seconds(const dsmDate &d) {
    struct tm t;
    memset(&t, 0, sizeof t);
    t.tm_year = d.year - 1900;
    t.tm_mon = d.month - 1;
    t.tm_mday = d.day;
    t.tm_hour = d.hour;
    t.tm_min = d.minute;
    t.tm_sec = d.second;
    // Local time as the server keeps it; mktime decides whether summer time
    // applies, so winter dates are not an hour off.
    t.tm_isdst = -1;
    time_t s = mktime(&t);
    return s < 0 ? 0 : (int64_t)s;
}

template <class T>
T *newValue(T v) {
    T *p = static_cast<T *>(malloc(sizeof(T)));
    if (p) *p = v;
    return p;
}

bool isStream(const S_qryRespBackupData &r) {
    size_t len = strnlen(r.objInfo, sizeof r.objInfo);
    return len == 8 && memcmp(r.objInfo, "stStream", 8) == 0;
}

// Appends the entries of a found piece; false when memory ran out.
bool putFound(qeloInfoEntry_t *list, size_t &k, const S_qryRespBackupData &r) {
    uint64_t shared = r.mediaClass == ZPM_MEDIA_FIXED ? 2 : 1;
    list[k].type = SBTBFINFO_METHOD;
    if (!(list[k++].value = newValue<uint64_t>(isStream(r) ? 1 : 2))) return false;
    list[k].type = SBTBFINFO_SHARE;
    if (!(list[k++].value = newValue<uint64_t>(shared))) return false;
    list[k].type = SBTBFINFO_ORDER;
    if (!(list[k++].value = newValue<uint64_t>(shared))) return false;
    list[k].type = SBTBFINFO_CRETIME;
    if (!(list[k++].value = newValue<int64_t>(seconds(r.insDate)))) return false;
    list[k].type = SBTBFINFO_EXPTIME;
    if (!(list[k++].value = newValue<int64_t>(seconds(r.expDate)))) return false;
    char *label = static_cast<char *>(calloc(1, kLabelBytes));
    list[k].type = SBTBFINFO_LABEL;
    if (!(list[k++].value = label)) return false;
    snprintf(label, kLabelBytes, "%d", (int)r.restoreOrderExt[0]);
    if (r.mcName[0]) {
        list[k].type = SBTBFINFO_MGMTCLASS;
        if (!(list[k++].value = strdup(r.mcName))) return false;
    }
    return true;
}

}  // namespace

QELO_SBT_EXPORT int sbtinfo2(void *vctx, uint64_t, char **names, sbtItem_t **answer) {
    static const char fn[] = "sbtinfo2()";
    orcObj_t *ctx = static_cast<orcObj_t *>(vctx);
    RMAN_TRACE(RMAN_TR_FLOW, " %s: Enter\n", fn);
    QEL_TRACE(TR_ORCLEVEL1, " %s: Enter\n", fn);
    if (!ctx) return qeloRefuseNullCtx(fn);
    // A bad argument is refused without touching the channel's state.
    if (!names) {
        qeloReportMsg(ctx, 2501);
        qeloSetSbtError(ctx, SBT_ERR_GENERAL);
        RMAN_TRACE(RMAN_TR_ERROR, "%s: Exit - File list to query is NULL, zpmHandle = %d\n\n", fn,
                   ctx->zpmHandle);
        return -1;
    }
    if (qeloChannelBusy(ctx, qeloBusyReport::textAndErrorLog)) {
        QEL_TRACE(TR_ORCLEVEL0, " %s: Exit - wrong state %d\n\n", fn, ctx->state);
        return -1;
    }
    qeloFreeInfoList(ctx);

    short rc = qeloSession(ctx);
    if (rc != 0) {
        qeloSetSbtError(ctx, SBT_ERR_GENERAL);
        RMAN_TRACE(RMAN_TR_ERROR,
                   " %s: Exit qeloSession() failed, zpmHandle = %d, rc       : %d\n\n", fn,
                   ctx->zpmHandle, rc);
        return -1;
    }
    ctx->state = ORC_STATE_QUERY;
    uint32_t n = 0;
    while (names[n]) ++n;
    ctx->numNames = n;
    qeloInfoEntry_t *list =
        static_cast<qeloInfoEntry_t *>(calloc((size_t)n * 10 + 1, sizeof(qeloInfoEntry_t)));
    ctx->infoList = list;

    auto fail = [&](const char *why) {
        qeloSetSbtError(ctx, SBT_ERR_GENERAL);
        if (answer) *answer = reinterpret_cast<sbtItem_t *>(list);
        qeloEndSession(ctx);
        ctx->state = ORC_STATE_CLOSED;
        QEL_TRACE(TR_ORCLEVEL0, " %s: Exit - %s\n\n", fn, why);
        return -1;
    };
    auto noMemory = [&]() {
        qeloReportMsg(ctx, 2522);
        RMAN_TRACE(RMAN_TR_ERROR, " %s: Exit - No Memory\n\n", fn);
        return fail("no memory");
    };
    if (!list) {
        ctx->numNames = 0;
        return noMemory();
    }

    qeloLookup_t *look = static_cast<qeloLookup_t *>(malloc(sizeof(qeloLookup_t)));
    if (!look) return noMemory();
    size_t k = 0;
    for (uint32_t i = 0; i < n; ++i) {
        bool fits = psqeloFillObjName(ctx, names[i]) == 0;
        memset(look, 0, sizeof *look);
        rc = fits ? qeloLookupExact(ctx, look) : 0;
        if (look->beginRc != 0 && look->beginRc != ZPM_RC_FS_NOT_KNOWN) {
            qeloReportApiRc(ctx, look->beginRc);
            RMAN_TRACE(RMAN_TR_ERROR,
                       " %s: Exit - ZPMBEGINQUERY() failed, zpmHandle = %d, rc = %d, Object Name = "
                       "'%s%s%s', Owner = '%s', Object State: %d\n\n",
                       fn, ctx->zpmHandle, look->beginRc, ctx->objName.fs, ctx->objName.hl,
                       ctx->objName.ll, ORC_OPT(ctx, OPT_QELO_OWNER), ZPM_ACTIVE);
            free(look);
            return fail("query begin failed");
        }
        char *nameCopy = static_cast<char *>(calloc(1, kNameBytes));
        if (!nameCopy) {
            free(look);
            return noMemory();
        }
        snprintf(nameCopy, kNameBytes, "%s", names[i]);
        list[k].type = SBTBFINFO_NAME;
        list[k++].value = nameCopy;
        if (look->beginRc == 0 && rc != 0) {
            qeloReportApiRc(ctx, rc);
            RMAN_TRACE(RMAN_TR_ERROR,
                       " %s: Exit ZPMGETNEXTQOBJ() failed, zpmHandle = %d, rc = %d, Object Name = "
                       "'%s%s%s', Owner '%s'\n\n",
                       fn, ctx->zpmHandle, rc, ctx->objName.fs, ctx->objName.hl, ctx->objName.ll,
                       ORC_OPT(ctx, OPT_QELO_OWNER));
            free(look);
            return fail("query fetch failed");
        }
        if (look->matches > 1) {
            // Several active objects carry exactly this name: no answer is true.
            qeloReportMsg(ctx, 2503, ctx->objName.fs, ctx->objName.hl, ctx->objName.ll);
            free(look);
            return fail("several objects of one name");
        }
        if (look->matches == 0) {
            list[k].type = SBTBFINFO_NOTFOUND;
            list[k++].value = nullptr;
            QEL_TRACE(TR_ORCLEVEL2, " %s: '%s' not found\n", fn, names[i]);
            continue;
        }
        if (!putFound(list, k, look->resp)) {
            free(look);
            return noMemory();
        }
    }
    free(look);
    list[k].type = SBTBFINFO_END;
    list[k].value = nullptr;
    if (answer) *answer = reinterpret_cast<sbtItem_t *>(list);
    qeloEndSession(ctx);
    ctx->state = ORC_STATE_CLOSED;
    RMAN_TRACE(RMAN_TR_FLOW, " %s: Exit - OK\n\n", fn);
    QEL_TRACE(TR_ORCLEVEL1, " %s: Exit - OK\n\n", fn);
    return 0;
}
