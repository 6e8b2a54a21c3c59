// Reduction percentage and ratios, from the program's status record (worked
// out or copied) and from the API's statistics of an object send.
#include <gtest/gtest.h>
#include <stdint.h>

#include "agents/common/utConsole.h"

namespace {

// Splits a 64-bit count into the API's two 32-bit halves. The second cast keeps just the low 32
// bits, so 1 << 33 becomes hi 2, lo 0.
dsStruct64_t halves(uint64_t v) {
    dsStruct64_t h;
    h.hi = static_cast<dsUint32_t>(v >> 32);
    h.lo = static_cast<dsUint32_t>(v);
    return h;
}

// The EXPECT checks don't end the test, so a wrong row reports all three values under its label
// and the later rows still run. Doubles are compared almost exactly, so 66.67 passes only if the
// ratio was rounded to two decimals.
void expectRatios(const char *label, const dataRatios &got, int percent, double dedup,
                  double compress) {
    EXPECT_EQ(got.reductionPercent, percent) << label;
    EXPECT_DOUBLE_EQ(got.dedupRatio, dedup) << label;
    EXPECT_DOUBLE_EQ(got.compressRatio, compress) << label;
}

TEST(DataRatios, FromTheStatusRecord) {
    struct Case {
        const char *label;
        // With kind 1 the first four counts are used. {1000, 600, 600, 150} gives dedup 1 -
        // 600/1000 = 40, compression 1 - 150/600 = 75 and in total 1 - 150/1000 = 85 percent. A
        // fifth value of 0 forces the percentage to 0 but leaves the ratios. Kinds 0 and 2 take
        // the last three values instead, the ratios in hundredths: 1234 becomes 12.34.
        dataReductionStatus status;
        int kind;
        int percent;
        double dedup, compress;
    } cases[] = {
        {"no reduction", {1000, 1000, 1000, 1000, 0, 0, 0, 0}, 1, 0, 0.0, 0.0},
        {"no reduction said, counts differ", {1000, 500, 500, 250, 0, 0, 0, 0}, 1, 0, 50.0, 50.0},
        {"deduplicated and compressed", {1000, 600, 600, 150, 1, 0, 0, 0}, 1, 85, 40.0, 75.0},
        {"a third kept", {3, 3, 3, 1, 1, 0, 0, 0}, 1, 67, 0.0, 66.67},
        {"nothing kept", {1000, 0, 0, 0, 1, 0, 0, 0}, 1, 100, 100.0, 0.0},
        {"counts of 0", {0, 0, 0, 0, 1, 0, 0, 0}, 1, 0, 0.0, 0.0},
        {"compression grew the data", {1000, 1000, 1000, 1200, 1, 0, 0, 0}, 1, -20, 0.0, 0.0},
        {"kind 2 copies them", {1000, 600, 600, 150, 1, 42, 1234, 56}, 2, 42, 12.34, 0.56},
        {"kind 0 copies them too", {1000, 600, 600, 150, 0, 7, 10000, 0}, 0, 7, 100.0, 0.0},
    };
    for (const Case &c : cases) {
        // No row expects -1, so a result field left unwritten shows up even where 0 is expected.
        dataRatios got = {-1, -1.0, -1.0};
        ASSERT_EQ(calculateDataRatios(&c.status, &got, c.kind), 0) << c.label;
        expectRatios(c.label, got, c.percent, c.dedup, c.compress);
    }
}

TEST(DataRatios, FromTheApiStatistics) {
    // At 8G sent and 4G after deduplication the low halves are both 0, so the last but one row
    // passes only if the high halves count too.
    const uint64_t k4G = 1ull << 32;
    struct Case {
        const char *label;
        uint64_t sent;
        int deduplicated;
        uint64_t dedupSize;
        int compressed;
        uint64_t compressSize;
        // Compression is measured against the deduplicated size when there is one: 8G, 4G, 2G
        // gives 50 and 50, and 75 percent in total.
        int percent;
        double dedup, compress;
    } cases[] = {
        {"neither", 4096, 0, 0, 0, 0, 0, 0.0, 0.0},
        {"sizes of an unset flag are not read", 4096, 0, 1, 0, 1, 0, 0.0, 0.0},
        {"compressed only", 4096, 0, 0, 1, 1024, 75, 0.0, 75.0},
        {"deduplicated only", 1000, 1, 250, 0, 0, 75, 75.0, 0.0},
        {"both, above 32 bits", 2 * k4G, 1, k4G, 1, k4G / 2, 75, 50.0, 50.0},
        {"counts of 0", 0, 1, 0, 1, 0, 0, 0.0, 0.0},
    };
    for (const Case &c : cases) {
        zpmEndSendObjExOut_t stats = {};
        stats.totalBytesSent = halves(c.sent);
        stats.objDeduplicated = c.deduplicated;
        stats.totalDedupSize = halves(c.dedupSize);
        stats.objCompressed = c.compressed;
        stats.totalCompressSize = halves(c.compressSize);
        dataRatios got = {-1, -1.0, -1.0};
        ASSERT_EQ(calculateDataRatios(&stats, &got), 0) << c.label;
        expectRatios(c.label, got, c.percent, c.dedup, c.compress);
    }
}

// Both overloads refuse a null source and a null destination with the same code.
TEST(DataRatios, ANullRecordGives102) {
    dataReductionStatus status = {};
    zpmEndSendObjExOut_t stats = {};
    dataRatios got = {};
    EXPECT_EQ(calculateDataRatios(static_cast<const dataReductionStatus *>(nullptr), &got, 1), 102);
    EXPECT_EQ(calculateDataRatios(&status, nullptr, 2), 102);
    EXPECT_EQ(calculateDataRatios(static_cast<const zpmEndSendObjExOut_t *>(nullptr), &got), 102);
    EXPECT_EQ(calculateDataRatios(&stats, nullptr), 102);
}

}  // namespace
