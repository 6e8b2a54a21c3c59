// The stand-in SQL tool's databases (see CatalogFixture.h).
#include "standin/sqlplus/CatalogFixture.h"

#include <stdio.h>
#include <string.h>
#include <strings.h>

#include "standin/api/StoreDb.h"

namespace sqlstandin {

namespace {

const char kSchema[] =
    "create table if not exists users(name text, password text, connect text, kind text);"
    "create table if not exists rc_backup_piece(db text, handle text, completion_time text);"
    "create table if not exists \"v$backup_piece\"(db text, handle text, completion_time text);";

// A table name can't be bound as a parameter and goes into the SQL text itself, so addPiece and
// handles let only these two exact names through.
bool knownView(const std::string &view) {
    return view == "rc_backup_piece" || view == "v$backup_piece";
}

}  // namespace

CatalogFixture::~CatalogFixture() {
    // SQLite can hand out a connection even when opening fails, and that one is closed here too.
    if (db_) sqlite3_close(db_);
}

bool CatalogFixture::open(const std::string &path, bool create, std::string *err) {
    // Without create a missing file is an error, not a new empty database.
    int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
    if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
        *err = db_ ? sqlite3_errmsg(db_) : "cannot open";
        return false;
    }
    // When another process holds the lock, a statement retries for up to 5 seconds before it fails
    // as busy.
    sqlite3_busy_timeout(db_, 5000);
    if (create && sqlite3_exec(db_, kSchema, nullptr, nullptr, nullptr) != SQLITE_OK) {
        *err = sqlite3_errmsg(db_);
        return false;
    }
    return true;
}

bool CatalogFixture::addUser(const std::string &name, const std::string &password,
                             const std::string &connect, UserKind kind) {
    vrx::Stmt s(db_, "insert into users(name, password, connect, kind) values(?1, ?2, ?3, ?4)");
    s.bind(1, name)
        .bind(2, password)
        .bind(3, connect)
        .bind(4, std::string(kind == UserKind::catalog ? "catalog" : "instance"));
    return s.run();
}

bool CatalogFixture::addPiece(const std::string &view, const std::string &connect,
                              const std::string &completion, const std::string &handle) {
    if (!knownView(view)) return false;
    std::string sql =
        "insert into \"" + view + "\"(db, handle, completion_time) values(?1, ?2, ?3)";
    vrx::Stmt s(db_, sql.c_str());
    s.bind(1, connect).bind(2, handle).bind(3, completion);
    return s.run();
}

UserKind CatalogFixture::login(const std::string &name, const std::string &password,
                               const std::string &connect, bool *knownConnect) {
    // Asked apart from the password, so the caller can tell an unknown database from a wrong
    // login.
    vrx::Stmt c(db_, "select count(*) from users where lower(connect) = lower(?1)");
    c.bind(1, connect);
    *knownConnect = c.step() == SQLITE_ROW && c.i64(0) > 0;
    vrx::Stmt s(db_,
                "select kind from users where lower(name) = lower(?1) and password = ?2 and "
                "lower(connect) = lower(?3)");
    // Name and connect string match in any case, the password only exactly.
    s.bind(1, name).bind(2, password).bind(3, connect);
    if (s.step() != SQLITE_ROW) return UserKind::none;
    return s.text(0) == "catalog" ? UserKind::catalog : UserKind::instance;
}

bool CatalogFixture::handles(const std::string &view, const std::string &connect,
                             const std::string &from, const std::string &to,
                             std::vector<std::string> *out) {
    if (!knownView(view)) return false;
    // Times are compared as text, which is right for zero-padded "YYYY-MM-DD HH:MM:SS":
    // "2024-01-09 23:00:00" sorts before "2024-01-10 00:00:00". Parameter 3 exists only when to is
    // given, so it is bound only then.
    std::string sql = "select handle from \"" + view +
                      "\" where lower(db) = lower(?1) and completion_time >= ?2" +
                      (to.empty() ? "" : " and completion_time <= ?3") + " order by rowid";
    vrx::Stmt s(db_, sql.c_str());
    s.bind(1, connect).bind(2, from);
    if (!to.empty()) s.bind(3, to);
    int rc;
    while ((rc = s.step()) == SQLITE_ROW) out->push_back(s.text(0));
    // False means the reading broke off; out may already hold the rows read before that.
    return rc == SQLITE_DONE;
}

int fixtureCommand(int argc, char **argv) {
    // argv: sqlplus --fixture FILE COMMAND ARGS
    if (argc < 4) {
        fprintf(stderr,
                "usage: sqlplus --fixture FILE user NAME PASSWORD CONNECT catalog|instance\n"
                "       sqlplus --fixture FILE piece VIEW CONNECT COMPLETION HANDLE\n");
        return 2;
    }
    CatalogFixture f;
    std::string err;
    if (!f.open(argv[2], true, &err)) {
        fprintf(stderr, "sqlplus --fixture: %s\n", err.c_str());
        return 1;
    }
    const std::string cmd = argv[3];
    // Both commands take four arguments after the command word: 4 + 4 = 8.
    if (cmd == "user" && argc == 8) {
        const std::string kind = argv[7];
        // Checked first, because the mapping below would turn any other word into an instance
        // user.
        if (kind != "catalog" && kind != "instance") return 2;
        return f.addUser(argv[4], argv[5], argv[6],
                         kind == "catalog" ? UserKind::catalog : UserKind::instance)
                   ? 0
                   : 1;
    }
    if (cmd == "piece" && argc == 8) return f.addPiece(argv[4], argv[5], argv[6], argv[7]) ? 0 : 1;
    fprintf(stderr, "sqlplus --fixture: unknown command or wrong arguments\n");
    return 2;
}

}  // namespace sqlstandin
