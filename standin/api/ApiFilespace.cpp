// ApiFilespace.cpp - filespace registration, update and deletion, and the
// immediate object updates (attributes, rename).
#include "agents/common/zpmapi.h"
#include "standin/api/ApiState.h"

#include <unistd.h>

#include <ctime>

using namespace vrx;

namespace {

// The bits that zpmUpdateFS accepts. One bit outside this set fails the whole call, so a new
// updatable field has to be added here as well as where the fields are applied.
const dsUint32_t kKnownFsBits = ZPM_FSUPD_FSTYPE | ZPM_FSUPD_FSINFO | ZPM_FSUPD_BACKSTARTDATE |
                                ZPM_FSUPD_BACKCOMPLETEDATE | ZPM_FSUPD_OCCUPANCY |
                                ZPM_FSUPD_CAPACITY | ZPM_FSUPD_DBSIZE;

// The length comes from the caller and is held against the array before a byte is copied. Length 0
// is valid and empties out. Both callers turn false into ZPM_RC_NAME_TOO_LONG.
bool fsInfo(const zpmFSAttr &a, std::vector<unsigned char> &out) {
    if (a.fsInfoLength > sizeof a.fsInfo) return false;
    out.assign(a.fsInfo, a.fsInfo + a.fsInfoLength);
    return true;
}

// The one active object of the name that the session may change (the first
// in id order), read through the name index.
Found findActive(const Session &s, const ObjectKey &k, ObjectRow &out) {
    Stmt q(processState().db,
           std::string("SELECT ") + kObjectCols +
               " FROM objects WHERE node = ?1 AND fs = ?2 AND hl = ?3 AND ll = ?4 AND state = 1 "
               "AND is_group_leader = 0 AND (?5 = '' OR owner = ?5) ORDER BY id LIMIT 1");
    q.bind(1, s.node).bind(2, k.fs).bind(3, k.hl).bind(4, k.ll).bind(5, s.owner);
    Found f = q.find();
    if (f == Found::yes) out = objectFrom(q);
    return f;
}

// 0 when found, missing when not there, the store error when it cannot be read.
int lookupAnswer(Found f, int missing) {
    return f == Found::yes ? ZPM_RC_OK : f == Found::no ? missing : ZPM_RC_STORE_ERROR;
}

}  // namespace

extern "C" {

// Builds a complete FsRow from the caller's record and leaves both the storing and the final
// return code to registerFs.
dsInt16_t zpmRegisterFS(dsUint32_t zpmHandle, S_regFSData *regP) {
    return static_cast<dsInt16_t>(apiCall("zpmRegisterFS", zpmHandle, kPlain, [&](Call &c) -> int {
        Session *s = nullptr;
        if (int rc = usableSession(zpmHandle, s)) return rc;
        if (regP == nullptr || regP->fsName == nullptr) return ZPM_RC_NULL_BUFFER;
        // Only the current record version passes, unlike zpmUpdateFS, which also takes older ones.
        if (regP->stVersion != regFSDataVersion) return ZPM_RC_UNKNOWN_VERSION;
        FsRow f;
        f.node = s->node;
        f.name = regP->fsName;
        // A null type is stored as empty text; the name is the one text that must be present and
        // not empty.
        f.type = regP->fsType ? regP->fsType : "";
        c.args = "fs=" + f.name + " type=" + f.type;
        if (f.name.empty()) return ZPM_RC_INVALID_PARM;
        if (f.name.size() > ZPM_MAX_FSNAME_LENGTH || f.type.size() > ZPM_MAX_FSTYPE_LENGTH)
            return ZPM_RC_NAME_TOO_LONG;
        if (!fsInfo(regP->fsAttr, f.info)) return ZPM_RC_NAME_TOO_LONG;
        f.occupancy = fromDs64(regP->occupancy);
        f.capacity = fromDs64(regP->capacity);
        return registerFs(processState().db, f);
    }));
}

dsInt16_t zpmUpdateFS(dsUint32_t zpmHandle, char *fs, S_zpmFSUpd *updP, dsUint32_t action) {
    return static_cast<dsInt16_t>(apiCall("zpmUpdateFS", zpmHandle, kPlain, [&](Call &c) -> int {
        Session *s = nullptr;
        if (int rc = usableSession(zpmHandle, s)) return rc;
        if (fs == nullptr || updP == nullptr) return ZPM_RC_NULL_BUFFER;
        c.args = std::string("fs=") + fs + " mask=" + std::to_string(action);
        if (updP->stVersion < 1 || updP->stVersion > zpmFSUpdVersion) return ZPM_RC_UNKNOWN_VERSION;
        if ((action & ~kKnownFsBits) != 0 || action == 0) return ZPM_RC_INVALID_PARM;
        ProcessState &st = processState();
        FsRow f;
        if (int rc = lookupAnswer(loadFs(st.db, s->node, fs, f), ZPM_RC_FS_NOT_REGISTERED))
            return rc;
        int64_t now = static_cast<int64_t>(::time(nullptr));
        if (action & ZPM_FSUPD_FSTYPE) {
            std::string t = updP->fsType ? updP->fsType : "";
            if (t.size() > ZPM_MAX_FSTYPE_LENGTH) return ZPM_RC_NAME_TOO_LONG;
            f.type = t;
        }
        if ((action & ZPM_FSUPD_FSINFO) && !fsInfo(updP->fsAttr, f.info))
            return ZPM_RC_NAME_TOO_LONG;
        if (action & ZPM_FSUPD_BACKSTARTDATE) f.backStart = now;
        if (action & ZPM_FSUPD_BACKCOMPLETEDATE) f.backComplete = now;
        if (action & ZPM_FSUPD_OCCUPANCY) f.occupancy = fromDs64(updP->occupancy);
        if (action & ZPM_FSUPD_CAPACITY) f.capacity = fromDs64(updP->capacity);
        if (updP->stVersion >= 2 && (action & ZPM_FSUPD_DBSIZE)) f.dbSize = fromDs64(updP->dbSize);
        Stmt u(st.db,
               "UPDATE filespaces SET type = ?1, info = ?2, back_start = ?3, back_complete = ?4, "
               "occupancy = ?5, capacity = ?6, db_size = ?7 WHERE node = ?8 AND name = ?9");
        u.bind(1, f.type)
            .bindBlob(2, f.info.data(), f.info.size())
            .bind(3, f.backStart)
            .bind(4, f.backComplete);
        u.bind(5, f.occupancy)
            .bind(6, f.capacity)
            .bind(7, f.dbSize)
            .bind(8, f.node)
            .bind(9, f.name);
        return u.run() ? ZPM_RC_OK : ZPM_RC_STORE_ERROR;
    }));
}

dsInt16_t zpmDeleteFS(dsUint32_t zpmHandle, char *fsName, dsUint8_t repository) {
    return static_cast<dsInt16_t>(apiCall("zpmDeleteFS", zpmHandle, kPlain, [&](Call &c) -> int {
        Session *s = nullptr;
        if (int rc = usableSession(zpmHandle, s)) return rc;
        if (fsName == nullptr) return ZPM_RC_NULL_BUFFER;
        c.args = std::string("fs=") + fsName + " repository=" + std::to_string(repository);
        if (s->state != SessState::Idle) return ZPM_RC_BAD_CALL_SEQUENCE;
        ProcessState &st = processState();
        FsRow f;
        if (int rc = lookupAnswer(loadFs(st.db, s->node, fsName, f), ZPM_RC_FS_NOT_KNOWN))
            return rc;
        if (!st.db.beginWrite()) return ZPM_RC_STORE_ERROR;
        std::vector<int64_t> ids;
        std::vector<std::string> files;
        int rc;
        {
            Stmt q(st.db, "SELECT id, data_file FROM objects WHERE node = ?1 AND fs = ?2");
            q.bind(1, s->node).bind(2, f.name);
            while ((rc = q.step()) == SQLITE_ROW) {
                ids.push_back(q.i64(0));
                files.push_back(q.text(1));
            }
        }
        bool ok = rc == SQLITE_DONE;
        for (int64_t id : ids) ok = ok && deleteObjectRow(st.db, id);
        Stmt d2(st.db, "DELETE FROM filespaces WHERE node = ?1 AND name = ?2");
        d2.bind(1, s->node).bind(2, f.name);
        if (!ok || !d2.run()) {
            st.db.rollback();
            return ZPM_RC_STORE_ERROR;
        }
        // A commit that fails may still be on disk: its files stay noted
        // for the sweep, and none is removed here.
        if (!st.db.commit()) {
            st.db.rollback();
            return ZPM_RC_STORE_ERROR;
        }
        dropUnlinked(st.db, files);
        return ZPM_RC_OK;
    }));
}

dsInt16_t zpmUpdateObj(dsUint32_t zpmHandle, zpmSendType sendType, void *sendBuff,
                       S_zpmObjName *objNameP, ObjAttr *objAttrPtr, dsUint32_t objUpdAct) {
    (void)sendBuff;
    return static_cast<dsInt16_t>(apiCall("zpmUpdateObj", zpmHandle, kPlain, [&](Call &c) -> int {
        Session *s = nullptr;
        if (int rc = usableSession(zpmHandle, s)) return rc;
        if (objNameP == nullptr) return ZPM_RC_NULL_OBJNAME;
        if (objAttrPtr == nullptr) return ZPM_RC_NULL_OBJATTR;
        ObjectKey k;
        if (!keyFromObjName(objNameP, k)) return ZPM_RC_NAME_TOO_LONG;
        c.args = "sendType=" + std::to_string(sendType) + " action=" + std::to_string(objUpdAct) +
                 nameArgs(k);
        if (sendType != stBackup && sendType != stBackupMountWait) return ZPM_RC_NOT_SUPPORTED;
        const dsUint32_t known = ZPM_BACKUPD_OWNER | ZPM_BACKUPD_OBJINFO | ZPM_BACKUPD_MC;
        if ((objUpdAct & ~known) != 0 || objUpdAct == 0) return ZPM_RC_INVALID_PARM;
        ProcessState &st = processState();
        ObjectRow r;
        if (int rc = lookupAnswer(findActive(*s, k, r), ZPM_RC_NO_MATCH)) return rc;
        if (objUpdAct & ZPM_BACKUPD_OWNER) {
            std::string owner;
            if (!boundedText(objAttrPtr->owner, sizeof objAttrPtr->owner, owner))
                return ZPM_RC_NAME_TOO_LONG;
            if (!s->owner.empty() && owner != s->owner) return ZPM_RC_OWNER_DENIED;
            r.owner = owner;
        }
        if (objUpdAct & ZPM_BACKUPD_OBJINFO) {
            if (objAttrPtr->objInfoLength > ZPM_MAX_OBJINFO_LENGTH) return ZPM_RC_NAME_TOO_LONG;
            if (objAttrPtr->objInfoLength > 0 && objAttrPtr->objInfo == nullptr)
                return ZPM_RC_NULL_BUFFER;
            r.objInfo.assign(objAttrPtr->objInfo, objAttrPtr->objInfo + objAttrPtr->objInfoLength);
        }
        if (objUpdAct & ZPM_BACKUPD_MC) {
            std::string name =
                objAttrPtr->mcNameP && *objAttrPtr->mcNameP ? objAttrPtr->mcNameP : s->boundMc;
            McRow mc;
            if (name.empty()) return ZPM_RC_MC_NOT_FOUND;
            if (int rc = lookupAnswer(loadMc(st.db, name, mc), ZPM_RC_MC_NOT_FOUND)) return rc;
            r.mcName = mc.name;
            r.copyGroup = mc.copyGroup;
        }
        Stmt u(st.db,
               "UPDATE objects SET owner = ?1, obj_info = ?2, mc_name = ?3, copy_group = ?4 WHERE "
               "id = ?5");
        u.bind(1, r.owner)
            .bindBlob(2, r.objInfo.data(), r.objInfo.size())
            .bind(3, r.mcName)
            .bind(4, r.copyGroup);
        u.bind(5, r.id);
        return u.run() ? ZPM_RC_OK : ZPM_RC_STORE_ERROR;
    }));
}

dsInt16_t zpmRenameObj(zpmRenameIn_t *inP, zpmRenameOut_t *outP) {
    return static_cast<dsInt16_t>(
        apiCall("zpmRenameObj", inP ? inP->zpmHandle : 0, kPlain, [&](Call &c) -> int {
            if (inP == nullptr || outP == nullptr) return ZPM_RC_NULL_BUFFER;
            Session *s = nullptr;
            if (int rc = usableSession(inP->zpmHandle, s)) return rc;
            if (inP->objNameP == nullptr) return ZPM_RC_NULL_OBJNAME;
            ObjectKey k;
            std::string hl, ll;
            if (!keyFromObjName(inP->objNameP, k) ||
                !boundedText(inP->newHl, sizeof inP->newHl, hl) ||
                !boundedText(inP->newLl, sizeof inP->newLl, ll))
                return ZPM_RC_NAME_TOO_LONG;
            c.args = "fs=" + k.fs + " hl=" + k.hl + " ll=" + k.ll + " newHl=" + hl + " newLl=" + ll;
            if (inP->repository != 0 && inP->repository != 1) return ZPM_RC_INVALID_PARM;
            if (ll.empty()) return ZPM_RC_INVALID_PARM;
            ProcessState &st = processState();
            ObjectRow r;
            if (int rc = lookupAnswer(findActive(*s, k, r), ZPM_RC_NO_MATCH)) return rc;
            if (!st.db.beginWrite()) return ZPM_RC_STORE_ERROR;
            int64_t now = static_cast<int64_t>(::time(nullptr));
            Stmt old(st.db,
                     "SELECT id FROM objects WHERE node = ?1 AND fs = ?2 AND hl = ?3 AND ll = ?4 "
                     "AND state = 1");
            old.bind(1, s->node).bind(2, k.fs).bind(3, hl).bind(4, ll);
            std::vector<int64_t> ids;
            int rc;
            while ((rc = old.step()) == SQLITE_ROW) ids.push_back(old.i64(0));
            bool ok = rc == SQLITE_DONE;
            for (int64_t id : ids) ok = ok && deactivateObject(st.db, id, now);
            Stmt u(st.db, "UPDATE objects SET hl = ?1, ll = ?2 WHERE id = ?3");
            u.bind(1, hl).bind(2, ll).bind(3, r.id);
            if (!ok || !u.run() || !st.db.commit()) {
                st.db.rollback();
                return ZPM_RC_STORE_ERROR;
            }
            return ZPM_RC_OK;
        }));
}

}  // extern "C"
