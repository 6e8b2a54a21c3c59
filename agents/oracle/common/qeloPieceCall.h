// What the SBT calls of a piece share: the refusal of a call while the
// channel is busy with another piece, the data block around RMAN's buffer
// and the test data file of TEST_ORACLEDATA.
#ifndef QELO_AGENTS_ORACLE_COMMON_QELOPIECECALL_H
#define QELO_AGENTS_ORACLE_COMMON_QELOPIECECALL_H

#include "agents/common/zpmapi.h"

struct orcObj_t;

// Where the refusal of a busy channel is reported besides the error text.
enum class qeloBusyReport {
    textAndErrorLog,  // the text also goes to the error log
    textOnly          // the text is only kept for sbterror
};

// True when the channel is not ready for a new piece (state neither ready
// nor closed): message 2614 is the error text, reported as asked, and the
// SBT code is 7501. Nothing else is touched.
bool qeloChannelBusy(orcObj_t *ctx, qeloBusyReport report);

// The data block of one piece block: RMAN's buffer in place, the block size
// as its length, no bytes used yet.
DataBlk qeloPieceBlock(const orcObj_t *ctx, void *buf);

// Opens the test data file "<ZPMI_LOG>/<piece><suffix>" for writing in place
// of any earlier one; a failed open leaves none.
void qeloOpenTestData(orcObj_t *ctx, const char *piece, const char *suffix);

#endif
