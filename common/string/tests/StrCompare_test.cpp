// Comparisons: result conventions of each form and the case-insensitive rules.
#include <gtest/gtest.h>

#include <string>

#include "common/string/StrLib.h"
#include "common/string/tests/StrTestLocale.h"

namespace {

// Compares texts through the narrow, wide and mixed forms and pins what their results mean. Each
// table row goes through all three kinds of call in one test body and must give the same number.
// The case-insensitive forms return the difference of the upper-cased characters, or -1 or 1 when
// one text ends first, while StrCmp and StrnCmp are expected to give just -1, 0 or 1. Multibyte
// text has its own tests under the UTF-8 fixture.
struct CmpCase {
    const char *label;
    const char *a;
    const char *b;
    size_t n;  // 0: StriCmp, else StrniCmp with n
    int expected;
};
void PrintTo(const CmpCase &c, std::ostream *os) {
    *os << c.label;
}

class StriCmpTest : public ::testing::TestWithParam<CmpCase> {};

TEST_P(StriCmpTest, NarrowAndWideAgree) {
    const CmpCase &c = GetParam();
    // A row with n of 0 selects StriCmp, so StrniCmp with a count of 0 needs its own test below.
    int narrow = c.n ? StrniCmp(c.a, c.b, c.n) : StriCmp(c.a, c.b);
    EXPECT_EQ(narrow, c.expected) << c.label;
    // Widens byte by byte, which is right for ASCII alone; a multibyte character in a row would
    // become several wide characters.
    std::wstring wa(c.a, c.a + strlen(c.a)), wb(c.b, c.b + strlen(c.b));
    int wide = c.n ? StrniCmp(wa.c_str(), wb.c_str(), c.n) : StriCmp(wa.c_str(), wb.c_str());
    EXPECT_EQ(wide, c.expected) << c.label << " (wide)";
    // Counted rows pass wide then narrow, the others narrow then wide, so a row covers one order
    // of the mixed forms.
    int mixed = c.n ? StrniCmp(wa.c_str(), c.b, c.n) : StriCmp(c.a, wb.c_str());
    EXPECT_EQ(mixed, c.expected) << c.label << " (mixed)";
}

// 'C' - 'D' is -1, which a plain sign would give too; 'A' - 'Z' = -25 is what proves the size is
// kept. When "ABC" ends first the result is 1, not the code of 'D'.
INSTANTIATE_TEST_SUITE_P(
    Table, StriCmpTest,
    ::testing::Values(CmpCase{"equal ignoring case", "HeLLo", "hello", 0, 0},
                      CmpCase{"difference of upper-cased characters", "abc", "ABD", 0, 'C' - 'D'},
                      CmpCase{"difference keeps its size", "a", "Z", 0, 'A' - 'Z'},
                      CmpCase{"first ends, second continues", "ab", "abc", 0, -1},
                      CmpCase{"second ends first", "abcd", "ABC", 0, 1},
                      CmpCase{"n of 1 compares only first characters", "aXX", "Ayy", 1, 0},
                      CmpCase{"n stops before the difference", "abcX", "ABCy", 3, 0},
                      CmpCase{"n reaches the difference", "abcX", "ABCz", 4, 'X' - 'Z'},
                      CmpCase{"single differing characters", "a", "b", 0, -1}),
    [](const ::testing::TestParamInfo<CmpCase> &i) { return "case" + std::to_string(i.index); });

TEST(StrniCmpZero, CountOfZeroIsEqual) {
    EXPECT_EQ(StrniCmp("a", "b", 0), 0);
    EXPECT_EQ(StrniCmp(L"a", L"b", 0), 0);
}

TEST(StrCmpNarrow, UnsignedBytesAndSignOnly) {
    EXPECT_EQ(StrCmp("a", "b"), -1);
    EXPECT_EQ(StrCmp("b", "a"), 1);
    EXPECT_EQ(StrCmp("\xE4", "a"), 1);  // 0xE4 above 'a' as an unsigned byte
    EXPECT_EQ(StrCmp("same", "same"), 0);
    EXPECT_EQ(StrnCmp("abc", "abd", 2), 0);
    // 'c' and 'z' are 23 apart, yet the result is -1.
    EXPECT_EQ(StrnCmp("abc", "abz", 3), -1);
    EXPECT_EQ(StrnCmp("x", "y", 0), 0);
}

TEST_F(Utf8Locale, MixedFormsCompareConvertedText) {
    EXPECT_EQ(StrCmp(L"\u00E4b",
                     "\xC3\xA4"
                     "b"),
              0);
    EXPECT_EQ(StrCmp("\xC3\xA4"
                     "b",
                     L"\u00E4b"),
              0);
    EXPECT_EQ(StrCmp("\xC3\xA4"
                     "a",
                     L"\u00E4b"),
              -1);
    // The count of 2 is in characters: it covers three narrow bytes and stops before X and Y
    // differ.
    EXPECT_EQ(StrnCmp(L"\u00E4bX",
                      "\xC3\xA4"
                      "bY",
                      2),
              0);
}

TEST_F(Utf8Locale, CaseInsensitiveOnMultibyteCharacters) {
    EXPECT_EQ(StriCmp("\xC3\xA4rger", "\xC3\x84RGER"), 0);  // "ärger" / "ÄRGER"
    EXPECT_EQ(StrniCmp("\xC3\xA4X", "\xC3\x84Y", 1), 0);    // one character, two bytes
}

}  // namespace
