// The stand-in SQL tool's databases: one SQLite file (named by
// SQLPLUS_STANDIN_CATALOG) holding the users that may log in, each with
// the connect string of its database and its kind (a recovery catalogue's
// owner, or an instance user, who reads the control file), and the two
// views of backup pieces per database: rc_backup_piece (recovery
// catalogues) and v$backup_piece (control files), each a handle and a
// completion time "YYYY-MM-DD HH:MM:SS".
#ifndef STANDIN_SQLPLUS_CATALOGFIXTURE_H
#define STANDIN_SQLPLUS_CATALOGFIXTURE_H

#include <sqlite3.h>

#include <string>
#include <vector>

namespace sqlstandin {

enum class UserKind { none, catalog, instance };

class CatalogFixture {
public:
    CatalogFixture() = default;
    ~CatalogFixture();
    CatalogFixture(const CatalogFixture &) = delete;
    CatalogFixture &operator=(const CatalogFixture &) = delete;

    // Opens (create: and makes) the file; false with err on failure.
    bool open(const std::string &path, bool create, std::string *err);
    bool addUser(const std::string &name, const std::string &password, const std::string &connect,
                 UserKind kind);
    bool addPiece(const std::string &view, const std::string &connect,
                  const std::string &completion, const std::string &handle);
    // The kind of the user with this name (any case), password and connect
    // string; none when no such login exists. knownConnect tells whether
    // any user has that connect string.
    UserKind login(const std::string &name, const std::string &password, const std::string &connect,
                   bool *knownConnect);
    // Handles of view for the database connect, completed from from (and
    // up to to when not empty), in insertion order.
    bool handles(const std::string &view, const std::string &connect, const std::string &from,
                 const std::string &to, std::vector<std::string> *out);

private:
    sqlite3 *db_ = nullptr;
};

// The fixture's own command line: sqlplus --fixture FILE user NAME
// PASSWORD CONNECT catalog|instance, or sqlplus --fixture FILE piece VIEW
// CONNECT "YYYY-MM-DD HH:MM:SS" HANDLE. The exit status.
int fixtureCommand(int argc, char **argv);

}  // namespace sqlstandin

#endif
