// Formatting: printf and ordered-insert bodies, identifiers by severity,
// wide forms, answers, and the bounds of the formatting areas: a printf
// body, the inserts and each literal segment are cut to their areas.
#include <gtest/gtest.h>
#include <stdarg.h>
#include <stdlib.h>
#include <wchar.h>

#include <functional>
#include <string>

#include "common/nls/nlsBuffer.h"
#include "common/nls/nlsMessage.h"
#include "common/nls/tests/nlsTestSupport.h"
#include "common/unx/psLocale.h"
#include "tests/support/CaseName.h"

namespace {

using namespace nlstest;

// Compares formatted messages, narrow and wide, with exact expected texts, and then pushes
// oversized input at the fixed areas behind them. Most tests run on the English catalogue and pass
// their arguments through small variadic helpers to the formatting calls. Texts come back on the
// heap through an out-parameter, so each caller frees them, and a failed call sets that pointer to
// null. The tests on SoundFixture start the message system themselves and check where bodies,
// inserts and segments are cut.
class FormatFixture : public EnglishFixture {};

struct FormatCase {
    const char *label;
    // A callable, because each message takes arguments of other types and number. It runs inside
    // the test body, after the fixture has started the messages.
    std::function<std::string()> run;
    std::string expect;
};
NLS_PRINT_AS_LABEL(FormatCase)

class Bodies : public FormatFixture, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(Bodies, Format) {
    EXPECT_EQ(GetParam().run(), GetParam().expect);
}

// Ordered bodies take arguments in the caller's order and show them in the order of the text:
// message 124 gets 2.5 first and prints it last. Star values come before the value they shape, so
// 5 and ab give three blanks and ab, while 7, 2 and 3.14159 give 3.14 in seven columns.
INSTANTIATE_TEST_SUITE_P(
    Formatting, Bodies,
    ::testing::Values(
        FormatCase{"printf_with_identifier", [] { return text(100, 7, "x"); },
                   "KWS0100E Value 7 and x."},
        FormatCase{"printf_body_only", [] { return text(101, 7, "x"); }, "Value 7 and x."},
        FormatCase{"printf_without_conversions", [] { return text(102); },
                   "KWS0102I Plain text, no conversions: 100% sure."},
        FormatCase{"ordered_reorders", [] { return text(120, 17, "nodeA"); },
                   "KWS0120I Node nodeA has 17 objects"},
        FormatCase{"ordered_without_inserts", [] { return text(121); },
                   "KWS0121I No inserts here."},
        FormatCase{"ordered_star_values", [] { return text(122, 5, "ab", 7, 2, 3.14159); },
                   "KWS0122I [   ab] [   3.14]"},
        FormatCase{"ordered_64bit_and_double", [] { return text(124, 2.5, 123456789012LL); },
                   "123456789012 bytes, 2.5%"},
        FormatCase{"ordered_wide_text", [] { return text(123, L"abc"); }, "KWS0123I Wide <abc>"},
        FormatCase{"wide_text_outside_the_locale",
                   [] {
                       // In the C locale the two characters outside ASCII cannot be converted, and
                       // each becomes one underscore.
                       setlocale(LC_ALL, "C");
                       return text(123, L"A\u00fc\u4e2dB");
                   },
                   "KWS0123I Wide <A__B>"},
        FormatCase{"type_7_takes_no_argument", [] { return text(147, "X"); }, "KWS0147I abXc"},
        FormatCase{"printf_wide_text", [] { return text(125, L"wide"); },
                   "KWS0125I Wide printf <wide>"},
        FormatCase{"missing_message", [] { return text(999); }, "<null>"},
        FormatCase{"hidden_message", [] { return text(141); }, "<null>"},
        FormatCase{"corrupted_message", [] { return text(142); }, "<null>"}),
    qelotest::CaseName());

/* nlVmessage with the severity out-value. */
void vmessage(char *&out, unsigned char *sev, int msgNum, ...) {
    va_list args;
    va_start(args, msgNum);
    nlsGlobalObject.nlVmessage(msgNum, out, args, sev);
    va_end(args);
}

struct SeverityCase {
    const char *label;
    int msgNum;
    int severity;
    std::string expect;
};
NLS_PRINT_AS_LABEL(SeverityCase)

class IdentifierBySeverity : public FormatFixture,
                             public ::testing::WithParamInterface<SeverityCase> {};

TEST_P(IdentifierBySeverity, ShownForKIWESOnly) {
    const SeverityCase &c = GetParam();
    char *out = nullptr;
    // No case expects 99, so the comparison below fails if the severity is never written.
    unsigned char sev = 99;
    vmessage(out, &sev, c.msgNum, "v");
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(std::string(out), c.expect);
    EXPECT_EQ(sev, c.severity);
    free(out);
}

// The letters Z, T, R, K, I, W, E, S and L map to 0 through 8. Only 3 to 7 put the identifier in
// front of the text.
INSTANTIATE_TEST_SUITE_P(
    Severities, IdentifierBySeverity,
    ::testing::Values(
        SeverityCase{"Z", 110, 0, "body v"}, SeverityCase{"T", 111, 1, "body v"},
        SeverityCase{"R", 112, 2, "body v"}, SeverityCase{"K", 113, 3, "KWS0113K body v"},
        SeverityCase{"I", 114, 4, "KWS0114I body v"}, SeverityCase{"W", 115, 5, "KWS0115W body v"},
        SeverityCase{"E", 116, 6, "KWS0116E body v"}, SeverityCase{"S", 117, 7, "KWS0117S body v"},
        SeverityCase{"L", 118, 8, "body v"},
        SeverityCase{"five_digit_identifier", 140, 6, "KWS1234E Five digits."}),
    qelotest::CaseName());

TEST_F(FormatFixture, MissingMessageHasSeverityZero) {
    // Starts non-null, so the null seen afterwards must have been stored by the call.
    char *out = reinterpret_cast<char *>(1);
    unsigned char sev = 99;
    vmessage(out, &sev, 999);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(sev, 0);
}

TEST_F(FormatFixture, LengthAndHeapText) {
    char *out = nullptr;
    // The length includes the identifier and not the terminator: 8 + 1 + 17 = 26.
    EXPECT_EQ(nlsprintf(out, 100, 12, "abc"), 26);
    EXPECT_STREQ(out, "KWS0100E Value 12 and abc.");
    free(out);
    // Not found means length 0 and a null pointer, so there is nothing to free before out is used
    // again.
    EXPECT_EQ(nlsprintf(out, 999), 0);
    EXPECT_EQ(out, nullptr);
    EXPECT_STREQ(nlMessage(out, 101, 1, "b"), "Value 1 and b.");
    free(out);
}

std::wstring wtext(int msgNum, ...) {
    va_list args;
    va_start(args, msgNum);
    wchar_t *out = nullptr;
    nlvsprintf(out, msgNum, args);
    va_end(args);
    std::wstring s = out ? out : L"<null>";
    // Also right after a miss, as free accepts null; the text was copied into s first.
    free(out);
    return s;
}

TEST_F(FormatFixture, WideForms) {
    EXPECT_EQ(wtext(100, 7, "x"), L"KWS0100E Value 7 and x.");
    EXPECT_EQ(wtext(101, 7, "x"), L"Value 7 and x.");
    EXPECT_EQ(wtext(120, 17, "nodeA"), L"KWS0120I Node nodeA has 17 objects");
    EXPECT_EQ(wtext(122, 5, "ab", 7, 2, 3.14159), L"KWS0122I [   ab] [   3.14]");
    /* Wide text inserts are laid out directly, left- and right-aligned. */
    EXPECT_EQ(wtext(126, 6, L"ab", L"xyz"), L"KWS0126I [ab    ] [ xyz]");
    EXPECT_EQ(wtext(123, L"A\u00fcB"), L"KWS0123I Wide <A\u00fcB>");
    EXPECT_EQ(wtext(999), L"<null>");
    wchar_t *out = nullptr;
    EXPECT_EQ(nlsprintf(out, 121), 25);
    EXPECT_STREQ(out, L"KWS0121I No inserts here.");
    free(out);
}

TEST_F(FormatFixture, EnglishFormsIgnoreTheLocalCatalogue) {
    // The fixture has already started in English, so that start is undone before the locale
    // changes.
    nlterm();
    destroyNlsGlobalObject();
    dir.add("DE_DE", "DE_DE");
    setLanguage("de_DE.UTF-8");
    ASSERT_EQ(startMessages(dir.path()), 0);
    char *out = nullptr;
    EXPECT_EQ(text(100, 1, "a"), "KWS0100E Wert 1 und a.");
    nlEngsprintf(out, 100, 1, "a");
    EXPECT_STREQ(out, "KWS0100E Value 1 and a.");
    free(out);
    wchar_t *wout = nullptr;
    nlEngsprintf(wout, 100, 1, "a");
    EXPECT_STREQ(wout, L"KWS0100E Value 1 and a.");
    free(wout);
    // The English calls do not stick: the next ordinary message is German again.
    EXPECT_EQ(text(100, 1, "a"), "KWS0100E Wert 1 und a.");
}

TEST_F(FormatFixture, Answers) {
    struct {
        int msgNum;
        int rc;
        const char *answers;
    } cases[] = {{130, 0, "yn"}, {131, 0, ""}, {999, -1, ""}};
    for (const auto &c : cases) {
        char out[16] = "junk";
        EXPECT_EQ(nlresponse(c.msgNum, out), c.rc) << c.msgNum;
        EXPECT_STREQ(out, c.answers) << c.msgNum;
    }
    EXPECT_EQ(text(130), "KWS0130W Continue? (y/n) ");
}

TEST_F(FormatFixture, WithoutTheMessageSystemNothingIsFormatted) {
    nlterm();
    char *out = reinterpret_cast<char *>(1);
    EXPECT_EQ(nlsprintf(out, 100, 1, "a"), 0);
    EXPECT_EQ(out, nullptr);
    char answers[16];
    EXPECT_EQ(nlresponse(130, answers), -1);
}

TEST_F(FormatFixture, SeverityQuery) {
    EXPECT_EQ(nlGetMsgSev(116), 6);
    EXPECT_EQ(nlGetMsgSev(110), 0);
    EXPECT_EQ(nlGetMsgSev(118), 8);
    // 255 marks a missing message here, since 0 is the genuine severity of a Z message; nlVmessage
    // reports 0 for the same miss.
    EXPECT_EQ(nlGetMsgSev(999), 255);
    nlterm();
    EXPECT_EQ(nlGetMsgSev(116), 6); /* without the lock */
}

TEST_F(FormatFixture, InsertPatterns) {
    char out[256];
    // Each insert becomes an asterisk and no arguments are read; the length returned is that of
    // the pattern, 23.
    EXPECT_EQ(nlapimsg(100, out, 0), 23);
    EXPECT_STREQ(out, "KWS0100E Value * and *.");
    nlapimsg(120, out, 0);
    EXPECT_STREQ(out, "KWS0120I Node * has * objects");
    nlapimsg(102, out, 0);
    // The percent sign stays doubled, because the body is copied as a pattern and not run through
    // printf.
    EXPECT_STREQ(out, "KWS0102I Plain text, no conversions: 100%% sure.");
}

TEST(Buffers, GrowAndFail) {
    nlsCharBuffer b;
    EXPECT_EQ(b.isChar(), 1);
    std::string big(10000, 'a');
    // A count of 0 takes the whole string, another count takes that many characters. The result is
    // the total length so far, so adding two of xyz gives 10002.
    EXPECT_EQ(b.addToBuffer(big.c_str(), 0), 10000u);
    EXPECT_EQ(b.addToBuffer("xyz", 2), 10002u);
    EXPECT_EQ(std::string(b.text()), big + "xy");
    nlsWcharBuffer w;
    EXPECT_EQ(w.isChar(), 0);
    // Either buffer accepts both character widths and converts to its own.
    EXPECT_EQ(w.addToBuffer("abc", 0), 3u);
    EXPECT_EQ(w.addToBuffer(L"de", 0), 5u);
    EXPECT_STREQ(w.text(), L"abcde");
    nlsCharBuffer n;
    EXPECT_EQ(n.addToBuffer(L"wide", 0), 4u);
    EXPECT_STREQ(n.text(), "wide");
}

TEST_F(SoundFixture, PrintfBodyIsBoundedByItsArea) {
    ASSERT_EQ(startMessages(dir.path()), 0);
    std::string big(10000, 'x');
    std::string got = text(200, big.c_str());
    // The area holds 5180 characters of body. The word Long with its colon and blank takes 6,
    // leaving 5174 for the insert, and the identifier is not counted.
    EXPECT_EQ(got, "KWS0200E Long: " + std::string(5180 - 6, 'x'));
}

TEST_F(SoundFixture, InsertsAreBoundedByTheInsertArea) {
    ASSERT_EQ(startMessages(dir.path()), 0);
    std::string a(4000, 'a'), b(4000, 'b');
    // The inserts share one area, each with its terminator: a uses 4001 bytes, and b gets what is
    // left less one.
    EXPECT_EQ(text(201, a.c_str(), b.c_str()),
              "KWS0201E " + a + "|" + std::string(NLS_MSG_AREA_SIZE - 4001 - 1, 'b'));
    /* A full area still takes every argument: the next message is sound. */
    EXPECT_EQ(text(120, 5, "n"), "KWS0120I 5 Objekte gehören zu Knoten n");
}

TEST_F(SoundFixture, InsertsPastAFullAreaAreShownEmpty) {
    ASSERT_EQ(startMessages(dir.path()), 0);
    std::string a(4000, 'a'), b(4000, 'b');
    // The second insert has filled the area, so c is dropped while the separator before it is
    // still printed.
    EXPECT_EQ(text(202, a.c_str(), b.c_str(), "c"),
              "KWS0202E " + a + "|" + std::string(NLS_MSG_AREA_SIZE - 4001 - 1, 'b') + "|");
}

/* A body handed to the engine directly: each literal segment goes through an
 * area of its own and is cut to it. */
int orderInsert(nlsCharBuffer *out, const char *body, ...) {
    va_list args;
    va_start(args, body);
    int len = nlsGlobalObject.nlOrderInsert(out, body, args);
    va_end(args);
    return len;
}

TEST_F(SoundFixture, LongSegmentIsCutToItsArea) {
    ASSERT_EQ(startMessages(dir.path()), 0);
    const std::string head(
        "\0\x0e\0\0\0\x01\0"
        "\0\0%s\0",
        12);
    // The explicit lengths 12 and 3 keep the zero bytes that belong to the body, which is why it
    // is passed by data() and not as ordinary text.
    const std::string body = head + std::string(3000, 'x') +
                             std::string(
                                 "\0"
                                 "!\0",
                                 3);
    nlsCharBuffer out;
    // The run of 3000 is cut to one less than the limit; the insert v and the closing exclamation
    // mark add the 2. What follows a cut segment is still processed.
    EXPECT_EQ(orderInsert(&out, body.data(), "v"), NLS_CONVERT_LIMIT - 1 + 2);
    EXPECT_EQ(std::string(out.text()), std::string(NLS_CONVERT_LIMIT - 1, 'x') + "v!");
}

}  // namespace
