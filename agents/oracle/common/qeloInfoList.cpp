// Release of the answer list of a piece query.
#include "agents/oracle/common/qeloInfoList.h"

#include "agents/common/agtMemory.h"
#include "agents/oracle/common/orcObj.h"

// Releases the answer list, whose length follows from numNames, ten entries per name plus one (3
// names: 31), so numNames must still match the list here.
void qeloFreeInfoList(orcObj_t *ctx) {
    if (!ctx || !ctx->infoList) return;
    qeloInfoEntry_t *list = static_cast<qeloInfoEntry_t *>(ctx->infoList);
    const uint64_t entries = (uint64_t)ctx->numNames * 10 + 1;
    for (uint64_t i = 0; i < entries; ++i)
        if (list[i].value) AGT_FREE(list[i].value);
    AGT_FREE(list);
    ctx->infoList = nullptr;
    ctx->numNames = 0;
}
