// The stand-in SQL tool running a catalogue script: the login from the
// script's first line (user/password@connect, the password in double
// quotes when it holds '/' or '@'), checked against the fixture's users,
// then the site profile $ORACLE_HOME/sqlplus/admin/glogin.sql when there
// is one, then the script's commands as the real tool runs them (spool
// with a file name in double quotes when it holds blanks, set, whenever,
// prompt, quit) and its two statements: the session's date format and the
// select of piece handles from rc_backup_piece or v$backup_piece, all of
// them or by completion time, answered from the fixture.
#ifndef STANDIN_SQLPLUS_CATALOGSCRIPT_H
#define STANDIN_SQLPLUS_CATALOGSCRIPT_H

#include <stdio.h>

#include <string>

namespace sqlstandin {

// How the run goes wrong on demand (SQLPLUS_STANDIN_MODE).
enum class Failure {
    none,          // "answer" or unset
    refuse,        // every login is refused
    queryFail,     // the select answers an error; whenever sqlerror applies
    errorInSpool,  // the same error, but the tool goes on and exits 0
    exitFail,      // everything as usual, then exit status 1
    noEnd,         // the tool stops with status 0 right after the select
    hang           // the tool sleeps after the login (a minute), as on a dead database
};

Failure failureFromMode(const char *mode);

// The script named by the tool's arguments (joined by blanks, as the tool
// reads them): the word after '@', or the text between the double quotes
// of @"...". false when no argument names one.
bool scriptArgument(int argc, char **argv, std::string *path);

// Runs script against the fixture at fixturePath; what happened is
// appended to journal (may be null). The exit status.
int runCatalogScript(const std::string &script, const std::string &fixturePath, Failure failure,
                     FILE *journal);

}  // namespace sqlstandin

#endif
