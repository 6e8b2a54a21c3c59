// Exported entry points of the backup of a piece (qeloBackup.h).
#include "agents/oracle/common/qeloBackup.h"
#include "agents/oracle/common/sbtExport.h"

// Hands the start of a piece's backup and its block writes to the agent through sbtGuard, which
// turns an exception into -1. Both functions ignore their flags argument.
SBT_EXPORT int sbtbackup(void *ctx, uint64_t, char *name, sbtItem_t *objList, size_t blockSize,
                         size_t maxSize, uint32_t copyNumber, uint32_t mediaPool) {
    return sbtGuard(-1, [&] {
        return qeloSbtBackup(toCtx(ctx), name, objList, blockSize, maxSize, copyNumber, mediaPool);
    });
}

SBT_EXPORT int sbtwrite2(void *ctx, uint64_t, void *buf) {
    return sbtGuard(-1, [&] { return qeloSbtWrite2(toCtx(ctx), buf); });
}
