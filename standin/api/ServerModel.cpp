// ServerModel.cpp - rows of the server store.
#include "standin/api/ServerModel.h"

#include "agents/common/zpmapi.h"

#include <cctype>
#include <cstdlib>

namespace vrx {

// Moves nodes, management classes, filespaces, objects and activity log entries between the
// store's tables and row structs. Readers such as objectFrom fetch columns by position, so each
// column list and its reader must keep the same order. Node and class names are folded to upper
// case by the functions that manage those two tables; filespace and object functions use the node
// as given, so callers pass it in its stored form. addMc and registerFs run their own write
// transaction, while insertObject makes several changes without one and relies on its caller to
// group them.
const char *const kObjectCols =
    "id, node, fs, hl, ll, obj_type, owner, copy_group, mc_name, state, ins_date, deact_date, "
    "exp_date, size_estimate, bytes, obj_info, media_class, compress_type, encr_type, dedup, "
    "data_file, is_group_leader, is_open_group, group_leader_id";

// Columns count from 0 here but bind positions in insertObject count from 1, so data_file is 20
// here and ?21 there. A new column has to be added to kObjectCols, to this reader and to the
// placeholders and binds of insertObject.
ObjectRow objectFrom(const Stmt &s) {
    ObjectRow r;
    r.id = s.i64(0);
    r.node = s.text(1);
    r.fs = s.text(2);
    r.hl = s.text(3);
    r.ll = s.text(4);
    r.objType = static_cast<int>(s.i64(5));
    r.owner = s.text(6);
    r.copyGroup = s.i64(7);
    r.mcName = s.text(8);
    r.state = static_cast<int>(s.i64(9));
    r.insDate = s.i64(10);
    r.deactDate = s.i64(11);
    r.expDate = s.i64(12);
    r.sizeEstimate = s.i64(13);
    r.bytes = s.i64(14);
    r.objInfo = s.blob(15);
    r.mediaClass = static_cast<int>(s.i64(16));
    r.compressType = static_cast<int>(s.i64(17));
    r.encrType = static_cast<int>(s.i64(18));
    r.dedup = static_cast<int>(s.i64(19));
    r.dataFile = s.text(20);
    r.isGroupLeader = static_cast<int>(s.i64(21));
    r.isOpenGroup = static_cast<int>(s.i64(22));
    r.groupLeaderId = s.i64(23);
    return r;
}

McRow mcFrom(const Stmt &s) {
    McRow m;
    m.name = s.text(0);
    m.description = s.text(1);
    m.cgName = s.text(2);
    m.copyGroup = s.i64(3);
    m.frequency = static_cast<int>(s.i64(4));
    m.verExists = static_cast<int>(s.i64(5));
    m.verDeleted = static_cast<int>(s.i64(6));
    m.retExtra = static_cast<int>(s.i64(7));
    m.retOnly = static_cast<int>(s.i64(8));
    m.copyMode = static_cast<int>(s.i64(9));
    m.destination = s.text(10);
    m.mediaClass = static_cast<int>(s.i64(11));
    return m;
}

// Shared by loadMc and listMcs. addMc spells out its own list, so a new column must be added there
// as well.
const char *const kMcCols =
    "name, description, cg_name, copy_group, frequency, ver_exists, ver_deleted, ret_extra, "
    "ret_only, copy_mode, destination, media_class";

FsRow fsFrom(const Stmt &s) {
    FsRow f;
    f.node = s.text(0);
    f.name = s.text(1);
    f.type = s.text(2);
    f.info = s.blob(3);
    f.occupancy = s.i64(4);
    f.capacity = s.i64(5);
    f.dbSize = s.i64(6);
    f.backStart = s.i64(7);
    f.backComplete = s.i64(8);
    f.fsId = s.i64(9);
    return f;
}

// registerFs writes only some of these columns; the others start with whatever the table defines
// for them.
const char *const kFsCols =
    "node, name, type, info, occupancy, capacity, db_size, back_start, back_complete, fs_id";

// The cast to unsigned char is required because toupper is undefined for negative char values.
std::string upperName(const std::string &s) {
    std::string u = s;
    for (auto &c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return u;
}

bool kdfIterations(StoreDb &db, int &out) {
    std::string v;
    if (db.setting("kdf_iterations", v) == Found::error) return false;
    long n = std::strtol(v.c_str(), nullptr, 10);
    out = n >= 1 && n <= kMaxKdfIterations ? static_cast<int>(n) : kDefaultKdfIterations;
    return true;
}

// A value out of range is refused before anything is written. A change affects only hashes made
// later, since each node row keeps the count its hash was made with.
bool setKdfIterations(StoreDb &db, int iterations) {
    return iterations >= 1 && iterations <= kMaxKdfIterations &&
           db.setSetting("kdf_iterations", std::to_string(iterations));
}

bool addNode(StoreDb &db, const std::string &name, const std::string &password, int maxObjs,
             bool expired, std::string &err) {
    if (name.empty() || name.size() > ZPM_MAX_NODE_LENGTH) {
        err = "node name must have 1 to 64 characters";
        return false;
    }
    if (password.empty() || password.size() > ZPM_MAX_PASSWORD_LENGTH) {
        err = "password must have 1 to 64 characters";
        return false;
    }
    PasswordHash h;
    int iterations = 0;
    if (!kdfIterations(db, iterations)) {
        err = "cannot read the store: " + db.lastError();
        return false;
    }
    if (!hashPassword(password, iterations, h)) {
        err = "cannot hash the password";
        return false;
    }
    Stmt s(db,
           "INSERT INTO nodes (name, pw_salt, pw_hash, pw_iterations, expired, max_objs, created) "
           "VALUES (?1, ?2, ?3, ?4, ?5, ?6, strftime('%s','now'))");
    s.bind(1, upperName(name))
        .bindBlob(2, h.salt.data(), h.salt.size())
        .bindBlob(3, h.hash.data(), h.hash.size());
    s.bind(4, h.iterations).bind(5, expired ? 1 : 0).bind(6, maxObjs);
    if (!s.run()) {
        err = "cannot add node " + upperName(name) + ": " + db.lastError();
        return false;
    }
    return true;
}

Found loadNode(StoreDb &db, const std::string &name, NodeRow &out) {
    Stmt s(db,
           "SELECT name, pw_salt, pw_hash, pw_iterations, expired, max_objs, locked FROM nodes "
           "WHERE name = ?1");
    s.bind(1, upperName(name));
    Found f = s.find();
    if (f != Found::yes) return f;
    out.name = s.text(0);
    out.password.salt = s.blob(1);
    out.password.hash = s.blob(2);
    out.password.iterations = static_cast<int>(s.i64(3));
    out.expired = s.i64(4) != 0;
    out.maxObjs = static_cast<int>(s.i64(5));
    out.locked = s.i64(6) != 0;
    return Found::yes;
}

namespace {

// Sets the node's hash and expiry, while it still has expected (if given).
Found replaceNodeHash(StoreDb &db, const std::string &name, const PasswordHash &h, bool expired,
                      const PasswordHash *expected) {
    Stmt s(db,
           "UPDATE nodes SET pw_salt = ?1, pw_hash = ?2, pw_iterations = ?3, expired = ?4 "
           "WHERE name = ?5 AND (?6 = 0 OR (pw_salt = ?7 AND pw_hash = ?8))");
    s.bindBlob(1, h.salt.data(), h.salt.size()).bindBlob(2, h.hash.data(), h.hash.size());
    s.bind(3, h.iterations).bind(4, expired ? 1 : 0).bind(5, upperName(name));
    s.bind(6, expected ? 1 : 0);
    if (expected) {
        s.bindBlob(7, expected->salt.data(), expected->salt.size());
        s.bindBlob(8, expected->hash.data(), expected->hash.size());
    }
    if (!s.run()) return Found::error;
    return sqlite3_changes(db.handle()) == 1 ? Found::yes : Found::no;
}

}  // namespace

Found setNodePassword(StoreDb &db, const std::string &name, const std::string &password,
                      bool expired, const PasswordHash *current, PasswordHash *made) {
    PasswordHash h;
    int iterations = 0;
    if (!kdfIterations(db, iterations) || !hashPassword(password, iterations, h))
        return Found::error;
    Found set = replaceNodeHash(db, name, h, expired, current);
    if (set == Found::yes && made) *made = h;
    return set;
}

Found restoreNodePassword(StoreDb &db, const std::string &name, const PasswordHash &previous,
                          bool expired, const PasswordHash &made) {
    return replaceNodeHash(db, name, previous, expired, &made);
}

// mc is a copy, so the folded names and the assigned copy group number do not reach the caller;
// loadMc returns them.
bool addMc(StoreDb &db, McRow mc, std::string &err) {
    mc.name = upperName(mc.name);
    mc.cgName = upperName(mc.cgName);
    if (mc.name.empty() || mc.name.size() > ZPM_MAX_MC_NAME_LENGTH) {
        err = "management class name must have 1 to 30 characters";
        return false;
    }
    if (mc.destination.empty() || mc.destination.size() > ZPM_MAX_CG_NAME_LENGTH) {
        err = "destination must have 1 to 30 characters";
        return false;
    }
    if (!db.beginWrite()) {
        err = db.lastError();
        return false;
    }
    // The number is drawn in the same transaction as the insert that uses it, and each failure
    // from here on rolls back.
    if (!db.nextCounter("copy_group", mc.copyGroup)) {
        err = db.lastError();
        db.rollback();
        return false;
    }
    Stmt s(db,
           "INSERT INTO mgmt_classes (name, description, cg_name, copy_group, frequency, "
           "ver_exists, ver_deleted, ret_extra, ret_only, copy_mode, destination, media_class) "
           "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)");
    s.bind(1, mc.name).bind(2, mc.description).bind(3, mc.cgName).bind(4, mc.copyGroup);
    s.bind(5, mc.frequency).bind(6, mc.verExists).bind(7, mc.verDeleted).bind(8, mc.retExtra);
    s.bind(9, mc.retOnly).bind(10, mc.copyMode).bind(11, mc.destination).bind(12, mc.mediaClass);
    if (!s.run()) {
        // The error text is taken before the rollback, which could replace it.
        err = "cannot add management class " + mc.name + ": " + db.lastError();
        db.rollback();
        return false;
    }
    if (!db.commit()) {
        err = db.lastError();
        db.rollback();
        return false;
    }
    return true;
}

Found loadMc(StoreDb &db, const std::string &name, McRow &out) {
    std::string sql = std::string("SELECT ") + kMcCols + " FROM mgmt_classes WHERE name = ?1";
    Stmt s(db, sql);
    s.bind(1, upperName(name));
    Found f = s.find();
    if (f == Found::yes) out = mcFrom(s);
    return f;
}

bool defaultMcName(StoreDb &db, std::string &out) {
    Found f = db.setting("default_mc", out);
    if (f == Found::no) out = "STANDARD";
    return f != Found::error;
}

Found loadFs(StoreDb &db, const std::string &node, const std::string &name, FsRow &out) {
    std::string sql =
        std::string("SELECT ") + kFsCols + " FROM filespaces WHERE node = ?1 AND name = ?2";
    Stmt s(db, sql);
    s.bind(1, node).bind(2, name);
    Found f = s.find();
    if (f == Found::yes) out = fsFrom(s);
    return f;
}

int registerFs(StoreDb &db, const FsRow &fs) {
    if (!db.beginWrite()) return ZPM_RC_STORE_ERROR;
    FsRow existing;
    Found f = loadFs(db, fs.node, fs.name, existing);
    if (f != Found::no) {
        db.rollback();
        return f == Found::yes ? ZPM_RC_FS_ALREADY_REGED : ZPM_RC_STORE_ERROR;
    }
    int64_t id = 0;
    Stmt s(db,
           "INSERT INTO filespaces (node, name, type, info, occupancy, capacity, fs_id) "
           "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    bool ok = db.nextCounter("fs_id", id);
    s.bind(1, fs.node)
        .bind(2, fs.name)
        .bind(3, fs.type)
        .bindBlob(4, fs.info.data(), fs.info.size());
    s.bind(5, fs.occupancy).bind(6, fs.capacity).bind(7, id);
    if (!ok || !s.run() || !db.commit()) {
        db.rollback();
        return ZPM_RC_STORE_ERROR;
    }
    return ZPM_RC_OK;
}

bool listObjects(StoreDb &db, const std::string &node, std::vector<ObjectRow> &out) {
    out.clear();
    std::string sql = std::string("SELECT ") + kObjectCols + " FROM objects" +
                      (node.empty() ? "" : " WHERE node = ?1") + " ORDER BY id";
    Stmt s(db, sql);
    if (!node.empty()) s.bind(1, node);
    int rc;
    while ((rc = s.step()) == SQLITE_ROW) out.push_back(objectFrom(s));
    return rc == SQLITE_DONE;
}

Found loadObject(StoreDb &db, int64_t id, ObjectRow &out) {
    std::string sql = std::string("SELECT ") + kObjectCols + " FROM objects WHERE id = ?1";
    Stmt s(db, sql);
    s.bind(1, id);
    Found f = s.find();
    if (f == Found::yes) out = objectFrom(s);
    return f;
}

// With now 1000000 and ret_extra 5, exp_date becomes 1000000 + 5 * 86400 = 1432000; if the class
// no longer exists, 30 days apply and it becomes 3592000. The state test keeps the dates of a
// version that is already inactive, and that case still counts as success.
bool deactivateObject(StoreDb &db, int64_t id, int64_t now) {
    // An inactive version expires after the copy group's retain-extra days.
    Stmt s(db,
           "UPDATE objects SET state = 2, deact_date = ?1, exp_date = ?1 + 86400 * "
           "COALESCE((SELECT ret_extra FROM mgmt_classes m WHERE m.name = objects.mc_name), 30) "
           "WHERE id = ?2 AND state = 1");
    s.bind(1, now).bind(2, id);
    return s.run();
}

bool insertObject(StoreDb &db, ObjectRow &r, int64_t now) {
    if (!db.nextCounter("object_id", r.id)) return false;
    {
        Stmt old(db,
                 "SELECT id FROM objects WHERE node = ?1 AND fs = ?2 AND hl = ?3 AND ll = ?4 "
                 "AND state = 1 AND is_group_leader = ?5");
        old.bind(1, r.node).bind(2, r.fs).bind(3, r.hl).bind(4, r.ll).bind(5, r.isGroupLeader);
        std::vector<int64_t> ids;
        int rc;
        while ((rc = old.step()) == SQLITE_ROW) ids.push_back(old.i64(0));
        if (rc != SQLITE_DONE) return false;
        for (int64_t id : ids)
            if (!deactivateObject(db, id, now)) return false;
    }
    std::string sql =
        std::string("INSERT INTO objects (") + kObjectCols +
        ") VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, "
        "?17, ?18, ?19, ?20, ?21, ?22, ?23, ?24)";
    Stmt s(db, sql);
    r.insDate = now;
    s.bind(1, r.id).bind(2, r.node).bind(3, r.fs).bind(4, r.hl).bind(5, r.ll).bind(6, r.objType);
    s.bind(7, r.owner).bind(8, r.copyGroup).bind(9, r.mcName).bind(10, r.state).bind(11, r.insDate);
    s.bind(12, r.deactDate).bind(13, r.expDate).bind(14, r.sizeEstimate).bind(15, r.bytes);
    s.bindBlob(16, r.objInfo.data(), r.objInfo.size())
        .bind(17, r.mediaClass)
        .bind(18, r.compressType);
    s.bind(19, r.encrType).bind(20, r.dedup).bind(21, r.dataFile).bind(22, r.isGroupLeader);
    s.bind(23, r.isOpenGroup).bind(24, r.groupLeaderId);
    return s.run();
}

bool deleteObjectRow(StoreDb &db, int64_t id) {
    std::string file;
    {
        Stmt q(db, "SELECT data_file FROM objects WHERE id = ?1");
        q.bind(1, id);
        Found f = q.find();
        if (f != Found::yes) return f == Found::no;
        file = q.text(0);
    }
    Stmt s(db, "DELETE FROM objects WHERE id = ?1");
    s.bind(1, id);
    if (!s.run()) return false;
    Found named = Found::no;
    {
        Stmt other(db, "SELECT 1 FROM objects WHERE data_file = ?1 LIMIT 1");
        other.bind(1, file);
        named = other.find();
    }
    if (named != Found::no) return named == Found::yes;
    Stmt note(db, "INSERT OR IGNORE INTO unlinks (data_file) VALUES (?1)");
    note.bind(1, file);
    return note.run();
}

bool appendActlog(StoreDb &db, const ActlogRow &r) {
    // id is not given here, so the table assigns it.
    Stmt s(
        db,
        "INSERT INTO actlog (ts, pid, node, severity, msg_id, app_name, platform, version, text) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
    s.bind(1, r.ts).bind(2, r.pid).bind(3, r.node).bind(4, r.severity).bind(5, r.msgId);
    s.bind(6, r.appName).bind(7, r.platform).bind(8, r.version).bind(9, r.text);
    return s.run();
}

bool listActlog(StoreDb &db, std::vector<ActlogRow> &out) {
    out.clear();
    Stmt s(db,
           "SELECT ts, pid, node, severity, msg_id, app_name, platform, version, text "
           "FROM actlog ORDER BY id");
    int rc;
    while ((rc = s.step()) == SQLITE_ROW) {
        ActlogRow r;
        r.ts = s.i64(0);
        r.pid = s.i64(1);
        r.node = s.text(2);
        r.severity = static_cast<int>(s.i64(3));
        r.msgId = s.text(4);
        r.appName = s.text(5);
        r.platform = s.text(6);
        r.version = s.text(7);
        r.text = s.text(8);
        out.push_back(r);
    }
    return rc == SQLITE_DONE;
}

}  // namespace vrx
