// Dates written with separators, read by where the first separator stands.
#include <gtest/gtest.h>
#include <string.h>

#include "agents/common/utConsole.h"
#include "common/cu/cuByteOrder.h"
#include "common/cu/cuDate.h"
#include "common/cu/cuFormats.h"

namespace {

// Runs date texts through the converter and compares the fields of the result. A slash after the
// month means month first, a dash or point after two digits means day first, and after four digits
// year first. Both separators must agree, and text behind the date is ignored.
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
        // The fill pattern proves that the converter writes each field itself: a refused text must
        // leave zeros, and the time stays zero even where the text carries one.
        memset(&d, 0x55, sizeof d);
        EXPECT_EQ(c.rc, convertDateStringToNfDate(c.text, &d)) << c.text;
        EXPECT_EQ(c.rc ? 0 : c.year, GetTwo(d.year)) << c.text;
        EXPECT_EQ(c.rc ? 0 : c.month, d.mon) << c.text;
        EXPECT_EQ(c.rc ? 0 : c.day, d.day) << c.text;
        EXPECT_EQ(0, d.hour + d.min + d.sec) << c.text;
    }
    nfDate d;
    EXPECT_EQ(QELO_RC_DATE_TEXT, convertDateStringToNfDate(nullptr, &d));
}

}  // namespace
