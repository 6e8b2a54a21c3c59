// Exported entry points of the piece deletion: version 2.0 (qeloDelete.h)
// and version 1.1 (qeloSbt11.h).
#include "agents/oracle/common/qeloDelete.h"
#include "agents/oracle/common/qeloSbt11.h"
#include "agents/oracle/common/sbtExport.h"

SBT_EXPORT int sbtremove2(void *ctx, uint64_t, char **names) {
    return sbtGuard(-1, [&] { return qeloSbtRemove2(toCtx(ctx), names); });
}

SBT_EXPORT int sbtremove(bserc *se, char *name) {
    bserc spare;
    return sbtGuard(se, -1, [&] { return qeloSbt11Remove(sbtRecord(se, spare), name); });
}
