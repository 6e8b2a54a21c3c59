// Exported entry points of the piece close (qeloClose.h) and the channel
// end (qeloChannelEnd.h).
#include "agents/oracle/common/qeloChannelEnd.h"
#include "agents/oracle/common/qeloClose.h"
#include "agents/oracle/common/sbtExport.h"

SBT_EXPORT int sbtclose2(void *ctx, uint64_t flags) {
    return sbtGuard(-1, [&] { return qeloSbtClose2(toCtx(ctx), flags); });
}

SBT_EXPORT int sbtend(void *ctx, uint64_t) {
    return sbtGuard(-1, [&] { return qeloSbtEnd(toCtx(ctx)); });
}
