// Exported entry point of the piece query (qeloQuery.h).
#include "agents/oracle/common/qeloQuery.h"
#include "agents/oracle/common/sbtExport.h"

SBT_EXPORT int sbtinfo2(void *ctx, uint64_t, char **names, sbtItem_t **answer) {
    return sbtGuard(-1, [&] { return qeloSbtInfo2(toCtx(ctx), names, answer); });
}
