// Record decoding: identifier and severity, answer trailer, pseudo-NULs,
// the checks of ordered-insert bodies and the code-set conversion.
#include <gtest/gtest.h>
#include <iconv.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "common/nls/nlsObject.h"
#include "common/nls/nlsRecord.h"
#include "tests/support/CaseName.h"

namespace {

// Takes the length explicitly, so the NULs inside decoded texts are kept and compared.
std::string S(const char *p, size_t n) {
    return std::string(p, n);
}
// For string literals only: sizeof counts embedded NULs and the closing one, which is taken off. A
// pointer would give the size of the pointer instead.
#define B(lit) std::string(lit, sizeof(lit) - 1)

// One stored record and what decoding makes of it. Severity, text and answers are compared only
// when rc is nlsDecodeOk; the other cases carry placeholders there.
struct DecodeCase {
    const char *label;
    std::string raw;
    nlsDecodeRc_t rc;
    int severity;
    std::string text; /* after decoding, NULs included */
    std::string answers;
};

// googletest finds this by argument-dependent lookup and prints the label in place of the bytes of
// the struct.
inline void PrintTo(const DecodeCase &c, std::ostream *os) {
    *os << c.label;
}

class DecodeTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTest, DecodesRecord) {
    const DecodeCase &c = GetParam();
    nlsMsg *msg = nullptr;
    // The number passed in differs from the digits in the identifiers, which shows that msgNum
    // comes from the argument. The raw record ends at its first real NUL, so inner NULs are
    // written as 0x10.
    ASSERT_EQ(nlsDecodeRecord(c.raw.c_str(), 4711, nullptr, &msg), c.rc);
    if (c.rc != nlsDecodeOk) {
        // A refused or hidden record hands out nothing, so there is nothing to free on this path.
        EXPECT_EQ(msg, nullptr);
        return;
    }
    ASSERT_NE(msg, nullptr);
    EXPECT_EQ(msg->severity, c.severity);
    EXPECT_EQ(msg->msgNum, 4711);
    EXPECT_EQ(S(msg->text, msg->textLen), c.text);
    // textLen does not count the closing NUL, and a text may hold NULs before it, so strlen cannot
    // replace textLen.
    EXPECT_EQ(msg->text[msg->textLen], '\0');
    EXPECT_EQ(std::string(msg->answers), c.answers);
    free(msg);
}

/* An ordered body "a" <slot0> "b" <slot1> "c", order 1,0, text then int. */
#define ORDERED                                                    \
    "\x10\x0e\x10\x10\x10\x02\x01\x10\x10\x10%s\x10\x10\x01%d\x10" \
    "a\x10"                                                        \
    "b\x10"                                                        \
    "c\x10"
// ORDERED with its marks turned to NULs: kind 0, flags 0x0e, three header bytes, the insert count
// 2, the order 1,0, then for each insert a star count, a type and a NUL-ended conversion, and last
// three segments, one more than there are inserts.
#define ORDERED_DECODED B("\0\x0e\0\0\0\x02\x01\0\0\0%s\0\0\x01%d\0a\0b\0c\0")

INSTANTIATE_TEST_SUITE_P(
    Records, DecodeTest,
    ::testing::Values(
        DecodeCase{"printf body keeps identifier", "KWS0100E \x01Value %d", nlsDecodeOk, 6,
                   "KWS0100E \x01Value %d", ""},
        DecodeCase{"body-only severity drops identifier", "KWS0101L \x01Value", nlsDecodeOk, 8,
                   "\x01Value", ""},
        DecodeCase{"five digits cut to four",
                   "KWS01234E \x01"
                   "Five",
                   nlsDecodeOk, 6,
                   "KWS1234E \x01"
                   "Five",
                   ""},
        DecodeCase{"five digits, body only",
                   "KWS01234Z \x01"
                   "Five",
                   nlsDecodeOk, 0,
                   "\x01"
                   "Five",
                   ""},
        DecodeCase{"letter M is hidden", "KWS0141M \x01hidden", nlsDecodeHidden, 0, "", ""},
        DecodeCase{"letter Q is corrupted",
                   "KWS0142Q \x01"
                   "bad",
                   nlsDecodeCorrupted, 0, "", ""},
        DecodeCase{"too short for an identifier", "KW", nlsDecodeCorrupted, 0, "", ""},
        DecodeCase{"digits without a letter", "KWS0001", nlsDecodeCorrupted, 0, "", ""},
        DecodeCase{"identifier-kept text shorter than the identifier", "KWS1E x",
                   nlsDecodeCorrupted, 0, "", ""},
        DecodeCase{"answer trailer", "KWS0130W \x01Go? \x12yn", nlsDecodeOk, 5, "KWS0130W \x01Go? ",
                   "yn"},
        DecodeCase{"last trailer mark counts", "KWS0130W \x01Go\x12xx\x12yn", nlsDecodeOk, 5,
                   "KWS0130W \x01Go\x12xx", "yn"},
        DecodeCase{"early mark is no trailer but cuts",
                   "KWS0144I \x01"
                   "Early\x12 and then a long tail",
                   nlsDecodeOk, 4,
                   "KWS0144I \x01"
                   "Early",
                   ""},
        DecodeCase{"pseudo-NUL in a printf body",
                   "KWS0005Z \x01"
                   "a\x10"
                   "b",
                   nlsDecodeOk, 0,
                   B("\x01"
                     "a\0b"),
                   ""},
        DecodeCase{"ordered body, body only", "KWS0120Z " ORDERED, nlsDecodeOk, 0, ORDERED_DECODED,
                   ""},
        DecodeCase{"ordered body after identifier", "KWS0120I " ORDERED, nlsDecodeOk, 4,
                   "KWS0120I " + ORDERED_DECODED, ""},
        DecodeCase{"header flags leave unflagged 0x10",
                   "KWS0007Z \x10\x08\x10\x10\x10\x10"
                   "seg\x10",
                   nlsDecodeOk, 0, B("\0\x08\0\x10\x10\0seg\0"), ""},
        DecodeCase{"ordered type 7 is an empty insert",
                   "KWS0147I \x10\x0e\x10\x10\x10\x01\x10\x10\x07%s\x10"
                   "a\x10"
                   "b\x10",
                   nlsDecodeOk, 4, "KWS0147I " + B("\0\x0e\0\0\0\x01\0\0\x07%s\0a\0b\0"), ""},
        DecodeCase{"more than 15 inserts", "KWS0145E \x10\x0e\x10\x10\x10\x14", nlsDecodeCorrupted,
                   0, "", ""},
        DecodeCase{"slot filled twice",
                   "KWS0146E \x10\x0e\x10\x10\x10\x02\x10\x10\x10\x10%s\x10\x10\x10%s\x10"
                   "a\x10"
                   "b\x10"
                   "c\x10",
                   nlsDecodeCorrupted, 0, "", ""},
        DecodeCase{"order names a slot past N",
                   "KWS0146E \x10\x0e\x10\x10\x10\x01\x03\x10\x10%s\x10"
                   "a\x10"
                   "b\x10",
                   nlsDecodeCorrupted, 0, "", ""},
        DecodeCase{"conversion does not fit the type",
                   "KWS0148E \x10\x0e\x10\x10\x10\x01\x10\x10\x01%s\x10"
                   "a\x10"
                   "b\x10",
                   nlsDecodeCorrupted, 0, "", ""},
        DecodeCase{"two conversions in one descriptor",
                   "KWS0148E \x10\x0e\x10\x10\x10\x01\x10\x10\x10%s%s\x10"
                   "a\x10"
                   "b\x10",
                   nlsDecodeCorrupted, 0, "", ""},
        DecodeCase{"star count above 2",
                   "KWS0151E \x10\x0e\x10\x10\x10\x01\x10\x03\x10%s\x10"
                   "a\x10"
                   "b\x10",
                   nlsDecodeCorrupted, 0, "", ""},
        DecodeCase{"stars do not match the conversion",
                   "KWS0151E \x10\x0e\x10\x10\x10\x01\x10\x01\x10%s\x10"
                   "a\x10"
                   "b\x10",
                   nlsDecodeCorrupted, 0, "", ""},
        DecodeCase{"segments missing",
                   "KWS0149E \x10\x0e\x10\x10\x10\x02\x01\x10\x10\x10%s\x10\x10\x10%s\x10"
                   "a\x10",
                   nlsDecodeCorrupted, 0, "", ""},
        DecodeCase{"descriptor cut off", "KWS0149E \x10\x0e\x10\x10\x10\x01\x10\x10",
                   nlsDecodeCorrupted, 0, "", ""},
        DecodeCase{"printf body with %n",
                   "KWS0150E \x01"
                   "Count%n here",
                   nlsDecodeCorrupted, 0, "", ""},
        DecodeCase{"printf body with %%n is plain text",
                   "KWS0150E \x01"
                   "100%%n",
                   nlsDecodeOk, 6,
                   "KWS0150E \x01"
                   "100%%n",
                   ""}),
    qelotest::CaseName());

TEST(SeverityLetters, MapToCodes) {
    // The position in this string is the severity code: Z is 0, E is 6, L is 8.
    const char *letters = "ZTRKIWESL";
    for (int i = 0; i < 9; i++) EXPECT_EQ(nlsSeverityOfLetter(letters[i]), i) << letters[i];
    // M has a result of its own because such a record is reported as hidden, whereas an unknown
    // letter, or the end of the record in its place, makes it corrupted.
    EXPECT_EQ(nlsSeverityOfLetter('M'), -1);
    EXPECT_EQ(nlsSeverityOfLetter('Q'), -2);
    EXPECT_EQ(nlsSeverityOfLetter('\0'), -2);
}

// A conversion with the type and star count that an ordered descriptor states for it; ok tells
// whether the three agree.
struct ConversionCase {
    const char *conv;
    int type;
    int stars;
    bool ok;
};

// Type 0 takes text, 1 an int, 2 a long or long long, 3 a double, and 7 is the empty insert,
// written %s. The size must fit because the C library reads the argument by the conversion: %ld is
// refused for type 1 and %d for type 2. The star count must equal the stars written, so %*s passes
// with 1 and fails with 0. Widths and precisions end at 5180, and a number too long for an int
// must be refused too, not wrap to a small one.
TEST(InsertConversions, MatchTheirType) {
    const ConversionCase cases[] = {
        {"%s", 0, 0, true},
        {"%-20.5s", 0, 0, true},
        {"%ls", 0, 0, true},
        {"%*s", 0, 1, true},
        {"%*.*s", 0, 2, true},
        {"%*s", 0, 0, false},
        {"%d", 0, 0, false},
        {"%d", 1, 0, true},
        {"%05x", 1, 0, true},
        {"%c", 1, 0, true},
        {"%ld", 1, 0, false},
        {"%s", 1, 0, false},
        {"%lld", 2, 0, true},
        {"%lu", 2, 0, true},
        {"%d", 2, 0, false},
        {"%.2f", 3, 0, true},
        {"%Lf", 3, 0, false},
        {"%d", 3, 0, false},
        {"%n", 1, 0, false},
        {"%d%d", 1, 0, false},
        {"x%d", 1, 0, false},
        {"%s", 7, 0, true},
        {"%s", 7, 3, false},
        // Fields within the longest text of a message area, and beyond it.
        {"%5180s", 0, 0, true},
        {"%.5180f", 3, 0, true},
        {"%5181s", 0, 0, false},
        {"%1999999999s", 0, 0, false},
        {"%.1284389682f", 3, 0, false},
        {"%99999999999999999999999d", 1, 0, false},
        {"%1$s", 0, 0, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(nlsCheckConversion(c.conv, c.type, c.stars), c.ok)
            << c.conv << " type " << c.type << " stars " << c.stars;
}

// A printf body hands every conversion to the C library with the caller's
// arguments: one that the check does not know would let %n (or a field
// the library pads for seconds) through.
TEST(PrintfBodies, EveryConversionIsChecked) {
    // A printf body states no types, so only the conversions themselves are judged. The pair %% is
    // consumed as one: in "100%%n" the n is plain text, while a lone % at the end is refused.
    const struct {
        const char *body;
        bool ok;
    } cases[] = {
        {"plain text", true},
        {"%s %d %c %-10s %8.2f %.2f %04d %4d %*s %ls %lld %lu %p %x %%", true},
        {"100%%n and 5%%", true},
        {"%5180s|%.5180f", true},
        {"Count%n here", false},
        {"abc%m%n", false},
        {"%C%n", false},
        {"%S%n", false},
        {"%2$s %1$n", false},
        {"%Lf", false},
        {"%hs", false},
        {"%lp", false},
        {"%q", false},
        {"ends in %", false},
        {"%-", false},
        {"%1999999999s", false},
        {"%.1284389682f", false},
        {"%5181d", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(nlsCheckPrintfBody(c.body, strlen(c.body)), c.ok) << c.body;
    // The same check must be reached through decoding, where a refused body makes the whole record
    // corrupted and leaves msg null.
    nlsMsg *msg = nullptr;
    EXPECT_EQ(nlsDecodeRecord("KWS0150E \x01"
                              "abc%m%n",
                              150, nullptr, &msg),
              nlsDecodeCorrupted);
    EXPECT_EQ(nlsDecodeRecord("KWS0150E \x01%1999999999s", 150, nullptr, &msg), nlsDecodeCorrupted);
    EXPECT_EQ(msg, nullptr);
}

TEST(PseudoNul, PrintfBodyTurnsEveryMark) {
    // A writable array, because the marks are replaced in place. The literal is split since \x
    // takes all hex digits that follow: "\x01a" would be the single byte 0x1a.
    char text[] =
        "\x01"
        "a\x10"
        "b\x10";
    ReplacePseudoNull(text);
    EXPECT_EQ(S(text, 5), B("\x01"
                            "a\0b\0"));
}

// In an ordered body a 0x10 in header bytes 2 to 4 may be a real value, so the flags in byte 1
// tell which of them stand for NUL. Flag 0x08 turns byte 2 and flag 0x04 byte 3; with 0x04 alone,
// bytes 2 and 4 stay 0x10. Byte 0 and everything from byte 5 on are turned without a flag.
TEST(PseudoNul, HeaderBytesFollowTheFlags) {
    char text[] =
        "\x10\x04\x10\x10\x10\x10"
        "z";
    ReplacePseudoNull(text);
    EXPECT_EQ(S(text, 7), B("\0\x04\x10\0\x10\0z"));
}

TEST(CodeSetConversion, ConvertsTheTextButNotTheKindByte) {
    iconv_t cd = iconv_open("ISO-8859-1", "UTF-8");
    // iconv_open reports failure as (iconv_t)-1, not as null.
    ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
    nlsMsg *msg = nullptr;
    // Letter L drops the identifier, so the text starts at the kind byte. The two-byte letters c3
    // b6 and c3 9f become f6 and df, and textLen must count the converted bytes.
    ASSERT_EQ(nlsDecodeRecord("KWS0170L \x01Gr\xc3\xb6\xc3\x9f"
                              "e %s",
                              170, cd, &msg),
              nlsDecodeOk);
    EXPECT_EQ(S(msg->text, msg->textLen),
              "\x01Gr\xf6\xdf"
              "e %s");
    free(msg);
    // The same letters with the identifier kept and an answer trailer: the answers must be split
    // off and not show up in the converted text.
    ASSERT_EQ(nlsDecodeRecord("KWS0170E \x01Gr\xc3\xb6\xc3\x9f"
                              "e\x12yn",
                              170, cd, &msg),
              nlsDecodeOk);
    EXPECT_EQ(S(msg->text, msg->textLen),
              "KWS0170E \x01Gr\xf6\xdf"
              "e");
    EXPECT_STREQ(msg->answers, "yn");
    free(msg);
    iconv_close(cd);
}

// The byte 0xff never occurs in UTF-8, so conversion stops there. The record still decodes as
// good, with "ab" kept and "cd" lost: a shortened message counts for more than none.
TEST(CodeSetConversion, InvalidInputKeepsWhatWasConverted) {
    iconv_t cd = iconv_open("ISO-8859-1", "UTF-8");
    nlsMsg *msg = nullptr;
    ASSERT_EQ(nlsDecodeRecord("KWS0170I \x01"
                              "ab\xff"
                              "cd",
                              170, cd, &msg),
              nlsDecodeOk);
    EXPECT_EQ(S(msg->text, msg->textLen),
              "KWS0170I \x01"
              "ab");
    free(msg);
    iconv_close(cd);
}

TEST(CodeSetConversion, LongerLocalTextGetsRoomOfItsOwn) {
    /* UTF-7 needs about twice the bytes of UTF-8 for these letters; a record
     * sized for the stored text would be overrun. */
    iconv_t cd = iconv_open("UTF-7", "UTF-8");
    ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
    std::string body;
    // Each round adds five bytes of UTF-8 for two letters, 1500 bytes in all. In UTF-7 the 600
    // letters take 16 bits each, about 1600 base64 characters.
    for (int i = 0; i < 300; i++) body += "\xc3\xa4\xe2\x82\xac";
    std::string raw = "KWS0170I \x01" + body;

    // A second converter works out the expected text, because UTF-7 output depends on the shift
    // state and cd must reach the decoder in its initial state.
    iconv_t ref = iconv_open("UTF-7", "UTF-8");
    std::string expect(4096, '\0');
    // The reference skips the first four bytes, "KWS0", which the decoder leaves as stored; they
    // are put back in front in the comparison below. The cast only suits the signature of iconv,
    // which does not write to its input.
    char *in = const_cast<char *>(raw.data()) + 4;
    size_t inLeft = raw.size() - 4;
    char *out = &expect[0];
    size_t outLeft = expect.size();
    iconv(ref, &in, &inLeft, &out, &outLeft);
    // A call without input writes out what the shift state still holds. Without it the end of the
    // last base64 run would be missing from the expected text.
    iconv(ref, nullptr, nullptr, &out, &outLeft);
    // outLeft is the room not used, so this trims the string to the bytes written.
    expect.resize(expect.size() - outLeft);
    iconv_close(ref);
    // Holds the premise of the test: even without its first four bytes the converted text is
    // longer than the whole stored record.
    ASSERT_GT(expect.size(), raw.size());

    nlsMsg *msg = nullptr;
    ASSERT_EQ(nlsDecodeRecord(raw.c_str(), 170, cd, &msg), nlsDecodeOk);
    EXPECT_EQ(S(msg->text, msg->textLen), "KWS0" + expect);
    free(msg);
    iconv_close(cd);
}

TEST(CodeSetConversion, OutputIsLimitedToTheConversionArea) {
    iconv_t cd = iconv_open("ISO-8859-1", "UTF-8");
    // The letters are plain ASCII and keep their length, so a shorter result can only come from
    // the limit.
    std::string raw = "KWS0170I \x01" + std::string(4000, 'x');
    nlsMsg *msg = nullptr;
    ASSERT_EQ(nlsDecodeRecord(raw.c_str(), 170, cd, &msg), nlsDecodeOk);
    // The four leading bytes are not converted and come on top of the limit, and the converted
    // part fills at most one byte less than the area. Text beyond that is cut, and the record
    // still decodes as good.
    EXPECT_EQ(msg->textLen, 4u + NLS_CONVERT_LIMIT - 1);
    free(msg);
    iconv_close(cd);
}

// The notation names the argument the caller passes, not the conversion as written. Flags, widths
// and precisions given as numbers vanish, so %5d is "d"; a star stays because it takes an int of
// its own, so %*.*d is "**d". Types follow argument promotion: %hhd and %c are "d", %lu and %zd
// are "lld", %lf is "f". A body without conversions gives "-". For an ordered body the list
// follows the caller's arguments: with order 1,0 the int comes first and the result is "d,s",
// though the text descriptor is stored first.
TEST(RecordInserts, WhatTheFormattingTakesInTheSourcesNotation) {
    struct Case {
        const char *label;
        std::string raw;
        bool known;
        const char *inserts;
    };
    const Case cases[] = {
        {"printf kinds", "KWS0100E \x01%s %5d %lld %.2f", true, "s,d,lld,f"},
        {"star values", "KWS0100E \x01%-*s|%*.*d", true, "*s,**d"},
        {"no conversion",
         "KWS0100L \x01"
         "100%% sure",
         true, "-"},
        {"wide text", "KWS0100L \x01<%ls>", true, "ls"},
        {"short and long forms", "KWS0100L \x01%hhd %c %lu %zd %lf", true, "d,d,lld,lld,f"},
        {"what follows a NUL is not formatted", "KWS0100L \x01%s\x10%d", true, "s"},
        {"pointer", "KWS0100L \x01%p", false, ""},
        {"wide character", "KWS0100L \x01%lc", false, ""},
        {"sixteen conversions", "KWS0100L \x01%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d", false, ""},
        {"ordered, in the caller's order", "KWS0100E " ORDERED, true, "d,s"},
        {"ordered wide text",
         "KWS0100E \x10\x0e\x10\x10\x10\x01\x10\x10\x10%ls\x10"
         "a\x10"
         "b\x10",
         true, "ls"},
        {"ordered insert of no type",
         "KWS0100E \x10\x0e\x10\x10\x10\x01\x10\x10\x07%s\x10"
         "a\x10"
         "b\x10",
         false, ""},
        {"body of no kind", "KWS0100E \x02text", false, ""},
    };
    for (const Case &c : cases) {
        nlsMsg *msg = nullptr;
        // The cases with known false must decode as well: a record can be good and still have
        // inserts that the notation cannot name, such as %p or a sixteenth conversion.
        ASSERT_EQ(nlsDecodeRecord(c.raw.c_str(), 100, nullptr, &msg), nlsDecodeOk) << c.label;
        // The call takes no length, so the buffer must have this full size.
        char inserts[NLS_INSERTS_TEXT_SIZE];
        EXPECT_EQ(nlsRecordInserts(msg, inserts), c.known) << c.label;
        // After a false result the content of the buffer is not looked at.
        if (c.known) {
            EXPECT_STREQ(inserts, c.inserts) << c.label;
        }
        free(msg);
    }
}

}  // namespace
