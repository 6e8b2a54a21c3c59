// Size and decimal texts in both separator layouts.
#include <gtest/gtest.h>
#include <stdint.h>

#include "agents/common/tests/console_catalogue_fixture.h"
#include "agents/common/utConsole.h"
#include "common/cu/cuFormats.h"

namespace {

// Formats sizes and decimals under several number formats and compares the exact text, padding
// included. A size is divided by 1024 for as long as it is 9999 or more: 5 GiB passes through
// 5242880 KB and stops at 5120 MB. The number format is state outside the formatter, so each case
// sets it before the call.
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
        setNumberFmt(1);
        formatSizeInBytesToString(c.bytes, out);
        EXPECT_STREQ(c.commaPoint, out) << c.bytes;
        setNumberFmt(5);
        formatSizeInBytesToString(c.bytes, out);
        EXPECT_STREQ(c.pointComma, out) << c.bytes;
    }
}

TEST_F(ConsoleText, SizeTextIsEmptyWithoutTheMessage) {
    // Ending the message service takes away the text the size is built from; the buffer must then
    // be emptied, not left as it was.
    nlterm();
    char out[QELO_SIZE_TEXT_SIZE] = "untouched";
    formatSizeInBytesToString(4096, out);
    EXPECT_STREQ("", out);
}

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

}  // namespace
