// The date range prompts with answers piped in, and their defaults under
// the date formats of the options.
#include "agents/oracle/utility/qeloSyncDates.h"

#include <gtest/gtest.h>
#include <string.h>
#include <time.h>

#include <string>

#include "agents/common/tests/console_catalogue_fixture.h"
#include "common/cu/cuByteOrder.h"
#include "common/cu/cuFormats.h"
#include "tests/support/Files.h"
#include "tests/support/StdioRedirect.h"

namespace {

using qelotest::count;

std::string today(const char *format) {
    time_t now = time(nullptr);
    struct tm tm;
    localtime_r(&now, &tm);
    char buf[32];
    strftime(buf, sizeof buf, format, &tm);
    return buf;
}

class DateRange : public ConsoleText {
protected:
    void SetUp() override {
        ConsoleText::SetUp();
        setDateFmt(1);
    }
    void TearDown() override {
        setDateFmt(1);
        ConsoleText::TearDown();
    }
    // The range for the answers, and what was printed.
    std::string ask(const std::string &answers, nfDate *from, nfDate *to) {
        memset(from, 0, sizeof *from);
        memset(to, 0, sizeof *to);
        return qelotest::withInput(answers, [&] { utGetDates(from, to); });
    }
    static std::string day(const nfDate &d) {
        char buf[16];
        snprintf(buf, sizeof buf, "%04u-%02u-%02u", GetTwo(d.year) % 10000u, d.mon % 100u,
                 d.day % 100u);
        return buf;
    }
};

TEST_F(DateRange, DefaultsFollowTheDateFormat) {
    const struct {
        int code;
        const char *from;
        const char *todayFormat;
    } cases[] = {
        {1, "01/01/1990", "%m/%d/%Y"}, {2, "01-01-1990", "%d-%m-%Y"}, {3, "1990-01-01", "%Y-%m-%d"},
        {4, "01.01.1990", "%d.%m.%Y"}, {6, "1990/01/01", "%Y/%m/%d"}, {7, "01/01/1990", "%d/%m/%Y"},
    };
    for (const auto &c : cases) {
        setDateFmt(c.code);
        char from[QELO_DEFAULT_DATE_SIZE], to[QELO_DEFAULT_DATE_SIZE];
        utGetDefaultDates(from, to);
        EXPECT_STREQ(c.from, from) << c.code;
        EXPECT_EQ(today(c.todayFormat), to) << c.code;
    }
}

TEST_F(DateRange, AnswersDefaultsAndRepeats) {
    nfDate from, to;
    std::string out = ask("\n\n", &from, &to);
    EXPECT_EQ("1990-01-01", day(from));
    EXPECT_EQ(today("%Y-%m-%d"), day(to));
    EXPECT_EQ(1u, count(out, "[01/01/1990]"));

    out = ask("02/01/2009\n03/15/2009\n", &from, &to);
    EXPECT_EQ("2009-02-01", day(from));
    EXPECT_EQ("2009-03-15", day(to));

    // Not a date: the same prompt again.
    out = ask("13/45/2009\nxyz\n02/01/2009\n\n", &from, &to);
    EXPECT_EQ(2u, count(out, "KWU2525E"));
    EXPECT_EQ(3u, count(out, "Enter the start date"));
    EXPECT_EQ("2009-02-01", day(from));

    // Characters after a date make it no date; blanks around it do not.
    out = ask("01/01/1990x\n02/01/2009 3\n02/01/2009/\n 02/01/2009 \n03/15/2009+\n\n", &from, &to);
    EXPECT_EQ(4u, count(out, "KWU2525E"));
    EXPECT_EQ("2009-02-01", day(from));
    EXPECT_EQ(today("%Y-%m-%d"), day(to));

    // A reversed range asks for both dates again.
    out = ask("03/15/2009\n02/01/2009\n\n\n", &from, &to);
    EXPECT_EQ(1u, count(out, "KWU2529E"));
    EXPECT_EQ(2u, count(out, "Enter the start date"));
    EXPECT_EQ("1990-01-01", day(from));

    // +0 carries the time of day, the default end date none: reversed.
    out = ask("+0\n\n\n\n", &from, &to);
    EXPECT_EQ(1u, count(out, "KWU2529E"));
    EXPECT_EQ("1990-01-01", day(from));

    // End of input takes the defaults.
    out = ask("", &from, &to);
    EXPECT_EQ("1990-01-01", day(from));
}

}  // namespace
