// Pieces of channel start-up that need no server: the format codes of the
// catalogue restart and the layout promises of the SBT records.
#include <gtest/gtest.h>
#include <stddef.h>

#include "agents/oracle/common/orcObj.h"
#include "agents/oracle/common/qeloInit.h"
#include "agents/oracle/common/sbtapi.h"

namespace {

// Feeds texts and upper limits to qeloFmtCode, with the third argument fixed at 1, and then pins
// field offsets and sizes in the records and in orcObj_t. A failing case prints its text and limit
// through PrintTo.
struct FmtCase {
    const char *text;
    unsigned maxCode;
    unsigned code;
};

void PrintTo(const FmtCase &c, std::ostream *os) {
    *os << "'" << c.text << "' max " << c.maxCode;
}

class FormatCode : public ::testing::TestWithParam<FmtCase> {};

TEST_P(FormatCode, Decodes) {
    EXPECT_EQ(GetParam().code, qeloFmtCode(GetParam().text, GetParam().maxCode, 1))
        << "'" << GetParam().text << "' max " << GetParam().maxCode;
}

// Under limit 5, "3" gives 3, but "6", "9" and "-1" give 1, the value passed as third argument.
// Empty text and "abc" give 0 instead. The limit itself is accepted: "5" gives 5 under 5, yet 1
// under 4.
INSTANTIATE_TEST_SUITE_P(CatalogueRestart, FormatCode,
                         ::testing::Values(FmtCase{"", 5, 0}, FmtCase{"abc", 5, 0},
                                           FmtCase{"0", 5, 0}, FmtCase{"3", 5, 3},
                                           FmtCase{"5", 5, 5}, FmtCase{"6", 5, 1},
                                           FmtCase{"9", 5, 1}, FmtCase{"-1", 5, 1},
                                           FmtCase{"4", 4, 4}, FmtCase{"5", 4, 1},
                                           FmtCase{"6", 6, 6}, FmtCase{"7", 6, 1}));

TEST(SbtRecords, LayoutsRmanReliesOn) {
    EXPECT_EQ(4u, offsetof(bserc, rc));
    EXPECT_EQ(8u, offsetof(sbtItem_t, value));
    // Counted in pointers, so the slot number holds whatever the pointer size.
    EXPECT_EQ(3u * sizeof(void *), offsetof(sbt_mms_fptr, sbtend));
    EXPECT_EQ(10u * sizeof(void *), offsetof(sbt_mms_fptr, sbtwrite2));
    EXPECT_EQ(11u * sizeof(void *), offsetof(sbt_mms_fptr, sbtpcbackup));
    EXPECT_EQ(20u * sizeof(void *), offsetof(sbt_mms_fptr, sbtpcvalidate));
    EXPECT_EQ(8u, offsetof(qeloVersion_t, text));
    EXPECT_LE(sizeof(orcObj_t), 1048576u);
    // sizeof does not evaluate its operand, so the null pointer is never followed.
    EXPECT_EQ(512u, sizeof(((orcObj_t *)nullptr)->optValues[0]));
    EXPECT_EQ(21u, sizeof(((orcObj_t *)nullptr)->optValues) / 512);
}

}  // namespace
