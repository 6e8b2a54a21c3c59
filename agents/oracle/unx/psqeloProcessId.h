// The number that names this process in everything the agent writes: the
// block id of its block-table entry, the "TID" of error-log lines, and the
// number after "SBT-" in SBT trace lines and in activity-log texts.
#ifndef AGENTS_ORACLE_UNX_PSQELOPROCESSID_H
#define AGENTS_ORACLE_UNX_PSQELOPROCESSID_H

#include <stdint.h>

/* The process id. */
uint32_t psqeloGetID(void);

#endif
