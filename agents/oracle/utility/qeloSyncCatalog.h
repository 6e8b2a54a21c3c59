// SYNCdb: the server objects of the date range that no RMAN catalogue
// knows any more, offered for deletion. Every login is asked for first;
// then the database's SQL tool runs once per login on a generated script
// that selects the handles of all the pieces the catalogue knows
// (recovery catalogues: rc_backup_piece; with -NOCATalog the instances'
// control files: v$backup_piece); the handles of all spools go into one
// tree, and only server objects whose handle is in none are offered. A
// login whose catalogue did not answer (the tool failed, the spool holds
// an error or is incomplete) ends the command: nothing is offered then.
#ifndef AGENTS_ORACLE_UTILITY_QELOSYNCCATALOG_H
#define AGENTS_ORACLE_UTILITY_QELOSYNCCATALOG_H

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "agents/oracle/common/orcObj.h"
#include "agents/oracle/utility/dsBPlusTree.h"
#include "agents/oracle/utility/qeloCmdLine.h"
#include "common/cu/cuDate.h"
#include "qeloMessages.h"

enum { QELO_LOGIN_FIELD_SIZE = 1025 };

// One login as entered. The password is wiped wherever a copy of the
// record ends.
struct objCatInfo_s {
    char userName[QELO_LOGIN_FIELD_SIZE];
    char password[QELO_LOGIN_FIELD_SIZE];
    char connString[QELO_LOGIN_FIELD_SIZE];  // may be empty
    int32_t bNoCatalog;                      // 1: an instance's control file
};

// Results of one catalogue query besides 0, each the number of the message
// that tells it.
enum {
    QELO_RC_SYNC_TOOL_FAILED = MSG_CATALOG_QUERY_FAILED,  // the tool did not run or failed
    QELO_RC_SYNC_SCRIPT = MSG_FILE_NOT_CREATED,           // the script file could not be written
    QELO_RC_SYNC_SPOOL_OPEN = MSG_SPOOL_NOT_OPENED,       // the spool could not be opened
    QELO_RC_SYNC_NO_TEMP = MSG_TEMP_FILE_FAILED           // no private directory
};

// The lines the script prompts right before and right after the select:
// the handles are the lines between them, whatever they say, and a spool
// without both is an answer that did not finish.
extern const char qeloSpoolStartMark[];
extern const char qeloSpoolEndMark[];

// The SYNCdb command on the date range. The server's objects are those
// stored in the range; the catalogues are asked for every piece they
// know, without a bound in time: the server dates an object by its own
// clock and the catalogue a piece by the database's, so a piece completed
// just outside the range by one clock may be stored inside it by the
// other. 0 is never returned: the pick list's result, -1 when nothing is
// left to offer, a login cannot be carried or a catalogue did not answer,
// or the failing step's code.
short utSyncRvkToRman(orcObj_t *ctx, qeloOptionsInfo_t &options, const nfDate *toDate,
                      const nfDate *fromDate);

// Writes the script for login into scriptName (a new file, 0600), runs the
// SQL tool on it and removes it; no signal ends the process while the
// script exists (qeloSyncSignalHold). 0, QELO_RC_SYNC_SCRIPT or
// QELO_RC_SYNC_TOOL_FAILED (reported; why the tool did not run or failed
// goes to the error log), also when a signal arrived meanwhile; or
// MSG_NO_MEMORY (reported) when no room for the script text is left.
short utQueryCatalog(const objCatInfo_s *login, const char *scriptName, const char *spoolName);

// Whether the login line "user/"password"@connect" carries the texts as
// they are: a user name without blanks, '/', '@' and '"', a password
// without '"' (it is written in double quotes, as the tool takes one that
// holds '/' or '@').
bool utUserNameFits(const char *userName);
bool utPasswordFits(const char *password);

// A file name as the tool's commands (SPOOL, @) take it into out: as it is
// when it holds only letters, digits and "/._+-", else in double quotes.
// false for a name that no quotes can carry (a double quote, a control
// character).
bool utSqlFileName(const std::string &path, std::string *out);

// The script text for login into out (size bytes): the login line, the
// settings, the date format, the start mark, the select and the end mark.
// false when it does not fit or the login or the spool name cannot be
// carried. The caller wipes out.
bool utBuildCatalogScript(const objCatInfo_s *login, const char *spoolName, char *out, size_t size);

// Loads the handles of one spool into tree (every trimmed non-empty line
// between the start mark and the end mark, which must be the last line),
// then removes the spool unless TR_ORCLEVEL2 is on. 0;
// QELO_RC_SYNC_SPOOL_OPEN; QELO_RC_SYNC_TOOL_FAILED when the spool holds
// an error line of the tool or lacks a mark (both reported); or the tree's
// code.
short utLoadBTree(const char *spoolName, dsBPlusTree **tree);

// The tree's routines for handles (texts with their NUL).
short utInsertFilename(const void *item, void *buffer);
compare_t utFindFilename(const void *a, const void *b);
void utFreeTree(void *item);

#endif
