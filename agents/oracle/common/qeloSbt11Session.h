// What the version 1.1 calls share: the process's block-table entry and
// the context copy it holds, their error record, the channel clean-up, the
// session start and the object lookup.
//
// These calls get no context from RMAN: the entry, found by the process
// id, keeps the piece's session handle, block size, state and byte count,
// and the context copy in it is the one they work on. Each failure is an
// error record {SBT error number, second number} and -1.
#ifndef AGENTS_ORACLE_COMMON_QELOSBT11SESSION_H
#define AGENTS_ORACLE_COMMON_QELOSBT11SESSION_H

#include <stdint.h>

#include "agents/common/zpmapi.h"
#include "agents/oracle/common/sbtapi.h"

struct orcBlock_t;
struct orcObj_t;

// The entry of this process and its context copy.
struct qeloSbt11Entry {
    orcBlock_t *entry;
    orcObj_t *ctx;
};

// False when the process has no entry (or it holds no context); the API's
// text for 2014 is then in the error log.
bool qeloSbt11Find(qeloSbt11Entry *out);

// The entry's block size and piece state, read under orcMutex.
struct qeloSbt11Piece {
    uint32_t blkSize;
    uint32_t state;
};
qeloSbt11Piece qeloSbt11PieceOf(const orcBlock_t *entry);

// ZPMO_NODE := the entry's node name, for the rest of the process.
void qeloSbt11SetNode(const orcBlock_t *entry);

// Fills the record and returns -1, the call's answer.
int qeloSbt11Fail(bserc *se, int32_t oer, int32_t rc);

// The same after the channel clean-up, which ends the context's session
// and, with the last context of the process, releases the block table:
// the entry and the context must not be used afterwards.
int qeloSbt11FailAndCleanUp(bserc *se, int32_t oer, int32_t rc, orcObj_t *ctx);

// Starts the session of a version 1.1 call and stores its handle in the
// entry and the context. A session the entry still holds is ended first.
// 0; the password file's code with {7011, code}; or the failing API code
// with {7009, code} (the session start or its options query).
short ozpmSess(bserc *se, orcObj_t *ctx);

// The session-options query: 0 or the API code (its text to the error
// log).
short Query_SessOptions(unsigned int handle);

// Names the piece in QELO_FS and looks up its active object of the owner:
// 0 (found; the outputs filled), 2 (none), or a failing code with its
// text in the error log: 23 (the name does not fit), 2503 (several active
// objects carry the name) or an API code.
short qeloSbt11Lookup(unsigned int handle, const orcObj_t *ctx, const char *piece,
                      S_zpmObjName *name, unsigned int *copyGroup, char *mcName,
                      dsStruct64_t *objId);

#endif
