// Tokens, quoted tokens, abbreviations and toggle words.
#include <gtest/gtest.h>

#include <locale.h>
#include <string.h>

#include <string>

#include "common/ut/utTokens.h"
#include "tests/support/CaseName.h"

namespace {

// Checks how a cursor moves through command text and which words count as keywords or switches.
// GetToken and GetQuotedToken take a pointer to the cursor and advance it past what they consumed,
// so repeated calls walk the text. Abbrev and utilParseToggle judge a single word and move
// nothing. The tables pair each input with the expected token and, where a scan succeeds, the text
// left over.
struct TokenCase {
    const char *label;
    const char *text;
    unsigned long size;
    const char *token;
    const char *rest;
};

TEST(GetToken, BlankDelimitedWithinTheSize) {
    // The size includes the terminator, so 3 yields "ab" and leaves "cdef ghi" for the next call.
    // With size 1 no character is consumed, and a caller looping on it would not advance.
    const TokenCase cases[] = {
        {"leadingBlanks", "   abc def", 100, "abc", " def"},
        {"tabsAndNewlines", "\t\nabc\tdef", 100, "abc", "\tdef"},
        {"lastToken", "abc", 100, "abc", ""},
        {"onlyBlanks", "   ", 100, "", ""},
        {"cutAtSize", "abcdef ghi", 3, "ab", "cdef ghi"},
        {"sizeOne", "abc", 1, "", "abc"},
    };
    for (const TokenCase &c : cases) {
        const char *cursor = c.text;
        char out[128];
        // The filling makes a missing terminator visible.
        memset(out, 'x', sizeof out);
        GetToken(&cursor, out, c.size);
        EXPECT_STREQ(c.token, out) << c.label;
        EXPECT_STREQ(c.rest, cursor) << c.label;
    }
}

TEST(GetToken, NeverSplitsAMultibyteCharacter) {
    ASSERT_NE(nullptr, setlocale(LC_ALL, "C.UTF-8"));
    const char *text = "\xC3\xA4\xC3\xB6 x";  // two 2-byte characters
    const char *cursor = text;
    char out[8];
    GetToken(&cursor, out, 4);  // room for 3 bytes: one character
    EXPECT_STREQ("\xC3\xA4", out);
    EXPECT_STREQ("\xC3\xB6 x", cursor);
    setlocale(LC_ALL, "C");
}

TEST(GetToken, WideForm) {
    const wchar_t *cursor = L"  alpha beta";
    wchar_t out[16];
    // The size is given in wide characters, not bytes.
    GetToken(&cursor, out, 16);
    EXPECT_STREQ(L"alpha", out);
    EXPECT_STREQ(L" beta", cursor);
}

struct QuotedCase {
    const char *label;
    std::string text;
    int rc;
    std::string token;
    const char *rest;
};

class GetQuotedTokenCases : public ::testing::TestWithParam<QuotedCase> {};

TEST_P(GetQuotedTokenCases, TokenResultAndCursor) {
    const QuotedCase &c = GetParam();
    const char *cursor = c.text.c_str();
    char out[UT_TOKEN_BUF_SIZE];
    // A failed scan must overwrite this with an empty token.
    strcpy(out, "stale");
    ASSERT_EQ(c.rc, GetQuotedToken(&cursor, out));
    EXPECT_EQ(c.token, out);
    if (c.rc == 0) {
        EXPECT_STREQ(c.rest, cursor);
    } else {
        EXPECT_EQ(c.text.c_str(), cursor) << "a failed scan leaves the cursor alone";
    }
}

// A token quoted as a whole loses its outer quotes and leaves the following blank, while plain and
// NAME= tokens keep their quotes and consume it: compare " next" with "next". Doubled quotes
// inside stay doubled. Code 177 stands for bad quoting and 937 for a token over 1279 characters;
// the length wins when both apply, as in the last case.
INSTANTIATE_TEST_SUITE_P(
    Quoting, GetQuotedTokenCases,
    ::testing::Values(
        QuotedCase{"doubleQuoted", "\"a b\" next", 0, "a b", " next"},
        QuotedCase{"singleQuoted", "  'a b'", 0, "a b", ""},
        QuotedCase{"doubledQuotesInside", "\"say \"\"hi\"\" now\" x", 0, "say \"\"hi\"\" now",
                   " x"},
        QuotedCase{"singleQuoteInsideDouble", "\"it's\"", 0, "it's", ""},
        QuotedCase{"unterminated", "\"abc", 177, "", nullptr},
        QuotedCase{"closingQuoteNotAtEnd", "\"a\"b", 177, "", nullptr},
        QuotedCase{"nameValue", "NAME=\"a b\" next", 0, "NAME=\"a b\"", "next"},
        QuotedCase{"nameSingleValue", "N='x y'", 0, "N='x y'", ""},
        QuotedCase{"nameValueUnterminated", "NAME=\"a b", 177, "", nullptr},
        QuotedCase{"nameQuoteLast", "NAME=\"", 177, "", nullptr},
        QuotedCase{"plain", "plain rest", 0, "plain", "rest"},
        QuotedCase{"quoteInsidePlainWord", "ab\"c d", 0, "ab\"c", "d"},
        QuotedCase{"empty", "   ", 0, "", ""},
        QuotedCase{"plainLongest", std::string(1279, 'a'), 0, std::string(1279, 'a'), ""},
        QuotedCase{"plainTooLong", std::string(1280, 'a'), 937, "", nullptr},
        QuotedCase{"quotedTooLong", "\"" + std::string(1280, 'a') + "\"", 937, "", nullptr},
        QuotedCase{"unterminatedLong", "\"" + std::string(1300, 'a'), 937, "", nullptr}),
    qelotest::CaseName());

TEST(GetQuotedToken, SuccessiveCallsWalkTheText) {
    const char *cursor = "FLAG PATH=\"/a b/c\" 'x y'";
    char out[UT_TOKEN_BUF_SIZE];
    // The end of the text is no error: the call returns 0 with an empty token, which is what a
    // loop has to test for.
    const char *expect[] = {"FLAG", "PATH=\"/a b/c\"", "x y", ""};
    for (const char *e : expect) {
        ASSERT_EQ(0, GetQuotedToken(&cursor, out));
        EXPECT_STREQ(e, out);
    }
}

struct AbbrevCase {
    const char *word;
    const char *keyword;
    int min;
    int result;
};

TEST(Abbrev, LeadingPartOfAtLeastTheMinimum) {
    // The word must be a leading part of the keyword and have at least the minimum length:
    // "SHOWENV" has 7 characters and passes, "SHOWEN" has 6 and does not. An empty word fails even
    // with a minimum of 0.
    const AbbrevCase cases[] = {
        {"SHOWSESS", "SHOWSESSINFO", 12, 0},
        {"SHOWSESSINFO", "SHOWSESSINFO", 12, 1},
        {"SHOWENV", "SHOWENVIRONMENT", 7, 1},
        {"SHOWEN", "SHOWENVIRONMENT", 7, 0},
        {"SHOWSESSINFOX", "SHOWSESSINFO", 1, 0},
        {"SHOWX", "SHOWSESSINFO", 1, 0},
        {"", "HELP", 0, 0},
        {"help", "HELP", 1, 0},  // exact comparison: callers upper-case
    };
    for (const AbbrevCase &c : cases)
        EXPECT_EQ(c.result, Abbrev(c.word, c.keyword, c.min)) << c.word << " / " << c.keyword;
    EXPECT_EQ(0, Abbrev((const char *)nullptr, "HELP", 0));
    EXPECT_EQ(1, Abbrev(L"SYNC", L"SYNCDB", 4));
    EXPECT_EQ(0, Abbrev(L"", L"SYNCDB", 0));
}

// The last two arguments are the values returned for yes and no, and -9999 means neither.
// Shortened words such as "ye" and "OF" count, but an overlong "YESS" does not. The case of the
// letters makes no difference.
TEST(UtilParseToggle, YesNoOrNeither) {
    struct {
        const char *text;
        int result;
    } cases[] = {
        {"oui", 1},       {"OUI", 1},  {"Oui", 1},      {"10-4", 1}, {"ye", 1},
        {"Bodacious", 1}, {"nein", 0}, {"OF", 0},       {"0", 0},    {"bogus", 0},
        {"maybe", -9999}, {"", -9999}, {"YESS", -9999},
    };
    for (auto &c : cases) EXPECT_EQ(c.result, utilParseToggle(c.text, 1, 0)) << c.text;
    // A word of 101 characters is turned down like an unknown one, and so is null.
    EXPECT_EQ(-9999, utilParseToggle(std::string(101, 'Y').c_str(), 1, 0));
    EXPECT_EQ(-9999, utilParseToggle(nullptr, 1, 0));
    EXPECT_EQ(7, utilParseToggle("on", 7, 8));
    EXPECT_EQ(8, utilParseToggle("off", 7, 8));
}

}  // namespace
