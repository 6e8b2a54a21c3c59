// Character searches and spans on multibyte text: results must point at the
// first byte of a character of the caller's text, never into one.
#include <gtest/gtest.h>

#include <string>

#include "common/string/StrLib.h"
#include "common/string/tests/StrTestLocale.h"

namespace {

// "aäbäc" in UTF-8: a C3A4 b C3A4 c
const char kMixed[] =
    "a\xC3\xA4"
    "b\xC3\xA4"
    "c";
// Bytes of 'ä' as the int argument: first byte lowest.
const int kUmlaut = 0xA4C3;

struct SearchCase {
    const char *label;
    const char *(*search)(const char *);
    long expectedOffset;  // -1: null
};
void PrintTo(const SearchCase &c, std::ostream *os) {
    *os << c.label;
}

class Utf8Search : public Utf8Locale, public ::testing::WithParamInterface<SearchCase> {};

TEST_P(Utf8Search, PointsAtTheCharacterInTheCallersText) {
    const SearchCase &c = GetParam();
    const char *r = c.search(kMixed);
    if (c.expectedOffset < 0) {
        EXPECT_EQ(r, nullptr) << c.label;
    } else {
        ASSERT_NE(r, nullptr) << c.label;
        EXPECT_EQ(r - kMixed, c.expectedOffset) << c.label;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, Utf8Search,
    ::testing::Values(
        SearchCase{"StrChr multibyte",
                   [](const char *s) -> const char * { return StrChr(s, kUmlaut); }, 1},
        SearchCase{"StrChr after multibyte",
                   [](const char *s) -> const char * { return StrChr(s, 'b'); }, 3},
        SearchCase{"StrChr NUL finds terminator",
                   [](const char *s) -> const char * { return StrChr(s, 0); }, 7},
        SearchCase{"StrChr lone lead byte is no character",
                   [](const char *s) -> const char * { return StrChr(s, 0xC3); }, -1},
        SearchCase{"StrChr missing", [](const char *s) -> const char * { return StrChr(s, 'z'); },
                   -1},
        SearchCase{"StrrChr multibyte",
                   [](const char *s) -> const char * { return StrrChr(s, kUmlaut); }, 4},
        SearchCase{"StrpBrk set of multibyte",
                   [](const char *s) -> const char * { return StrpBrk(s, "x\xC3\xA4"); }, 1},
        SearchCase{"StrpBrk ASCII after multibyte",
                   [](const char *s) -> const char * { return StrpBrk(s, "cb"); }, 3},
        SearchCase{"StriChr other case",
                   [](const char *s) -> const char * { return StriChr(s, 0x84C3); }, 1},  // 'Ä'
        SearchCase{"StrStr bytes",
                   [](const char *s) -> const char * { return StrStr(s, "b\xC3\xA4"); }, 3}),
    [](const ::testing::TestParamInfo<SearchCase> &i) { return "case" + std::to_string(i.index); });

TEST_F(Utf8Locale, SpansCountBytesOfWholeCharacters) {
    EXPECT_EQ(StrSpn(kMixed, "a\xC3\xA4"), 3u);  // "aä"
    EXPECT_EQ(StrcSpn(kMixed, "b"), 3u);
    EXPECT_EQ(StrcSpn(kMixed, "a"), 0u);
    EXPECT_EQ(StrSpn(L"aab", L"a"), 2u);
}

TEST_F(Utf8Locale, SearchOfInvalidTextReportsConversionError) {
    int err = -1;
    EXPECT_EQ(StrrChr("ab\xFF", 'a', &err), nullptr);
    EXPECT_EQ(err, STR_RC_CONVERSION);
    EXPECT_EQ(StrrChr("abca", 'a', &err) - "abca", 3);
    EXPECT_EQ(err, 0);
    EXPECT_EQ(StrChr("ab\xFF", 'a'), nullptr);
}

TEST_F(Utf8Locale, SearchBeyondScratchMapsByCharacterCount) {
    // A text longer than the scratch area: the found character is mapped by
    // the bytes before it, not by the byte length of the whole text.
    std::string text;
    for (int i = 0; i < 2000; ++i) text += "\xC3\xA4";
    text += "X";
    for (int i = 0; i < 1000; ++i) text += "\xC3\xA4";
    const char *r = StrChr(text.c_str(), 'X');
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r - text.c_str(), 4000);
    EXPECT_EQ(StrSpn(text.c_str(), "\xC3\xA4"), 4000u);
}

TEST_F(Latin1Locale, SingleByteCharactersAreFound) {
    const char text[] =
        "a\xE4"
        "b";  // "aäb" in ISO-8859-1
    EXPECT_EQ(StrChr(text, 0xE4) - text, 1);
    EXPECT_EQ(StrChr(text, static_cast<char>(0xE4)) - text, 1);  // negative char
    EXPECT_EQ(StriChr(text, 0xC4) - text, 1);                    // 'Ä'
}

TEST(StrSearchWide, WideFormsFollowTheCLibrary) {
    const wchar_t *t = L"abcabc";
    EXPECT_EQ(StrChr(t, L'c') - t, 2);
    EXPECT_EQ(StrrChr(t, L'a') - t, 3);
    EXPECT_EQ(StriChr(t, L'B') - t, 1);
    EXPECT_EQ(StrpBrk(t, L"xc") - t, 2);
    EXPECT_EQ(StrStr(t, L"ca") - t, 2);
}

}  // namespace
