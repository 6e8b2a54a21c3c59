// Exported entry points of the piece query: version 2.0 (qeloQuery.h) and
// version 1.1 (qeloSbt11.h).
#include "agents/oracle/common/qeloQuery.h"
#include "agents/oracle/common/qeloSbt11.h"
#include "agents/oracle/common/sbtExport.h"

SBT_EXPORT int sbtinfo2(void *ctx, uint64_t, char **names, sbtItem_t **answer) {
    return sbtGuard(-1, [&] { return qeloSbtInfo2(toCtx(ctx), names, answer); });
}

SBT_EXPORT char **sbtinfo(bserc *se, char *name) {
    bserc spare;
    return sbtGuard<char **>(se, nullptr,
                             [&] { return qeloSbt11Info(sbtRecord(se, spare), name); });
}
