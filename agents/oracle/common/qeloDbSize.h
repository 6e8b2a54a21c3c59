// Database size measurement through the database's command-line SQL tool.
// The size travels with the filespace update at the close of a backup piece;
// a measurement that fails for any reason gives 0, never a failed backup.
#ifndef AGENTS_ORACLE_COMMON_QELODBSIZE_H
#define AGENTS_ORACLE_COMMON_QELODBSIZE_H

#include <stdint.h>

// Size of the database in bytes: runs $ORACLE_HOME/bin/sqlplus, waiting at
// most qeloDbSizeTimeoutMs; 0 when it cannot be measured.
uint64_t protectSize(void);

// The same with the tool's home and the wait given by the caller.
uint64_t qeloMeasureDbSize(const char *oracleHome, int timeoutMs);

// Bytes for one output line of the tool: its leading decimal integer of
// megabytes (leading blanks skipped) times 1048576; 0 without one, for a
// negative value or one beyond a signed 32-bit number.
uint64_t qeloDbSizeFromLine(const char *line);

// Longest wait for the tool, in milliseconds.
enum { qeloDbSizeTimeoutMs = 120000 };

#endif
