// orcBlock.cpp - the per-process block table.
//
// pOrcBlock and arraySize are changed under orcMutex; lookups read without
// it (one channel per process, so the table normally holds one entry).
#include "agents/oracle/common/orcBlock.h"
#include "agents/oracle/common/qeloText.h"

#include <string.h>

#include "agents/common/QELCTrace.h"
#include "agents/common/agtMemory.h"
#include "agents/oracle/common/qeloErrorLog.h"
#include "agents/oracle/unx/psqeloProcessId.h"
#include "common/thrd/ScopedLock.h"
#include "qeloMessages.h"

orcBlock_t *pOrcBlock = nullptr;
uint32_t arraySize = 1;
pthread_mutex_t orcMutex;  // created by psqeloInit

namespace {

// Clearing blockID is what makes the entry free. strP is left alone, so the work buffer stays with
// the entry for its next owner.
void clearEntryFields(orcBlock_t *e) {
    e->zpmHandle = 0;
    e->lastRc = 0;
    e->blkSize = 0;
    e->state = 0;
    e->blockID = 0;
    e->byteCount = 0;
}

// A fresh entry: free, zeroed work buffer, no context. 0 or 2522.
int initEntry(orcBlock_t *e) {
    memset(e, 0, sizeof *e);
    e->strP = static_cast<char *>(AGT_CALLOC(1, ORC_BLOCK_WORKBUF));
    if (e->strP == nullptr) return MSG_NO_MEMORY;
    e->orcCtxP = nullptr;
    clearEntryFields(e);
    return 0;
}

// Releases what the entry owns but not the entry itself, which is part of the table's single
// allocation.
void freeEntry(orcBlock_t *e) {
    if (e->strP != nullptr) AGT_FREE(e->strP);
    if (e->orcCtxP != nullptr) AGT_FREE(e->orcCtxP);
}

}  // namespace

int InitOrcBlock(void) {
    if (pOrcBlock != nullptr) return -1;
    ScopedLock l(&orcMutex);
    orcBlock_t *t = static_cast<orcBlock_t *>(AGT_CALLOC(arraySize, sizeof(orcBlock_t)));
    if (t == nullptr) {
        qeloReportMsg(nullptr, MSG_NO_MEMORY);
        return MSG_NO_MEMORY;
    }
    for (uint32_t i = 0; i < arraySize; ++i) {
        if (initEntry(&t[i]) != 0) {
            for (uint32_t j = 0; j < i; ++j) freeEntry(&t[j]);
            AGT_FREE(t);
            qeloReportMsg(nullptr, MSG_NO_MEMORY);
            return MSG_NO_MEMORY;
        }
    }
    pOrcBlock = t;
    return 0;
}

// Compares process ids, so a child made by fork does not match its parent's entry. Free entries
// cannot match either, as getpid does not return 0. A miss is logged with 2014 whatever traceFlag
// says.
int SearchOrcBlock(int traceFlag) {
    if (traceFlag) QEL_TRACE(TR_ORCLEVEL1, " %s: Enter\n", "SearchOrcBlock()");
    const uint32_t me = psqeloGetID();
    if (pOrcBlock != nullptr) {
        for (uint32_t i = 0; i < arraySize; ++i) {
            if (pOrcBlock[i].blockID == me) {
                if (traceFlag) QEL_TRACE(TR_ORCLEVEL1, " %s: Exit - OK\n\n", "SearchOrcBlock()");
                return static_cast<int>(i);
            }
        }
    }
    qeloLogApiRc(0, 2014);
    if (traceFlag)
        QEL_TRACE(TR_ORCLEVEL0, " %s: Exit - no entry for process %u\n\n", "SearchOrcBlock()", me);
    return -1;
}

int AddOrcBlock(void) {
    ScopedLock l(&orcMutex);
    if (pOrcBlock == nullptr) {  // no table: nothing to claim an entry in
        qeloReportMsg(nullptr, MSG_NO_MEMORY);
        return MSG_NO_MEMORY;
    }
    for (uint32_t i = 0; i < arraySize; ++i) {
        if (pOrcBlock[i].blockID == 0) {
            pOrcBlock[i].blockID = psqeloGetID();
            return 0;
        }
    }
    orcBlock_t *grown = pOrcBlock;
    if (AGT_REALLOC(grown, (arraySize + 1) * sizeof(orcBlock_t)) == nullptr) {
        qeloReportMsg(nullptr, MSG_NO_MEMORY);
        return MSG_NO_MEMORY;
    }
    pOrcBlock = grown;
    if (initEntry(&pOrcBlock[arraySize]) != 0) {
        qeloReportMsg(nullptr, MSG_NO_MEMORY);
        return MSG_NO_MEMORY;  // the larger block stays, arraySize does not grow
    }
    pOrcBlock[arraySize].blockID = psqeloGetID();
    ++arraySize;
    return 0;
}

// Returns 0 even when the process has no entry; the search has then logged 2014 and the handle is
// not stored.
int InsertOrcHandle(uint32_t handle) {
    int i = SearchOrcBlock(0);
    if (i < 0) return 0;
    ScopedLock l(&orcMutex);
    pOrcBlock[i].zpmHandle = handle;
    return 0;
}

int InsertCtxBlock(orcObj_t *ctx) {
    int i = SearchOrcBlock(0);
    if (i < 0 || ctx == nullptr) return 0;
    ScopedLock l(&orcMutex);
    orcObj_t *copy = static_cast<orcObj_t *>(AGT_MALLOC(sizeof(orcObj_t)));
    if (copy == nullptr) {
        qeloReportMsg(nullptr, MSG_NO_MEMORY);
        return MSG_NO_MEMORY;
    }
    memcpy(copy, ctx, sizeof *copy);
    if (pOrcBlock[i].orcCtxP != nullptr) AGT_FREE(pOrcBlock[i].orcCtxP);
    pOrcBlock[i].orcCtxP = copy;
    pOrcBlock[i].state = static_cast<uint32_t>(ctx->state);
    return 0;
}

// text must have room for 30 bytes, as the whole field is copied however short its content is.
// Without an entry neither output is written and the caller's values remain.
void AccessOrcBlock(int16_t *rc, char *text) {
    int i = SearchOrcBlock(0);
    if (i < 0) return;
    if (rc != nullptr) *rc = pOrcBlock[i].lastRc;
    if (text != nullptr) {
        memcpy(text, pOrcBlock[i].lastApiFunc, sizeof pOrcBlock[i].lastApiFunc);
        text[sizeof pOrcBlock[i].lastApiFunc - 1] = '\0';
    }
}

void UpdateOrcBlock(int16_t rc, const char *text) {
    int i = SearchOrcBlock(0);
    if (i < 0) return;
    ScopedLock l(&orcMutex);
    pOrcBlock[i].lastRc = rc;
    qeloCopyText(pOrcBlock[i].lastApiFunc, sizeof pOrcBlock[i].lastApiFunc, text ? text : "");
}

int psqeloPutNodeName(const char *nodeName) {
    int i = SearchOrcBlock(0);
    if (i < 0) return -1;
    qeloCopyText(pOrcBlock[i].nodeName, sizeof pOrcBlock[i].nodeName, nodeName ? nodeName : "");
    return 0;
}

int DelOrcBlock(void) {
    const uint32_t me = psqeloGetID();
    // Scans here instead of calling SearchOrcBlock, which would log 2014 for a miss; this path
    // logs 110 and returns 2014.
    int found = -1;
    if (pOrcBlock != nullptr)
        for (uint32_t i = 0; i < arraySize && found < 0; ++i)
            if (pOrcBlock[i].blockID == me) found = static_cast<int>(i);
    if (found < 0) {
        qeloLogApiRc(0, 110);
        return 2014;
    }
    ScopedLock l(&orcMutex);
    orcBlock_t *e = &pOrcBlock[found];
    clearEntryFields(e);
    if (e->orcCtxP != nullptr) AGT_FREE(e->orcCtxP);
    return 0;
}

void FreeOrcBlock(void) {
    ScopedLock l(&orcMutex);
    if (pOrcBlock == nullptr) return;
    // The test comes before the decrement, so the unsigned index ends the loop after entry 0
    // instead of wrapping round.
    for (uint32_t i = arraySize; i-- > 0;) freeEntry(&pOrcBlock[i]);
    AGT_FREE(pOrcBlock);
}
