// Exported entry point of the piece deletion (qeloDelete.h).
#include "agents/oracle/common/qeloDelete.h"
#include "agents/oracle/common/sbtExport.h"

SBT_EXPORT int sbtremove2(void *ctx, uint64_t, char **names) {
    return sbtGuard(-1, [&] { return qeloSbtRemove2(toCtx(ctx), names); });
}
