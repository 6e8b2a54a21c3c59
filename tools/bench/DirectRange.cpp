// DirectRange.cpp - qelosync's query and deletions made straight.
#include "tools/bench/DirectRange.h"

#include <stdio.h>
#include <string.h>
#include <time.h>

namespace {

void copyText(char *dst, size_t size, const std::string &src) {
    snprintf(dst, size, "%s", src.c_str());
}

// Lets a caller abort and return false in one statement, after the failing call has been printed.
bool abandon(const DirectApi &api, dsUint32_t handle) {
    directAbortTxn(api, handle);
    return false;
}

}  // namespace

bool directRangeQuery(const DirectApi &api, dsUint32_t handle, const std::string &fs,
                      const std::string &owner,
                      const std::function<void(const S_qryRespBackupData &)> &each) {
    S_zpmObjName name;
    memset(&name, 0, sizeof name);
    copyText(name.fs, sizeof name.fs, fs);
    copyText(name.hl, sizeof name.hl, "/*");
    copyText(name.ll, sizeof name.ll, "/*");
    name.objType = ZPM_OBJ_FILE;
    const time_t now = time(nullptr);
    struct tm today;
    localtime_r(&now, &today);
    qryBackupData q;
    memset(&q, 0, sizeof q);
    q.stVersion = qryBackupDataVersion;
    q.objName = &name;
    q.owner = const_cast<char *>(owner.c_str());
    q.objState = ZPM_ACTIVE;
    // struct tm counts years from 1900 and months from 0, so tm_year 124 becomes 2024 and tm_mon 2
    // becomes 3.
    q.pitDate.year = static_cast<dsUint16_t>(today.tm_year + 1900);
    q.pitDate.month = static_cast<dsUint8_t>(today.tm_mon + 1);
    q.pitDate.day = static_cast<dsUint8_t>(today.tm_mday);
    // The last second of the local day keeps objects stored earlier today within the query.
    q.pitDate.hour = 23;
    q.pitDate.minute = 59;
    q.pitDate.second = 59;
    int rc = 0;
    if (!directQueryEach(api, handle, &q, each, &rc)) return false;
    // No match is a success with no answers. On any other code each may already have seen part of
    // the list, so a caller must not act on it after false.
    if (rc != ZPM_RC_FINISHED && rc != ZPM_RC_NO_MATCH) return directFailed("zpmGetNextQObj", rc);
    return true;
}

// Batches already committed stay deleted when a later one fails. An empty ids still begins and
// commits one transaction.
bool directDeleteIds(const DirectApi &api, dsUint32_t handle, const std::vector<dsStruct64_t> &ids,
                     int maxPerTxn) {
    int rc = api.zpmBeginTxn(handle);
    if (rc != 0) return directFailed("zpmBeginTxn", rc);
    int inTxn = 0;
    for (const dsStruct64_t &id : ids) {
        // Checked before a deletion, not after it, so a full last batch is followed by no empty
        // one: 2000 ids at 1000 a transaction make two commits, 2500 make three.
        if (maxPerTxn > 0 && inTxn == maxPerTxn) {
            if (!directEndTxn(api, handle, ZPM_VOTE_COMMIT)) return false;
            rc = api.zpmBeginTxn(handle);
            if (rc != 0) return directFailed("zpmBeginTxn", rc);
            inTxn = 0;
        }
        zpmDelInfo info;
        memset(&info, 0, sizeof info);
        info.backIDInfo.stVersion = delBackIDVersion;
        info.backIDInfo.objId = id;
        rc = api.zpmDeleteObj(handle, dtBackupID, info);
        if (rc != 0) {
            directFailed("zpmDeleteObj", rc);
            return abandon(api, handle);
        }
        ++inTxn;
    }
    return directEndTxn(api, handle, ZPM_VOTE_COMMIT);
}
