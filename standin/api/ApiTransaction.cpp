// ApiTransaction.cpp - transactions: management-class binding, object send,
// deletion, groups, and the commit that makes it all visible at once.
#include "agents/common/zpmapi.h"
#include "standin/api/ApiState.h"

#include <unistd.h>

#include <cstring>
#include <ctime>

using namespace vrx;

namespace {

// Gathers a session's new objects, deletions and group changes while a transaction is open, and
// applies them to the store when the caller votes to commit. zpmBeginTxn moves the session from
// Idle to InTxn, zpmSendObj moves it to Sending, and ending the object brings it back to InTxn.
// Object data goes to a temporary file at once, while rows and deletions wait in the session. A
// failure is carried forward in doomReason: later sends and deletions are then refused, and a
// commit vote is answered with that reason. Both transaction ends share endTransaction, and both
// object ends share endObject.
bool ownerAllowed(const Session &s, const std::string &objOwner) {
    return s.owner.empty() || s.owner == objOwner;
}

// A rule with reason 0 names none, so the system-error reason stands in; a doomed transaction thus
// has a nonzero doomReason, which is what the other functions test for.
int defaultReason(const Call &c) {
    return c.fault.reason ? c.fault.reason : ZPM_RS_ABORT_SYSTEM_ERROR;
}

// A fired 157 dooms the open transaction with the rule's reason.
int applySendFault(Session *s, const Call &c) {
    // Other return codes pass through without dooming the transaction. A reason already recorded
    // is kept, so the caller learns the first cause at the end.
    if (c.fault.rc == ZPM_RC_WILL_ABORT && s && s->state != SessState::Idle && s->doomReason == 0)
        s->doomReason = defaultReason(c);
    return c.fault.rc;
}

// Called before something is added, so it counts what is already pending. With maxObjs 3, two
// objects and one deletion give n = 3 and the next request is refused. Zero or a negative maxObjs
// means no limit. A refusal dooms the whole transaction, not just the one request.
int txnObjectLimit(Session &s) {
    size_t n = s.objects.size() + s.deletes.size() + (s.haveCurrent ? 1 : 0);
    if (s.maxObjs > 0 && n >= static_cast<size_t>(s.maxObjs)) {
        if (s.doomReason == 0) s.doomReason = ZPM_RS_ABORT_TXN_LIMIT;
        return ZPM_RC_WILL_ABORT;
    }
    return ZPM_RC_OK;
}

int bindClass(Session &s, const std::string &explicitMc, McRow &mc) {
    ProcessState &st = processState();
    std::string name = !explicitMc.empty() ? explicitMc : s.boundMc;
    if (name.empty()) {
        if (!defaultMcName(st.db, name)) return ZPM_RC_STORE_ERROR;
    }
    Found f = loadMc(st.db, name, mc);
    if (f == Found::error) return ZPM_RC_STORE_ERROR;
    return f == Found::yes ? ZPM_RC_OK : ZPM_RC_MC_NOT_FOUND;
}

bool applyGroupActions(StoreDb &db, const Session &s) {
    for (const GroupAction &g : s.groupActions) {
        if (g.action == ZPM_GROUP_CLOSE) {
            Stmt u(
                db,
                "UPDATE objects SET is_open_group = 0 WHERE node = ?1 AND is_group_leader = 1 AND "
                "(id = ?2 OR (?2 = 0 AND fs = ?3 AND hl = ?4 AND ll = ?5))");
            u.bind(1, s.node)
                .bind(2, g.leaderId)
                .bind(3, g.key.fs)
                .bind(4, g.key.hl)
                .bind(5, g.key.ll);
            if (!u.run()) return false;
        } else if (g.action == ZPM_GROUP_REMOVE || g.action == ZPM_GROUP_ASSIGNTO) {
            for (int64_t m : g.members) {
                Stmt u(db, "UPDATE objects SET group_leader_id = ?1 WHERE id = ?2 AND node = ?3");
                u.bind(1, g.action == ZPM_GROUP_ASSIGNTO ? g.leaderId : 0)
                    .bind(2, m)
                    .bind(3, s.node);
                if (!u.run()) return false;
            }
        }
    }
    return true;
}

// The commit: rows first, then the data files linked under their final
// names, then the database commit; until that commit nothing of the
// transaction is visible. A commit that answers an error may still be on
// disk (its sync failed, and the database can replay it when next opened):
// then nothing is removed, and the sweep settles the files by the rows.
int commitTransaction(Session &s, dsUint16_t &reason, int64_t &leaderId) {
    ProcessState &st = processState();
    StoreDb &db = st.db;
    int64_t now = static_cast<int64_t>(::time(nullptr));
    reason = 0;
    leaderId = 0;
    if (!db.beginWrite()) {
        resetTransaction(s);
        reason = ZPM_RS_ABORT_STORE_ERROR;
        return ZPM_RC_CHECK_REASON_CODE;
    }
    bool noMatch = false;
    std::vector<std::string> unlinkAfter;
    bool ok = true;
    for (PendingObject &o : s.objects) {
        o.row.dataFile = o.file.finalName;
        if (!insertObject(db, o.row, now)) {
            ok = false;
            break;
        }
        if (o.row.isGroupLeader) leaderId = o.row.id;
    }
    for (const PendingDelete &d : s.deletes) {
        if (!ok) break;
        if (d.type == dtBackupID) {
            ObjectRow r;
            Found f = loadObject(db, d.id, r);
            if (f == Found::error) {
                ok = false;
                break;
            }
            if (f == Found::no || r.node != s.node || !ownerAllowed(s, r.owner)) {
                noMatch = true;
                continue;
            }
            ok = deleteObjectRow(db, d.id);
            unlinkAfter.push_back(r.dataFile);
        } else {
            Stmt q(
                db,
                "SELECT id, owner FROM objects WHERE node = ?1 AND fs = ?2 AND hl = ?3 AND ll = ?4 "
                "AND state = 1 AND (?5 = 0 OR copy_group = ?5)");
            q.bind(1, s.node)
                .bind(2, d.key.fs)
                .bind(3, d.key.hl)
                .bind(4, d.key.ll)
                .bind(5, d.copyGroup);
            std::vector<int64_t> ids;
            int rc;
            while ((rc = q.step()) == SQLITE_ROW)
                if (ownerAllowed(s, q.text(1))) ids.push_back(q.i64(0));
            if (rc != SQLITE_DONE) {
                ok = false;
                break;
            }
            if (ids.empty()) noMatch = true;
            for (int64_t id : ids) ok = ok && deactivateObject(db, id, now);
        }
    }
    if (ok) ok = applyGroupActions(db, s);
    std::vector<PendingObject *> published;
    for (PendingObject &o : s.objects) {
        if (!ok) break;
        if (!publishObject(db.dir(), o.file)) {
            ok = false;
            break;
        }
        published.push_back(&o);
    }
    if (!ok) {
        // Nothing was committed: the published names go with the rest.
        db.rollback();
        for (PendingObject *o : published) unpublishObject(db.dir(), o->file);
        resetTransaction(s);
        reason = ZPM_RS_ABORT_STORE_ERROR;
        return ZPM_RC_CHECK_REASON_CODE;
    }
    if (!db.commit()) {
        // The outcome is not known: every file stays as it is, to be settled
        // by the rows once this process is gone.
        db.rollback();
        for (PendingObject &o : s.objects) o.file = TempObjectFile();
        resetTransaction(s);
        reason = ZPM_RS_ABORT_STORE_ERROR;
        return ZPM_RC_CHECK_REASON_CODE;
    }
    for (PendingObject &o : s.objects) retireTemp(o.file);
    dropUnlinked(db, unlinkAfter);
    s.objects.clear();
    resetTransaction(s);
    if (noMatch) {
        reason = ZPM_RS_ABORT_NO_MATCH;
        return ZPM_RC_CHECK_REASON_CODE;
    }
    return ZPM_RC_OK;
}

// Settles the transaction in a fixed order: call checks, fired rule, abort vote, doom, commit. The
// checks come before the state changes, so a wrong vote value leaves the transaction open and the
// caller can end it again.
int endTransaction(Call &c, Session *s, dsUint8_t vote, dsUint16_t &reason, int64_t &leaderId) {
    reason = 0;
    leaderId = 0;
    if (s == nullptr) return ZPM_RC_INVALID_HANDLE;
    if (s->state != SessState::InTxn && s->state != SessState::Sending)
        return ZPM_RC_BAD_CALL_SEQUENCE;
    if (vote != ZPM_VOTE_COMMIT && vote != ZPM_VOTE_ABORT) return ZPM_RC_INVALID_PARM;
    // Must be read before the state is overwritten on the next line. It tells that the last object
    // was never ended.
    bool incomplete = s->state == SessState::Sending;
    s->state = SessState::Idle;
    if (c.faultFired) {
        // A failing end leaves nothing of the transaction behind.
        resetTransaction(*s);
        reason = static_cast<dsUint16_t>(c.fault.reason);
        return c.fault.rc;
    }
    if (vote == ZPM_VOTE_ABORT) {
        resetTransaction(*s);
        return ZPM_RC_OK;
    }
    // A recorded reason goes before the incomplete-data one. For example, a failed write followed
    // by a commit vote without zpmEndSendObj reports the store error.
    int doom = s->doomReason ? s->doomReason : incomplete ? ZPM_RS_ABORT_DATA_INCOMPLETE : 0;
    if (doom) {
        resetTransaction(*s);
        reason = static_cast<dsUint16_t>(doom);
        return ZPM_RC_CHECK_REASON_CODE;
    }
    return commitTransaction(*s, reason, leaderId);
}

// Closes the current object and either queues it for commitTransaction or drops its file. The
// descriptor is closed first in both cases, and the session returns to InTxn even on failure, so
// the caller can still call zpmEndTxn.
int finishObject(Session &s) {
    bool ok = syncAndClose(s.current.file.fd);
    if (!ok && s.doomReason == 0) s.doomReason = ZPM_RS_ABORT_STORE_ERROR;
    // Also true when the doom came from an earlier step. The object could never be committed then,
    // so its file is discarded right away.
    if (s.doomReason) {
        discardTemp(s.current.file);
    } else {
        s.objects.push_back(s.current);
    }
    // The pending object now belongs to the list or is discarded; an empty one takes its place so
    // that its file is not handled twice.
    s.current = PendingObject();
    s.haveCurrent = false;
    s.state = SessState::InTxn;
    return s.doomReason ? ZPM_RC_WILL_ABORT : ZPM_RC_OK;
}

// Appends a block to the object being sent; a failed write dooms the transaction.
int appendBlock(Session &s, DataBlk *blk) {
    // The byte counters move only after a complete write. On failure the session stays in Sending,
    // and finishObject later discards the partial file.
    if (!writeAll(s.current.file.fd, blk->bufferPtr, blk->bufferLen)) {
        s.doomReason = ZPM_RS_ABORT_STORE_ERROR;
        return ZPM_RC_WILL_ABORT;
    }
    s.current.row.bytes += blk->bufferLen;
    blk->numBytes = blk->bufferLen;
    return ZPM_RC_OK;
}

// The end of the object being sent; a fired rule dooms the transaction.
int endObject(Session &s, const Call &c) {
    if (!c.faultFired) return finishObject(s);
    // Dooms the transaction only for the will-abort code; the next line covers the other codes.
    // Both must run before finishObject, which would otherwise queue the object. Its result is
    // dropped because the caller gets the rule's code.
    applySendFault(&s, c);
    if (s.doomReason == 0) s.doomReason = defaultReason(c);
    finishObject(s);
    return c.fault.rc;
}

}  // namespace

extern "C" {

dsInt16_t zpmBeginTxn(dsUint32_t zpmHandle) {
    return static_cast<dsInt16_t>(apiCall("zpmBeginTxn", zpmHandle, kPlain, [&](Call &) -> int {
        Session *s = nullptr;
        if (int rc = usableSession(zpmHandle, s)) return rc;
        // Transactions do not nest: a second begin is refused and leaves the open one as it is.
        if (s->state != SessState::Idle) return ZPM_RC_BAD_CALL_SEQUENCE;
        // Leftovers of an earlier transaction are cleared before the new one starts to collect.
        resetTransaction(*s);
        s->state = SessState::InTxn;
        return ZPM_RC_OK;
    }));
}

// The reason pointer is optional. It is written once the session was found usable, with 0 when
// there is no reason to report.
dsInt16_t zpmEndTxn(dsUint32_t zpmHandle, dsUint8_t vote, dsUint16_t *reason) {
    return static_cast<dsInt16_t>(apiCall("zpmEndTxn", zpmHandle, kOwnFault, [&](Call &c) -> int {
        c.args = "vote=" + std::to_string(vote);
        Session *s = nullptr;
        if (int rc = usableSession(zpmHandle, s)) return rc;
        dsUint16_t r = 0;
        int64_t leader = 0;
        // The call is marked kOwnFault because endTransaction handles a fired rule itself: the
        // transaction has to be dropped before the rule's code is returned.
        int rc = endTransaction(c, s, vote, r, leader);
        if (reason) *reason = r;
        c.args += " reason=" + std::to_string(r);
        return rc;
    }));
}

// Same end as zpmEndTxn, but it also reports the id of a group leader stored by this commit, or 0
// if there was none. Both structures are required.
dsInt16_t zpmEndTxnEx(zpmEndTxnExIn_t *inP, zpmEndTxnExOut_t *outP) {
    return static_cast<dsInt16_t>(
        apiCall("zpmEndTxnEx", inP ? inP->zpmHandle : 0, kOwnFault, [&](Call &c) -> int {
            if (inP == nullptr || outP == nullptr) return ZPM_RC_NULL_BUFFER;
            c.args = "vote=" + std::to_string(inP->vote);
            Session *s = nullptr;
            if (int rc = usableSession(inP->zpmHandle, s)) return rc;
            dsUint16_t r = 0;
            int64_t leader = 0;
            int rc = endTransaction(c, s, inP->vote, r, leader);
            outP->reason = r;
            outP->groupLeaderObjId = toDs64(leader);
            c.args += " reason=" + std::to_string(r);
            return rc;
        }));
}

// Chooses the class for later sends that name none. The object name is checked and logged but has
// no influence on the choice, and no open transaction is required.
dsInt16_t zpmBindMC(dsUint32_t zpmHandle, S_zpmObjName *objNameP, zpmSendType sendType,
                    mcBindKey *mcBindKeyP) {
    return static_cast<dsInt16_t>(apiCall("zpmBindMC", zpmHandle, kPlain, [&](Call &c) -> int {
        Session *s = nullptr;
        if (int rc = usableSession(zpmHandle, s)) return rc;
        if (objNameP == nullptr) return ZPM_RC_NULL_OBJNAME;
        if (mcBindKeyP == nullptr) return ZPM_RC_NULL_BUFFER;
        ObjectKey k;
        if (!keyFromObjName(objNameP, k)) return ZPM_RC_NAME_TOO_LONG;
        c.args = "sendType=" + std::to_string(sendType) + nameArgs(k);
        if (sendType != stBackup && sendType != stBackupMountWait) return ZPM_RC_NOT_SUPPORTED;
        McRow mc;
        // With the old binding still in place, bindClass would find it again instead of the
        // store's default. If the lookup fails, the session is left without a binding.
        s->boundMc.clear();
        if (int rc = bindClass(*s, "", mc)) return rc;
        s->boundMc = mc.name;
        // The caller's version number is saved across the memset, which clears the whole
        // structure.
        dsUint16_t version = mcBindKeyP->stVersion;
        std::memset(mcBindKeyP, 0, sizeof *mcBindKeyP);
        mcBindKeyP->stVersion = version;
        copyField(mcBindKeyP->mcName, sizeof mcBindKeyP->mcName, mc.name);
        mcBindKeyP->backup_cg_exists = 1;
        mcBindKeyP->archive_cg_exists = 0;
        copyField(mcBindKeyP->backup_copy_dest, sizeof mcBindKeyP->backup_copy_dest,
                  mc.destination);
        return ZPM_RC_OK;
    }));
}

dsInt16_t zpmSendObj(dsUint32_t zpmHandle, zpmSendType sendType, void *sendBuff,
                     S_zpmObjName *objNameP, ObjAttr *objAttrPtr, DataBlk *dataBlkPtr) {
    (void)sendBuff;
    return static_cast<dsInt16_t>(apiCall("zpmSendObj", zpmHandle, kOwnFault, [&](Call &c) -> int {
        Session *s = nullptr;
        if (int rc = usableSession(zpmHandle, s)) return rc;
        if (c.faultFired) return applySendFault(s, c);
        if (objNameP == nullptr) return ZPM_RC_NULL_OBJNAME;
        if (objAttrPtr == nullptr) return ZPM_RC_NULL_OBJATTR;
        ObjectKey k;
        if (!keyFromObjName(objNameP, k)) return ZPM_RC_NAME_TOO_LONG;
        c.args = "sendType=" + std::to_string(sendType) +
                 " attrVersion=" + std::to_string(objAttrPtr->stVersion) + nameArgs(k);
        if (s->state != SessState::InTxn) return ZPM_RC_BAD_CALL_SEQUENCE;
        if (sendType != stBackup && sendType != stBackupMountWait) return ZPM_RC_NOT_SUPPORTED;
        if (objAttrPtr->stVersion < 1 || objAttrPtr->stVersion > ObjAttrVersion)
            return ZPM_RC_UNKNOWN_VERSION;
        if (s->doomReason) return ZPM_RC_WILL_ABORT;
        if (k.fs.empty() || k.ll.empty()) return ZPM_RC_INVALID_PARM;
        ProcessState &st = processState();
        FsRow fs;
        Found known = loadFs(st.db, s->node, k.fs, fs);
        if (known == Found::error) return ZPM_RC_STORE_ERROR;
        if (known == Found::no) return ZPM_RC_FS_NOT_REGISTERED;
        std::string owner;
        if (!boundedText(objAttrPtr->owner, sizeof objAttrPtr->owner, owner))
            return ZPM_RC_NAME_TOO_LONG;
        if (owner.empty()) owner = s->owner;
        if (!ownerAllowed(*s, owner)) return ZPM_RC_OWNER_DENIED;
        if (objAttrPtr->objInfoLength > ZPM_MAX_OBJINFO_LENGTH) return ZPM_RC_NAME_TOO_LONG;
        if (objAttrPtr->objInfoLength > 0 && objAttrPtr->objInfo == nullptr)
            return ZPM_RC_NULL_BUFFER;
        std::string mcName;
        if (objAttrPtr->mcNameP &&
            !boundedText(objAttrPtr->mcNameP, ZPM_MAX_MC_NAME_LENGTH + 1, mcName))
            return ZPM_RC_NAME_TOO_LONG;
        McRow mc;
        if (int rc = bindClass(*s, mcName, mc)) return rc;
        if (dataBlkPtr && dataBlkPtr->bufferLen > 0 && dataBlkPtr->bufferPtr == nullptr)
            return ZPM_RC_NULL_DATABLK;
        if (int rc = txnObjectLimit(*s)) return rc;

        PendingObject o;
        if (!createTempObject(st.db.dir(), o.file)) return ZPM_RC_STORE_ERROR;
        ObjectRow &r = o.row;
        r.node = s->node;
        r.fs = k.fs;
        r.hl = k.hl;
        r.ll = k.ll;
        r.objType = k.objType;
        r.owner = owner;
        r.copyGroup = mc.copyGroup;
        r.mcName = mc.name;
        r.state = ZPM_ACTIVE;
        r.sizeEstimate = fromDs64(objAttrPtr->sizeEstimate);
        r.objInfo.assign(objAttrPtr->objInfo, objAttrPtr->objInfo + objAttrPtr->objInfoLength);
        r.mediaClass = mc.mediaClass;
        r.compressType = 0;
        if (s->nextIsLeader) {
            r.isGroupLeader = 1;
            r.isOpenGroup = 1;
            s->nextIsLeader = false;
        }
        r.groupLeaderId = s->nextMemberOf;
        s->nextMemberOf = 0;
        s->current = o;
        s->haveCurrent = true;
        s->state = SessState::Sending;
        if (dataBlkPtr && dataBlkPtr->bufferLen > 0) return appendBlock(*s, dataBlkPtr);
        return ZPM_RC_OK;
    }));
}

dsInt16_t zpmSendData(dsUint32_t zpmHandle, DataBlk *dataBlkPtr) {
    return static_cast<dsInt16_t>(
        apiCall("zpmSendData", zpmHandle, kDataCall | kOwnFault, [&](Call &c) -> int {
            Session *s = nullptr;
            if (int rc = usableSession(zpmHandle, s)) return rc;
            if (s->state != SessState::Sending) return ZPM_RC_BAD_CALL_SEQUENCE;
            // Tested after the state, so a rule is applied only while an object is open.
            if (c.faultFired) return applySendFault(s, c);
            if (dataBlkPtr == nullptr ||
                (dataBlkPtr->bufferLen > 0 && dataBlkPtr->bufferPtr == nullptr))
                return ZPM_RC_NULL_DATABLK;
            c.args = "len=" + std::to_string(dataBlkPtr->bufferLen);
            // Cleared first, so a block that is refused or fails to be written reports 0 bytes
            // taken.
            dataBlkPtr->numBytes = 0;
            if (s->doomReason) return ZPM_RC_WILL_ABORT;
            return appendBlock(*s, dataBlkPtr);
        }));
}

dsInt16_t zpmEndSendObj(dsUint32_t zpmHandle) {
    return static_cast<dsInt16_t>(
        apiCall("zpmEndSendObj", zpmHandle, kOwnFault, [&](Call &c) -> int {
            Session *s = nullptr;
            if (int rc = usableSession(zpmHandle, s)) return rc;
            if (s->state != SessState::Sending) return ZPM_RC_BAD_CALL_SEQUENCE;
            return endObject(*s, c);
        }));
}

dsInt16_t zpmEndSendObjEx(zpmEndSendObjExIn_t *inP, zpmEndSendObjExOut_t *outP) {
    return static_cast<dsInt16_t>(
        apiCall("zpmEndSendObjEx", inP ? inP->zpmHandle : 0, kOwnFault, [&](Call &c) -> int {
            if (inP == nullptr || outP == nullptr) return ZPM_RC_NULL_BUFFER;
            Session *s = nullptr;
            if (int rc = usableSession(inP->zpmHandle, s)) return rc;
            if (s->state != SessState::Sending) return ZPM_RC_BAD_CALL_SEQUENCE;
            // Must be read before endObject, which replaces the current object with an empty one.
            int64_t bytes = s->current.row.bytes;
            int rc = endObject(*s, c);
            // The output is filled even when the object failed; the return code tells whether it
            // was accepted.
            dsUint16_t version = outP->stVersion;
            std::memset(outP, 0, sizeof *outP);
            outP->stVersion = version;
            outP->totalBytesSent = toDs64(bytes);
            outP->objCompressed = 0;
            // Data is stored as it comes, so the compressed and deduplicated sizes equal the bytes
            // sent: blocks of 4096 and 100 bytes give 4196 in each.
            outP->totalCompressSize = toDs64(bytes);
            outP->totalLFBytesSent = toDs64(0);
            outP->encryptionType = ZPM_ENCRYPT_NONE;
            outP->objDeduplicated = 0;
            outP->totalDedupSize = toDs64(bytes);
            c.args = "bytes=" + std::to_string(bytes);
            return rc;
        }));
}

// Records a deletion for the commit; the store is not consulted here. A name or id that matches
// nothing therefore shows up only at the end of the transaction, as the no-match reason.
dsInt16_t zpmDeleteObj(dsUint32_t zpmHandle, zpmDelType delType, zpmDelInfo delInfo) {
    return static_cast<dsInt16_t>(
        apiCall("zpmDeleteObj", zpmHandle, kOwnFault, [&](Call &c) -> int {
            c.args = "delType=" + std::to_string(delType);
            Session *s = nullptr;
            if (int rc = usableSession(zpmHandle, s)) return rc;
            // Also refuses a deletion while an object is being sent; that object must be ended
            // first.
            if (s->state != SessState::InTxn) return ZPM_RC_BAD_CALL_SEQUENCE;
            if (c.faultFired) return applySendFault(s, c);
            PendingDelete d;
            d.type = delType;
            if (delType == dtBackupID) {
                // The version must match exactly, and only the part of delInfo that belongs to the
                // delete type is read.
                if (delInfo.backIDInfo.stVersion != delBackIDVersion) return ZPM_RC_UNKNOWN_VERSION;
                d.id = fromDs64(delInfo.backIDInfo.objId);
                c.args += " id=" + std::to_string(d.id);
            } else if (delType == dtBackup) {
                if (delInfo.backInfo.stVersion != delBackVersion) return ZPM_RC_UNKNOWN_VERSION;
                if (delInfo.backInfo.objNameP == nullptr) return ZPM_RC_NULL_OBJNAME;
                if (!keyFromObjName(delInfo.backInfo.objNameP, d.key)) return ZPM_RC_NAME_TOO_LONG;
                d.copyGroup = delInfo.backInfo.copyGroup;
                c.args += nameArgs(d.key) + " copyGroup=" + std::to_string(d.copyGroup);
            } else {
                return ZPM_RC_NOT_SUPPORTED;
            }
            if (s->doomReason) return ZPM_RC_WILL_ABORT;
            // A pending deletion counts toward the same limit as a sent object.
            if (int rc = txnObjectLimit(*s)) return rc;
            s->deletes.push_back(d);
            return ZPM_RC_OK;
        }));
}

// Opening a group and adding to one mark the next object sent; the other actions are queued and
// run by applyGroupActions during the commit.
dsInt16_t zpmGroupHandler(zpmGroupHandlerIn_t *inP, zpmGroupHandlerOut_t *outP) {
    return static_cast<dsInt16_t>(
        apiCall("zpmGroupHandler", inP ? inP->zpmHandle : 0, kPlain, [&](Call &c) -> int {
            if (inP == nullptr || outP == nullptr) return ZPM_RC_NULL_BUFFER;
            c.args = "action=" + std::to_string(inP->actionType) +
                     " memberType=" + std::to_string(inP->memberType);
            Session *s = nullptr;
            if (int rc = usableSession(inP->zpmHandle, s)) return rc;
            if (s->state != SessState::InTxn) return ZPM_RC_BAD_CALL_SEQUENCE;
            if (inP->groupType != ZPM_GROUP_TYPE_PEER) return ZPM_RC_NOT_SUPPORTED;
            GroupAction g;
            g.action = inP->actionType;
            g.leaderId = fromDs64(inP->leaderObjId);
            g.memberType = inP->memberType;
            // The name is optional. It matters for closing a group whose leader id is given as 0.
            if (inP->objNameP && !keyFromObjName(inP->objNameP, g.key)) return ZPM_RC_NAME_TOO_LONG;
            switch (inP->actionType) {
                case ZPM_GROUP_OPEN: s->nextIsLeader = true; return ZPM_RC_OK;
                // Nothing is looked up: the id is stored as the next object's leader.
                case ZPM_GROUP_ADD: s->nextMemberOf = g.leaderId; return ZPM_RC_OK;
                case ZPM_GROUP_CLOSE: s->groupActions.push_back(g); return ZPM_RC_OK;
                case ZPM_GROUP_REMOVE:
                case ZPM_GROUP_ASSIGNTO:
                    if (inP->memberObjList.numObjId > 0 && inP->memberObjList.objId == nullptr)
                        return ZPM_RC_NULL_BUFFER;
                    // The ids are copied because the commit uses them after this call has
                    // returned, when the caller's list may be gone.
                    for (dsUint32_t i = 0; i < inP->memberObjList.numObjId; ++i)
                        g.members.push_back(fromDs64(inP->memberObjList.objId[i]));
                    s->groupActions.push_back(g);
                    return ZPM_RC_OK;
                default: return ZPM_RC_INVALID_PARM;
            }
        }));
}

}  // extern "C"
