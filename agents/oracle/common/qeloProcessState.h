// qeloProcessState.h - the process-wide state of the media-management
// library: one channel per process, so one set of counters, flags, locks
// and trace objects. Reset by psqeloInit, built by qeloInit, released by
// qeloCleanUp; kept apart from both so that neither reaches into the other
// for it.
//
// Lock order: initMutex before orcMutex (orcBlock.h). Both are recursive, so
// the clean-up that a failing start-up runs may take initMutex again.
#ifndef AGENTS_ORACLE_COMMON_QELOPROCESSSTATE_H
#define AGENTS_ORACLE_COMMON_QELOPROCESSSTATE_H

#include <pthread.h>
#include <stdint.h>

class QELCTrace;
class RMANTrace;

/* Fields written under initMutex unless noted. */
extern int16_t oracleThrdCtr;     /* live channel contexts: 0 or 1 */
extern int bZpmSetUp;             /* API environment set up */
extern int bNlsSetUp;             /* catalogue opened by start-up */
extern pthread_mutex_t initMutex; /* start-up, clean-up, sbtinit2's copy */
extern QELCTrace *trcClass;       /* product trace object */
extern RMANTrace *rmanTrcClass;   /* SBT trace object (defined in RMANTrace.cpp) */

#endif
