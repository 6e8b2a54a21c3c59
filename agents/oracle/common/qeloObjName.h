// Server object of a backup piece: its name, its lookup, and the filespace
// that holds it.
//
// A piece "P" is the object {filespace QELO_FS, high-level "/", low-level
// "/P", type file} of owner QELO_OWNER. A lookup uses only answers whose
// names equal the asked names exactly: the server's query treats '*' and
// '?' as patterns, and a piece name holding one must never find another
// piece.
#ifndef AGENTS_ORACLE_COMMON_QELOOBJNAME_H
#define AGENTS_ORACLE_COMMON_QELOOBJNAME_H

#include "agents/common/zpmapi.h"

struct orcObj_t;

// Lookup results of qeloQueryObj besides API codes.
enum {
    qeloObjAbsent = 7,       // no active object of the name
    qeloObjFound = 8,        // found; its id is in the context's objId
    qeloObjAmbiguous = 9,    // several active objects carry exactly the name
    qeloObjNameTooLong = 10  // the piece name does not fit the low-level name
};

// Fills the context's object name from the piece name: 0, or
// qeloObjNameTooLong (nothing is cut: a cut name could be another piece's).
short psqeloFillObjName(orcObj_t *ctx, const char *pieceName);

// Looks up the context's object name; the messages depend on ctx->state
// (2: an existing object is reported; 3: a missing one is).
short qeloQueryObj(orcObj_t *ctx);

// Result of one exact lookup.
struct qeloLookup_t {
    short beginRc;             // the query begin's code (124: unknown filespace)
    short endRc;               // the last fetch code (2, 121, or a failure)
    short endQueryRc;          // the query end's code
    unsigned matches;          // answers whose names equal the asked ones
    S_qryRespBackupData resp;  // the matching answer when matches is 1
};

// The answer record of a backup query in its data block: next() fetches
// the next answer into resp and gives the API's code (2200 while answers
// come). Not copyable: the block points into the object.
struct qeloBackupAnswer {
    qeloBackupAnswer();
    qeloBackupAnswer(const qeloBackupAnswer &) = delete;
    qeloBackupAnswer &operator=(const qeloBackupAnswer &) = delete;
    short next(unsigned int handle);

    S_qryRespBackupData resp;
    DataBlk blk;
};

// Runs a backup query for the context's object name and owner (active
// objects) and counts the exact answers. Returns 0 when the query ran to
// its end (whatever it found), else the failing code (begin or fetch),
// which is also in beginRc or endRc. Reports nothing itself.
short qeloLookupExact(orcObj_t *ctx, qeloLookup_t *out);

// Registers QELO_FS: 0, 2062 (already known) or another API code.
short qeloRegFS(orcObj_t *ctx);

// Updates QELO_FS after a piece: occupancy = the piece's bytes, with the
// measured database size. 0 or the API code.
short psqeloUpdateFS(orcObj_t *ctx);

void psqeloInitFSAttrib(zpmFSAttr *attr);
void psinitFSAttrib(zpmFSAttr *attr);

// Older channel calls: naming with a given filespace, lookup by session
// handle, and the filespace update from the block-table entry. queryObj:
// 0 (found; outputs filled), 2 (none, or unknown filespace), qeloObjAmbiguous
// (several objects of exactly the name), or the API code of a failed fetch.
short psfillObjName(const char *pieceName, const char *fsName, S_zpmObjName *objName);
short queryObj(unsigned int handle, S_zpmObjName *objName, const char *owner,
               unsigned int *copyGroup, char *mcName, dsStruct64_t *objId, int trace);
short psUpdateFS(unsigned int handle, int blockIndex, orcObj_t *ctx);

// Helpers with no caller in the deliverables.
short psqeloGetNodeName(char *node);    // host name, at most 64 characters
short psqeloGetOwnerName(char *owner);  // login name; empty for root
short psfillNodeName(char *node);       // ZPMO_NODE, else the host name

#endif
