// StoreDb.h - the server store's database: one SQLite file in WAL mode,
// shared by every process that uses the same store directory.
//
// Every statement binds its values; no caller text is ever spliced into SQL.
// Errors are return codes (false / SQLite codes), never exceptions.
#ifndef STANDIN_API_STOREDB_H
#define STANDIN_API_STOREDB_H

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vrx {

class Stmt {
public:
    Stmt(sqlite3 *db, const char *sql);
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
    int64_t i64(int col) const;
    std::string text(int col) const;
    std::vector<unsigned char> blob(int col) const;
    bool isNull(int col) const;

private:
    sqlite3_stmt *st_ = nullptr;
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
    void abandon() {
        db_ = nullptr;
        dir_.clear();
    }
    bool isOpen() const { return db_ != nullptr; }
    sqlite3 *handle() const { return db_; }
    const std::string &dir() const { return dir_; }

    bool exec(const char *sql);
    // Write transaction taken at once, so that two processes never deadlock
    // on a read-to-write upgrade.
    bool beginWrite() { return exec("BEGIN IMMEDIATE"); }
    bool commit() { return exec("COMMIT"); }
    void rollback() { exec("ROLLBACK"); }
    std::string lastError() const;

    // Next value of a named counter (object ids, filespace ids), inside the
    // caller's write transaction.
    bool nextCounter(const char *name, int64_t &value);

    std::string setting(const std::string &key, const std::string &dflt = "") const;
    bool setSetting(const std::string &key, const std::string &value);

private:
    bool openForReading(const std::string &dir);

    sqlite3 *db_ = nullptr;
    std::string dir_;
};

}  // namespace vrx

#endif
