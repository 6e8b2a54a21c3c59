// The version 1.1 operations: open, block write and read, close, query and
// deletion of a piece. The exported functions (sbtopen.cpp, sbtinfo.cpp,
// sbtremove.cpp) only call these. Each clears the caller's error record
// first and reports a failure there (qeloSbt11Session.h).
//
// The channel clean-up runs after every failure past the lookup of the
// process's block-table entry and after the query, the deletion and the
// close of a read; the close of a written piece keeps its session. A
// refused block read (null buffer, piece not open for reading) and a close
// refused for its flags leave the channel and the open piece as they were,
// like the other refusals that find the piece in the wrong state.
#ifndef AGENTS_ORACLE_COMMON_QELOSBT11_H
#define AGENTS_ORACLE_COMMON_QELOSBT11_H

#include <stdint.h>

#include "agents/oracle/common/sbtapi.h"

// Opens the piece for reading (mode 1) or writing (2 or 6): the session
// handle, which is the piece's descriptor, or -1.
int qeloSbt11Open(bserc *se, const char *name, uint64_t mode, uint64_t blockSize);

// Sends one block of the open block size: 0 or -1. After a failed send
// every later write of the piece fails at once and its close aborts it.
int qeloSbt11Write(bserc *se, uint32_t fd, const char *buf);

// Reads one block: 0 (a block, possibly the last and partial one) or -1
// (end of data {7061, 2505}, or a failure).
int qeloSbt11Read(bserc *se, uint32_t fd, char *buf);

// Ends the piece (flags 1 or 2): a written piece is committed only when
// every block and the object end went through. 0 or -1.
int qeloSbt11Close(bserc *se, uint32_t fd, uint64_t flags);

// The storage pool that the piece's management class sends backups to:
// a process-wide {pool, null} array valid until the next call, or null.
char **qeloSbt11Info(bserc *se, const char *name);

// The backup copy group destination (storage pool) of a management class
// into pool (62 bytes; the last answer stays): 0 or the API code.
short queryMC(unsigned int handle, const char *mcName, char *pool);

// Deletes the piece's active object by name and copy group: 0 or -1.
int qeloSbt11Remove(bserc *se, const char *name);

#endif
