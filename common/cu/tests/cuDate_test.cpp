// Dates: parsing under each format code, day arithmetic, comparison, texts.
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "common/cu/cuByteOrder.h"
#include "common/cu/cuDate.h"
#include "common/cu/cuFormats.h"
#include "tests/support/CaseName.h"

namespace {

// Exercises the date and time routines with tables of literal inputs and expected texts. Records
// are built field by field, passed to the routine under test and turned back into yyyy-mm-dd and
// hh:mm:ss strings, so a failure shows a readable value. The chosen formats and separators are
// process-wide state, so tests that depend on them select a code first instead of relying on what
// an earlier test left. Output records are often filled with odd values beforehand, which reveals
// fields that were wrongly written or wrongly left alone.
nfDate makeDate(int y, int m, int d, int hh = 0, int mm = 0, int ss = 0) {
    nfDate r;
    SetTwo(r.year, (uint16_t)y);
    r.mon = (unsigned char)m;
    r.day = (unsigned char)d;
    r.hour = (unsigned char)hh;
    r.min = (unsigned char)mm;
    r.sec = (unsigned char)ss;
    return r;
}

// GetTwo rebuilds the year from its two stored bytes; the padding to four digits makes year 7
// appear as 0007, which the untouched-output checks compare against.
std::string ymd(const nfDate &d) {
    char buf[32];
    snprintf(buf, sizeof buf, "%04d-%02d-%02d", GetTwo(d.year), d.mon, d.day);
    return buf;
}

std::string hms(const nfDate &d) {
    char buf[16];
    snprintf(buf, sizeof buf, "%02d:%02d:%02d", d.hour, d.min, d.sec);
    return buf;
}

struct ParseCase {
    const char *label;
    const char *text;
    int rc;
    const char *date;  // expected yyyy-mm-dd when rc is 0
};

// The fixture selects code 1 before each case because other tests change the process-wide format
// and separator.
class StrpDateUS : public ::testing::TestWithParam<ParseCase> {
protected:
    void SetUp() override { setDateFmt(1); }
};

TEST_P(StrpDateUS, ParsesOrRejects) {
    const ParseCase &c = GetParam();
    // The time is preset to 07:08:09 so that a parser clearing or overwriting it would be noticed.
    nfDate out = makeDate(1, 1, 1, 7, 8, 9);
    ASSERT_EQ(c.rc, strpDate(c.text, "%m/%d/%Y", &out)) << c.text;
    if (c.rc == DATE_PARSE_OK) {
        EXPECT_EQ(c.date, ymd(out));
        EXPECT_EQ("07:08:09", hms(out)) << "time of day must be left alone";
    }
}

// The leap rows cover the century rule: 1900 and 2100 divide by 100 but not by 400, so 29 February
// is refused, while 2000 accepts it. Two-digit years turn at 90: 89 becomes 2089 and 95 becomes
// 1995. A four-digit year has 1990 as its lower limit, so 1989 is refused.
INSTANTIATE_TEST_SUITE_P(
    Edges, StrpDateUS,
    ::testing::Values(
        ParseCase{"LeapDayOf2000", "2/29/2000", 0, "2000-02-29"},
        ParseCase{"NoLeapDayIn1900", "2/29/1900", 2, nullptr},
        ParseCase{"NoLeapDayIn2100", "2/29/2100", 2, nullptr},
        ParseCase{"LeapDayOf2024", "2/29/2024", 0, "2024-02-29"},
        ParseCase{"Month13", "13/1/2010", 2, nullptr}, ParseCase{"Month0", "0/1/2010", 2, nullptr},
        ParseCase{"April31", "4/31/2010", 2, nullptr}, ParseCase{"Day0", "1/0/2010", 2, nullptr},
        ParseCase{"TwoDigitYearBelow90", "1/1/89", 0, "2089-01-01"},
        ParseCase{"TwoDigitYear95", "1/1/95", 0, "1995-01-01"},
        ParseCase{"TwoDigitYear00", "1/1/00", 0, "2000-01-01"},
        ParseCase{"ThreeDigitYear", "1/1/150", 2, nullptr},
        ParseCase{"Year1989", "1/1/1989", 2, nullptr},
        ParseCase{"Year1990", "1/1/1990", 0, "1990-01-01"},
        ParseCase{"NegativeYear", "1/1/-5", 2, nullptr}, ParseCase{"TwoNumbers", "1/1", 2, nullptr},
        ParseCase{"WrongSeparator", "1-1-2010", 2, nullptr}, ParseCase{"Empty", "", 2, nullptr},
        ParseCase{"Words", "today", 2, nullptr}),
    qelotest::CaseName());

// One row per format code. Day 21 can't be a month, so a format that swapped day and month would
// fail to parse instead of giving another valid date.
struct CodeCase {
    int code;
    const char *format;
    char sep;
    const char *text;  // 21 December 2026 written in that format
};

class DateFormatCodes : public ::testing::TestWithParam<CodeCase> {};

// Checks a code in both directions: the literal text must parse to the date, and the date must be
// written as the same literal text, which then has to parse again.
TEST_P(DateFormatCodes, SelectFormatAndParseItsText) {
    const CodeCase &c = GetParam();
    setDateFmt(c.code);
    EXPECT_STREQ(c.format, date_fmt_str);
    EXPECT_EQ(c.sep, date_sep);

    nfDate out = makeDate(1, 1, 1);
    ASSERT_EQ(DATE_PARSE_OK, dateParse(c.text, &out)) << c.text;
    EXPECT_EQ("2026-12-21", ymd(out));

    // The text the format writes parses back to the same date.
    nfDate d = makeDate(2026, 12, 21, 10, 11, 12);
    // dateFmt fills a date and a time buffer; the time text is requested here but not compared.
    char dateText[DATE_TEXT_SIZE], timeText[DATE_TEXT_SIZE];
    dateFmt(&d, dateText, timeText);
    EXPECT_STREQ(c.text, dateText);
    nfDate back = makeDate(1, 1, 1);
    ASSERT_EQ(DATE_PARSE_OK, dateParse(dateText, &back));
    EXPECT_EQ("2026-12-21", ymd(back));
}

// The generator names the cases Code1 to Code7, which keeps the names unique and within the
// letters and digits GoogleTest accepts.
INSTANTIATE_TEST_SUITE_P(Codes, DateFormatCodes,
                         ::testing::Values(CodeCase{1, "%m/%d/%Y", '/', "12/21/2026"},
                                           CodeCase{2, "%d-%m-%Y", '-', "21-12-2026"},
                                           CodeCase{3, "%Y-%m-%d", '-', "2026-12-21"},
                                           CodeCase{4, "%d.%m.%Y", '.', "21.12.2026"},
                                           CodeCase{5, "%Y.%m.%d", '.', "2026.12.21"},
                                           CodeCase{6, "%Y/%m/%d", '/', "2026/12/21"},
                                           CodeCase{7, "%d/%m/%Y", '/', "21/12/2026"}),
                         [](const ::testing::TestParamInfo<CodeCase> &i) {
                             return "Code" + std::to_string(i.param.code);
                         });

// Code 0 takes the format from the locale, so the expected text has a two-digit year, unlike the
// formats of codes 1 to 7.
TEST(DateFormatCode, LocaleCodeUsesValidLocaleFormat) {
    // The C locale's date format is %m/%d/%y: valid, so it is taken.
    setDateFmt(0);
    EXPECT_STREQ("%m/%d/%y", date_fmt_str);
    EXPECT_EQ('/', date_sep);
}

// Code 4 is set first to give a known starting format. Code 42 must leave that text in place, and
// the separator is then its character at index 2, the dot after %d.
TEST(DateFormatCode, UnknownCodeKeepsFormatAndTakesItsThirdCharacter) {
    setDateFmt(4);
    setDateFmt(42);
    EXPECT_STREQ("%d.%m.%Y", date_fmt_str);
    EXPECT_EQ('.', date_sep);
}

// Both texts hold the same day, month and year, so only the separator can explain why the second
// is refused.
TEST(DateFormatCode, SeparatorOfTheFormatDecides) {
    setDateFmt(4);
    nfDate out = makeDate(1, 1, 1);
    EXPECT_EQ(DATE_PARSE_OK, dateParse("31.12.1999", &out));
    EXPECT_EQ("1999-12-31", ymd(out));
    EXPECT_EQ(DATE_PARSE_INVALID, dateParse("31/12/1999", &out));
}

// Shared by the date and the time validator tests; sep is 0 in refused rows and isn't compared
// there.
struct ValidateCase {
    const char *format;
    bool ok;
    char sep;
};

// The rows show the rule: day, month and year once each, one separator between them, and nothing
// before or after. %Ey and %Od count as the plain fields, %Y and %y together count as a repeated
// year, and a format with no separator is refused.
TEST(ValidateDateFmtStr, AcceptsOnlyThreeDateFields) {
    const ValidateCase cases[] = {
        {"%m/%d/%Y", true, '/'},   {"%d.%m.%y", true, '.'},
        {"%Ey-%m-%d", true, '-'},  {"%Od %Om %Y", true, ' '},
        {"%m/%d", false, 0},       {"%m/%m/%Y", false, 0},
        {"%m/%d/%Y/", false, 0},   {"%m//%d/%Y", false, 0},
        {"%a %b %e", false, 0},    {"", false, 0},
        {"%m/%d/%Y123", false, 0}, {"x%m/%d/%Y", false, 0},
        {"%Y/%d/%y", false, 0},    {"%m%d%Y", false, 0},
    };
    for (const ValidateCase &c : cases) {
        // Starts as a character that no row expects, so an accepted format must really store its
        // separator.
        char sep = '?';
        EXPECT_EQ(c.ok, validateDateFmtStr(c.format, sep)) << c.format;
        if (c.ok) {
            EXPECT_EQ(c.sep, sep) << c.format;
        }
    }
}

// %p is accepted only at the end and only with %I, directly or after a blank. The text %p%I:%M:%S
// is refused here although setTimeFmt selects it for code 5, so the built-in formats can't all be
// run through this validator. Shorthands such as %T and %r are refused too.
TEST(ValidateTimeFmtStr, AcceptsHourMinuteSecondAndAmPmAfterTwelveHour) {
    const ValidateCase cases[] = {
        {"%H:%M:%S", true, ':'},    {"%I:%M:%S%p", true, ':'},  {"%I:%M:%S %p", true, ':'},
        {"%OH.%OM.%OS", true, '.'}, {"%H:%M:%S%p", false, 0},   {"%p%I:%M:%S", false, 0},
        {"%r", false, 0},           {"%T", false, 0},           {"%H:%M", false, 0},
        {"%H:%H:%S", false, 0},     {"%I:%M:%S:%p:", false, 0},
    };
    for (const ValidateCase &c : cases) {
        char sep = '?';
        EXPECT_EQ(c.ok, validateTimeFmtStr(c.format, sep)) << c.format;
        if (c.ok) {
            EXPECT_EQ(c.sep, sep) << c.format;
        }
    }
}

// The first text has 11 characters and ends in a dot; the second has 12, with two blanks after
// each dot. Both must be refused.
TEST(DateFormatText, LongLocaleFormatFallsBackToUSFormat) {
    char sep = 0;
    EXPECT_FALSE(validateDateFmtStr("%d. %m. %Y.", sep));  // 11 characters is the most
    EXPECT_FALSE(validateDateFmtStr("%d.  %m.  %Y", sep));
}

TEST(DateFormatText, ShortDateTextIsPaddedWithTwoBlanks) {
    // Writes the format directly, bypassing setDateFmt, to get a two-digit year whose text has
    // only 8 characters; two blanks bring it to the 10 of a full date.
    strcpy(date_fmt_str, "%d.%m.%y");
    nfDate d = makeDate(2026, 12, 21, 9, 5, 7);
    char dateText[DATE_TEXT_SIZE], timeText[DATE_TEXT_SIZE];
    psDateFormat(&d, dateText, timeText);
    EXPECT_STREQ("21.12.26  ", dateText);
    // Replaces the hand-written format, and sets the time format that the combined text below
    // depends on.
    setDateFmt(1);
    setTimeFmt(1);
    // A null time buffer asks for the date alone; TimeFormatCodes does the reverse with a null
    // date buffer.
    psDateFormat(&d, dateText, nullptr);
    EXPECT_STREQ("12/21/2026", dateText);
    char both[DATETIME_TEXT_SIZE];
    dateNfDateToString(&d, both);
    EXPECT_STREQ("12/21/2026 09:05:07", both);
}

// am is the expected am_str: empty for the 24-hour codes, AM for the 12-hour ones.
struct TimeCodeCase {
    int code;
    const char *format;
    char sep;
    const char *am;
    const char *text;
};

// Hour 13 tells the two kinds of format apart: it stays 13 under codes 1 to 3 and becomes 01 with
// PM under codes 4 and 5, where the PM mark stands last or first.
TEST(TimeFormatCodes, EachCodeSelectsFormatSeparatorAndAmPm) {
    const TimeCodeCase cases[] = {
        {1, "%H:%M:%S", ':', "", "13:05:09"},       {2, "%H,%M,%S", ',', "", "13,05,09"},
        {3, "%H.%M.%S", '.', "", "13.05.09"},       {4, "%I:%M:%S%p", ':', "AM", "01:05:09PM"},
        {5, "%p%I:%M:%S", ':', "AM", "PM01:05:09"},
    };
    nfDate d = makeDate(2026, 1, 2, 13, 5, 9);
    for (const TimeCodeCase &c : cases) {
        setTimeFmt(c.code);
        EXPECT_STREQ(c.format, time_fmt_str) << c.code;
        EXPECT_EQ(c.sep, time_sep) << c.code;
        EXPECT_STREQ(c.am, am_str) << c.code;
        char timeText[DATE_TEXT_SIZE];
        psDateFormat(&d, nullptr, timeText);
        EXPECT_STREQ(c.text, timeText) << c.code;
    }
}

// code is handed to setTimeFmt before parsing; time is expected only when rc is 0.
struct TimeParseCase {
    const char *label;
    int code;
    const char *text;
    int rc;
    const char *time;
};

// Missing minutes and seconds count as zero, so 13 and 13: both give 13:00:00. With AM or PM the
// hour must be 1 to 12: 12:00:00 pm stays 12, 12:30:00AM becomes 00:30, and 01:05:09PM becomes
// 13:05:09. The AM or PM mark is required under code 4 and refused under code 1.
TEST(StrpTime, TwentyFourAndTwelveHourTexts) {
    const TimeParseCase cases[] = {
        {"full", 1, "13:05:09", 0, "13:05:09"},
        {"hourOnly", 1, "13", 0, "13:00:00"},
        {"hourMinute", 1, "13:05", 0, "13:05:00"},
        {"trailingSeparator", 1, "13:", 0, "13:00:00"},
        {"hour24", 1, "24:00:00", 2, nullptr},
        {"minute60", 1, "10:60:00", 2, nullptr},
        {"amPmIn24Hour", 1, "10:00:00 PM", 2, nullptr},
        {"trailingWord", 1, "10:00 x", 2, nullptr},
        {"pm", 4, "01:05:09PM", 0, "13:05:09"},
        {"pmLowerCaseBlank", 4, "12:00:00 pm", 0, "12:00:00"},
        {"midnight", 4, "12:30:00AM", 0, "00:30:00"},
        {"hour13WithPm", 4, "13:00:00PM", 2, nullptr},
        {"hour0WithAm", 4, "0:00:00AM", 2, nullptr},
        {"missingAmPm", 4, "01:05:09", 2, nullptr},
        {"wrongAmPm", 4, "01:05:09XM", 2, nullptr},
    };
    for (const TimeParseCase &c : cases) {
        setTimeFmt(c.code);
        // The time starts at 01:01:01, so a minute or second omitted from the text must be set to
        // zero, not just left alone. The date must survive the parse.
        nfDate out = makeDate(2001, 2, 3, 1, 1, 1);
        ASSERT_EQ(c.rc, timeParse(c.text, &out)) << c.label;
        if (c.rc == 0) {
            EXPECT_EQ(c.time, hms(out)) << c.label;
            EXPECT_EQ("2001-02-03", ymd(out)) << c.label;
        }
    }
}

TEST(StrpTime, FormatMixingHourKindsAndAmPmIsUnusable) {
    nfDate out = makeDate(2001, 2, 3);
    EXPECT_EQ(DATE_PARSE_BAD_FORMAT, strpTime("10:00:00PM", "%H:%M:%S%p", &out));
    EXPECT_EQ(DATE_PARSE_BAD_FORMAT, strpTime("10:00:00", "%I:%M:%S", &out));
}

// to is null where rc is 1, since no result date exists then.
struct IncrCase {
    const char *label;
    nfDate from;
    int days;
    int rc;
    const char *to;
};

// Starting at 23:59:58 shows that whole days are added without touching the time. Example: 10
// January 2024 less 20 days goes back 10 days to 31 December and 10 more to 21 December 2023. The
// 3653 days are ten years of 365 plus the leap days of 2000, 2004 and 2008. Results before year 1
// or after 65535, the largest year two bytes hold, are refused.
TEST(DateIncr, RealDayArithmeticInBothDirections) {
    const IncrCase cases[] = {
        {"intoNextYear", makeDate(2025, 12, 31, 23, 59, 58), 1, 0, "2026-01-01"},
        {"backToLeapDay", makeDate(2024, 3, 1, 23, 59, 58), -1, 0, "2024-02-29"},
        {"backToFeb28", makeDate(2023, 3, 1, 23, 59, 58), -1, 0, "2023-02-28"},
        {"backOverYearStart", makeDate(2024, 1, 10, 23, 59, 58), -20, 0, "2023-12-21"},
        {"backTenYears", makeDate(2010, 1, 1, 23, 59, 58), -3653, 0, "2000-01-01"},
        {"backFromEpoch", makeDate(1970, 1, 1, 23, 59, 58), -25000, 0, "1901-07-22"},
        {"wholeLeapYear", makeDate(2024, 1, 1, 23, 59, 58), 366, 0, "2025-01-01"},
        {"farForward", makeDate(2000, 1, 1, 23, 59, 58), 100000, 0, "2273-10-16"},
        {"zero", makeDate(2000, 2, 29, 23, 59, 58), 0, 0, "2000-02-29"},
        {"beforeYear1", makeDate(1, 1, 1, 23, 59, 58), -1, 1, nullptr},
        {"afterYear65535", makeDate(65535, 12, 31, 23, 59, 58), 1, 1, nullptr},
        {"badMonth", makeDate(2000, 13, 1, 23, 59, 58), 1, 1, nullptr},
    };
    for (const IncrCase &c : cases) {
        // A recognisable record, so that the failure branch can prove nothing was stored.
        nfDate out = makeDate(7, 7, 7, 7, 7, 7);
        ASSERT_EQ(c.rc, dateIncr(&c.from, c.days, &out)) << c.label;
        if (c.rc == 0) {
            EXPECT_EQ(c.to, ymd(out)) << c.label;
            EXPECT_EQ("23:59:58", hms(out)) << c.label;
        } else {
            EXPECT_EQ("0007-07-07", ymd(out)) << c.label << ": output must stay untouched";
        }
    }
}

// The clock is read before and after the parse. If midnight falls between the readings, the result
// may match either day, so both are accepted.
TEST(DateParse, PlusDaysCountsFromToday) {
    for (int days : {0, 1, 3650}) {
        nfDate before, after, out;
        dateLocal(&before);
        ASSERT_EQ(DATE_PARSE_OK, dateParse(("+" + std::to_string(days)).c_str(), &out));
        dateLocal(&after);  // midnight may pass in between
        nfDate fromBefore, fromAfter;
        ASSERT_EQ(0, dateIncr(&before, days, &fromBefore));
        ASSERT_EQ(0, dateIncr(&after, days, &fromAfter));
        EXPECT_TRUE(ymd(out) == ymd(fromBefore) || ymd(out) == ymd(fromAfter)) << days;
    }
}

// The two long numbers consist of digits only but are out of range: 99999999 days is over 270,000
// years, far past year 65535, and the 20-digit number doesn't even fit 64 bits.
TEST(DateParse, PlusOnlyWithPlainDigits) {
    const char *bad[] = {"+",    "+-5",   "+ 5",       "+5x",
                         "+abc", "+0x10", "+99999999", "+99999999999999999999"};
    for (const char *text : bad) {
        nfDate out = makeDate(7, 7, 7);
        EXPECT_EQ(DATE_PARSE_INVALID, dateParse(text, &out)) << text;
        EXPECT_EQ("0007-07-07", ymd(out)) << text;
    }
}

// February 2004 gives 29 as a leap month. An earlier date minus a later one gives 0, not a
// negative count. From 1900 to 2100 there are 200 * 365 = 73000 days plus 49 leap days.
TEST(DateSub, DaysBetweenDates) {
    struct {
        nfDate a, b;
        int days;
    } cases[] = {
        {makeDate(2004, 3, 1), makeDate(2004, 2, 1), 29},
        {makeDate(2005, 1, 1), makeDate(2004, 12, 31), 1},
        {makeDate(2004, 12, 31), makeDate(2005, 1, 1), 0},
        {makeDate(2100, 1, 1), makeDate(1900, 1, 1), 73049},  // more than 16 bits hold
    };
    for (auto &c : cases) EXPECT_EQ(c.days, dateSub(&c.a, &c.b)) << ymd(c.a) << " - " << ymd(c.b);
}

TEST(DateCmp, YearThenRemainingFields) {
    nfDate a = makeDate(2010, 1, 1, 0, 0, 0), b = makeDate(2010, 1, 1, 0, 0, 1);
    EXPECT_LT(dateCmp(&a, &b), 0);
    EXPECT_GT(dateCmp(&b, &a), 0);
    EXPECT_EQ(0, dateCmp(&a, &a));
    // 255 is stored as 00 FF and 256 as 01 00, so a comparison that began with the low byte would
    // order them wrongly.
    nfDate early = makeDate(255, 12, 31), late = makeDate(256, 1, 1);  // year bytes differ in order
    EXPECT_LT(dateCmp(&early, &late), 0);
}

// A day number holds the year in the upper 16 bits and the day of the year below: 1 March 2024 is
// 31 + 29 + 1 = 61. An invalid date gives 0. Going back, a day past the end of the year runs on
// into the next.
TEST(DayNumbers, MakedayAndMakedate) {
    nfDate d = makeDate(2024, 3, 1);
    EXPECT_EQ((2024u << 16) | 61u, makeday(&d));
    nfDate bad = makeDate(2024, 0, 1);
    EXPECT_EQ(0u, makeday(&bad));
    nfDate out = makeDate(1, 1, 1);
    makedate((2023u << 16) | 366u, &out);  // day 366 of a common year
    EXPECT_EQ("2024-01-01", ymd(out));
}

TEST(DateConversions, TextTmAndNativeRecords) {
    nfDate d;
    dateConvert("20261221093007", &d);
    EXPECT_EQ("2026-12-21", ymd(d));
    EXPECT_EQ("09:30:07", hms(d));

    struct tm tm = dateNFDate2Tm(&d);
    EXPECT_EQ(126, tm.tm_year);
    EXPECT_EQ(11, tm.tm_mon);
    // The flag is expected to be 1 even for a December date, so it doesn't follow the season.
    EXPECT_EQ(1, tm.tm_isdst);
    nfDate back;
    dateConvert(&tm, &back);
    // Both records started uninitialised and are compared byte by byte, so each conversion has to
    // fill the whole record.
    EXPECT_EQ(0, memcmp(&d, &back, sizeof d));

    dsDate_t ds;
    dateNfdateToDsdate(&d, &ds);
    EXPECT_EQ(2026, ds.year);
    nfDate again;
    dateDsdateToNfdate(&ds, &again);
    EXPECT_EQ(0, memcmp(&d, &again, sizeof d));
}

// The date is held to the limits of parsed text, so 1985 fails just as 1989 does in StrpDateUS.
// Hour 24 fails on the time.
TEST(DateValidate, DsDateMustParseAndHaveValidTime) {
    setDateFmt(1);
    dsDate_t ok = {2026, 12, 21, 23, 59, 59};
    dsDate_t hour24 = {2026, 12, 21, 24, 0, 0};
    dsDate_t year1985 = {1985, 1, 1, 0, 0, 0};
    EXPECT_TRUE(dateValidateDsDate(&ok));
    EXPECT_FALSE(dateValidateDsDate(&hour24));
    EXPECT_FALSE(dateValidateDsDate(&year1985));
}

// Neither extreme is a calendar date: the lower is all zeros, the upper pairs year 65535 with
// month 0. Code that needs a real month must handle them first.
TEST(DateSpecialValues, Infinities) {
    nfDate d = makeDate(2000, 1, 1, 1, 1, 1);
    dateSetMinusInfinite(&d);
    EXPECT_EQ("0000-00-00", ymd(d));
    dateSetPlusInfinite(&d);
    EXPECT_EQ(65535, GetTwo(d.year));
    EXPECT_EQ(0, d.mon);
}

TEST(LocalTime, FallsBackToThirdOfJanuary1970) {
    // The largest 64-bit count of seconds lies in a year too big for tm_year, so the conversion
    // can't succeed.
    long impossible = 0x7fffffffffffffffL;
    struct tm tm;
    psLocalTime(&impossible, tm);
    // Two days of 86400 seconds. The expected value also goes through localtime_r because the
    // local date depends on the time zone.
    time_t fallback = 172800;
    struct tm expect;
    localtime_r(&fallback, &expect);
    EXPECT_EQ(expect.tm_year, tm.tm_year);
    EXPECT_EQ(expect.tm_yday, tm.tm_yday);
}

TEST(TimeText, FixedLayoutWithTimeSeparator) {
    setTimeFmt(3);
    nfDate d = makeDate(2026, 1, 1, 7, 8, 9);
    // Eight characters plus the NUL, the exact size of the fixed layout.
    char text[9];
    dateNfTimeToString(&d, text);
    EXPECT_STREQ("07.08.09", text);
    wchar_t wide[9];
    dateNfTimeToString(&d, wide);
    EXPECT_STREQ(L"07.08.09", wide);
}

}  // namespace
