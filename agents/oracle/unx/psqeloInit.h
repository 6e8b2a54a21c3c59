// psqeloInit.h - the platform side of channel start-up: the process-wide
// reset of every sbtinit and the server API environment set-up, which the
// utilities run too.
#ifndef AGENTS_ORACLE_UNX_PSQELOINIT_H
#define AGENTS_ORACLE_UNX_PSQELOINIT_H

#include "agents/common/zpmapi.h"
#include "agents/oracle/common/orcObj.h"

/* Process-wide set-up of every sbtinit: counters and flags 0, both mutexes
 * created. Always 0. */
int psqeloInit(void);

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

#endif
