// Case conversion: in place, and only where the converted text fits.
#include <gtest/gtest.h>

#include <string>

#include "common/string/StrLib.h"
#include "common/string/tests/StrTestLocale.h"

namespace {

// Checks case conversion and the case queries on multibyte and single-byte text. The table rows
// run through Utf8Case, which converts a buffer in place and compares the returned pointer, the
// text and the bytes behind it. The separate tests cover the scratch limit, counted conversion,
// the 7-bit forms and the queries. The byte sequences are UTF-8 except in the last test, so each
// test depends on the locale of its fixture.
struct CaseCase {
    const char *label;
    const char *text;
    bool upper;
    const char *expected;
};
void PrintTo(const CaseCase &c, std::ostream *os) {
    *os << c.label;
}

class Utf8Case : public Utf8Locale, public ::testing::WithParamInterface<CaseCase> {};

TEST_P(Utf8Case, ConvertsInPlaceWhenItFits) {
    const CaseCase &c = GetParam();
    std::string buf(c.text);
    // The explicit NUL puts "GUARD" directly behind the terminator. A result one byte longer than
    // the source would place its own terminator on the 'G'.
    buf.push_back('\0');
    buf.append("GUARD");
    char *p = &buf[0];
    EXPECT_EQ(c.upper ? StrUpper(p) : StrLower(p), p);
    EXPECT_STREQ(p, c.expected) << c.label;
    EXPECT_EQ(buf.substr(buf.size() - 5), "GUARD") << c.label << ": wrote past the text";
}

INSTANTIATE_TEST_SUITE_P(
    Table, Utf8Case,
    ::testing::Values(CaseCase{"ASCII", "abc-Z", true, "ABC-Z"},
                      CaseCase{"two-byte letters", "\xC3\xA4\xC3\xB6x", true, "\xC3\x84\xC3\x96X"},
                      // U+0250 (2 bytes) upper-cases to U+2C6F (3 bytes): no room, unchanged.
                      CaseCase{"longer upper case does not fit", "a\xC9\x90", true, "a\xC9\x90"},
                      // U+2C6F (3 bytes) lower-cases to U+0250 (2 bytes): shorter, written.
                      CaseCase{"shorter lower case is written",
                               "\xE2\xB1\xAF"
                               "A",
                               false,
                               "\xC9\x90"
                               "a"},
                      CaseCase{"invalid text unchanged", "ab\xFF", true, "ab\xFF"}),
    [](const ::testing::TestParamInfo<CaseCase> &i) { return "case" + std::to_string(i.index); });

// Pins the limit from both sides: STR_SCRATCH_CHARS letters stay lower case, one letter fewer is
// converted in full.
TEST_F(Utf8Locale, TextOfScratchSizeIsLeftUnchanged) {
    std::string text(STR_SCRATCH_CHARS, 'a');
    psStrUpper(&text[0]);
    EXPECT_EQ(text, std::string(STR_SCRATCH_CHARS, 'a'));
    std::string shorter(STR_SCRATCH_CHARS - 1, 'a');
    psStrUpper(&shorter[0]);
    EXPECT_EQ(shorter, std::string(STR_SCRATCH_CHARS - 1, 'A'));
}

TEST_F(Utf8Locale, FirstNCharactersOnly) {
    char t[] = "\xC3\xA4\xC3\xA4\xC3\xA4";
    // The count is in characters: 2 converts four of the six bytes and leaves the third letter
    // alone.
    StrnUpper(t, 2);
    EXPECT_STREQ(t, "\xC3\x84\xC3\x84\xC3\xA4");
    wchar_t w[] = L"abc";
    StrnUpper(w, 1);
    EXPECT_STREQ(w, L"Abc");
}

TEST_F(Utf8Locale, SevenBitFormsLeaveOtherLettersAlone) {
    char t[] = "a\xC3\xA4Z";
    StrUpper7Bit(t);
    EXPECT_STREQ(t, "A\xC3\xA4Z");
    StrLower7Bit(t);
    EXPECT_STREQ(t, "a\xC3\xA4z");
}

TEST_F(Utf8Locale, CaseTests) {
    // The literal is split because B and C are hex digits and would otherwise be read as part of
    // the \x84 escape.
    EXPECT_EQ(IsStrUpper("\xC3\x84"
                         "BC"),
              1);
    EXPECT_EQ(IsStrUpper("\xC3\xA4"
                         "BC"),
              0);
    // The digit has no case and does not turn the answer to 0.
    EXPECT_EQ(IsStrLower(L"abc1"), 1);
    EXPECT_EQ(IsStrLower(L"aBc"), 0);
}

TEST_F(Latin1Locale, SingleByteLocaleCase) {
    char t[] = "\xE4x";  // "äx"
    StrUpper(t);
    EXPECT_STREQ(t, "\xC4X");
    EXPECT_EQ(ToUpper(static_cast<char>(0xE4)), static_cast<char>(0xC4));
    EXPECT_EQ(IsAlpha(static_cast<char>(0xE4)), 1);
}

}  // namespace
