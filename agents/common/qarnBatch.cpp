// Batched inactivation and deletion of the backup objects of a list, in
// transactions of the size the server allows, and the object-id comparator.
//
// Every transaction that was begun is ended: with the commit vote while
// nothing failed and nothing was cancelled, else with the abort vote. Only
// objects of committed transactions are counted.
#include <string.h>

#include "agents/common/DZpmApiDL.h"
#include "agents/common/DZpmApiTrace.h"
#include "agents/common/qarnText.h"
#include "agents/common/qarnutil.h"
#include "common/cu/cuNumber.h"

namespace {

// Access to the fields of either record form.
const char *fsOf(const S_qryRespBackupData &r) {
    return r.objName.fs;
}
const char *hlOf(const S_qryRespBackupData &r) {
    return r.objName.hl;
}
const char *llOf(const S_qryRespBackupData &r) {
    return r.objName.ll;
}
const char *fsOf(const QELS_qryRespBackupData &r) {
    // A heap name may be null, and the result goes to a %s in trace lines, so a printable text
    // takes its place.
    return getNullString(r.objName.fs);
}
const char *hlOf(const QELS_qryRespBackupData &r) {
    return getNullString(r.objName.hl);
}
const char *llOf(const QELS_qryRespBackupData &r) {
    return getNullString(r.objName.ll);
}
// The API's object name of the record; false when it does not fit.
bool apiName(const S_qryRespBackupData &r, S_zpmObjName &out) {
    // Both sides have the same fixed fields, so this form cannot fail to fit.
    out = r.objName;
    return true;
}
bool apiName(const QELS_qryRespBackupData &r, S_zpmObjName &out) {
    // A null name counts as fitting and leaves its field empty; only an over-long one gives false.
    return CopyQelObjNameToApiObjName(&out, &r.objName) == 1;
}

uint64_t idValue(const dsStruct64_t &id) {
    // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    // With hi 1 and lo 5 the result is 4294967301.
    return (static_cast<uint64_t>(id.hi) << 32) | id.lo;
}

// The action also decides how an object is addressed: inactivation by name and copy group,
// deletion by object id.
enum class Action { Inactivate, Delete };

// The state of one run, shared by runBatch, deleteCall and endTxn. The flag behind cancel is read
// afresh at each test, so a change made during the run takes effect at the next one. The buffer
// behind msg must hold QARN_MSG_SIZE bytes.
struct Batch {
    DBaseApiStatus *statusP;
    dsUint32_t zpmHandle;
    const int *cancel;
    char *msg;
    int result;
    // True from a successful begin until endTxn; txnObjs counts the successful delete calls of
    // that transaction and reaches done only when it ends well with the commit vote.
    bool txnOpen;
    dsUint32_t txnObjs;
    dsUint32_t *done;
};

// Ends the open transaction: commit while nothing failed or was cancelled.
void endTxn(Batch &b, dsUint16_t maxObj, const char *moreLine) {
    ZPMAPI_TRACE(TR_GENERAL,
                 "Ending the current qarn transaction.\n  zpmSessInfo.maxObjPerTxn: %u\n%s"
                 "  *cancelledP             : %s\n  numTxnObjs              : %u\n"
                 "  rc                      : %d\n",
                 maxObj, moreLine, qarnTruth(*b.cancel), b.txnObjs, b.result);
    // The flag is read once more here, so a cancel that arrives after the last delete call still
    // turns the vote to abort.
    dsUint8_t vote = *b.cancel == 0 && b.result == 0 ? ZPM_VOTE_COMMIT : ZPM_VOTE_ABORT;
    ZPMAPI_TRACE(TR_GENERAL, vote == ZPM_VOTE_COMMIT ? "Commiting the qarn transaction.\n"
                                                     : "Aborting the qarn transaction.\n");
    ZPMAPI_TRACE(TR_GENERAL, "Calling ZPMENDTXN( %#x )\n  endTxnVote: %u\n", b.zpmHandle, vote);
    dsUint16_t reason = 0;
    int rc = gZpmApiObjP->dzpmEndTxn(b.statusP, b.zpmHandle, vote, &reason);
    // Cleared before the outcome is examined, so a transaction whose end failed is not ended a
    // second time by runBatch.
    b.txnOpen = false;
    // The outcome comes in two values, so an rc of 0 is not enough by itself: the reason must also
    // be 0 or ZPM_RS_ABORT_NO_MATCH.
    bool ok = (rc == 0 && (reason == 0 || reason == ZPM_RS_ABORT_NO_MATCH)) ||
              (rc == ZPM_RC_CHECK_REASON_CODE && reason == ZPM_RS_ABORT_NO_MATCH);
    if (ok) {
        ZPMAPI_TRACE(TR_GENERAL, "ZPMENDTXN() was successful.\n");
        // If five delete calls succeed and the sixth fails, the vote is abort and none of the five
        // is added.
        if (vote == ZPM_VOTE_COMMIT) *b.done += b.txnObjs;
        return;
    }
    ZPMAPI_TRACE(TR_GENERAL, "ZPMENDTXN() failed, rc = %d, endTxnReason = %u\n", rc, reason);
    // ZPM_RC_CHECK_REASON_CODE only points to the reason, so the message text is looked up by the
    // reason instead.
    int code = rc == ZPM_RC_CHECK_REASON_CODE ? reason : rc;
    char text[QARN_MSG_SIZE] = "";
    qarnApiText(b.statusP, b.zpmHandle, code, text);
    ZPMAPI_TRACE(TR_GENERAL, "ZPMENDTXN() failed, (rc or endTxnReason) = %d, msg = %s\n", code,
                 text);
    // The first failure wins: after a failed delete call its message and result stay, and the text
    // found here goes to the trace alone.
    if (b.result == 0) {
        snprintf(b.msg, QARN_MSG_SIZE, "%s", text);
        b.result = QARN_RC_API_FAILED;
    }
}

template <class Rec>
int deleteCall(Batch &b, const Rec &r, Action action) {
    zpmDelInfo del;
    memset(&del, 0, sizeof del);
    // Declared outside the branch because objNameP points at it until dzpmDeleteObj returns.
    S_zpmObjName name;
    zpmDelType type;
    if (action == Action::Inactivate) {
        // A name that does not fit the API's fields would name another
        // object: refused as the API refuses an over-long name.
        if (!apiName(r, name)) return ZPM_RC_NAME_TOO_LONG;
        del.backInfo.stVersion = delBackVersion;
        del.backInfo.objNameP = &name;
        del.backInfo.copyGroup = r.copyGroup;
        type = dtBackup;
        ZPMAPI_TRACE(TR_GENERAL,
                     "Calling ZPMDELETEOBJ( %#x )\n  inactivateInfo.backInfo.stVersion   : %#x\n"
                     "  inactivateInfo.backInfo.copyGroup   : %#x\n"
                     "  inactivateInfo.backInfo.objNameP->fs: %s\n"
                     "  inactivateInfo.backInfo.objNameP->hl: %s\n"
                     "  inactivateInfo.backInfo.objNameP->ll: %s\n",
                     b.zpmHandle, del.backInfo.stVersion, del.backInfo.copyGroup, name.fs, name.hl,
                     name.ll);
    } else {
        del.backIDInfo.stVersion = delBackIDVersion;
        del.backIDInfo.objId = r.objId;
        type = dtBackupID;
        // The test spares the conversion of the id to text when the class is off.
        if (TR_GENERAL) {
            char id[32];
            I64toCh(idValue(r.objId), id, 10);
            ZPMAPI_TRACE(TR_GENERAL,
                         "Calling ZPMDELETEOBJ( %#x )\n  deleteInfo.backIDInfo.stVersion: %#x\n"
                         "  deleteInfo.backIDInfo.objId    : %s\n"
                         "  qarnInfoP->objName.fs          : %s\n"
                         "  qarnInfoP->objName.hl          : %s\n"
                         "  qarnInfoP->objName.ll          : %s\n"
                         "  qarnInfoP->objId               : %s\n",
                         b.zpmHandle, del.backIDInfo.stVersion, id, fsOf(r), hlOf(r), llOf(r), id);
        }
    }
    // The API's code is returned as it is; runBatch turns it into the message and the result.
    return gZpmApiObjP->dzpmDeleteObj(b.statusP, b.zpmHandle, type, del);
}

// The list in the walking direction.
template <class Rec>
struct Walk {
    CLinkedList<Rec> &list;
    bool backwards;
    Rec *first() const { return backwards ? list.getLast() : list.getFirst(); }
    Rec *next(Rec *r) const { return backwards ? list.getPrevious(r) : list.getNext(r); }
};

int cancelledResult(const Batch &b) {
    return *b.cancel == 1 ? static_cast<int>(QARN_RC_CANCELLED) : 0;
}

// True when the run ends before any API call (cancelled, an empty list, or
// nothing active to inactivate), with its result in *rc.
template <class Rec>
bool endsBeforeStart(const Batch &b, const Walk<Rec> &walk, Action action, int *rc) {
    *rc = 0;
    if (*b.cancel != 0 || walk.list.getCount() == 0) {
        *rc = cancelledResult(b);
        return true;
    }
    if (action != Action::Inactivate) return false;
    Rec *r = walk.first();
    while (r != nullptr && r->objState != ZPM_ACTIVE && *b.cancel == 0) r = walk.next(r);
    if (*b.cancel != 0) {
        *rc = cancelledResult(b);
        return true;
    }
    if (r != nullptr) return false;
    ZPMAPI_TRACE(TR_GENERAL,
                 "Skipping all inactivation(s) because there are no active backup object(s).\n");
    return true;
}

// The session's maximum objects per transaction: 0, or 418 with the API's
// text in msg.
int queryMaxObjects(Batch &b, dsUint16_t *maxObj) {
    ZPMAPI_TRACE(TR_GENERAL, "Calling ZPMQUERYSESSINFO( %#x )\n", b.zpmHandle);
    ApiSessInfo info;
    memset(&info, 0, sizeof info);
    info.stVersion = ApiSessInfoVersion;
    int rc = gZpmApiObjP->dzpmQuerySessInfo(b.statusP, b.zpmHandle, &info);
    if (rc != 0) {
        qarnApiText(b.statusP, b.zpmHandle, rc, b.msg);
        ZPMAPI_TRACE(TR_GENERAL, "ZPMQUERYSESSINFO() failed, rc = %d, msg = %s\n", rc, b.msg);
        return QARN_RC_API_FAILED;
    }
    ZPMAPI_TRACE(TR_GENERAL, "ZPMQUERYSESSINFO() was successful.\n  zpmSessInfo.maxObjPerTxn: %u\n",
                 info.maxObjPerTxn);
    *maxObj = info.maxObjPerTxn;
    return 0;
}

// Opens a transaction of no objects; false, with the result set, when the
// API refuses.
bool beginTxn(Batch &b) {
    ZPMAPI_TRACE(TR_GENERAL, "Calling ZPMBEGINTXN( %#x )\n", b.zpmHandle);
    int rc = gZpmApiObjP->dzpmBeginTxn(b.statusP, b.zpmHandle);
    if (rc != 0) {
        qarnApiText(b.statusP, b.zpmHandle, rc, b.msg);
        ZPMAPI_TRACE(TR_GENERAL, "ZPMBEGINTXN() failed, rc = %d, msg = %s\n", rc, b.msg);
        b.result = rc == ZPM_RC_WILL_ABORT ? QARN_RC_TXN_NOT_BEGUN : QARN_RC_API_FAILED;
        return false;
    }
    ZPMAPI_TRACE(TR_GENERAL, "ZPMBEGINTXN() was successful.\n");
    b.txnOpen = true;
    b.txnObjs = 0;
    return true;
}

// Inactivates or deletes one record in the open transaction; an inactive
// record is skipped when inactivating.
template <class Rec>
void actOn(Batch &b, const Rec &r, Action action) {
    if (action == Action::Inactivate && r.objState != ZPM_ACTIVE) {
        ZPMAPI_TRACE(TR_GENERAL,
                     "Skipping inactivation because the backup object is already inactive.\n"
                     "  qarnInfoP->objState  : %#x\n  qarnInfoP->objName.fs: %s\n"
                     "  qarnInfoP->objName.hl: %s\n  qarnInfoP->objName.ll: %s\n",
                     r.objState, fsOf(r), hlOf(r), llOf(r));
        return;
    }
    int rc = deleteCall(b, r, action);
    if (rc == 0) {
        ZPMAPI_TRACE(TR_GENERAL, "ZPMDELETEOBJ() was successful.\n");
        ++b.txnObjs;
        return;
    }
    // A 157 dooms the transaction: it is ended with the abort vote and the
    // failure stays.
    qarnApiText(b.statusP, b.zpmHandle, rc, b.msg);
    ZPMAPI_TRACE(TR_GENERAL, "ZPMDELETEOBJ() failed, rc = %d, msg = %s\n", rc, b.msg);
    b.result = QARN_RC_API_FAILED;
}

// Ends the open transaction when it is due: at the end of the walk, at the
// size limit, after a cancel or a failure.
template <class Rec>
void endTxnIfDue(Batch &b, const Rec *successor, dsUint16_t limit, dsUint16_t maxObj,
                 Action action) {
    if (!b.txnOpen) return;
    if (successor != nullptr && b.txnObjs < limit && *b.cancel == 0 && b.result == 0) return;
    char more[96];
    if (action == Action::Inactivate)
        snprintf(more, sizeof more, "  bMoreToInactivate       : %s\n",
                 qarnTruth(successor != nullptr));
    else
        snprintf(more, sizeof more, "  qarnInfoList.getNext()  : %#lx\n",
                 reinterpret_cast<unsigned long>(successor));
    endTxn(b, maxObj, more);
}

template <class Rec>
int runBatch(DBaseApiStatus *statusP, dsUint32_t zpmHandle, int *cancelledP, CLinkedList<Rec> &list,
             dsUint32_t &numDone, char *msg, Action action, bool backwards) {
    int noCancel = 0;
    Batch b{statusP, zpmHandle, cancelledP != nullptr ? cancelledP : &noCancel, msg, 0, false,
            0,       &numDone};
    msg[0] = '\0';
    numDone = 0;
    const Walk<Rec> walk{list, backwards};
    int rc = 0;
    if (endsBeforeStart(b, walk, action, &rc)) return rc;
    dsUint16_t maxObj = 0;
    rc = queryMaxObjects(b, &maxObj);
    if (rc != 0) return rc;
    // One object fewer than the server allows; taken in 16 bits, so a
    // maximum of 0 sets no limit.
    const dsUint16_t limit = static_cast<dsUint16_t>(maxObj - 1);

    for (Rec *r = walk.first(); r != nullptr && *b.cancel == 0 && b.result == 0; r = walk.next(r)) {
        bool act = true;
        if (!b.txnOpen) {
            if (!beginTxn(b)) break;
            act = *b.cancel == 0;
        }
        if (act) actOn(b, *r, action);
        endTxnIfDue(b, walk.next(r), limit, maxObj, action);
    }
    if (b.txnOpen) endTxn(b, maxObj, "");
    return *b.cancel == 1 && b.result == 0 ? static_cast<int>(QARN_RC_CANCELLED) : b.result;
}

void traceEntry(const char *fn, dsUint32_t zpmHandle, const int *backwards, const int *cancelledP,
                int count) {
    // A null pointer marks a call that has no direction, and the line about it is then left out.
    if (backwards != nullptr)
        ZPMAPI_TRACE(TR_GENERAL,
                     "Enter %s\n  zpmHandle              : %#x\n  bDoBackwards           : %s\n"
                     "  cancelledP             : %#lx\n  qarnInfoList.getCount(): %u\n",
                     fn, zpmHandle, qarnTruth(*backwards),
                     reinterpret_cast<unsigned long>(cancelledP), static_cast<unsigned>(count));
    else
        ZPMAPI_TRACE(TR_GENERAL,
                     "Enter %s\n  zpmHandle              : %#x\n  cancelledP             : %#lx\n"
                     "  qarnInfoList.getCount(): %u\n",
                     fn, zpmHandle, reinterpret_cast<unsigned long>(cancelledP),
                     static_cast<unsigned>(count));
    if (cancelledP != nullptr)
        ZPMAPI_TRACE(TR_GENERAL, "  *cancelledP            : %s\n", qarnTruth(*cancelledP));
}

template <class Rec>
int compareIds(const Rec *a, const Rec *b) {
    static const char fn[] = "compareObjId()";
    // The test encloses the whole block because trPrintStr is given no class flag and would
    // otherwise print regardless.
    if (TR_SORTLINKEDLIST) {
        ZPMAPI_TRACE(TR_SORTLINKEDLIST,
                     "Enter %s\n  sortElement1: %#lx\n  sortElement2: %#lx\n"
                     "  sortElement1->objId: ",
                     fn, reinterpret_cast<unsigned long>(a), reinterpret_cast<unsigned long>(b));
        trPrintStr(reinterpret_cast<const unsigned char *>(&a->objId), 8, CF_HEX);
        ZPMAPI_TRACE(TR_SORTLINKEDLIST, "\n");
        ZPMAPI_TRACE(TR_SORTLINKEDLIST, "\n  sortElement2->objId: ");
        trPrintStr(reinterpret_cast<const unsigned char *>(&b->objId), 8, CF_HEX);
        ZPMAPI_TRACE(TR_SORTLINKEDLIST, "\n");
    }
    uint64_t x = idValue(a->objId), y = idValue(b->objId);
    // Compared and not subtracted: a 64-bit difference cut to int can lose its value, as with
    // 4294967296 and 0, which would come out equal.
    int rc = x > y ? 1 : x < y ? -1 : 0;
    ZPMAPI_TRACE(TR_SORTLINKEDLIST, "Exit %s, rc = %d\n", fn, rc);
    return rc;
}

// One body for both record forms of the public calls.
template <class Rec>
int inactivateList(DBaseApiStatus *statusP, dsUint32_t zpmHandle, int *cancelledP,
                   CLinkedList<Rec> &qarnInfoList, dsUint32_t &numInactivated, char *msg,
                   int bDoBackwards) {
    static const char fn[] = "inactivateBackupObjects()";
    traceEntry(fn, zpmHandle, &bDoBackwards, cancelledP, qarnInfoList.getCount());
    // Only the value 1 walks the list from its end; any other value goes forward.
    int rc = runBatch(statusP, zpmHandle, cancelledP, qarnInfoList, numInactivated, msg,
                      Action::Inactivate, bDoBackwards == 1);
    ZPMAPI_TRACE(TR_GENERAL, "Exit %s, rc = %d, msg = %s\n  numInactivated: %u\n", fn, rc, msg,
                 numInactivated);
    return rc;
}

template <class Rec>
int deleteList(DBaseApiStatus *statusP, dsUint32_t zpmHandle, int *cancelledP,
               CLinkedList<Rec> &qarnInfoList, dsUint32_t &numDeleted, char *msg) {
    static const char fn[] = "deleteBackupObjects()";
    traceEntry(fn, zpmHandle, nullptr, cancelledP, qarnInfoList.getCount());
    // Deletion always runs from the front of the list.
    int rc = runBatch(statusP, zpmHandle, cancelledP, qarnInfoList, numDeleted, msg, Action::Delete,
                      false);
    ZPMAPI_TRACE(TR_GENERAL, "Exit %s, rc = %d, msg = %s\n  numDeleted: %u\n", fn, rc, msg,
                 numDeleted);
    return rc;
}

}  // namespace

int inactivateBackupObjects(DBaseApiStatus *statusP, dsUint32_t zpmHandle, int *cancelledP,
                            CLinkedList<S_qryRespBackupData> &qarnInfoList,
                            dsUint32_t &numInactivated, char *msg, int bDoBackwards) {
    return inactivateList(statusP, zpmHandle, cancelledP, qarnInfoList, numInactivated, msg,
                          bDoBackwards);
}

int inactivateBackupObjects(DBaseApiStatus *statusP, dsUint32_t zpmHandle, int *cancelledP,
                            CLinkedList<QELS_qryRespBackupData> &qarnInfoList,
                            dsUint32_t &numInactivated, char *msg, int bDoBackwards) {
    // This changes the caller's list, and the routine stays registered after the call. It suits
    // this record form, whose five texts are separate heap blocks.
    qarnInfoList.setFreeRtn(Free_qel_qryRespBackupData);
    return inactivateList(statusP, zpmHandle, cancelledP, qarnInfoList, numInactivated, msg,
                          bDoBackwards);
}

// Records of deleted objects stay in the list; only the count in numDeleted tells the caller how
// many were committed.
int deleteBackupObjects(DBaseApiStatus *statusP, dsUint32_t zpmHandle, int *cancelledP,
                        CLinkedList<S_qryRespBackupData> &qarnInfoList, dsUint32_t &numDeleted,
                        char *msg) {
    return deleteList(statusP, zpmHandle, cancelledP, qarnInfoList, numDeleted, msg);
}

int deleteBackupObjects(DBaseApiStatus *statusP, dsUint32_t zpmHandle, int *cancelledP,
                        CLinkedList<QELS_qryRespBackupData> &qarnInfoList, dsUint32_t &numDeleted,
                        char *msg) {
    return deleteList(statusP, zpmHandle, cancelledP, qarnInfoList, numDeleted, msg);
}

// Both overloads order by the unsigned 64-bit id, lowest first, so lists of either record form
// sort alike.
int compareObjId(const S_qryRespBackupData *a, const S_qryRespBackupData *b) {
    return compareIds(a, b);
}

int compareObjId(const QELS_qryRespBackupData *a, const QELS_qryRespBackupData *b) {
    return compareIds(a, b);
}
