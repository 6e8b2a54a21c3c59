// Piece query: one exact lookup per name, answered in a list the library
// owns.
#include "agents/oracle/common/qeloQuery.h"

#include <limits.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

#include "agents/common/QELCTrace.h"
#include "agents/common/agtMemory.h"
#include "agents/oracle/common/RMANTrace.h"
#include "agents/oracle/common/orcObj.h"
#include "agents/oracle/common/qeloErrorLog.h"
#include "agents/oracle/common/qeloInfoList.h"
#include "agents/oracle/common/qeloObjName.h"
#include "agents/oracle/common/qeloPieceCall.h"
#include "agents/oracle/common/qeloSession.h"
#include "qeloMessages.h"

// Looks up each piece name on the server and answers in a list of typed values kept in the
// context. qeloSbtInfo2 checks the call, frees the previous list, opens a session, lets
// answerNames fill the new list and ends the session whether or not that worked. Entries are
// appended through put, which moves a shared index forward, so their order in the list is the
// order of the calls. The finished list is handed to RMAN by a plain cast to its item type, which
// is why the two entry sizes must be equal.
static_assert(sizeof(qeloInfoEntry_t) == sizeof(sbtItem_t), "answer entries are RMAN's items");

namespace {

const char kFn[] = "sbtinfo2()";
const size_t kNameBytes = 512;
const size_t kLabelBytes = 64;

int64_t seconds(const dsmDate &d) {
    struct tm t;
    memset(&t, 0, sizeof t);
    // struct tm counts years from 1900 and months from 0, so March 2024 is stored as 124 and 2.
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
    // mktime gives -1 for a date it cannot represent; that and any time before 1970 are answered
    // as 0.
    return s < 0 ? 0 : (int64_t)s;
}

// Puts a value on the heap, since an entry holds only a pointer. Null means memory ran out, which
// put passes on as false.
template <class T>
T *newValue(T v) {
    T *p = static_cast<T *>(AGT_MALLOC(sizeof(T)));
    if (p) *p = v;
    return p;
}

// A heap text of size bytes holding text, cut to fit.
char *newText(const char *text, size_t size) {
    char *p = static_cast<char *>(AGT_CALLOC(1, (unsigned)size));
    if (p) snprintf(p, size, "%s", text);
    return p;
}

bool isStream(const S_qryRespBackupData &r) {
    // The field may be full without a terminator, hence strnlen. Testing the length as well makes
    // the match exact: "stStream2" has nine characters and does not count.
    size_t len = strnlen(r.objInfo, sizeof r.objInfo);
    return len == 8 && memcmp(r.objInfo, "stStream", 8) == 0;
}

// Appends one entry; false when its value could not be made.
bool put(qeloInfoEntry_t *list, size_t &k, uint64_t type, void *value) {
    // The entry is stored and the index advanced even for a null value. NOTFOUND and END rely on
    // this: they carry no value, and their callers ignore the false result.
    list[k].type = type;
    list[k++].value = value;
    return value != nullptr;
}

// Appends the entries of a found piece; false when memory ran out.
bool putFound(qeloInfoEntry_t *list, size_t &k, const S_qryRespBackupData &r) {
    uint64_t shared = r.mediaClass == ZPM_MEDIA_FIXED ? 2 : 1;
    char label[kLabelBytes];
    snprintf(label, sizeof label, "%d", (int)r.restoreOrderExt[0]);
    // The chain stops at the first value that cannot be made. With NAME a found piece takes at
    // most eight entries, which fits the ten reserved for each name; a new entry type must keep
    // within that.
    return put(list, k, SBTBFINFO_METHOD, newValue<uint64_t>(isStream(r) ? 1 : 2)) &&
           put(list, k, SBTBFINFO_SHARE, newValue<uint64_t>(shared)) &&
           put(list, k, SBTBFINFO_ORDER, newValue<uint64_t>(shared)) &&
           put(list, k, SBTBFINFO_CRETIME, newValue<int64_t>(seconds(r.insDate))) &&
           put(list, k, SBTBFINFO_EXPTIME, newValue<int64_t>(seconds(r.expDate))) &&
           put(list, k, SBTBFINFO_LABEL, newText(label, kLabelBytes)) &&
           (!r.mcName[0] || put(list, k, SBTBFINFO_MGMTCLASS,
                                newText(r.mcName, strnlen(r.mcName, sizeof r.mcName) + 1)));
}

// Why the query failed, for the product trace; the failure is reported.
const char *noMemory(orcObj_t *ctx) {
    qeloReportMsg(ctx, MSG_NO_MEMORY);
    QELO_SBT_FAIL(ctx, SBT_ERR_GENERAL, " %s: Exit - No Memory\n\n", kFn);
    return "no memory";
}

// Builds the context's answer list for names: null, or why it failed (the
// failure is reported). The list holds what was answered so far.
const char *answerNames(orcObj_t *ctx, char **names) {
    uint32_t n = 0;
    while (names[n]) ++n;
    if (n > (UINT_MAX - 1) / 10) return noMemory(ctx);
    ctx->numNames = n;
    qeloInfoEntry_t *list =
        static_cast<qeloInfoEntry_t *>(AGT_CALLOC(n * 10 + 1, sizeof(qeloInfoEntry_t)));
    ctx->infoList = list;
    if (!list) {
        ctx->numNames = 0;
        return noMemory(ctx);
    }

    AgtPtr<qeloLookup_t> look = AGT_OWN(qeloLookup_t, AGT_MALLOC(sizeof(qeloLookup_t)));
    if (!look) return noMemory(ctx);
    size_t k = 0;
    for (uint32_t i = 0; i < n; ++i) {
        bool fits = psqeloFillObjName(ctx, names[i]) == 0;
        memset(look.get(), 0, sizeof *look);
        short rc = fits ? qeloLookupExact(ctx, look.get()) : 0;
        if (look->beginRc != 0 && look->beginRc != ZPM_RC_FS_NOT_KNOWN) {
            QELO_SBT_FAIL_API(
                ctx, look->beginRc, SBT_ERR_GENERAL,
                " %s: Exit - ZPMBEGINQUERY() failed, zpmHandle = %d, rc = %d, Object Name = "
                "'%s%s%s', Owner = '%s', Object State: %d\n\n",
                kFn, ctx->zpmHandle, look->beginRc, ctx->objName.fs, ctx->objName.hl,
                ctx->objName.ll, ORC_OPT(ctx, OPT_QELO_OWNER), ZPM_ACTIVE);
            return "query begin failed";
        }
        char *name = newText(names[i], kNameBytes);
        if (!name) return noMemory(ctx);
        put(list, k, SBTBFINFO_NAME, name);
        if (look->beginRc == 0 && rc != 0) {
            QELO_SBT_FAIL_API(ctx, rc, SBT_ERR_GENERAL,
                              " %s: Exit ZPMGETNEXTQOBJ() failed, zpmHandle = %d, rc = %d, Object "
                              "Name = '%s%s%s', Owner '%s'\n\n",
                              kFn, ctx->zpmHandle, rc, ctx->objName.fs, ctx->objName.hl,
                              ctx->objName.ll, ORC_OPT(ctx, OPT_QELO_OWNER));
            return "query fetch failed";
        }
        if (look->matches > 1) {
            // Several active objects carry exactly this name: no answer is true.
            qeloReportMsg(ctx, MSG_OBJECT_EXISTS, ctx->objName.fs, ctx->objName.hl,
                          ctx->objName.ll);
            qeloSetSbtError(ctx, SBT_ERR_GENERAL);
            return "several objects of one name";
        }
        if (look->matches == 0) {
            put(list, k, SBTBFINFO_NOTFOUND, nullptr);
            QEL_TRACE(TR_ORCLEVEL2, " %s: '%s' not found\n", kFn, names[i]);
            continue;
        }
        if (!putFound(list, k, look->resp)) return noMemory(ctx);
    }
    put(list, k, SBTBFINFO_END, nullptr);
    return nullptr;
}

}  // namespace

int qeloSbtInfo2(orcObj_t *ctx, char **names, sbtItem_t **answer) {
    const char *fn = kFn;
    RMAN_TRACE(RMAN_TR_FLOW, " %s: Enter\n", fn);
    QEL_TRACE(TR_ORCLEVEL1, " %s: Enter\n", fn);
    if (!ctx) return qeloRefuseNullCtx(fn);
    // A bad argument is refused without touching the channel's state.
    if (!names) {
        qeloReportMsg(ctx, MSG_NO_PIECE_NAME);
        return QELO_SBT_FAIL(ctx, SBT_ERR_GENERAL,
                             "%s: Exit - File list to query is NULL, zpmHandle = %d\n\n", fn,
                             ctx->zpmHandle);
    }
    if (qeloChannelBusy(ctx, qeloBusyReport::textAndErrorLog)) {
        QEL_TRACE(TR_ORCLEVEL0, " %s: Exit - wrong state %d\n\n", fn, ctx->state);
        return -1;
    }
    qeloFreeInfoList(ctx);

    short rc = qeloSession(ctx);
    if (rc != 0)
        return QELO_SBT_FAIL(ctx, SBT_ERR_GENERAL,
                             " %s: Exit qeloSession() failed, zpmHandle = %d, rc       : %d\n\n",
                             fn, ctx->zpmHandle, rc);
    ctx->state = ORC_STATE_QUERY;
    const char *failure = answerNames(ctx, names);
    if (answer) *answer = static_cast<sbtItem_t *>(ctx->infoList);
    qeloEndSession(ctx);
    ctx->state = ORC_STATE_CLOSED;
    if (failure) {
        QEL_TRACE(TR_ORCLEVEL0, " %s: Exit - %s\n\n", fn, failure);
        return -1;
    }
    RMAN_TRACE(RMAN_TR_FLOW, " %s: Exit - OK\n\n", fn);
    QEL_TRACE(TR_ORCLEVEL1, " %s: Exit - OK\n\n", fn);
    return 0;
}
