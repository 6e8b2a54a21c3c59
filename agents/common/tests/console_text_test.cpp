// Console helpers that produce or read texts: size and decimal texts in
// both separator layouts, counts, name patterns, display fields, case
// bits and dates written with separators.
#include <gtest/gtest.h>
#include <locale.h>
#include <stdint.h>
#include <string.h>

#include <string>

#include "agents/common/utConsole.h"
#include "common/cu/cuByteOrder.h"
#include "common/cu/cuDate.h"
#include "common/cu/cuFormats.h"
#include "common/nls/nlsObject.h"
#include "qelo_build_config.h"

namespace {

// Tables of inputs and exact expected results drive the console text helpers. Tests on the fixture
// get a message object and an open catalogue before the body and lose both afterwards; size texts
// and help topics need them, and setNumberFmt picks the separators. The number, pattern, field,
// case and date tests run without a catalogue. Field and case tests switch LC_CTYPE to UTF-8 for
// their multibyte rows and set it back to "C" at the end.
class ConsoleText : public ::testing::Test {
protected:
    void SetUp() override {
        nlsOutRoutine_t routines[NLS_NUM_SEVERITIES] = {};
        // The global object has to exist before nlinit opens the catalogue, and TearDown undoes
        // the two in reverse order. A failed ASSERT here skips the test body, but TearDown still
        // runs.
        ASSERT_NE(nullptr, newNlsGlobalObject(routines, 1));
        nlsReturnInfo_t info;
        ASSERT_EQ(
            0, nlinit("qelo.cat", 10, QELO_INSTALL_DIR, ctCLUtlAppl, 1, 1, 1, &info, "qelo.cat"));
    }
    void TearDown() override {
        // This may be the second nlterm in a row, because the test for the missing message has
        // already called it.
        nlterm();
        destroyNlsGlobalObject();
    }
};

// Each text is ten columns wide, padded on the left. The value is divided by 1024 until it is
// below 9999: 5 GiB is 5,242,880 KB, still too large, so it ends as 5,120.00MB. Rounding comes
// after the choice of unit, so 10239 / 1024 = 9.999 prints as 10.00KB.
TEST_F(ConsoleText, SizeTextsInBothSeparatorLayouts) {
    const uint64_t kGiB = 1024ull * 1024 * 1024;
    struct Case {
        uint64_t bytes;
        const char *commaPoint;  // number format 1: ',' thousands, '.' decimals
        const char *pointComma;  // number format 5
    } cases[] = {
        {0, "    0.00 B", "    0,00 B"},
        {1024, "1,024.00 B", "1.024,00 B"},  // no division below 9999
        {9998, "9,998.00 B", "9.998,00 B"},
        {9999, "    9.76KB", "    9,76KB"},
        {10239, "   10.00KB", "   10,00KB"},
        {5 * kGiB, "5,120.00MB", "5.120,00MB"},
        {UINT64_MAX, "   16.00EB", "   16,00EB"},
    };
    for (const Case &c : cases) {
        char out[QELO_SIZE_TEXT_SIZE];
        // The number format stays set between calls, so it is chosen again before each conversion.
        setNumberFmt(1);
        formatSizeInBytesToString(c.bytes, out);
        EXPECT_STREQ(c.commaPoint, out) << c.bytes;
        setNumberFmt(5);
        formatSizeInBytesToString(c.bytes, out);
        EXPECT_STREQ(c.pointComma, out) << c.bytes;
    }
}

TEST_F(ConsoleText, SizeTextIsEmptyWithoutTheMessage) {
    nlterm();
    char out[QELO_SIZE_TEXT_SIZE] = "untouched";
    formatSizeInBytesToString(4096, out);
    // The old content has to go: without a message the caller gets an empty string, not what the
    // buffer held before.
    EXPECT_STREQ("", out);
}

// Format 4 groups with blanks and keeps the decimal point. 999.994 rounds down to 999.99 and so
// stays below the first grouped value.
TEST_F(ConsoleText, DecimalTextsGroupTheIntegerPart) {
    struct Case {
        double value;
        int decimals;
        int numberFmt;
        const char *text;
    } cases[] = {
        {1234567.891, 3, 1, "1,234,567.891"},
        {-1234.5, 2, 1, "-1,234.50"},
        {12.5, 2, 1, "12.50"},
        {0.5, 3, 1, "0.500"},
        {999.994, 2, 1, "999.99"},
        {1234.5, 7, 1, "1,234.50"},  // any but 3: two
        {1234.5, 2, 5, "1.234,50"},
        {1234567.0, 3, 4, "1 234 567.000"},
    };
    for (const Case &c : cases) {
        setNumberFmt(c.numberFmt);
        char out[QELO_DOUBLE_TEXT_SIZE];
        formatDouble(c.value, out, c.decimals);
        EXPECT_STREQ(c.text, out) << c.value;
    }
}

// The return code is 0 for a number and 1 for a refusal. Signs, trailing blanks and letters are
// refused, and so is a number of 23 digits, which overflows even a 64-bit unsigned long. Leading
// zeros are accepted.
TEST(ConsoleNumbers, WholeNonNegativeDecimalsOnly) {
    struct Case {
        const char *text;
        int rc;
        unsigned long value;
    } cases[] = {
        {"0", 0, 0},  {"42", 0, 42}, {"007", 0, 7}, {"", 1, 0},
        {"-1", 1, 0}, {"12a", 1, 0}, {"4 ", 1, 0},  {"99999999999999999999999", 1, 0},
    };
    for (const Case &c : cases) {
        unsigned long v = 12345;
        EXPECT_EQ(c.rc, Num2Int(c.text, &v)) << c.text;
        // The value is compared on success only; what a refused text leaves in the variable is not
        // part of the contract checked here.
        if (c.rc == 0) {
            EXPECT_EQ(c.value, v) << c.text;
        }
    }
    unsigned long v = 0;
    EXPECT_EQ(1, Num2Int(nullptr, &v));
}

// The pattern has to cover the whole text, so "abc" does not match "abcd". In "*x*y" against
// "axbxcy" the second star has to run over "bxc" to reach the final y; with a z behind it, nothing
// in the pattern takes the last character.
TEST(ConsolePatterns, StarMatchesAnyRun) {
    struct Case {
        const char *pattern, *text;
        int caseSensitive;
        bool match;
    } cases[] = {
        {"", "", 0, true},
        {"", "a", 0, false},
        {"*", "", 0, true},
        {"*", "/any/name", 0, true},
        {"a*c", "abc", 0, true},
        {"a*c", "ac", 0, true},
        {"a**c", "abbbc", 0, true},
        {"a*c", "abd", 0, false},
        {"abc", "abcd", 0, false},
        {"abc*", "ab", 0, false},
        {"*x*y", "axbxcy", 0, true},
        {"*x*y", "axbxcyz", 0, false},
        {"/ORA*", "/ora/db1", 0, true},
        {"/ORA*", "/ora/db1", 1, false},
        {"/ora*", "/ora/db1", 1, true},
        {"?", "?", 0, true},  // no other wildcard
        {"?", "a", 0, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.match, patternMatch(c.pattern, c.text, c.caseSensitive))
            << c.pattern << " ~ " << c.text;
    EXPECT_FALSE(patternMatch(nullptr, "a", 0));
    EXPECT_FALSE(patternMatch("a", nullptr, 0));
    // Many stars against a long text that fails at its end: no blow-up.
    std::string text(4000, 'a');
    // A matcher that retries every split between the stars would not finish in reasonable time.
    // There is no time limit here, so such a change shows as a hanging test and not as a failed
    // expectation.
    EXPECT_FALSE(patternMatch("*a*a*a*a*a*a*a*a*a*a*b", text.c_str(), 0));
}

// The width counts bytes: é takes two, so "aé" fills a width of 3 exactly, while at 2 only the a
// fits and a blank fills the remaining byte. A null text is treated like an empty one.
TEST(ConsoleFields, WholeCharactersPaddedToTheWidth) {
    ASSERT_NE(nullptr, setlocale(LC_CTYPE, "C.UTF-8"));
    struct Case {
        const char *text;
        int width;
        const char *out;
    } cases[] = {
        {"abc", 5, "abc  "},           {"abcdef", 3, "abc"}, {"", 2, "  "}, {nullptr, 2, "  "},
        {"a\xc3\xa9", 2, "a "},  // é does not fit whole
        {"a\xc3\xa9", 3, "a\xc3\xa9"},
    };
    for (const Case &c : cases) {
        char out[16];
        // With x in every byte, missing padding or a missing end of string shows up in the
        // comparison.
        memset(out, 'x', sizeof out);
        formatDisplayField(c.text, out, c.width);
        EXPECT_STREQ(c.out, out) << (c.text ? c.text : "(null)") << " in " << c.width;
    }
    setlocale(LC_CTYPE, "C");
}

// The low two bits of the first byte hold the mode: 0 when there is no lower case to restore, 2
// when all cased letters were lower, 1 for a mixture. Only mode 1 adds one bit per letter, so 17
// letters need 2 + 17 = 19 bits, which is three bytes. Even an empty text uses one byte for the
// mode.
TEST(ConsoleCase, BitsRecordTheCaseAndMixCaseRestoresIt) {
    ASSERT_NE(nullptr, setlocale(LC_CTYPE, "C.UTF-8"));
    struct Case {
        const char *text;
        const char *upper;
        unsigned mode;
        unsigned short bytes;
    } cases[] = {
        {"", "", 0, 1},
        {"123-/", "123-/", 0, 1},
        {"ABC", "ABC", 0, 1},
        {"abc", "ABC", 2, 1},
        {"a1b2", "A1B2", 2, 1},
        {"aBc", "ABC", 1, 1},
        {"Oracle Backup Piece", "ORACLE BACKUP PIECE", 1, 3},  // 17 letters from bit 2 on
        {"\xc3\xa9t\xc3\xa9", "\xc3\xa9T\xc3\xa9", 2, 1},      // é takes no bit and stays
    };
    for (const Case &c : cases) {
        char text[64];
        snprintf(text, sizeof text, "%s", c.text);
        unsigned char bits[16];
        // The filler ends in binary 10, so a first byte left unwritten would read as mode 2 and
        // fail the rows that expect 0 or 1.
        memset(bits, 0xee, sizeof bits);
        unsigned short used = 0;
        UpperCase(text, bits, &used);
        EXPECT_STREQ(c.upper, text) << c.text;
        EXPECT_EQ(c.mode, bits[0] & 3u) << c.text;
        EXPECT_EQ(c.bytes, used) << c.text;
        // MixCase works on the upper-cased text in place and has only the bits to tell it which
        // letters were lower.
        MixCase(text, bits);
        EXPECT_STREQ(c.text, text) << c.text;
    }
    // In mode 1 the bits follow the letters: a (lower), B, c (lower).
    char text[] = "aBc";
    unsigned char bits[4] = {};
    unsigned short used = 0;
    UpperCase(text, bits, &used);
    // A set bit means lower case: 1 + 4 + 16 = 21, with bit 3 clear for the B. The whole byte is
    // compared, so the unused bits above have to stay zero.
    EXPECT_EQ(1u | (1u << 2) | (1u << 4), bits[0]);
    setlocale(LC_CTYPE, "C");
}

// A slash means month first; a dash or a point means day first, or year first when four digits
// lead. Both separators have to be the same. Leading blanks are skipped and text behind the date
// is ignored, but it counts towards the ten characters: "1/02/2024x" passes with exactly ten.
TEST(ConsoleDates, FirstSeparatorDecidesTheOrder) {
    struct Case {
        const char *text;
        int rc;
        int year, month, day;
    } cases[] = {
        {"12/31/2024", 0, 2024, 12, 31},
        {"1/02/2024x", 0, 2024, 1, 2},
        {"31-12-2024 10:00:00", 0, 2024, 12, 31},
        {"31.12.2024", 0, 2024, 12, 31},
        {"2024-12-31", 0, 2024, 12, 31},
        {"2024.12.31 rest", 0, 2024, 12, 31},
        {"  07/04/1999", 0, 1999, 7, 4},
        {"1/2/2024", QELO_RC_DATE_TEXT, 0, 0, 0},  // shorter than ten characters
        {"2024/12/31", QELO_RC_DATE_TEXT, 0, 0, 0},
        {"20241231xx", QELO_RC_DATE_TEXT, 0, 0, 0},
        {"12//2024xx", QELO_RC_DATE_TEXT, 0, 0, 0},
        {"12/31-2024", QELO_RC_DATE_TEXT, 0, 0, 0},
        {"", QELO_RC_DATE_TEXT, 0, 0, 0},
    };
    for (const Case &c : cases) {
        nfDate d;
        // The filler proves that a refused text clears the date fields instead of leaving them as
        // they were.
        memset(&d, 0x55, sizeof d);
        EXPECT_EQ(c.rc, convertDateStringToNfDate(c.text, &d)) << c.text;
        EXPECT_EQ(c.rc ? 0 : c.year, GetTwo(d.year)) << c.text;
        EXPECT_EQ(c.rc ? 0 : c.month, d.mon) << c.text;
        EXPECT_EQ(c.rc ? 0 : c.day, d.day) << c.text;
        // A time behind the date is not taken over: "31-12-2024 10:00:00" still gives hour 0.
        EXPECT_EQ(0, d.hour + d.min + d.sec) << c.text;
    }
    nfDate d;
    EXPECT_EQ(QELO_RC_DATE_TEXT, convertDateStringToNfDate(nullptr, &d));
}

TEST_F(ConsoleText, HelpTopicFitsItsBufferOrLeavesItAlone) {
    // "KWU2622E " has nine characters and its end makes ten, so this buffer is filled to the last
    // byte.
    char out[10] = "untouched";
    EXPECT_EQ(out, nlsGetHelpTopic(out, sizeof out, 2622));
    EXPECT_STREQ("KWU2622E ", out);
    char keep[16] = "untouched";
    nlsGetHelpTopic(keep, sizeof keep, 9999);
    EXPECT_STREQ("untouched", keep);
    char full[200] = "";
    nlsGetHelpTopic(full, sizeof full, 2521, "/pw");
    // The extra argument is inserted into the message. Only its presence is checked, so the
    // wording around it may change.
    EXPECT_NE(nullptr, strstr(full, "/pw")) << full;
}

}  // namespace
