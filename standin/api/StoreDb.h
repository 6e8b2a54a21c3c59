// StoreDb.h - the server store's database: one SQLite file in WAL mode,
// shared by every process that uses the same store directory.
//
// Every statement binds its values; no caller text is ever spliced into SQL.
// Each statement is prepared once per connection and kept for the next use.
// Errors are return codes (false / SQLite codes), never exceptions; a lookup
// tells "no such row" from a failed read (Found).
#ifndef STANDIN_API_STOREDB_H
#define STANDIN_API_STOREDB_H

#include "standin/api/StatementFaults.h"

#include <sqlite3.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vrx {

class StoreDb;

// The outcome of a lookup of one row: there, not there, or the store could
// not be read (which must never be taken for "not there").
enum class Found { yes, no, error };

struct KeptStatement {
    sqlite3_stmt *st = nullptr;
    bool inUse = false;
};

// One use of a statement of the connection: bound, stepped, and reset for
// the next use when it goes out of scope.
class Stmt {
public:
    Stmt(StoreDb &db, const char *sql);
    Stmt(StoreDb &db, const std::string &sql) : Stmt(db, sql.c_str()) {}
    // A statement of a connection that is no store: prepared for this use
    // alone and finalized after it.
    Stmt(sqlite3 *db, const char *sql);
    // A statement of another connection to the store (a snapshot), prepared
    // for this use alone, under the store's statement fault hook.
    Stmt(StoreDb &db, sqlite3 *conn, const char *sql);
    ~Stmt();
    Stmt(const Stmt &) = delete;
    Stmt &operator=(const Stmt &) = delete;

    bool ok() const { return st_ != nullptr; }
    Stmt &bind(int i, int64_t v);
    Stmt &bind(int i, const std::string &v);
    Stmt &bindText(int i, const char *v);  // null binds NULL
    Stmt &bindBlob(int i, const void *p, size_t n);
    Stmt &bindNull(int i);
    // SQLITE_ROW, SQLITE_DONE or an error code.
    int step();
    // Runs to the end; true when the statement completed.
    bool run();
    // The first step of a lookup of one row: yes on a row, no when the
    // statement completed without one, error otherwise.
    Found find();
    int64_t i64(int col) const;
    std::string text(int col) const;
    std::vector<unsigned char> blob(int col) const;
    bool isNull(int col) const;

private:
    StoreDb *store_ = nullptr;  // null: a connection that is no store
    sqlite3_stmt *st_ = nullptr;
    KeptStatement *kept_ = nullptr;  // null: a private statement, finalized after use
    uint64_t connection_ = 0;        // the connection it was taken from
    StatementFaults *faults_ = nullptr;
    bool stepped_ = false;
    StatementFault fault_ = StatementFault::none;
};

// A read of the store on a connection of its own, for an answer given row by
// row over several calls: it sees the store as it was at its first step,
// whatever this process writes meanwhile, and holds nothing of the main
// connection. Owned by its reader; given back to the store when it goes.
class Snapshot {
public:
    ~Snapshot();
    Snapshot(const Snapshot &) = delete;
    Snapshot &operator=(const Snapshot &) = delete;
    sqlite3 *connection() const { return conn_; }

private:
    friend class StoreDb;
    Snapshot(StoreDb &db, sqlite3 *conn, uint64_t generation);
    StoreDb *db_;
    sqlite3 *conn_;
    uint64_t generation_;  // the store's opening it belongs to
    pid_t pid_;            // a child of fork never closes its parent's connection
};

class StoreDb {
public:
    StoreDb() = default;
    ~StoreDb();
    StoreDb(const StoreDb &) = delete;
    StoreDb &operator=(const StoreDb &) = delete;

    // Opens <dir>/server.db. create: make the directory tree and the schema.
    // A store that cannot be written (full, read-only) is opened for
    // reading only: what is stored can still be read, every write fails.
    bool open(const std::string &dir, bool create, std::string &err);
    void close();
    // Drops the connection without touching it (a forked child must not use
    // its parent's connection).
    void abandon();
    bool isOpen() const { return db_ != nullptr; }
    // Why the store was opened for reading only (empty: it was not).
    const std::string &readOnlyCause() const { return readOnlyCause_; }
    sqlite3 *handle() const { return db_; }
    const std::string &dir() const { return dir_; }

    bool exec(const char *sql);
    // Write transaction taken at once, so that two processes never deadlock
    // on a read-to-write upgrade.
    bool beginWrite();
    bool commit();
    void rollback();
    std::string lastError() const;

    // Next value of a named counter (object ids, filespace ids), inside the
    // caller's write transaction.
    bool nextCounter(const char *name, int64_t &value);

    // A setting's value; no: the store has none of that name.
    Found setting(const std::string &key, std::string &value);
    bool setSetting(const std::string &key, const std::string &value);

    // A read transaction on a connection of its own (null when none can be
    // opened); ends when the snapshot goes.
    std::unique_ptr<Snapshot> snapshot();

    StatementFaults &statementFaults() { return faults_; }

    // Changes with every open, so that what was read through one
    // connection is not taken for what another would read.
    uint64_t connection() const { return connection_; }

private:
    bool openForReading(const std::string &dir, const std::string &cause);
    bool openConnection(sqlite3 *&out);
    friend class Stmt;
    friend class Snapshot;
    void giveBack(Snapshot &s);
    // The kept statement of sql, or a private one (kept null) while the kept
    // one is in use, as by a statement run inside a loop over its own rows.
    sqlite3_stmt *take(const char *sql, KeptStatement *&kept);
    void giveBack(sqlite3_stmt *st, KeptStatement *kept, uint64_t connection);
    // Kept statements of a connection that is going away; a connection
    // inherited across fork is not touched.
    void dropStatements(bool finalize);

    sqlite3 *db_ = nullptr;
    std::string dir_;
    uint64_t connection_ = 0;
    std::map<std::string, KeptStatement, std::less<>> kept_;
    StatementFaults faults_;
    // How the main connection was opened, for the snapshots' connections.
    std::string openName_;
    int openFlags_ = 0;
    sqlite3 *spareReader_ = nullptr;  // a snapshot's connection kept for the next one
    std::string readOnlyCause_;
};

}  // namespace vrx

#endif
