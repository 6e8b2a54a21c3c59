// What the SBT calls of a piece share: the refusal of a call while the
// channel is busy with another piece, the failing exit of a call, the data
// block around RMAN's buffer, and the hooks of the test flags
// TEST_ORCPROTECTSIZE, TEST_BUFFERORACLEDATA, TEST_ORACLEDATA and
// TEST_ORACLEDELAY.
#ifndef AGENTS_ORACLE_COMMON_QELOPIECECALL_H
#define AGENTS_ORACLE_COMMON_QELOPIECECALL_H

#include <stddef.h>
#include <stdint.h>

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

// The failing exit of an SBT call: keeps sbtCode for sbterror (the error
// text is already kept), writes the call's own SBT trace line of class 0
// (printf format and arguments) headed with the caller's source line, and
// returns -1, the call's answer.
#define QELO_SBT_FAIL(ctx, sbtCode, ...) \
    qeloSbtFailAt((ctx), (sbtCode), __FILE__, __LINE__, __VA_ARGS__)
// The same after a failed API call: the API's text for rc first becomes the
// error text and goes to the error log.
#define QELO_SBT_FAIL_API(ctx, rc, sbtCode, ...) \
    qeloSbtFailApiAt((ctx), (rc), (sbtCode), __FILE__, __LINE__, __VA_ARGS__)

int qeloSbtFailAt(orcObj_t *ctx, uint64_t sbtCode, const char *file, unsigned line, const char *fmt,
                  ...) __attribute__((format(printf, 5, 6)));
int qeloSbtFailApiAt(orcObj_t *ctx, short rc, uint64_t sbtCode, const char *file, unsigned line,
                     const char *fmt, ...) __attribute__((format(printf, 6, 7)));

// The code of a transaction end voted commit: 0 only when the server
// confirmed the commit; after 2302 the reason, or 2302 itself when the
// reason is 0 (a commit the server did not confirm is a failure).
short qeloCommitCode(short endRc, dsUint16_t reason);
// The same for the end of a transaction that deleted: a 0 beside a reason
// says that the deletion did not take effect, and its code is the reason.
// 0 only for 0 with reason 0.
short qeloDeletionEndCode(short endRc, dsUint16_t reason);

// True when RMAN's block size does not fit the data block's 32-bit length
// (0, or 4 GiB and more): message 2510 is the error text and goes to the
// error log. Nothing is sent to the server for such a piece.
bool qeloBlockSizeRefused(orcObj_t *ctx, uint64_t blockSize);

// Reads one whole block of the piece into blk (the server's answer, 2200
// or 121, or a failing code). RMAN takes every block as whole: while the
// server answers "more data" with less than a block, the rest of the block
// is asked for, so that a server delivering in smaller pieces never hands
// RMAN a half-filled block. A "more data" answer that brings nothing into a
// block that is not full makes no progress: the read fails with 2019 rather
// than hand over a partial block.
short qeloFillBlock(unsigned int handle, DataBlk *blk);

// The data block of one piece block: RMAN's buffer in place, the block size
// as its length, no bytes used yet.
DataBlk qeloPieceBlock(const orcObj_t *ctx, void *buf);

// The database size of a backup piece at its open, measured unless
// TEST_ORCPROTECTSIZE keeps the value the context holds.
void qeloPieceDbSize(orcObj_t *ctx);

// TEST_BUFFERORACLEDATA at backup open: a buffer for the flag's number of
// blocks (one when the number is not above 0) replaces any earlier one.
void qeloTestBufferOpen(orcObj_t *ctx);

// TEST_BUFFERORACLEDATA at a block write of buf. True when the block was
// only collected (the write ends with success, nothing is sent); otherwise
// blk describes what is sent now: the collected blocks once the buffer is
// full, or the bytes held when the close asked for them, and the buffer
// counts as empty again. Without the flag or a buffer, false and blk as it
// was.
bool qeloTestBufferCollect(orcObj_t *ctx, const void *buf, DataBlk *blk);

// TEST_BUFFERORACLEDATA at backup close: bytes still held are sent through
// write (the piece's block write, unless a write failed before), then the
// buffer is freed. False when that send failed.
bool qeloTestBufferClose(orcObj_t *ctx, int (*write)(orcObj_t *ctx, void *buf));

// TEST_ORACLEDATA at a piece open: the test data file "<ZPMI_LOG>/<piece>
// <suffix>" is opened for writing in place of any earlier one; a failed
// open leaves none.
void qeloOpenTestData(orcObj_t *ctx, const char *piece, const char *suffix);

// TEST_ORACLEDATA: a copy of the bytes sent or received goes to the test
// data file when it is open.
void qeloTestDataWrite(orcObj_t *ctx, const void *bytes, size_t len);

// Closes the test data file when it is open.
void qeloTestDataClose(orcObj_t *ctx);

// TEST_ORACLEDELAY: the pause of the flag's milliseconds before each block.
void qeloTestDelay();

// The channel's end: the test buffer is freed and the test data file closed.
void qeloTestChannelEnd(orcObj_t *ctx);

#endif
