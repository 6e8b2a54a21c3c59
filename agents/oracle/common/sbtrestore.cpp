// Exported entry points of the restore of a piece (qeloRestore.h).
#include "agents/oracle/common/qeloRestore.h"
#include "agents/oracle/common/sbtExport.h"

SBT_EXPORT int sbtrestore(void *ctx, uint64_t, char *name, size_t blockSize) {
    return sbtGuard(-1, [&] { return qeloSbtRestore(toCtx(ctx), name, blockSize); });
}

SBT_EXPORT int sbtread2(void *ctx, uint64_t, void *buf) {
    return sbtGuard(-1, [&] { return qeloSbtRead2(toCtx(ctx), buf); });
}
