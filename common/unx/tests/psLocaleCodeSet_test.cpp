// EBCDIC tables and UCS-2 byte-order conversions.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>

#include "common/unx/psLocaleCodeSet.h"

namespace {

// Pushes bytes through the EBCDIC converters in both directions, checks the two 256-entry tables
// against each other, and converts wide text to two-byte units and back. The converters rewrite
// the caller's buffer, so tests feed one step's output to the next. Raw bytes are compared with
// memcmp where the buffer no longer holds ordinary wide characters.
struct Row {
    unsigned char ebcdic;
    unsigned char ascii;
};
void PrintTo(const Row &r, std::ostream *os) {
    *os << int(r.ebcdic) << "<->" << int(r.ascii);
}

class EbcdicRow : public ::testing::TestWithParam<Row> {};

TEST_P(EbcdicRow, BothDirections) {
    unsigned char b = GetParam().ebcdic;
    Cvt2ClientCS(PS_CS_EBCDIC, &b, 1);
    EXPECT_EQ(b, GetParam().ascii);
    Cvt2ServerCS(PS_CS_EBCDIC, &b, 1);
    EXPECT_EQ(b, GetParam().ebcdic);
}

INSTANTIATE_TEST_SUITE_P(Table, EbcdicRow,
                         ::testing::Values(Row{0x40, 0x20}, Row{0x4B, 0x2E}, Row{0x81, 0x61},
                                           Row{0xC1, 0x41}, Row{0xF0, 0x30}, Row{0x25, 0x0A}));

TEST(Ebcdic, TablesAreInverseExceptForNewLine) {
    // NEL (ASCII-side 0x85) comes back as a line feed; every other byte is kept.
    for (int a = 0; a < 256; ++a)
        EXPECT_EQ(ebcdictoascii[asciitoebcdic[a]], a == 0x85 ? 0x0A : a) << "byte " << a;
    // Two EBCDIC codes give a line feed, but the reverse table holds one answer, so 0x15 becomes
    // 0x0A and returns as 0x25.
    EXPECT_EQ(ebcdictoascii[0x15], 0x0A);
    EXPECT_EQ(ebcdictoascii[0x25], 0x0A);
    EXPECT_EQ(asciitoebcdic[0x0A], 0x25);
}

TEST(Ebcdic, OnlyTheEbcdicIdConvertsAndControlBytesStay) {
    unsigned char area[] = {0xC1, 0x18, 0x19, 0x40};
    Cvt2ClientCS(1, area, sizeof area);
    EXPECT_EQ(area[0], 0xC1);
    // A zero length must touch nothing; a converted first byte would read 0x41.
    Cvt2ClientCS(PS_CS_EBCDIC, area, 0);
    EXPECT_EQ(area[0], 0xC1);
    Cvt2ClientCS(PS_CS_EBCDIC, area, sizeof area);
    const unsigned char expected[] = {0x41, 0x18, 0x19, 0x20};
    EXPECT_EQ(memcmp(area, expected, sizeof area), 0);
}

TEST(Ucs2, BigEndianAndBack) {
    wchar_t text[8] = L"A\u00E4\u20AC";
    uint16_t scratch[8];
    Cvt2NfUcs(text, scratch);
    // High byte first: U+20AC gives 20 AC. The terminator is converted too, so three characters
    // fill eight bytes.
    const unsigned char be[] = {0x00, 0x41, 0x00, 0xE4, 0x20, 0xAC, 0x00, 0x00};
    EXPECT_EQ(memcmp(text, be, sizeof be), 0);
    Cvt2PsUcs(text);
    EXPECT_STREQ(text, L"A\u00E4\u20AC");
    wchar_t heap[4] = L"xy";
    Cvt2NfUcs(heap);
    const unsigned char be2[] = {0x00, 'x', 0x00, 'y', 0x00, 0x00};
    EXPECT_EQ(memcmp(heap, be2, sizeof be2), 0);
}

TEST(Ucs2, LocalSwapOfFirstTwoBytes) {
    wchar_t text[3] = {0x1234, 0x00AB, 0};
    Cvt2LocalUcs(text);
    EXPECT_EQ(text[0], 0x3412);
    EXPECT_EQ(text[1], 0xAB00);
    EXPECT_EQ(text[2], 0);
}

}  // namespace
