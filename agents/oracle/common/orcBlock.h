// orcBlock.h - the per-process block table.
//
// The process-wide registry of channel contexts: one entry per channel
// process, found by the process id (the block id, psqeloProcessId.h).
// Channel start-up creates the table, claims the entry and stores the node
// name and the heap master copy of the context; the version 1.1 calls keep
// their piece state here. Changes are guarded by orcMutex; lookups take no
// lock.
#ifndef AGENTS_ORACLE_COMMON_ORCBLOCK_H
#define AGENTS_ORACLE_COMMON_ORCBLOCK_H

#include <pthread.h>
#include <stdint.h>

#include "agents/oracle/common/orcObj.h"

typedef struct orcBlock_t {
    uint32_t zpmHandle;   /* session handle of the version 1.1 calls */
    int16_t lastRc;       /* last API return code of the version 1.1 calls */
    uint32_t blkSize;     /* block size given to sbtopen */
    uint32_t state;       /* copy of the channel state */
    uint32_t blockID;     /* owner's process id; 0 = free */
    uint64_t byteCount;   /* bytes written through the version 1.1 calls */
    char *strP;           /* 63-byte work buffer, zeroed */
    char lastApiFunc[30]; /* last API function, e.g. "ZPMSENDOBJ()" */
    char nodeName[65];    /* QELO_NODE of the channel */
    orcObj_t *orcCtxP;    /* heap master copy of the context, or null */
} orcBlock_t;

#define ORC_BLOCK_WORKBUF 63

/* Process-wide table (guarded by orcMutex when entries change). */
extern orcBlock_t *pOrcBlock; /* null when no table exists */
extern uint32_t arraySize;    /* entries; 1 at load, never reset */

/* Guards the table's entries, and the session start of the version 1.1
 * calls. Recursive; created by psqeloInit (psqeloInit.h), taken after
 * initMutex when both are held. */
extern pthread_mutex_t orcMutex;

int InitOrcBlock(void);            /* 0, -1 (exists), MSG_NO_MEMORY */
int AddOrcBlock(void);             /* 0, MSG_NO_MEMORY */
int SearchOrcBlock(int traceFlag); /* entry index or -1 (reported) */
int InsertOrcHandle(uint32_t handle);
int InsertCtxBlock(orcObj_t *ctx); /* 0, MSG_NO_MEMORY */
void AccessOrcBlock(int16_t *rc, char *text);
void UpdateOrcBlock(int16_t rc, const char *text);
int psqeloPutNodeName(const char *nodeName); /* 0, -1 */
int DelOrcBlock(void);                       /* 0, 2014 */
void FreeOrcBlock(void);

#endif
