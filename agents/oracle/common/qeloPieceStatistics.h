// Statistics of a closed piece, sent to the server's activity log and
// written to both traces: for a backup its reductions on the server
// (message 2526), for a restore its bytes and rate (message 2527).
#ifndef AGENTS_ORACLE_COMMON_QELOPIECESTATISTICS_H
#define AGENTS_ORACLE_COMMON_QELOPIECESTATISTICS_H

class CEventLog;
struct orcObj_t;

// After a committed backup piece: messages 2535 and 2526.
void qeloBackupStatistics(orcObj_t *ctx, CEventLog &log);

// After a restore piece whose get ended cleanly: messages 2536 and 2527.
void qeloRestoreStatistics(orcObj_t *ctx, CEventLog &log);

#endif
