// Copies: overlap safety, strncpy padding, the mixed forms' conversion and
// their scratch limit.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/string/StrLib.h"
#include "common/string/tests/StrTestLocale.h"

namespace {

// Exercises copies within one buffer, between buffers and between narrow and wide text. The
// overlap tests shift a text inside its own buffer in both directions. The StrnCpy table fills a
// buffer with a marker first, so padding and untouched bytes can be told apart. The UTF-8 tests
// then cover conversion, the result for invalid input, the scratch limit and appending, and the
// last test covers counted moves.
TEST(StrCopyOverlap, ShiftLeftWithinOwnText) {
    char buf[16] = "xxabcdef";
    EXPECT_EQ(StrCpy(buf, buf + 2), buf);
    EXPECT_STREQ(buf, "abcdef");
    wchar_t wbuf[16] = L"xxabcdef";
    EXPECT_EQ(StrCpy(wbuf, wbuf + 2), wbuf);
    EXPECT_STREQ(wbuf, L"abcdef");
}

TEST(StrCopyOverlap, ShiftRightWithinOwnText) {
    char buf[16] = "abcdef";
    // The destination starts inside the source, so a plain front-to-back copy would overwrite 'c'
    // and later the terminator before reading them.
    StrCpy(buf + 2, buf);
    EXPECT_STREQ(buf, "ababcdef");
}

struct NCase {
    const char *label;
    const char *src;
    size_t n;
    const char *expected;  // first n bytes of the destination ('.' = untouched, '0' = NUL)
};
void PrintTo(const NCase &c, std::ostream *os) {
    *os << c.label;
}

class StrnCpyTest : public ::testing::TestWithParam<NCase> {};

TEST_P(StrnCpyTest, CopiesAndPadsLikeStrncpy) {
    const NCase &c = GetParam();
    char buf[12];
    memset(buf, '.', sizeof buf);
    ASSERT_EQ(StrnCpy(buf, c.src, c.n), buf);
    std::string got;
    // The length of expected sets how many bytes are compared. It reaches one byte past n, where a
    // '.' proves nothing was written: "ab000." with n = 5 checks six bytes.
    for (size_t i = 0; i < strlen(c.expected); ++i) got += buf[i] == '\0' ? '0' : buf[i];
    EXPECT_EQ(got, c.expected) << c.label;
}

INSTANTIATE_TEST_SUITE_P(
    Table, StrnCpyTest,
    ::testing::Values(NCase{"short source padded with NULs", "ab", 5, "ab000."},
                      NCase{"source of exactly n has no terminator", "abcd", 4, "abcd."},
                      NCase{"longer source is cut without terminator", "abcdef", 3, "abc."},
                      NCase{"n of 0 writes nothing", "abc", 0, "."}),
    [](const ::testing::TestParamInfo<NCase> &i) { return "case" + std::to_string(i.index); });

TEST(StrnCpyOverlap, ShiftLeftThenPad) {
    char buf[10] = "xxab";
    StrnCpy(buf, buf + 2, 6);
    // The moved text leaves its old "ab" at indexes 2 and 3, which the padding must clear. The
    // explicit length makes the comparison include the NULs.
    EXPECT_EQ(std::string(buf, 6), std::string("ab\0\0\0\0", 6));
}

TEST_F(Utf8Locale, WideFromNarrowConvertsCharacters) {
    wchar_t out[8];
    ASSERT_EQ(StrCpy(out, "a\xC3\xA4z"), out);  // "aäz"
    EXPECT_STREQ(out, L"a\u00E4z");
}

TEST_F(Utf8Locale, WideFromInvalidNarrowWritesCutErrorText) {
    wchar_t out[64];
    StrCpy(out,
           "ab\xFF"
           "cdef");  // 7 bytes, invalid in UTF-8
    // The error text is cut to the byte count of the source, here its first 7 characters.
    EXPECT_STREQ(out, L"Convers");
    // 60 bytes exceed the 34 characters of the error text, so it appears whole.
    StrCpy(out, std::string(60, '\xFF').c_str());
    EXPECT_STREQ(out, L"Conversion error - invalid source!");
}

TEST_F(Utf8Locale, WideFromNarrowStopsAtScratchLimit) {
    std::string longText;
    for (size_t i = 0; i < STR_SCRATCH_CHARS + 50; ++i) longText += "\xC3\xA4";
    // The source is 50 characters over the limit and the destination 60, so a copy that ignored
    // the limit would still fit and fail on the length check.
    std::wstring out(STR_SCRATCH_CHARS + 60, L'#');
    StrCpy(&out[0], longText.c_str());
    EXPECT_EQ(wcslen(out.c_str()), STR_SCRATCH_CHARS);
    EXPECT_EQ(out[STR_SCRATCH_CHARS - 1], L'\u00E4');
}

TEST_F(Utf8Locale, NarrowFromWideConvertsAndLimitsBytes) {
    char out[16];
    StrCpy(out, L"a\u00E4z");
    EXPECT_STREQ(out, "a\xC3\xA4z");
    // Whole characters only: the limit never splits a character.
    std::wstring longText(STR_SCRATCH_CHARS, L'\u00E4');
    std::string big(STR_SCRATCH_BYTES, '#');
    // The full conversion needs twice STR_SCRATCH_CHARS bytes, so the copy has to be cut.
    StrCpy(&big[0], longText.c_str());
    size_t len = strlen(big.c_str());
    EXPECT_EQ(len, STR_SCRATCH_CHARS - 1);  // 1151 two-byte characters
    EXPECT_EQ(len % 2, 0u);
}

TEST_F(Utf8Locale, CatConvertsAndKeepsDestinationOnFailure) {
    char n[32] = "x:";
    StrCat(n, L"\u00E4");
    EXPECT_STREQ(n, "x:\xC3\xA4");
    StrCat(n, L"\xD800");  // a surrogate has no multibyte form
    EXPECT_STREQ(n, "x:\xC3\xA4");
    wchar_t w[32] = L"x:";
    StrCat(w, "\xC3\xA4");
    EXPECT_STREQ(w, L"x:\u00E4");
}

}  // namespace

namespace {

TEST(StrMemMove, WideCountIsInCharacters) {
    wchar_t w[8] = L"abcdef";
    // Three wide characters move, not three bytes, and source and destination overlap: "abc" lands
    // at index 1 and 'e' and 'f' stay.
    EXPECT_EQ(MemMove(w + 1, w, 3), w + 1);
    EXPECT_STREQ(w, L"aabcef");
    char n[8] = "abcdef";
    EXPECT_EQ(MemMove(n, n + 2, 3), n);
    EXPECT_STREQ(n, "cdedef");
}

}  // namespace
