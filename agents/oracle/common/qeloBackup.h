// Backup of a piece: sbtbackup opens a new server object for the piece, and
// each sbtwrite2 sends one of RMAN's blocks to it in place. The exported
// functions (sbtbackup.cpp) only call these.
#ifndef AGENTS_ORACLE_COMMON_QELOBACKUP_H
#define AGENTS_ORACLE_COMMON_QELOBACKUP_H

#include <stddef.h>
#include <stdint.h>

#include "agents/oracle/common/sbtapi.h"

struct orcObj_t;

// Opens the piece name for writing: the context is reset for the piece,
// a session opened, the name required to be free on the server and the
// object send started. 0, or -1 with the SBT code and error text kept.
// A refused call (null context, busy channel) leaves the open piece as it
// was.
int qeloSbtBackup(orcObj_t *ctx, const char *name, const sbtItem_t *objList, size_t blockSize,
                  size_t maxSize, uint32_t copyNumber, uint32_t mediaPool);

// Sends one block of the block size from buf. 0, or -1; after a failure
// the piece's transaction has been ended and every later write of the
// piece fails without calling the server.
int qeloSbtWrite2(orcObj_t *ctx, void *buf);

#endif
