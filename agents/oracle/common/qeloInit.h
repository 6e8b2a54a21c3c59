// qeloInit.h - channel start-up and clean-up, and the process-wide state
// of the media-management library.
//
// Lock order: initMutex before orcMutex (orcBlock.h). Both are recursive, so
// the clean-up that a failing start-up runs may take initMutex again.
#ifndef AGENTS_ORACLE_COMMON_QELOINIT_H
#define AGENTS_ORACLE_COMMON_QELOINIT_H

#include <pthread.h>
#include <stdint.h>

#include "agents/common/zpmapi.h"
#include "agents/oracle/common/orcObj.h"

class QELCTrace;
class RMANTrace;
class DZpmApiDL;
class DZpmApiStatus;

/* Process-wide state of the channel (set by psqeloInit, built by qeloInit,
 * released by qeloCleanUp). Fields written under initMutex unless noted. */
extern int16_t oracleThrdCtr;     /* live channel contexts: 0 or 1 */
extern int bZpmSetUp;             /* API environment set up */
extern int bNlsSetUp;             /* catalogue opened by start-up */
extern pthread_mutex_t initMutex; /* start-up, clean-up, sbtinit2's copy */
extern QELCTrace *trcClass;       /* product trace object */
extern RMANTrace *rmanTrcClass;   /* SBT trace object (RMANTrace.h) */

/* Process-wide set-up of every sbtinit: counters and flags 0, both mutexes
 * created. Always 0. */
int psqeloInit(void);

/* Channel start-up; 0 or the failing step's code. */
int qeloInit(void);

/* Ends ctx's session and, when the last context goes, releases everything
 * process-wide. ctx may be null. */
void qeloCleanUp(orcObj_t *ctx);

int callNlinit(orcObj_t *ctx); /* 0 or the message system's code */
void qeloInitTrace(orcObj_t *ctx);
void qeloTraceHeaderInfo(orcObj_t *ctx);
int qeloCheck_API_Level(void); /* 0 or MSG_API_LEVEL_TOO_LOW */

/* API environment set-up; 0, an API code or an errno. Also used by the
 * utilities. */
int psDoZpmSetUp(orcObj_t *ctx);

/* The API environment record from the context's options: API directory
 * ZPMI_DIR, client options ZPMI_ORC_CONFIG, log directory ZPMI_LOG, log
 * name "qeloerror.log", program arguments argv (may be null). */
void FillEnvSetUp(S_envSetUp *env, const orcObj_t *ctx, char **argv);

/* The older form of the environment set-up, which no deliverable runs: the
 * block table when none exists, then the set-up with multithreading on.
 * 0; -1 after a failure of either (the API's text to the error log, a
 * block-table message into errText and the error log); 2522 when the
 * record cannot be allocated. */
int CallzpmSetUp(orcObj_t *ctx);

/* Format code of an option text: decimal, 0 for empty or non-numeric,
 * def when outside 0..maxCode. */
unsigned qeloFmtCode(const char *text, unsigned maxCode, unsigned def);

#endif
