// Server session of a channel and the start of an object send or get.
// Every backup, restore, query and deletion opens a session of its own.
#ifndef AGENTS_ORACLE_COMMON_QELOSESSION_H
#define AGENTS_ORACLE_COMMON_QELOSESSION_H

#include <stddef.h>

#include "agents/common/zpmapi.h"

struct orcObj_t;

// One object's management class: the record of the class list that
// qeloPrepSend keeps beside the object it starts.
struct objMCInfo_t {
    S_zpmObjName objName;
    char mcName[ZPM_MAX_MC_NAME_LENGTH + 1];
};

// The records of a session start as the product fills them: API level
// 7.1.3.0 in ver; the options' node and owner, password, the application
// type "QEL Oracle SUN" and the client options file (ZPMI_ORC_CONFIG) in
// in; the structure versions. Nothing else is set; in points at ver and
// into ctx, so both must outlive the call that uses in.
void qeloInitRecords(orcObj_t *ctx, char *password, zpmApiVersionEx *ver, zpmInitExIn_t *in,
                     zpmInitExOut_t *out);

// Opens a session for the context (password file unless generated; the
// session start is repeated while it answers -50, five calls at most).
// 0, or the failing step's code; on failure of the start itself state is 1.
// After a failed session-information query the session stays open.
short qeloSession(orcObj_t *ctx);

// Registers the filespace, binds the management class (copies 2 to 4 use
// the classes of the options), begins a transaction and starts the object.
// 0, an API code, 11 (copy above 4) or -1 (no class named for the copy).
// When the object start fails the transaction has been ended. Its class
// list (objMCInfo_t) stays empty and is freed at every exit.
short qeloPrepSend(orcObj_t *ctx);

// The codes of a class query: its begin, its fetch (0 when the answers ran
// out) and its end (0 when not reached).
struct qeloMCQueryRc {
    short beginRc;
    short fetchRc;
    short endRc;
};

// Queries the details of class mcName on the session and fetches every
// answer; pool (poolSize bytes, or null) keeps the backup destination of
// the last one. A query that began is ended. Reports nothing itself.
qeloMCQueryRc qeloQueryMCDetail(unsigned int handle, const char *mcName, char *pool,
                                size_t poolSize);

// The attributes of a new object: owner, size estimate in megabytes,
// object information (up to its terminator); no class named.
void fillObjAttr(ObjAttr *attr, const char *objInfo, const char *owner, uint32_t sizeMb);

// Begins the get of the context's object id and starts the object; 0 or
// the API code.
short qeloPrepGet(orcObj_t *ctx);

// Terminates the context's session when one is open and sets the handle
// to 0, so that nothing terminates it twice.
void qeloEndSession(orcObj_t *ctx);

#endif
