// Exported entry points of the version 1.1 open, block write and read, and
// close of a piece (qeloSbt11.h).
#include "agents/oracle/common/qeloSbt11.h"
#include "agents/oracle/common/sbtExport.h"

SBT_EXPORT int sbtopen(bserc *se, char *name, uint64_t mode, uint64_t blockSize) {
    bserc spare;
    return sbtGuard(se, -1,
                    [&] { return qeloSbt11Open(sbtRecord(se, spare), name, mode, blockSize); });
}

SBT_EXPORT int sbtwrite(bserc *se, uint32_t fd, char *buf) {
    bserc spare;
    return sbtGuard(se, -1, [&] { return qeloSbt11Write(sbtRecord(se, spare), fd, buf); });
}

SBT_EXPORT int sbtread(bserc *se, uint32_t fd, char *buf) {
    bserc spare;
    return sbtGuard(se, -1, [&] { return qeloSbt11Read(sbtRecord(se, spare), fd, buf); });
}

SBT_EXPORT int sbtclose(bserc *se, uint32_t fd, uint64_t flags) {
    bserc spare;
    return sbtGuard(se, -1, [&] { return qeloSbt11Close(sbtRecord(se, spare), fd, flags); });
}
