// Reduction percentage and ratios of a transfer (utConsole.h).
#include "agents/common/utConsole.h"
#include "common/cu/cuNumber.h"

namespace {

// Joins the two halves; hi 1 with lo 0 gives 4294967296. The cast comes before the shift because
// shifting a 32-bit value by 32 is undefined.
uint64_t join64(const dsStruct64_t &v) {
    return (static_cast<uint64_t>(v.hi) << 32) | v.lo;
}

// Dividing by 100.0 rather than 100 keeps two decimals: 7550 becomes 75.5.
double percentOf(uint32_t ratioX10k) {
    return ratioX10k / 100.0;
}

// From the bytes before deduplication, after it and after compression.
void fromCounts(uint64_t source, uint64_t afterDedup, uint64_t compressSource,
                uint64_t afterCompress, bool reduced, dataRatios *out) {
    // The cast keeps the subtraction signed. A Percent64 result of 25 gives a reduction of 75.
    out->reductionPercent = reduced ? 100 - static_cast<int>(Percent64(afterCompress, source)) : 0;
    out->dedupRatio = percentOf(numReductionRatioX10k(source, afterDedup));
    out->compressRatio = percentOf(numReductionRatioX10k(compressSource, afterCompress));
}

}  // namespace

// Kind 1 computes the figures from the byte counts; any other kind copies the figures already
// stored in the record. A null argument leaves the ratios unwritten.
int calculateDataRatios(const dataReductionStatus *status, dataRatios *ratios, int kind) {
    if (status == nullptr || ratios == nullptr) return QELO_RC_NO_RECORD;
    if (kind != 1) {
        ratios->reductionPercent = status->storedPercent;
        ratios->dedupRatio = percentOf(status->storedDedupRatioX10k);
        ratios->compressRatio = percentOf(status->storedCompressRatioX10k);
        return 0;
    }
    fromCounts(status->dedupSourceBytes, status->dedupStoredBytes, status->compressSourceBytes,
               status->compressStoredBytes, status->reduced != 0, ratios);
    return 0;
}

int calculateDataRatios(const zpmEndSendObjExOut_t *stats, dataRatios *ratios) {
    if (stats == nullptr || ratios == nullptr) return QELO_RC_NO_RECORD;
    const uint64_t sent = join64(stats->totalBytesSent);
    // A size counts only when its flag is exactly 1; otherwise the previous stage's size stands
    // in. With 1000 sent, 600 after deduplication and no compression, afterCompress is 600 too.
    const uint64_t afterDedup = stats->objDeduplicated == 1 ? join64(stats->totalDedupSize) : sent;
    const uint64_t afterCompress =
        stats->objCompressed == 1 ? join64(stats->totalCompressSize) : afterDedup;
    // afterDedup is passed twice because it is both the result of deduplication and the input of
    // compression.
    fromCounts(sent, afterDedup, afterDedup, afterCompress,
               stats->objDeduplicated == 1 || stats->objCompressed == 1, ratios);
    return 0;
}
