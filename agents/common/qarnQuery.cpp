// Server-object queries: active backup objects, backup objects (API records
// or program-side copies) and filespaces, collected into the caller's list,
// and the restore-order comparators.
#include <string.h>

#include <functional>

#include "agents/common/DZpmApiDL.h"
#include "agents/common/DZpmApiTrace.h"
#include "agents/common/qarnText.h"
#include "agents/common/qarnutil.h"
#include "agents/common/utConsole.h"
#include "agents/common/zpmResponseBlock.h"
#include "common/cu/cuByteOrder.h"

namespace {

// What one query function adds to the common frame.
struct QuerySteps {
    // Must agree with the type of record, because runQuery passes both on unchecked.
    zpmQueryType type;
    void *record;  // the query record
    DataBlk *blk;  // set to the response record before the first next call
    int noMatch;   // 112 or 113
    // Gives the current list size, so the frame needs no knowledge of the element type.
    std::function<int()> count;
    std::function<int()> handle;  // one delivered response: 0, or the result
};

// Begin, read while the server has more, end; the result code of the frame.
int runQuery(DBaseApiStatus *statusP, dsUint32_t zpmHandle, const int *cancel, char *msg,
             QuerySteps &q) {
    // The caller's list may already hold elements, so success is measured by growth and not by the
    // final size.
    int atEntry = q.count();
    int result = 0;
    // A flag already set stops everything before the server is contacted. The value 1 is reported
    // as QARN_RC_CANCELLED, while any other nonzero value ends quietly with 0.
    if (*cancel != 0) return *cancel == 1 ? QARN_RC_CANCELLED : 0;

    int rc = gZpmApiObjP->dzpmBeginQuery(statusP, zpmHandle, q.type, q.record);
    if (rc != 0) {
        qarnApiText(statusP, zpmHandle, rc, msg);
        ZPMAPI_TRACE(TR_GENERAL, "ZPMBEGINQUERY() failed, rc = %d, msg = %s\n", rc, msg);
        // An unknown filespace is an empty answer rather than an API failure, so it gets the
        // caller's no-match code. This path leaves without dzpmEndQuery because no query was
        // begun.
        result = rc == ZPM_RC_FS_NOT_KNOWN ? q.noMatch : QARN_RC_API_FAILED;
        return *cancel == 1 && result == 0 ? QARN_RC_CANCELLED : result;
    }
    ZPMAPI_TRACE(TR_GENERAL, "ZPMBEGINQUERY() was successful.\n");

    // Looked at again because the flag may have changed while the query was being started. The
    // reading is then skipped, but the query is still ended below.
    if (*cancel == 0) {
        for (;;) {
            ZPMAPI_TRACE(TR_GENERAL, "Calling ZPMGETNEXTQOBJ( %#x )\n", zpmHandle);
            rc = gZpmApiObjP->dzpmGetNextQObj(statusP, zpmHandle, q.blk, nullptr);
            // Both codes can come with a record; every other code ends the reading.
            if (rc != ZPM_RC_MORE_DATA && rc != ZPM_RC_FINISHED) {
                qarnApiText(statusP, zpmHandle, rc, msg);
                ZPMAPI_TRACE(TR_GENERAL, "ZPMGETNEXTQOBJ() failed, rc = %d, msg = %s\n", rc, msg);
                result = (rc == ZPM_RC_FS_NOT_KNOWN || rc == ZPM_RC_NO_MATCH) ? q.noMatch
                                                                              : QARN_RC_API_FAILED;
                break;
            }
            ZPMAPI_TRACE(TR_GENERAL, "ZPMGETNEXTQOBJ() was successful:\n");
            // The byte count decides whether a record arrived, because the finishing response may
            // or may not carry one.
            if (q.blk->numBytes > 0) result = q.handle();
            // Tested after the record was handled, so one delivered together with ZPM_RC_FINISHED
            // is not lost. A nonzero result from the handler, such as a full memory, stops the
            // loop as well.
            if (rc == ZPM_RC_FINISHED || *cancel != 0 || result != 0) break;
        }
    }

    // With five elements at entry and still five now, the answer is no match. Responses that a
    // handler chose to ignore do not count as found. After a cancellation nothing is concluded,
    // since the reading may have stopped early.
    if (*cancel == 0 && result == 0 && q.count() <= atEntry) {
        ZPMAPI_TRACE(TR_GENERAL, q.noMatch == QARN_RC_NO_FILESPACE
                                     ? "No matching filespaces found.\n"
                                     : "No matching backup objects found.\n");
        result = q.noMatch;
    }
    // The query was begun, so it is ended whatever happened.
    ZPMAPI_TRACE(TR_GENERAL, "Calling ZPMENDQUERY( %#x )\n", zpmHandle);
    rc = gZpmApiObjP->dzpmEndQuery(statusP, zpmHandle);
    if (rc != 0) {
        // A separate buffer, so that the text of an earlier failure in msg is not overwritten by
        // the failure to end the query.
        char endText[QARN_MSG_SIZE] = "";
        qarnApiText(statusP, zpmHandle, rc, endText);
        ZPMAPI_TRACE(TR_GENERAL, "ZPMENDQUERY() failed, rc = %d, msg = %s\n", rc, endText);
        // Only an otherwise successful query takes over the end error. A no-match result also
        // counts as an earlier result and is kept.
        if (result == 0) {
            snprintf(msg, QARN_MSG_SIZE, "%s", endText);
            result = QARN_RC_API_FAILED;
        }
    } else {
        ZPMAPI_TRACE(TR_GENERAL, "ZPMENDQUERY() was successful.\n");
    }
    // Cancellation is reported only when nothing else went wrong. Elements already collected stay
    // in the caller's list.
    return *cancel == 1 && result == 0 ? QARN_RC_CANCELLED : result;
}

// The flag is optional, so it is read only when the pointer is set; the pointer value itself is
// traced by the callers.
void traceEntryFlag(const int *cancelledP) {
    if (cancelledP != nullptr)
        ZPMAPI_TRACE(TR_GENERAL, "  *cancelledP            : %s\n", qarnTruth(*cancelledP));
}

void traceFound(const char *what, const S_zpmObjName &n) {
    ZPMAPI_TRACE(TR_GENERAL,
                 "%s\n  qryRespBackupData.objName->fs:%s\n  qryRespBackupData.objName->hl:%s\n"
                 "  qryRespBackupData.objName->ll:%s\n",
                 what, n.fs, n.hl, n.ll);
}

// Backup query record (type 1) from the caller's arguments.
qryBackupData backupRecord(S_zpmObjName *objName, const char *owner, dsUint8_t objState,
                           const nfDate &pit) {
    qryBackupData q;
    memset(&q, 0, sizeof q);
    q.stVersion = qryBackupDataVersion;
    // The record stores a pointer, not a copy, so the name passed in must live until the query has
    // ended. Returning the record by value is fine, because the pointer leads to the caller's
    // object.
    q.objName = objName;
    q.owner = const_cast<char *>(owner);
    q.objState = objState;
    // The year takes more than one byte and is read through the byte-order helper; the other date
    // parts are assigned directly.
    q.pitDate.year = GetTwo(pit.year);
    q.pitDate.month = pit.mon;
    q.pitDate.day = pit.day;
    q.pitDate.hour = pit.hour;
    q.pitDate.minute = pit.min;
    q.pitDate.second = pit.sec;
    return q;
}

void traceBackupEntry(const char *fn, dsUint32_t zpmHandle, dsUint8_t objState,
                      const nfDate &queryPit, const S_zpmObjName &objName, const char *owner,
                      const int *cancelledP, int count) {
    // Leaves early so that the date is not converted to text when nobody will read it.
    if (!TR_GENERAL) return;
    char pit[DATETIME_TEXT_SIZE];
    dateNfDateToString(&queryPit, pit);
    ZPMAPI_TRACE(TR_GENERAL,
                 "Enter %s\n  zpmHandle              : %#x\n  objState               : %#x\n"
                 "  queryPit               : %s\n  objName.fs             : %s\n"
                 "  objName.hl             : %s\n  objName.ll             : %s\n"
                 "  objName.objType        : %#x\n  owner                  : %s\n"
                 "  cancelledP             : %#lx\n  qarnInfoList.getCount(): %u\n",
                 fn, zpmHandle, objState, pit, objName.fs, objName.hl, objName.ll, objName.objType,
                 getNullString(owner), reinterpret_cast<unsigned long>(cancelledP),
                 static_cast<unsigned>(count));
    traceEntryFlag(cancelledP);
    // The query arguments are traced here because runQuery sees the record only as an untyped
    // pointer.
    ZPMAPI_TRACE(TR_GENERAL,
                 "Calling ZPMBEGINQUERY( %#x )\n  queryType: %#x\n  objState : %#x\n"
                 "  pitDate  : %s\n  owner    : %s\n  fs       : %s\n  hl       : %s\n"
                 "  ll       : %s\n  objType  : %#x\n",
                 zpmHandle, qtBackup, objState, pit, getNullString(owner), objName.fs, objName.hl,
                 objName.ll, objName.objType);
}

// Compares five words, the first being the most significant. {1, 9, 0, 0, 0} comes before {2, 0,
// 0, 0, 0}, because the first word decides and the 9 is never looked at. The values are compared
// rather than subtracted, since an unsigned difference would wrap around.
int restoreOrder(const dsUint32_t *a, const dsUint32_t *b) {
    for (int i = 0; i < 5; ++i) {
        if (a[i] > b[i]) return 1;
        if (a[i] < b[i]) return -1;
    }
    return 0;
}

void traceOrderKeys(const char *fn, const void *a, const void *b, const dsUint32_t *ka,
                    const dsUint32_t *kb) {
    // Sorting calls this for every comparison, so the key dump is skipped entirely when its trace
    // class is off.
    if (!TR_SORTLINKEDLIST) return;
    ZPMAPI_TRACE(TR_SORTLINKEDLIST,
                 "Enter %s\n  sortElement1: %#lx\n  sortElement2: %#lx\n"
                 "  sortElement1->restoreOrderExt: ",
                 fn, reinterpret_cast<unsigned long>(a), reinterpret_cast<unsigned long>(b));
    // 20 bytes are the five 4-byte words that restoreOrder compares. They are printed in memory
    // order, so on a little-endian machine the low byte of each word comes first.
    trPrintStr(reinterpret_cast<const unsigned char *>(ka), 20, CF_HEX);
    ZPMAPI_TRACE(TR_SORTLINKEDLIST, "\n");
    ZPMAPI_TRACE(TR_SORTLINKEDLIST, "\n  sortElement2->restoreOrderExt: ");
    trPrintStr(reinterpret_cast<const unsigned char *>(kb), 20, CF_HEX);
    ZPMAPI_TRACE(TR_SORTLINKEDLIST, "\n");
}

// The backup query (type 1) into a list of either record form; append
// turns one response into the list's element (0 or 102).
template <class Elem>
int backupQuery(DBaseApiStatus *statusP, dsUint32_t zpmHandle, dsUint8_t objState,
                const nfDate &queryPit, S_zpmObjName &objName, const char *owner,
                const int *cancelledP, CLinkedList<Elem> &list, char *msg,
                const std::function<int(const S_qryRespBackupData &)> &append) {
    // Names the public function, so the trace reads the same for both overloads that end up here.
    static const char fn[] = "qryBackupObjects()";
    // Stands in for a missing flag, which lets runQuery read through the pointer without testing
    // it. It stays 0, so such a query cannot be cancelled.
    int noCancel = 0;
    const int *cancel = cancelledP != nullptr ? cancelledP : &noCancel;
    // Emptied first because the exit trace prints msg even when no error text was written.
    msg[0] = '\0';
    // Kept for the closing trace, which reports only the matches that this call added.
    int atEntry = list.getCount();
    traceBackupEntry(fn, zpmHandle, objState, queryPit, objName, owner, cancelledP, atEntry);

    // Keeps a pointer to objName, which the calling overload holds as its own parameter for the
    // whole query.
    qryBackupData record = backupRecord(&objName, owner, objState, queryPit);
    S_qryRespBackupData resp;
    DataBlk blk;
    // One response record serves the whole query and is overwritten by each delivery, so append
    // has to take what it needs before returning.
    prepareResponseBlock(blk, resp, qryRespBackupDataVersion);
    // The two functions capture local variables by reference. That is valid because q is used only
    // by the runQuery call below and does not outlive this function.
    QuerySteps q{qtBackup,
                 &record,
                 &blk,
                 QARN_RC_NO_OBJECT,
                 [&] { return list.getCount(); },
                 [&] {
                     int rc = append(resp);
                     // Traced only once the element is in the list, so the number of these lines
                     // agrees with the count reported at the end.
                     if (rc == 0) traceFound("A backup object was found.", resp.objName);
                     return rc;
                 }};
    int result = runQuery(statusP, zpmHandle, cancel, msg, q);

    ZPMAPI_TRACE(TR_GENERAL, "%u qarn backup match(s) were detected:\n",
                 static_cast<unsigned>(list.getCount() - atEntry));
    ZPMAPI_TRACE(TR_GENERAL, "Exit %s, rc = %d, msg = %s\n  qarnInfoList.getCount(): %u\n", fn,
                 result, msg, static_cast<unsigned>(list.getCount()));
    return result;
}

}  // namespace

// Uses the active-object query, whose record takes just a name and no owner, state or date; that
// is why it has its own body instead of sharing backupQuery. Matches are appended to what the list
// already holds. The result is 0, or the no-match, cancelled, API or memory code from runQuery.
int qryActiveBackupObjects(DBaseApiStatus *statusP, dsUint32_t zpmHandle, S_zpmObjName objName,
                           int *cancelledP, CLinkedList<S_qryARespBackupData> &qarnInfoList,
                           char *msg) {
    static const char fn[] = "qryActiveBackupObjects()";
    int noCancel = 0;
    const int *cancel = cancelledP != nullptr ? cancelledP : &noCancel;
    msg[0] = '\0';
    int atEntry = qarnInfoList.getCount();
    ZPMAPI_TRACE(TR_GENERAL,
                 "Enter %s\n  zpmHandle              : %#x\n  objName.fs             : %s\n"
                 "  objName.hl             : %s\n  objName.ll             : %s\n"
                 "  objName.objType        : %#x\n  cancelledP             : %#lx\n"
                 "  qarnInfoList.getCount(): %u\n",
                 fn, zpmHandle, objName.fs, objName.hl, objName.ll, objName.objType,
                 reinterpret_cast<unsigned long>(cancelledP), static_cast<unsigned>(atEntry));
    traceEntryFlag(cancelledP);
    ZPMAPI_TRACE(TR_GENERAL,
                 "Calling ZPMBEGINQUERY( %#x )\n  queryType: %#x\n  fs       : %s\n"
                 "  hl       : %s\n  ll       : %s\n  objType  : %#x\n",
                 zpmHandle, qtBackupActive, objName.fs, objName.hl, objName.ll, objName.objType);

    qryABackupData record;
    memset(&record, 0, sizeof record);
    record.stVersion = qryABackupDataVersion;
    // Points to this function's own copy of the name, as the parameter is passed by value, so it
    // stays valid until the query has ended.
    record.objName = &objName;
    S_qryARespBackupData resp;
    DataBlk blk;
    prepareResponseBlock(blk, resp, qryARespBackupDataVersion);
    QuerySteps q{qtBackupActive,
                 &record,
                 &blk,
                 QARN_RC_NO_OBJECT,
                 [&] { return qarnInfoList.getCount(); },
                 [&] {
                     // A failed insertion stops the reading through the handler's nonzero result.
                     // The cast gives both returns the type int, which a lambda without a declared
                     // return type requires.
                     if (qarnInfoList.addTail(resp) != 0)
                         return static_cast<int>(QARN_RC_NO_MEMORY);
                     traceFound("An active backup object was found.", resp.objName);
                     return 0;
                 }};
    int result = runQuery(statusP, zpmHandle, cancel, msg, q);

    ZPMAPI_TRACE(TR_GENERAL, "%u qarn backup match(s) were detected:\n",
                 static_cast<unsigned>(qarnInfoList.getCount() - atEntry));
    ZPMAPI_TRACE(TR_GENERAL, "Exit %s, rc = %d\n, msg = %s  qarnInfoList.getCount(): %u\n", fn,
                 result, msg, static_cast<unsigned>(qarnInfoList.getCount()));
    return result;
}

// The overload for API records: each response goes into the list as it was delivered, with no
// conversion. The list's element type selects between this overload and the next.
int qryBackupObjects(DBaseApiStatus *statusP, dsUint32_t zpmHandle, dsUint8_t objState,
                     nfDate queryPit, S_zpmObjName objName, const char *owner, int *cancelledP,
                     CLinkedList<S_qryRespBackupData> &qarnInfoList, char *msg) {
    return backupQuery(statusP, zpmHandle, objState, queryPit, objName, owner, cancelledP,
                       qarnInfoList, msg, [&](const S_qryRespBackupData &resp) -> int {
                           return qarnInfoList.addTail(resp) != 0 ? QARN_RC_NO_MEMORY : 0;
                       });
}

// The overload for program-side copies, for callers that need records independent of the API's own
// layout. Query, cancellation and result codes are the same as in the other overload, because both
// run through backupQuery.
int qryBackupObjects(DBaseApiStatus *statusP, dsUint32_t zpmHandle, dsUint8_t objState,
                     nfDate queryPit, S_zpmObjName objName, const char *owner, int *cancelledP,
                     CLinkedList<QELS_qryRespBackupData> &qarnInfoList, char *msg) {
    // Set before the first element goes in, so that the list knows how to release what its copies
    // own. It stays set on the caller's list after the return, even if the query finds nothing.
    qarnInfoList.setFreeRtn(Free_qel_qryRespBackupData);
    return backupQuery(statusP, zpmHandle, objState, queryPit, objName, owner, cancelledP,
                       qarnInfoList, msg, [&](const S_qryRespBackupData &resp) -> int {
                           QELS_qryRespBackupData copy;
                           // This function signals success with 1, unlike the calls around it,
                           // where 0 means success.
                           if (CopyApiQryRespBackupData(&copy, &resp) != 1)
                               return QARN_RC_NO_MEMORY;
                           // Once the insertion succeeds the list owns the copy's memory, so
                           // freeing it here as well would release it twice.
                           if (qarnInfoList.addTail(copy) != 0) {
                               Free_qel_qryRespBackupData(copy);  // not in the list: freed here
                               return QARN_RC_NO_MEMORY;
                           }
                           return 0;
                       });
}

// The filter works in two steps: the server narrows by name where it can, and the handler below
// then checks type and name for each response. A null fsName or fsType is treated as empty text
// and not as a wildcard.
int qryFilespaces(DBaseApiStatus *statusP, dsUint32_t zpmHandle, dsUint8_t objState,
                  const char *fsName, const char *fsType, int *cancelledP,
                  CLinkedList<S_qryRespFSData> &qarnInfoList, char *msg, int caseSensitive) {
    static const char fn[] = "qryFilespaces()";
    int noCancel = 0;
    const int *cancel = cancelledP != nullptr ? cancelledP : &noCancel;
    msg[0] = '\0';
    int atEntry = qarnInfoList.getCount();
    // Replaced before use because strchr and the later comparisons cannot take a null pointer.
    const char *pattern = fsName != nullptr ? fsName : "";
    const char *type = fsType != nullptr ? fsType : "";
    ZPMAPI_TRACE(TR_GENERAL,
                 "Enter %s\n  zpmHandle              : %#x\n  objState               : %#x\n"
                 "  fsName                 : %s\n  fsType                 : %s\n"
                 "  cancelledP             : %#lx\n  qarnInfoList.getCount(): %u\n"
                 "  caseSensitive          : %s\n",
                 fn, zpmHandle, objState, getNullString(fsName), getNullString(fsType),
                 reinterpret_cast<unsigned long>(cancelledP), static_cast<unsigned>(atEntry),
                 qarnTruth(caseSensitive));
    traceEntryFlag(cancelledP);

    qryFSData record;
    memset(&record, 0, sizeof record);
    record.stVersion = qryFSDataVersion;
    // A pattern goes to the server as "*"; the pattern itself is applied here.
    record.fsName = const_cast<char *>(strchr(pattern, '*') != nullptr ? "*" : pattern);
    ZPMAPI_TRACE(TR_GENERAL, "Calling ZPMBEGINQUERY( %#x )\n  queryType: %#x\n  fsName   : %s\n",
                 zpmHandle, qtFilespace, record.fsName);
    S_qryRespFSData resp;
    DataBlk blk;
    prepareResponseBlock(blk, resp, qryRespFSDataVersion);
    QuerySteps q{qtFilespace,
                 &record,
                 &blk,
                 QARN_RC_NO_FILESPACE,
                 [&] { return qarnInfoList.getCount(); },
                 [&] {
                     // The type must match exactly, including upper and lower case; caseSensitive
                     // affects only the name. The cheaper type test comes first, so the pattern is
                     // not tried on filespaces of another type.
                     if (strcmp(resp.fsType, type) != 0 ||
                         !patternMatch(pattern, resp.fsName, caseSensitive)) {
                         ZPMAPI_TRACE(
                             TR_GENERAL,
                             "Ignoring non-matching filespace.\n  qryRespFSData.fsName:%s\n"
                             "  qryRespFSData.fsType:%s\n",
                             resp.fsName, resp.fsType);
                         // Zero lets the reading go on. If every response is ignored like this,
                         // the list does not grow and runQuery returns QARN_RC_NO_FILESPACE.
                         return 0;
                     }
                     // Only filespaces that passed both tests get here, so the growth of the list
                     // is the number of real matches.
                     if (qarnInfoList.addTail(resp) != 0)
                         return static_cast<int>(QARN_RC_NO_MEMORY);
                     ZPMAPI_TRACE(TR_GENERAL,
                                  "A matching filespace was found.\n  qryRespFSData.fsName:%s\n"
                                  "  qryRespFSData.fsType:%s\n",
                                  resp.fsName, resp.fsType);
                     return 0;
                 }};
    int result = runQuery(statusP, zpmHandle, cancel, msg, q);

    ZPMAPI_TRACE(TR_GENERAL, "%u qarn filespace match(s) were detected:\n",
                 static_cast<unsigned>(qarnInfoList.getCount() - atEntry));
    ZPMAPI_TRACE(TR_GENERAL, "Exit %s, rc = %d\n, msg = %s  qarnInfoList.getCount(): %u\n", fn,
                 result, msg, static_cast<unsigned>(qarnInfoList.getCount()));
    return result;
}

// Returns 1, -1 or 0 and so sorts in ascending restore order. Objects with equal keys compare as
// 0, which leaves their relative order to the sorting routine.
int compareRestoreOrder(const S_qryRespBackupData *a, const S_qryRespBackupData *b) {
    static const char fn[] = "compareRestoreOrder()";
    traceOrderKeys(fn, a, b, a->restoreOrderExt, b->restoreOrderExt);
    int rc = restoreOrder(a->restoreOrderExt, b->restoreOrderExt);
    ZPMAPI_TRACE(TR_SORTLINKEDLIST, "Exit %s, rc = %d\n", fn, rc);
    return rc;
}

// The same order for program-side copies. Both overloads use restoreOrder, so a list sorts alike
// in either record form; a change to the order belongs there and not here.
int compareRestoreOrder(const QELS_qryRespBackupData *a, const QELS_qryRespBackupData *b) {
    static const char fn[] = "compareRestoreOrder()";
    traceOrderKeys(fn, a, b, a->restoreOrderExt, b->restoreOrderExt);
    int rc = restoreOrder(a->restoreOrderExt, b->restoreOrderExt);
    ZPMAPI_TRACE(TR_SORTLINKEDLIST, "Exit %s, rc = %d\n", fn, rc);
    return rc;
}

namespace {

// One body for both record forms of compareRestoreOrderP.
template <class Rec>
int compareRestoreOrderOfPointers(const Rec **a, const Rec **b) {
    static const char fn[] = "compareRestoreOrderP()";
    ZPMAPI_TRACE(TR_SORTLINKEDLIST, "Enter %s\n  sortElement1: %#lx\n  sortElement2: %#lx\n", fn,
                 reinterpret_cast<unsigned long>(a), reinterpret_cast<unsigned long>(b));
    // Removes one level of pointer, after which overload resolution picks the comparator for Rec.
    // Neither the outer nor the inner pointer is tested, so both must be valid.
    int rc = compareRestoreOrder(*a, *b);
    ZPMAPI_TRACE(TR_SORTLINKEDLIST, "Exit %s, rc = %d\n", fn, rc);
    return rc;
}

}  // namespace

// For sorting an array of pointers to records, where the sorting routine passes the address of
// each array slot. The records themselves do not have to be moved.
int compareRestoreOrderP(const S_qryRespBackupData **a, const S_qryRespBackupData **b) {
    return compareRestoreOrderOfPointers(a, b);
}

// An ordinary function rather than the template itself, so its address can be handed over as a
// comparator while the parameter types select the overload.
int compareRestoreOrderP(const QELS_qryRespBackupData **a, const QELS_qryRespBackupData **b) {
    return compareRestoreOrderOfPointers(a, b);
}
