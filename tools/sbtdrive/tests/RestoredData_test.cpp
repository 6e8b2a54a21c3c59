// RestoredData_test.cpp - a restored file matches its original padded to
// whole blocks, and the first byte that differs is found across the
// comparison's own chunks.
#include "tools/sbtdrive/RestoredData.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/CaseName.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"

namespace {

const uint64_t kBlock = 4096;

// One way of altering a correct restored file, with the expected result; at is the first differing
// offset, or the full padded length when the files match.
struct MatchCase {
    const char *label;
    size_t originalSize;
    // How the restored file is made from the original padded to whole blocks.
    void (*change)(std::string &restored);
    bool match;
    uint64_t at;
};

const size_t kBig = (3u << 20) + 100;  // crosses the comparison's chunks

// With 4096-byte blocks, 10000 bytes pad to 12288, so offsets 10000 to 12287 must be zero. A file
// one byte short differs at 12287, and an extra block differs at 12288 even though it holds only
// zeros.
const MatchCase kCases[] = {
    {"PaddedLastBlock", 10000, [](std::string &) {}, true, 12288},
    {"WholeBlocks", 8192, [](std::string &) {}, true, 8192},
    {"Empty", 0, [](std::string &) {}, true, 0},
    {"ByteDiffers", 10000, [](std::string &r) { r[777] ^= 1; }, false, 777},
    {"ByteDiffersInALaterChunk", kBig, [](std::string &r) { r[(2u << 20) + 5] ^= 1; }, false,
     (2u << 20) + 5},
    {"PaddingNotZero", 10000, [](std::string &r) { r[12000] = 'x'; }, false, 12000},
    {"PaddingMissing", 10000, [](std::string &r) { r.resize(r.size() - 1); }, false, 12287},
    {"CutInsideTheData", kBig, [](std::string &r) { r.resize(1u << 20); }, false, 1u << 20},
    {"ExtraZeroBlock", 10000, [](std::string &r) { r.append(kBlock, '\0'); }, false, 12288},
    {"NothingRestored", 10000, [](std::string &r) { r.clear(); }, false, 0},
};

class RestoredData : public ::testing::TestWithParam<MatchCase> {
protected:
    std::string put(const char *name, const std::string &bytes) {
        qelotest::writeFile(dir.file(name), bytes);
        return dir.file(name);
    }
    qelotest::TempDir dir{"sbtdrive"};
};

TEST_P(RestoredData, Match) {
    const MatchCase &c = GetParam();
    std::string original(c.originalSize, '\0');
    // The pattern gives neighbouring bytes different values and repeats only every 256 bytes.
    for (size_t i = 0; i < original.size(); ++i) original[i] = static_cast<char>(i * 131 + 7);
    std::string restored = original;
    // Rounds up to whole blocks: 10000 gives 3 blocks, 8192 stays at 2, and 0 stays empty.
    restored.resize((original.size() + kBlock - 1) / kBlock * kBlock, '\0');
    c.change(restored);
    // No case expects 99, so a comparison that leaves at unset fails the test.
    uint64_t at = 99;
    EXPECT_EQ(restoredDataMatch(put("original", original), put("restored", restored), kBlock, at),
              c.match);
    EXPECT_EQ(at, c.at);
}

INSTANTIATE_TEST_SUITE_P(Cases, RestoredData, ::testing::ValuesIn(kCases), qelotest::CaseName());

// /dev/null reads as an empty file, so an unreadable original treated as empty would wrongly
// match, as in the Empty case.
TEST(RestoredDataFiles, MissingOriginalNeverMatches) {
    uint64_t at = 99;
    EXPECT_FALSE(restoredDataMatch("/nonexistent/original", "/dev/null", kBlock, at));
    EXPECT_EQ(at, 0u);
}

}  // namespace
