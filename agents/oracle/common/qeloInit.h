// qeloInit.h - channel start-up and clean-up. The process-wide state they
// build and release is in qeloProcessState.h, the platform side (reset and
// API environment set-up) in psqeloInit.h; both are included here for the
// callers of the start-up.
#ifndef AGENTS_ORACLE_COMMON_QELOINIT_H
#define AGENTS_ORACLE_COMMON_QELOINIT_H

#include "agents/common/zpmapi.h"
#include "agents/oracle/common/orcObj.h"
#include "agents/oracle/common/qeloProcessState.h"
#include "agents/oracle/unx/psqeloInit.h"

/* Channel start-up; 0 or the failing step's code. */
int qeloInit(void);

/* Ends ctx's session and, when the last context goes, releases everything
 * process-wide. ctx may be null. */
void qeloCleanUp(orcObj_t *ctx);

int callNlinit(orcObj_t *ctx); /* 0 or the message system's code */
void qeloInitTrace(orcObj_t *ctx);
void qeloTraceHeaderInfo(orcObj_t *ctx);
int qeloCheck_API_Level(void); /* 0 or MSG_API_LEVEL_TOO_LOW */

/* Format code of an option text: decimal, 0 for empty or non-numeric,
 * def when outside 0..maxCode. */
unsigned qeloFmtCode(const char *text, unsigned maxCode, unsigned def);

#endif
