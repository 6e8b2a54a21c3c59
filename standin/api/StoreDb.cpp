// StoreDb.cpp - SQLite access of the server store.
#include "standin/api/StoreDb.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <string_view>

namespace vrx {

namespace {

// Object ids start just below 2^32, so that the high half of dsStruct64_t is
// exercised by every store after a few objects.
const char *const kSchema = R"SQL(
CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS counters (name TEXT PRIMARY KEY, value INTEGER NOT NULL);
INSERT OR IGNORE INTO counters VALUES ('object_id', 4294967293);
INSERT OR IGNORE INTO counters VALUES ('fs_id', 0);
INSERT OR IGNORE INTO counters VALUES ('copy_group', 0);
CREATE TABLE IF NOT EXISTS nodes (
  name TEXT PRIMARY KEY, pw_salt BLOB NOT NULL, pw_hash BLOB NOT NULL,
  pw_iterations INTEGER NOT NULL DEFAULT 10000,
  expired INTEGER NOT NULL DEFAULT 0, max_objs INTEGER NOT NULL DEFAULT 256,
  locked INTEGER NOT NULL DEFAULT 0, created INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS mgmt_classes (
  name TEXT PRIMARY KEY, description TEXT NOT NULL DEFAULT '',
  cg_name TEXT NOT NULL DEFAULT 'STANDARD', copy_group INTEGER NOT NULL,
  frequency INTEGER NOT NULL DEFAULT 0, ver_exists INTEGER NOT NULL DEFAULT 2,
  ver_deleted INTEGER NOT NULL DEFAULT 1, ret_extra INTEGER NOT NULL DEFAULT 30,
  ret_only INTEGER NOT NULL DEFAULT 60, copy_mode INTEGER NOT NULL DEFAULT 1,
  destination TEXT NOT NULL DEFAULT 'DISKPOOL', media_class INTEGER NOT NULL DEFAULT 16,
  arch_cg_name TEXT NOT NULL DEFAULT '', arch_retain INTEGER NOT NULL DEFAULT 0,
  arch_dest TEXT NOT NULL DEFAULT '');
CREATE TABLE IF NOT EXISTS filespaces (
  node TEXT NOT NULL, name TEXT NOT NULL, type TEXT NOT NULL, info BLOB,
  occupancy INTEGER NOT NULL DEFAULT 0, capacity INTEGER NOT NULL DEFAULT 0,
  db_size INTEGER NOT NULL DEFAULT 0, back_start INTEGER NOT NULL DEFAULT 0,
  back_complete INTEGER NOT NULL DEFAULT 0, fs_id INTEGER NOT NULL,
  PRIMARY KEY (node, name));
CREATE TABLE IF NOT EXISTS objects (
  id INTEGER PRIMARY KEY, node TEXT NOT NULL, fs TEXT NOT NULL, hl TEXT NOT NULL,
  ll TEXT NOT NULL, obj_type INTEGER NOT NULL, owner TEXT NOT NULL,
  copy_group INTEGER NOT NULL, mc_name TEXT NOT NULL, state INTEGER NOT NULL,
  ins_date INTEGER NOT NULL, deact_date INTEGER NOT NULL DEFAULT 0,
  exp_date INTEGER NOT NULL DEFAULT 0, size_estimate INTEGER NOT NULL,
  bytes INTEGER NOT NULL, obj_info BLOB, media_class INTEGER NOT NULL,
  compress_type INTEGER NOT NULL DEFAULT 0, encr_type INTEGER NOT NULL DEFAULT 0,
  dedup INTEGER NOT NULL DEFAULT 0, data_file TEXT NOT NULL,
  is_group_leader INTEGER NOT NULL DEFAULT 0, is_open_group INTEGER NOT NULL DEFAULT 0,
  group_leader_id INTEGER NOT NULL DEFAULT 0);
CREATE INDEX IF NOT EXISTS objects_by_name ON objects (node, fs, hl, ll, state);
CREATE INDEX IF NOT EXISTS objects_by_file ON objects (data_file);
CREATE TABLE IF NOT EXISTS actlog (
  id INTEGER PRIMARY KEY, ts INTEGER NOT NULL, pid INTEGER NOT NULL,
  node TEXT NOT NULL, severity INTEGER NOT NULL, msg_id TEXT NOT NULL,
  app_name TEXT NOT NULL, platform TEXT NOT NULL, version TEXT NOT NULL,
  text TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS faults (
  id INTEGER PRIMARY KEY, func TEXT NOT NULL, rc INTEGER NOT NULL,
  nth INTEGER NOT NULL, count INTEGER NOT NULL, reason INTEGER NOT NULL,
  after_bytes INTEGER NOT NULL, seen INTEGER NOT NULL DEFAULT 0,
  fired INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS journal (
  id INTEGER PRIMARY KEY, ts INTEGER NOT NULL, pid INTEGER NOT NULL,
  handle INTEGER NOT NULL, func TEXT NOT NULL, args TEXT NOT NULL, rc INTEGER NOT NULL);
)SQL";

// The store holds the nodes' password hashes: whatever the umask, and
// whatever mode a directory that was already there had, its directories are
// its owner's alone.
bool makePrivateDir(const std::string &path) {
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
    return ::chmod(path.c_str(), 0700) == 0;
}

// The same for the database, made before SQLite makes it (at 0644): its
// log and shared-memory files then take its mode.
bool makePrivateDatabase(const std::string &path) {
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool ok = ::fchmod(fd, 0600) == 0;
    int err = errno;
    ::close(fd);
    errno = err;
    if (!ok) return false;
    for (const char *side : {"-wal", "-shm"})
        if (::chmod((path + side).c_str(), 0600) != 0 && errno != ENOENT) return false;
    return true;
}

// A store made before each password hash kept its PBKDF2 iteration count:
// its hashes were all made with 10000.
Found hasIterationsColumn(StoreDb &db) {
    Stmt s(db, "SELECT 1 FROM pragma_table_info('nodes') WHERE name = 'pw_iterations'");
    return s.find();
}

// Tables that stores made before them lack. unlinks: data files whose rows
// are gone, to be removed (by whichever process comes first) once the
// deletion is committed.
const char *const kLaterTables = "CREATE TABLE IF NOT EXISTS unlinks (data_file TEXT PRIMARY KEY);";

bool upgradeSchema(StoreDb &db) {
    Found has = hasIterationsColumn(db);
    if (has == Found::error) return false;
    Found unlinks = Found::no;
    {
        Stmt s(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'unlinks'");
        unlinks = s.find();
    }
    if (unlinks == Found::error) return false;
    if (has == Found::yes && unlinks == Found::yes) return true;
    if (!db.beginWrite()) return false;
    has = hasIterationsColumn(db);
    bool ok = has != Found::error;
    if (ok && has == Found::no)
        ok = db.exec("ALTER TABLE nodes ADD COLUMN pw_iterations INTEGER NOT NULL DEFAULT 10000");
    ok = ok && db.exec(kLaterTables);
    if (!ok || !db.commit()) {
        db.rollback();
        return false;
    }
    return true;
}

bool createSchema(StoreDb &db) {
    if (!db.beginWrite() || !db.exec(kSchema) || !db.exec(kLaterTables)) return false;
    bool stamped = false;
    {
        Stmt s(db, "INSERT OR IGNORE INTO settings VALUES ('created', ?1)");
        s.bind(1, static_cast<int64_t>(::time(nullptr)));
        stamped = s.run();
    }
    return stamped && db.commit();
}

}  // namespace

Stmt::Stmt(StoreDb &db, const char *sql)
    : store_(&db), connection_(db.connection()), faults_(&db.statementFaults()) {
    st_ = db.take(sql, kept_);
}

Stmt::Stmt(StoreDb &db, sqlite3 *conn, const char *sql) : Stmt(conn, sql) {
    faults_ = &db.statementFaults();
}

Stmt::Stmt(sqlite3 *db, const char *sql) {
    if (db == nullptr || sqlite3_prepare_v2(db, sql, -1, &st_, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st_);
        st_ = nullptr;
    }
}

Stmt::~Stmt() {
    if (store_)
        store_->giveBack(st_, kept_, connection_);
    else
        sqlite3_finalize(st_);
}

// Parameter indexes start at 1, while the column indexes of the readers below start at 0.
Stmt &Stmt::bind(int i, int64_t v) {
    if (st_) sqlite3_bind_int64(st_, i, v);
    return *this;
}

Stmt &Stmt::bind(int i, const std::string &v) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so a temporary may be passed. The explicit
    // size keeps embedded zero bytes.
    if (st_) sqlite3_bind_text(st_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    return *this;
}

Stmt &Stmt::bindText(int i, const char *v) {
    if (st_) {
        if (v == nullptr)
            sqlite3_bind_null(st_, i);
        else
            sqlite3_bind_text(st_, i, v, -1, SQLITE_TRANSIENT);
    }
    return *this;
}

Stmt &Stmt::bindBlob(int i, const void *p, size_t n) {
    // SQLite binds NULL for a null blob pointer, whatever the length. An empty blob therefore gets
    // a non-null pointer and is stored with length zero, which a NOT NULL column accepts.
    if (st_) sqlite3_bind_blob(st_, i, n ? p : "", static_cast<int>(n), SQLITE_TRANSIENT);
    return *this;
}

Stmt &Stmt::bindNull(int i) {
    if (st_) sqlite3_bind_null(st_, i);
    return *this;
}

int Stmt::step() {
    if (st_ == nullptr) return SQLITE_MISUSE;
    if (!stepped_) {
        stepped_ = true;
        if (faults_) fault_ = faults_->take(sqlite3_sql(st_));
    }
    if (fault_ == StatementFault::fail) return SQLITE_IOERR;
    int rc = sqlite3_step(st_);
    if (fault_ == StatementFault::lost && rc == SQLITE_DONE) return SQLITE_IOERR;
    return rc;
}

bool Stmt::run() {
    int rc;
    // Rows are stepped over and dropped; a busy or constraint error ends the loop and yields
    // false.
    while ((rc = step()) == SQLITE_ROW) {
    }
    return rc == SQLITE_DONE;
}

Found Stmt::find() {
    int rc = step();
    return rc == SQLITE_ROW ? Found::yes : rc == SQLITE_DONE ? Found::no : Found::error;
}

// The column readers have no null check: call them only after step() has returned SQLITE_ROW. A
// NULL column reads as 0.
int64_t Stmt::i64(int col) const {
    return sqlite3_column_int64(st_, col);
}

std::string Stmt::text(int col) const {
    // The text must be fetched before its length, because this call may convert the value and
    // sqlite3_column_bytes then counts the converted form.
    const unsigned char *t = sqlite3_column_text(st_, col);
    return t ? std::string(reinterpret_cast<const char *>(t),
                           static_cast<size_t>(sqlite3_column_bytes(st_, col)))
             : std::string();
}

std::vector<unsigned char> Stmt::blob(int col) const {
    // SQLite returns a null pointer for a zero-length blob as well as for NULL, so both become an
    // empty vector; isNull() tells them apart.
    const auto *p = static_cast<const unsigned char *>(sqlite3_column_blob(st_, col));
    int n = sqlite3_column_bytes(st_, col);
    return p ? std::vector<unsigned char>(p, p + n) : std::vector<unsigned char>();
}

bool Stmt::isNull(int col) const {
    return sqlite3_column_type(st_, col) == SQLITE_NULL;
}

StoreDb::~StoreDb() {
    close();
}

namespace {

// A path as the file part of an SQLite URI.
std::string uriPath(const std::string &path) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        // '?' and '#' would end the path part of the URI, and '%' would start an escape. A space
        // (0x20) becomes %20: high half 2, low half 0. The unsigned type keeps bytes above 0x7f
        // valid as indexes into hex.
        if (c == '%' || c == '?' || c == '#' || c < 0x21 || c > 0x7e) {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

bool walIsEmpty(const std::string &dbPath) {
    struct stat st;
    // A log that cannot be found counts as empty; SQLite normally removes it when the last
    // connection closes.
    return ::stat((dbPath + "-wal").c_str(), &st) != 0 || st.st_size == 0;
}

}  // namespace

namespace {

// What the system said, when it said anything, else what SQLite says.
std::string openCause(sqlite3 *db) {
    int e = db ? sqlite3_system_errno(db) : 0;
    if (e != 0) return std::strerror(e);
    return db ? sqlite3_errmsg(db) : "out of memory";
}

}  // namespace

bool StoreDb::open(const std::string &dir, bool create, std::string &err) {
    close();
    if (dir.empty()) {
        err = "no store directory";
        return false;
    }
    std::string path = dir + "/server.db";
    if (create && (!makePrivateDir(dir) || !makePrivateDir(dir + "/objects") ||
                   !makePrivateDir(dir + "/tmp"))) {
        err = "cannot create the store directory " + dir + ": " + std::strerror(errno);
        return false;
    }
    if (create && !makePrivateDatabase(path)) {
        err = "cannot create the store database " + path + ": " + std::strerror(errno);
        return false;
    }
    faults_.load();
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
    openName_ = path;
    openFlags_ = flags & ~SQLITE_OPEN_CREATE;
    if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
        err = path + ": " + openCause(db_);
        close();
        return !create && openForReading(dir, err);
    }
    sqlite3_busy_timeout(db_, 30000);
    // The commit record must be on disk before an object counts as stored.
    if (!exec("PRAGMA journal_mode=WAL") || !exec("PRAGMA synchronous=FULL") ||
        !exec("PRAGMA foreign_keys=ON")) {
        err = path + ": " + openCause(db_);
        close();
        return !create && openForReading(dir, err);
    }
    if (create && !createSchema(*this)) {
        err = "cannot create the schema: " + lastError();
        rollback();
        close();
        return false;
    }
    if (!upgradeSchema(*this)) {
        err = "cannot upgrade the schema of " + path + ": " + openCause(db_);
        close();
        return !create && openForReading(dir, err);
    }
    dir_ = dir;
    return true;
}

bool StoreDb::openForReading(const std::string &dir, const std::string &cause) {
    // Without its shared-memory and log files (a full or read-only store)
    // the database is read as an unchanging file, which is exact only when
    // no committed data waits in the log.
    const std::string path = dir + "/server.db";
    if (!walIsEmpty(path)) return false;
    const std::string uri = "file:" + uriPath(path) + "?immutable=1";
    const int flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_FULLMUTEX;
    if (sqlite3_open_v2(uri.c_str(), &db_, flags, nullptr) != SQLITE_OK ||
        !exec("SELECT count(*) FROM settings")) {
        close();
        return false;
    }
    openName_ = uri;
    openFlags_ = flags;
    dir_ = dir;
    readOnlyCause_ = cause;
    return true;
}

void StoreDb::close() {
    dropStatements(true);
    if (spareReader_) sqlite3_close_v2(spareReader_);
    spareReader_ = nullptr;
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
    dir_.clear();
    readOnlyCause_.clear();
}

void StoreDb::abandon() {
    dropStatements(false);
    spareReader_ = nullptr;
    db_ = nullptr;
    dir_.clear();
    readOnlyCause_.clear();
}

bool StoreDb::openConnection(sqlite3 *&out) {
    out = nullptr;
    if (db_ == nullptr) return false;
    if (sqlite3_open_v2(openName_.c_str(), &out, openFlags_, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(out);
        out = nullptr;
        return false;
    }
    sqlite3_busy_timeout(out, 30000);
    return true;
}

std::unique_ptr<Snapshot> StoreDb::snapshot() {
    sqlite3 *conn = spareReader_;
    spareReader_ = nullptr;
    if (conn == nullptr && !openConnection(conn)) return nullptr;
    // Deferred: the read begins at the first statement, and lasts until the
    // snapshot goes.
    if (sqlite3_exec(conn, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(conn);
        return nullptr;
    }
    return std::unique_ptr<Snapshot>(new Snapshot(*this, conn, connection_));
}

void StoreDb::giveBack(Snapshot &s) {
    if (s.generation_ == connection_ && db_ != nullptr && spareReader_ == nullptr &&
        sqlite3_exec(s.conn_, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK) {
        spareReader_ = s.conn_;
    } else {
        sqlite3_close_v2(s.conn_);
    }
    s.conn_ = nullptr;
}

Snapshot::Snapshot(StoreDb &db, sqlite3 *conn, uint64_t generation)
    : db_(&db), conn_(conn), generation_(generation), pid_(::getpid()) {}

Snapshot::~Snapshot() {
    if (conn_ == nullptr || pid_ != ::getpid()) return;  // a parent's connection stays as it is
    db_->giveBack(*this);
}

// An idle kept statement is marked in use and returned. A first use is prepared and kept. A nested
// use of the same SQL gets a private statement with kept null.
sqlite3_stmt *StoreDb::take(const char *sql, KeptStatement *&kept) {
    kept = nullptr;
    if (db_ == nullptr) return nullptr;
    auto it = kept_.find(std::string_view(sql));
    if (it != kept_.end() && !it->second.inUse) {
        it->second.inUse = true;
        kept = &it->second;
        return it->second.st;
    }
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db_, sql, -1, &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        return nullptr;
    }
    if (it == kept_.end()) {
        // The map copies the SQL text, so the caller's string may be temporary. Map entries do not
        // move on later inserts, so the pointer holds until dropStatements().
        kept = &kept_.emplace(sql, KeptStatement{st, true}).first->second;
    }
    return st;
}

void StoreDb::giveBack(sqlite3_stmt *st, KeptStatement *kept, uint64_t connection) {
    if (st == nullptr) return;
    // Tested before the connection number, because a private statement must be finalized even when
    // its connection was closed first.
    if (kept == nullptr) {
        sqlite3_finalize(st);
        return;
    }
    // A statement taken on connection 5 and returned after close() raised the number to 6 has a
    // kept pointer into a cleared map, so nothing may be touched.
    if (connection != connection_) return;  // finalized with its connection
    // The reset ends the statement's read of the store at once, as the
    // finalize of a private statement would.
    sqlite3_reset(st);
    // A reset keeps the bound values; without this the next user could run with a parameter left
    // over from this one.
    sqlite3_clear_bindings(st);
    kept->inUse = false;
}

void StoreDb::dropStatements(bool finalize) {
    if (finalize)
        for (auto &kv : kept_) sqlite3_finalize(kv.second.st);
    kept_.clear();
    // Must change together with the clearing of kept_, because the number is what marks
    // outstanding kept pointers as stale.
    ++connection_;
}

bool StoreDb::exec(const char *sql) {
    // sqlite3_exec runs all statements in the text and stops at the first error, which is how the
    // whole schema goes through one call.
    return db_ && sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool StoreDb::beginWrite() {
    // Transactions do not nest: inside an open one BEGIN fails and this returns false.
    return Stmt(*this, "BEGIN IMMEDIATE").run();
}

bool StoreDb::commit() {
    return Stmt(*this, "COMMIT").run();
}

void StoreDb::rollback() {
    // The result is ignored; with no transaction open, ROLLBACK fails and changes nothing.
    Stmt(*this, "ROLLBACK").run();
}

std::string StoreDb::lastError() const {
    return db_ ? sqlite3_errmsg(db_) : "store not open";
}

// The update and the read must share one write transaction, or another process could advance the
// counter between them and both would get the same value. object_id is seeded with 4294967293, so
// the first id is 4294967294 and the third is 4294967296, which is 2^32.
bool StoreDb::nextCounter(const char *name, int64_t &value) {
    Stmt up(*this, "UPDATE counters SET value = value + 1 WHERE name = ?1");
    up.bindText(1, name);
    if (!up.run()) return false;
    Stmt get(*this, "SELECT value FROM counters WHERE name = ?1");
    get.bindText(1, name);
    // An unknown name makes the update succeed with no row changed; the missing row is noticed
    // here.
    if (get.step() != SQLITE_ROW) return false;
    value = get.i64(0);
    return true;
}

Found StoreDb::setting(const std::string &key, std::string &value) {
    Stmt s(*this, "SELECT value FROM settings WHERE key = ?1");
    s.bind(1, key);
    Found f = s.find();
    value = f == Found::yes ? s.text(0) : std::string();
    return f;
}

bool StoreDb::setSetting(const std::string &key, const std::string &value) {
    // A plain INSERT would fail on an existing key; the conflict clause replaces its value
    // instead.
    Stmt s(*this,
           "INSERT INTO settings VALUES (?1, ?2) "
           "ON CONFLICT(key) DO UPDATE SET value = excluded.value");
    s.bind(1, key).bind(2, value);
    return s.run();
}

}  // namespace vrx
