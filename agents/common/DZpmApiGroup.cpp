// DZpmApi: object groups on the server through the API's group handler.
// Each member runs its own transactions on the caller's session; a
// transaction that was begun is always ended, with the abort vote after a
// failure, so the session stays usable.
#include <string.h>

#include "agents/common/CLinkedList.h"
#include "agents/common/DZpmApi.h"
#include "agents/common/DZpmApiTrace.h"
#include "agents/common/zpmResponseBlock.h"

namespace {

// Fills the versioned input record for one group action and returns the API's code. Callers run it
// inside a transaction they have begun and cast the vote themselves. The output record is not
// handed back; groupOpen gets the leader's id from the commit instead.
int callHandler(DZpmApi &api, DBaseApiStatus *statusP, dsUint32_t zpmHandle, dsUint8_t action,
                dsUint8_t memberType, dsStruct64_t leaderId, S_zpmObjName *objNameP,
                const zpmGetList *members) {
    zpmGroupHandlerIn_t in;
    zpmGroupHandlerOut_t out;
    // Zeroing matters for the member list, which stays empty when members is null, as it is for
    // open, add and close.
    memset(&in, 0, sizeof in);
    memset(&out, 0, sizeof out);
    in.stVersion = zpmGroupHandlerInVersion;
    in.zpmHandle = zpmHandle;
    in.groupType = ZPM_GROUP_TYPE_PEER;
    in.actionType = action;
    in.memberType = memberType;
    in.leaderObjId = leaderId;
    in.uniqueGroupTagP = nullptr;
    in.objNameP = objNameP;
    if (members != nullptr) in.memberObjList = *members;
    out.stVersion = zpmGroupHandlerOutVersion;
    return api.dzpmGroupHandler(statusP, &in, &out);
}

// The result of the abort is ignored on purpose of the callers' contract: they return the code of
// the step that failed first, and a failed abort must not replace it.
void voteAbort(DZpmApi &api, DBaseApiStatus *statusP, dsUint32_t zpmHandle) {
    dsUint16_t reason = 0;
    api.dzpmEndTxn(statusP, zpmHandle, ZPM_VOTE_ABORT, &reason);
}

// Needs an open transaction. The dtBackupID argument tells the API that the backIDInfo part of del
// is the one filled in.
int deleteById(DZpmApi &api, DBaseApiStatus *statusP, dsUint32_t zpmHandle, dsStruct64_t id) {
    zpmDelInfo del;
    memset(&del, 0, sizeof del);
    del.backIDInfo.stVersion = delBackIDVersion;
    del.backIDInfo.objId = id;
    return api.dzpmDeleteObj(statusP, zpmHandle, dtBackupID, del);
}

// One deletion by object id in a transaction of its own.
int deleteInOwnTxn(DZpmApi &api, DBaseApiStatus *statusP, dsUint32_t zpmHandle, dsStruct64_t id,
                   const char *what) {
    // When the begin fails there is no transaction to end, so this path returns without a vote.
    int rc = api.dzpmBeginTxn(statusP, zpmHandle);
    if (rc != 0) {
        ZPMAPI_TRACE(TR_API, "zpmBeginTxn for %s failed with %d\n", what, rc);
        return rc;
    }
    rc = deleteById(api, statusP, zpmHandle, id);
    if (rc != 0) {
        ZPMAPI_TRACE(TR_API, "zpmDeleteObj for %s returned %d, Voting ABORT\n", what, rc);
        // rc keeps the deletion's code across the abort, and that code is what the caller sees.
        voteAbort(api, statusP, zpmHandle);
        return rc;
    }
    dsUint16_t reason = 0;
    // The deletion counts as done only when this commit returns 0, so the commit's code is the
    // result of the whole step.
    rc = api.dzpmEndTxn(statusP, zpmHandle, ZPM_VOTE_COMMIT, &reason);
    if (rc != 0) ZPMAPI_TRACE(TR_API, "zpmEndTxn for %s failed with %d\n", what, rc);
    return rc;
}

// Compares the three parts one by one and with case. Comparing the joined text would not do: "/b"
// with "/c/d" and "/b/c" with "/d" join to the same path but are different names.
bool sameName(const S_zpmObjName &a, const S_zpmObjName &b) {
    return strcmp(a.fs, b.fs) == 0 && strcmp(a.hl, b.hl) == 0 && strcmp(a.ll, b.ll) == 0;
}

// The ids of the open group leaders of the name; 0 or the query's code.
int findOpenLeaders(DZpmApi &api, DBaseApiStatus *statusP, dsUint32_t zpmHandle,
                    S_zpmObjName *objNameP, const char *owner, CLinkedList<dsStruct64_t> &ids) {
    qryGroupData q;
    memset(&q, 0, sizeof q);
    q.stVersion = qryGroupDataVersion;
    q.groupType = ZPM_GROUP_TYPE_PEER;
    q.objName = objNameP;
    // A null owner leaves the field empty from the memset. A longer owner is cut to the field's
    // size.
    if (owner != nullptr) snprintf(q.owner, sizeof q.owner, "%s", owner);
    q.groupSelector = ZPM_GROUP_SELECT_OPEN;
    int rc = api.dzpmBeginQuery(statusP, zpmHandle, qtBackupGroups, &q);
    if (rc != 0) {
        ZPMAPI_TRACE(TR_API, "zpmBeginQuery for groupOpen failed with %d\n", rc);
        return rc;
    }
    S_qryRespBackupData resp;
    DataBlk blk;
    // Ties blk to resp once before the loop. Each dzpmGetNextQObj then delivers into the same
    // resp, so a record has to be used before the next fetch.
    prepareResponseBlock(blk, resp, qryRespBackupDataVersion);
    // The null last argument skips the conversion into a program-side record, as the loop reads
    // resp directly.
    while (api.dzpmGetNextQObj(statusP, zpmHandle, &blk, nullptr) == ZPM_RC_MORE_DATA) {
        ZPMAPI_TRACE(TR_API, "Found open group leader %s%s%s ID %lu %lu\n", resp.objName.fs,
                     resp.objName.hl, resp.objName.ll, static_cast<unsigned long>(resp.objId.hi),
                     static_cast<unsigned long>(resp.objId.lo));
        // Only leaders whose three name parts all match are kept; others that the query returns
        // are traced and passed over.
        if (sameName(resp.objName, *objNameP)) {
            ZPMAPI_TRACE(TR_API, "Deleting open group leader %s%s%s\n", resp.objName.fs,
                         resp.objName.hl, resp.objName.ll);
            // Only the id is collected here. The deletions need transactions of their own, and
            // groupOpen runs them once this query has ended.
            if (ids.addTail(resp.objId) != 0) {
                rc = CLINKEDLIST_RC_NO_MEMORY;
                break;
            }
        }
    }
    // Reached after the break as well, so a query that was begun is ended even when the list runs
    // out of memory.
    int endRc = api.dzpmEndQuery(statusP, zpmHandle);
    if (endRc != 0) ZPMAPI_TRACE(TR_API, "zpmEndQuery for groupOpen failed with %d\n", endRc);
    // The earlier failure wins. A failed end of the query alone is also returned, and groupOpen
    // then stops before it deletes anything.
    return rc != 0 ? rc : endRc;
}

// Handler, class binding and the object itself, inside an open
// transaction; the failing step's code.
int sendGroupObject(DZpmApi &api, DBaseApiStatus *statusP, dsUint32_t zpmHandle, dsUint8_t action,
                    dsUint8_t memberType, dsStruct64_t leaderId, S_zpmObjName *objNameP,
                    ObjAttr *objAttrP) {
    // The order is fixed: the handler announces the group action, then the class is bound, then
    // the object is sent and its sending ended. The first failure returns at once and leaves the
    // transaction open, so the caller has to vote abort.
    int rc = callHandler(api, statusP, zpmHandle, action, memberType, leaderId, objNameP, nullptr);
    if (rc != 0) {
        ZPMAPI_TRACE(TR_API, "GroupHandler returned %d, Voting ABORT\n", rc);
        return rc;
    }
    mcBindKey key;
    memset(&key, 0, sizeof key);
    key.stVersion = mcBindKeyVersion;
    rc = api.dzpmBindMC(statusP, zpmHandle, objNameP, stBackup, &key);
    if (rc != 0) {
        ZPMAPI_TRACE(TR_API, "GroupHandler bindMC returned %d, Voting ABORT\n", rc);
        return rc;
    }
    // No data block is passed and no data call follows; the send is closed straight away, so the
    // object consists of its name and attributes.
    rc = api.dzpmSendObj(statusP, zpmHandle, stBackup, nullptr, objNameP, objAttrP, nullptr);
    if (rc != 0) {
        ZPMAPI_TRACE(TR_API, "GroupHandler sendObj returned %d, Voting ABORT\n", rc);
        return rc;
    }
    rc = api.dzpmEndSendObj(statusP, zpmHandle);
    if (rc != 0) ZPMAPI_TRACE(TR_API, "GroupHandler endSendObj returned %d, Voting ABORT\n", rc);
    return rc;
}

// Begin, handler with a member list, commit.
int memberAction(DZpmApi &api, DBaseApiStatus *statusP, dsUint32_t zpmHandle, dsUint8_t action,
                 S_zpmObjName *objNameP, dsStruct64_t leaderId, unsigned char memberType,
                 zpmGetList *members) {
    // Shared by groupRemove and groupAssign, which differ only in the action code. No object is
    // sent here, so the handler call is the only step between begin and commit.
    int rc = api.dzpmBeginTxn(statusP, zpmHandle);
    if (rc != 0) {
        ZPMAPI_TRACE(TR_API, "zpmBeginTxn for group action %d failed with %d\n", action, rc);
        return rc;
    }
    rc = callHandler(api, statusP, zpmHandle, action, memberType, leaderId, objNameP, members);
    if (rc != 0) {
        ZPMAPI_TRACE(TR_API, "GroupHandler returned %d, Voting ABORT\n", rc);
        // Ends the transaction so that the session can begin another one; the handler's code is
        // still returned.
        voteAbort(api, statusP, zpmHandle);
        return rc;
    }
    dsUint16_t reason = 0;
    rc = api.dzpmEndTxn(statusP, zpmHandle, ZPM_VOTE_COMMIT, &reason);
    if (rc != 0) ZPMAPI_TRACE(TR_API, "zpmEndTxn failed with %d, reason %d\n", rc, reason);
    return rc;
}

}  // namespace

// Works in three stages: find the open leaders of the name, delete them if allowed, then create
// the new leader. Each deletion has its own transaction, so two leftovers mean three transactions
// in all: two deletions and the open.
int DZpmApi::groupOpen(DBaseApiStatus *statusP, dsUint32_t zpmHandle, S_zpmObjName *objNameP,
                       ObjAttr *objAttrP, const char *owner, dsStruct64_t *leaderIdP,
                       int deleteExisting) {
    static const char fn[] = "DZpmApi::groupOpen()";
    ZPMAPI_TRACE(TR_API, "Enter %s\n", fn);
    CLinkedList<dsStruct64_t> leaders;  // freed on every path
    int rc = findOpenLeaders(*this, statusP, zpmHandle, objNameP, owner, leaders);
    if (rc != 0) {
        ZPMAPI_TRACE(TR_API, "Exit %s, rc = %d\n", fn, rc);
        return rc;
    }
    // Refuses before anything was changed. With deleteExisting set, or with no leader found, the
    // work goes on.
    if (leaders.getCount() > 0 && deleteExisting == 0) {
        ZPMAPI_TRACE(TR_API, "Exit %s, Existing open group leaders found rc = %d\n", fn,
                     ZPMAPI_RC_OPEN_GROUPS);
        return ZPMAPI_RC_OPEN_GROUPS;
    }
    // Stops at the first deletion that fails. If the second of three fails, the first stays
    // deleted, the third is not tried and no new group is opened.
    for (dsStruct64_t *id = leaders.getFirst(); id != nullptr; id = leaders.getNext(id)) {
        rc = deleteInOwnTxn(*this, statusP, zpmHandle, *id, "groupOpen");
        if (rc != 0) {
            ZPMAPI_TRACE(TR_API, "Exit %s, rc = %d\n", fn, rc);
            return rc;
        }
        ZPMAPI_TRACE(TR_API, "Successfully deleted group ID %lu %lu\n",
                     static_cast<unsigned long>(id->hi), static_cast<unsigned long>(id->lo));
    }

    rc = dzpmBeginTxn(statusP, zpmHandle);
    if (rc != 0) {
        ZPMAPI_TRACE(TR_API, "zpmBeginTxn for groupOpen failed with %d\n", rc);
        ZPMAPI_TRACE(TR_API, "Exit %s, rc = %d\n", fn, rc);
        return rc;
    }
    // The new leader has no leader above it, so the handler gets a zero id.
    dsStruct64_t none = {0, 0};
    rc = sendGroupObject(*this, statusP, zpmHandle, ZPM_GROUP_OPEN, ZPM_GROUP_MEMBER_LEADER, none,
                         objNameP, objAttrP);
    if (rc != 0) {
        // sendGroupObject never votes, so this is the one place that ends the transaction after
        // any of its steps failed.
        voteAbort(*this, statusP, zpmHandle);
        ZPMAPI_TRACE(TR_API, "Exit %s, rc = %d\n", fn, rc);
        return rc;
    }
    dsUint16_t reason = 0;
    dsStruct64_t leader = {0, 0};
    // Uses the extended end call because it hands back the leader's object id, which the plain
    // dzpmEndTxn does not.
    rc = dzpmEndTxnEx(statusP, zpmHandle, ZPM_VOTE_COMMIT, &reason, &leader);
    if (rc == 0) {
        ZPMAPI_TRACE(TR_API, "zpmEndTxnEx returned leaderObjId %lu, %lu\n",
                     static_cast<unsigned long>(leader.hi), static_cast<unsigned long>(leader.lo));
        // Written only after a good commit. On every failure the caller's variable keeps its old
        // value, so the return code has to be checked first.
        if (leaderIdP != nullptr) *leaderIdP = leader;
    } else {
        ZPMAPI_TRACE(TR_API, "zpmEndTxnEx for groupOpen failed with %d, reason %d\n", rc, reason);
    }
    ZPMAPI_TRACE(TR_API, "Exit %s, rc = %d\n", fn, rc);
    return rc;
}

// Adds one object to the group whose id is leaderId, the value groupOpen stored at its commit. The
// steps are those of groupOpen's last stage, but with the plain end call, since no new leader id
// is needed.
int DZpmApi::groupAdd(DBaseApiStatus *statusP, dsUint32_t zpmHandle, S_zpmObjName *objNameP,
                      ObjAttr *objAttrP, dsStruct64_t leaderId, unsigned char memberType) {
    static const char fn[] = "DZpmApi::groupAdd()";
    ZPMAPI_TRACE(TR_API, "Enter %s\n", fn);
    int rc = dzpmBeginTxn(statusP, zpmHandle);
    if (rc != 0) {
        ZPMAPI_TRACE(TR_API, "zpmBeginTxn for groupAdd failed with %d\n", rc);
    } else {
        rc = sendGroupObject(*this, statusP, zpmHandle, ZPM_GROUP_ADD, memberType, leaderId,
                             objNameP, objAttrP);
        if (rc != 0) {
            // rc still holds the failing step's code and falls through to the common exit.
            voteAbort(*this, statusP, zpmHandle);
        } else {
            dsUint16_t reason = 0;
            rc = dzpmEndTxn(statusP, zpmHandle, ZPM_VOTE_COMMIT, &reason);
            if (rc != 0) ZPMAPI_TRACE(TR_API, "zpmEndTxn for groupAdd failed with %d\n", rc);
        }
    }
    ZPMAPI_TRACE(TR_API, "Exit %s, rc = %d\n", fn, rc);
    return rc;
}

// First brings the object's management class up to date, then closes the group in a transaction.
// The binding and the update come before dzpmBeginTxn, so their failures return without a vote.
int DZpmApi::groupClose(DBaseApiStatus *statusP, dsUint32_t zpmHandle, S_zpmObjName *objNameP,
                        unsigned short *reasonP) {
    static const char fn[] = "DZpmApi::groupClose()";
    ZPMAPI_TRACE(TR_API, "Enter %s\n", fn);
    // Cleared first, so a reason other than 0 can come only from the failed commit below. After
    // any other failure the caller finds 0 here and has just the return code.
    if (reasonP != nullptr) *reasonP = 0;
    mcBindKey key;
    memset(&key, 0, sizeof key);
    key.stVersion = mcBindKeyVersion;
    int rc = dzpmBindMC(statusP, zpmHandle, objNameP, stBackup, &key);
    if (rc != 0) {
        ZPMAPI_TRACE(TR_API, "zpmBindMC for groupClose failed with %d\n", rc);
        ZPMAPI_TRACE(TR_API, "Exit %s, rc = %d\n", fn, rc);
        return rc;
    }
    ObjAttr attr;
    memset(&attr, 0, sizeof attr);
    attr.stVersion = ObjAttrVersion;
    // Passes on the class name that dzpmBindMC put into key, so key must stay alive until the
    // update call has returned.
    attr.mcNameP = key.mcName;
    rc = dzpmUpdateObj(statusP, zpmHandle, stBackup, nullptr, objNameP, &attr, ZPM_BACKUPD_MC);
    // An update that matched no object is accepted: the group is still closed, and the next call
    // overwrites this code.
    if (rc != 0 && rc != ZPM_RC_NO_MATCH) {
        ZPMAPI_TRACE(TR_API, "zpmUpdateObj for groupClose failed with %d\n", rc);
        ZPMAPI_TRACE(TR_API, "Exit %s, rc = %d\n", fn, rc);
        return rc;
    }
    rc = dzpmBeginTxn(statusP, zpmHandle);
    if (rc != 0) {
        ZPMAPI_TRACE(TR_API, "zpmBeginTxn for groupClose failed with %d\n", rc);
        ZPMAPI_TRACE(TR_API, "Exit %s, rc = %d\n", fn, rc);
        return rc;
    }
    dsStruct64_t none = {0, 0};
    // The group is identified by its object name here; the leader id is zero and there is no
    // member list.
    rc = callHandler(*this, statusP, zpmHandle, ZPM_GROUP_CLOSE, ZPM_GROUP_MEMBER_LEADER, none,
                     objNameP, nullptr);
    if (rc != 0) {
        ZPMAPI_TRACE(TR_API, "GroupHandler returned %d, Voting ABORT\n", rc);
        voteAbort(*this, statusP, zpmHandle);
    } else {
        dsUint16_t reason = 0;
        rc = dzpmEndTxn(statusP, zpmHandle, ZPM_VOTE_COMMIT, &reason);
        if (rc == 0) {
            ZPMAPI_TRACE(TR_API, "zpmEndTxn successful\n");
        } else {
            ZPMAPI_TRACE(TR_API, "zpmEndTxn for groupClose failed with %d, reason %d\n", rc,
                         reason);
            // The local reason is copied out only when the commit failed, since a good commit
            // leaves the 0 from the start.
            if (reasonP != nullptr) *reasonP = reason;
        }
    }
    ZPMAPI_TRACE(TR_API, "Exit %s, rc = %d\n", fn, rc);
    return rc;
}

// The members named in the list leave the group leaderId. The transaction covers the whole list,
// so one vote decides for all of them. A null list is sent as an empty one.
int DZpmApi::groupRemove(DBaseApiStatus *statusP, dsUint32_t zpmHandle, S_zpmObjName *objNameP,
                         dsStruct64_t leaderId, unsigned char memberType, zpmGetList *members) {
    static const char fn[] = "DZpmApi::groupRemove()";
    ZPMAPI_TRACE(TR_API, "Enter %s\n", fn);
    int rc = memberAction(*this, statusP, zpmHandle, ZPM_GROUP_REMOVE, objNameP, leaderId,
                          memberType, members);
    ZPMAPI_TRACE(TR_API, "Exit %s, rc = %d\n", fn, rc);
    return rc;
}

// Same path as groupRemove with the assign action; a begin, handler or commit failure comes back
// unchanged as the result.
int DZpmApi::groupAssign(DBaseApiStatus *statusP, dsUint32_t zpmHandle, S_zpmObjName *objNameP,
                         dsStruct64_t leaderId, unsigned char memberType, zpmGetList *members) {
    static const char fn[] = "DZpmApi::groupAssign()";
    ZPMAPI_TRACE(TR_API, "Enter %s\n", fn);
    int rc = memberAction(*this, statusP, zpmHandle, ZPM_GROUP_ASSIGNTO, objNameP, leaderId,
                          memberType, members);
    ZPMAPI_TRACE(TR_API, "Exit %s, rc = %d\n", fn, rc);
    return rc;
}

// Needs only the leader's id, not its name. The text passed along serves the trace messages, which
// tell this deletion from the ones groupOpen makes.
int DZpmApi::groupDelete(DBaseApiStatus *statusP, dsUint32_t zpmHandle, dsStruct64_t leaderId) {
    static const char fn[] = "DZpmApi::groupDelete()";
    ZPMAPI_TRACE(TR_API, "Enter %s\n", fn);
    int rc = deleteInOwnTxn(*this, statusP, zpmHandle, leaderId, "groupDelete");
    ZPMAPI_TRACE(TR_API, "Exit %s, rc = %d\n", fn, rc);
    return rc;
}
