// InfoText_test.cpp - sbtinfo2's answer as lines: every entry of a found
// piece in its words, dates as local dates, codes with their meaning, and
// the pieces not found apart, in the order of the answer.
#include "tools/sbtdrive/InfoText.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

namespace {

class InfoAnswer : public ::testing::Test {
protected:
    // Local dates of the answer are taken in one fixed zone.
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
    }
    uint64_t one = 1, two = 2, seven = 7;
    int64_t created = 1767225600;  // 2026-01-01 00:00:00 UTC
    int64_t never = 0;
    char found[6] = "found", gone[5] = "gone", label[3] = "42", mc[9] = "STANDARD";
};

TEST_F(InfoAnswer, FoundPiecesInWordsAndMissingOnesApart) {
    sbtItem_t answer[] = {
        {SBTBFINFO_NAME, found},       {SBTBFINFO_METHOD, &one},      {SBTBFINFO_SHARE, &two},
        {SBTBFINFO_ORDER, &one},       {SBTBFINFO_CRETIME, &created}, {SBTBFINFO_EXPTIME, &never},
        {SBTBFINFO_LABEL, label},      {SBTBFINFO_MGMTCLASS, mc},     {SBTBFINFO_NAME, gone},
        {SBTBFINFO_NOTFOUND, nullptr}, {SBTBFINFO_NAME, found},       {SBTBFINFO_METHOD, &two},
        {SBTBFINFO_SHARE, &seven},     {SBTBFINFO_END, nullptr},      {SBTBFINFO_NAME, gone},
    };
    InfoText t = describeInfo(answer);
    ASSERT_EQ(2u, t.found.size());
    EXPECT_EQ(
        "found: method 1 (stream), share 2 (several readers at once), order 1 (sequential access), "
        "created 2026-01-01 00:00:00, expires none, label 42, class STANDARD",
        t.found[0]);
    EXPECT_EQ("found: method 2 (not a stream), share 7 (unknown)", t.found[1]);
    EXPECT_EQ(std::vector<std::string>{"gone"}, t.missing) << "nothing after the end entry";
}

TEST_F(InfoAnswer, EmptyAnswerAndNoAnswer) {
    sbtItem_t end[] = {{SBTBFINFO_END, nullptr}};
    EXPECT_TRUE(describeInfo(end).found.empty());
    EXPECT_TRUE(describeInfo(nullptr).missing.empty());
}

}  // namespace
