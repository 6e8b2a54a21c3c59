// Piece close: a backup piece is committed only when every block went to
// the server and the object send ended cleanly; anything less is aborted
// and reported. A restore ends its get. The exported function
// (sbtclose.cpp) only calls qeloSbtClose2.
#ifndef AGENTS_ORACLE_COMMON_QELOCLOSE_H
#define AGENTS_ORACLE_COMMON_QELOCLOSE_H

#include <stdint.h>

struct orcObj_t;

// Closes the open piece (flags SBTCLOSE2_ABORT aborts a backup): the
// filespace update and the statistics follow a commit, the restore
// statistics a clean end of the get. The session is ended and the state is
// closed whatever happened. 0, or -1 with SBT code 7501.
int qeloSbtClose2(orcObj_t *ctx, uint64_t flags);

// The backup half of the close: 0 when the piece is committed (or was
// already given up), else the failing API code (-1 when the held bytes of
// TEST_BUFFERORACLEDATA could not be sent).
short closeSend(orcObj_t *ctx, uint64_t flags);

// The restore half: 0, or the failing code of the data-get end.
short closeGet(orcObj_t *ctx);

#endif
