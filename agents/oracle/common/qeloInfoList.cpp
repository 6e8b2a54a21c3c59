// Release of the answer list of a piece query.
#include "agents/oracle/common/qeloInfoList.h"

#include <stdlib.h>

#include "agents/oracle/common/orcObj.h"

void qeloFreeInfoList(orcObj_t *ctx) {
    if (!ctx || !ctx->infoList) return;
    qeloInfoEntry_t *list = static_cast<qeloInfoEntry_t *>(ctx->infoList);
    const uint64_t entries = (uint64_t)ctx->numNames * 10 + 1;
    for (uint64_t i = 0; i < entries; ++i) free(list[i].value);
    free(list);
    ctx->infoList = nullptr;
    ctx->numNames = 0;
}
