// Tokeniser: tokens are pointers into the caller's text, also for
// multibyte texts and for texts longer than the scratch area.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/string/StrLib.h"
#include "common/string/tests/StrTestLocale.h"

namespace {

// Runs the tokeniser over whole texts and checks both the tokens and where they lie in the
// caller's buffer. The helper passes the text on the first call and null afterwards, so StrTok
// itself keeps the position between calls. Offsets are byte distances from the start of the text,
// which shows that a token points into that buffer and is no copy.
std::vector<std::string> tokens(char *text, const char *delim, std::vector<long> *offsets) {
    std::vector<std::string> out;
    for (char *t = StrTok(text, delim); t; t = StrTok(nullptr, delim)) {
        out.emplace_back(t);
        if (offsets) offsets->push_back(t - text);
    }
    return out;
}

// In "a,b,,c" the tokens start at bytes 0, 2 and 5; the empty one between the commas at 3 and 4 is
// passed over.
TEST(StrTokNarrow, EmptyTokensAreSkipped) {
    char text[] = "a,b,,c";
    std::vector<long> off;
    EXPECT_EQ(tokens(text, ",", &off), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(off, (std::vector<long>{0, 2, 5}));
    EXPECT_EQ(StrTok(nullptr, ","), nullptr);  // sequence stays over
}

TEST(StrTokNarrow, LeadingAndTrailingDelimitersAndChangingSets) {
    char text[] = "  Session altered.\n";
    EXPECT_STREQ(StrTok(text, " ,\n\t"), "Session");
    // The first call has consumed the space after "Session"; otherwise this set, which has no
    // space, would give a token with a leading blank.
    EXPECT_STREQ(StrTok(nullptr, "\n"), "altered.");
    EXPECT_EQ(StrTok(nullptr, "\n"), nullptr);
}

struct TokCase {
    const char *label;
    std::string text;
    const char *delim;
    std::vector<std::string> expected;
};
void PrintTo(const TokCase &c, std::ostream *os) {
    *os << c.label;
}

class Utf8Tok : public Utf8Locale, public ::testing::WithParamInterface<TokCase> {};

TEST_P(Utf8Tok, TokensAreWholeCharacters) {
    const TokCase &c = GetParam();
    // StrTok writes terminators into its text, so it gets a copy and c.text stays intact for the
    // offset check.
    std::string buf = c.text;
    std::vector<long> off;
    EXPECT_EQ(tokens(&buf[0], c.delim, &off), c.expected) << c.label;
    // Each token starts where its text is in the original.
    size_t from = 0;
    for (size_t i = 0; i < off.size(); ++i) {
        size_t at = c.text.find(c.expected[i], from);
        EXPECT_EQ(static_cast<size_t>(off[i]), at) << c.label << " token " << i;
        // Searching on from the end of this token keeps an equal later token from matching the
        // earlier one.
        from = at + c.expected[i].size();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, Utf8Tok,
    ::testing::Values(TokCase{"multibyte tokens",
                              "\xC3\xA4\xC3\xB6,\xC3\xBC,,x",
                              ",",
                              {"\xC3\xA4\xC3\xB6", "\xC3\xBC", "x"}},
                      TokCase{"multibyte delimiter",
                              "ab\xC2\xB7"
                              "cd\xC2\xB7\xC2\xB7"
                              "ef",
                              "\xC2\xB7",
                              {"ab", "cd", "ef"}},
                      TokCase{"three-byte delimiter between multibyte tokens",
                              "\xC3\xA4\xE2\x82\xAC\xC3\xB6\xE2\x82\xAC",
                              "\xE2\x82\xAC",
                              {"\xC3\xA4", "\xC3\xB6"}},
                      TokCase{"token ends the text", "x \xC3\xA4", " ", {"x", "\xC3\xA4"}}),
    [](const ::testing::TestParamInfo<TokCase> &i) { return "case" + std::to_string(i.index); });

TEST_F(Utf8Locale, TextLongerThanScratchIsCutAtItsLastCharacter) {
    // 2300 two-byte characters, then tokens beyond the 2303-character copy.
    std::string text(2300 * 2, '\0');
    for (size_t i = 0; i < 2300; ++i) text.replace(2 * i, 2, "\xC3\xA4");
    text += ",abcdef,gh";
    std::string buf = text;
    std::vector<long> off;
    std::vector<std::string> got = tokens(&buf[0], ",", &off);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], text.substr(0, 4600));
    // The two-byte characters fill bytes 0 to 4599 and the comma is byte 4600.
    EXPECT_EQ(off[1], 4601);
    // The copy holds 2303 characters, ending in ",ab": the token is cut there.
    EXPECT_EQ(got[1], "ab");
    // The terminator replaced 'c' at byte 4603 and the rest is untouched; "gh" is never returned,
    // hence two tokens.
    EXPECT_EQ(buf.substr(4603), std::string("\0def,gh", 7));
}

TEST(StrTokWide, OwnStateAndEmptyText) {
    wchar_t text[] = L";x;;y";
    EXPECT_STREQ(StrTok(text, L";"), L"x");
    EXPECT_STREQ(StrTok(nullptr, L";"), L"y");
    EXPECT_EQ(StrTok(nullptr, L";"), nullptr);
    wchar_t empty[] = L"";
    EXPECT_EQ(StrTok(empty, L";"), nullptr);
}

// The calls alternate, so a position shared by both forms would make the third call lose the
// narrow text.
TEST(StrTokForms, NarrowAndWideStatesAreIndependent) {
    char n[] = "a b";
    wchar_t w[] = L"1 2";
    EXPECT_STREQ(StrTok(n, " "), "a");
    EXPECT_STREQ(StrTok(w, L" "), L"1");
    EXPECT_STREQ(StrTok(nullptr, " "), "b");
    EXPECT_STREQ(StrTok(static_cast<wchar_t *>(nullptr), L" "), L"2");
}

}  // namespace
