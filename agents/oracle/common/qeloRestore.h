// Restore of a piece: sbtrestore opens the piece's one server object for
// reading, and each sbtread2 fills one of RMAN's blocks from it. The
// exported functions (sbtrestore.cpp) only call these.
#ifndef AGENTS_ORACLE_COMMON_QELORESTORE_H
#define AGENTS_ORACLE_COMMON_QELORESTORE_H

#include <stddef.h>

struct orcObj_t;

// Opens the piece name for reading: a session, the lookup of its object
// and the start of the get. 0, or -1 with the SBT code and error text kept
// (7502 when the piece is not found). A refused call (null context, busy
// channel) leaves the open piece as it was.
int qeloSbtRestore(orcObj_t *ctx, const char *name, size_t blockSize);

// Fills buf with the next whole block. 0; -1 with SBT code 7504 at the end
// of the data (and at every call after it), or 7501 when the read fails.
int qeloSbtRead2(orcObj_t *ctx, void *buf);

#endif
