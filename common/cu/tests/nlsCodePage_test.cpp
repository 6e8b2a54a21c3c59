// Single-byte code pages to and from UCS-2.
#include <gtest/gtest.h>

#include "common/cu/nlsCodePage.h"

namespace {

// Checks single-byte code pages against fixed expected values. The first test looks entries up
// directly in the tables, where 0xFFFF marks a byte with no mapping and an unknown page gives a
// null table. The second takes a short text to UCS-2 and back, then provokes the error codes.
TEST(CodePageTables, PublishedMappingsWithControlsUndefined) {
    struct {
        int cp;
        int byte;
        uint16_t ucs;
    } cases[] = {
        {437, 230, 0x03BC},  {437, 0x80, 0x00C7}, {850, 0x82, 0x00E9},
        {819, 0xE9, 0x00E9}, {367, 'A', 'A'},     {367, 0x80, 0xFFFF},
        {819, 0x85, 0xFFFF}, {437, 10, 0xFFFF},   {850, 127, 0xFFFF},
    };
    for (auto &c : cases) {
        const uint16_t *t = nlsGetUCSTable(c.cp);
        ASSERT_NE(nullptr, t) << c.cp;
        EXPECT_EQ(c.ucs, t[c.byte]) << c.cp << ":" << c.byte;
    }
    EXPECT_EQ(nullptr, nlsGetUCSTable(1252));
}

TEST(CodePageConversion, BothDirectionsAndErrors) {
    const unsigned char text[] = {'a', 0x82, 'z'};
    uint16_t ucs[3];
    size_t written = 0;
    // Room is given in UCS-2 units, while written comes back in bytes, so three characters report
    // 6.
    ASSERT_EQ(NLSCP_OK, nlsLocalToUcs(850, text, 3, ucs, 3, &written));
    EXPECT_EQ(6u, written);
    EXPECT_EQ(0x00E9, ucs[1]);

    unsigned char back[4];
    // In this direction the source length is in bytes: sizeof ucs is 6 for three characters.
    ASSERT_EQ(NLSCP_OK, nlsUcsToLocal(850, ucs, sizeof ucs, back, sizeof back, &written));
    EXPECT_EQ(3u, written);
    EXPECT_EQ(0x82, back[1]);
    // The output ends with a zero byte that written leaves out, so three characters take four
    // bytes.
    EXPECT_EQ(0, back[3]);

    const unsigned char ctrl[] = {'a', 0x07};
    EXPECT_EQ(NLSCP_UNDEFINED, nlsLocalToUcs(437, ctrl, 2, ucs, 3, &written));
    EXPECT_EQ(NLSCP_BADPAGE, nlsLocalToUcs(1252, text, 3, ucs, 3, &written));
    EXPECT_EQ(NLSCP_NOROOM, nlsLocalToUcs(850, text, 3, ucs, 2, &written));
    // A length of 0 means empty input, which succeeds even with no room.
    EXPECT_EQ(NLSCP_OK, nlsLocalToUcs(850, text, 0, ucs, 0, &written));

    const uint16_t euro[] = {0x20AC};
    EXPECT_EQ(NLSCP_UNDEFINED, nlsUcsToLocal(819, euro, 2, back, sizeof back, &written));
    const uint16_t latin[] = {0x00E9};
    EXPECT_EQ(NLSCP_UNDEFINED, nlsUcsToLocal(367, latin, 2, back, sizeof back, &written));
    ASSERT_EQ(NLSCP_OK, nlsUcsToLocal(819, latin, 2, back, sizeof back, &written));
    EXPECT_EQ(0xE9, back[0]);
    // One byte would hold the character but not the zero after it.
    EXPECT_EQ(NLSCP_NOROOM, nlsUcsToLocal(819, latin, 2, back, 1, &written));
}

}  // namespace
