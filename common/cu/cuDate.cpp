// Dates and times: current time, day arithmetic, parsing and texts.
#include "common/cu/cuDate.h"

#include <ctype.h>
#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/time.h>

#include "common/cu/cuByteOrder.h"
#include "common/cu/cuFormats.h"

namespace {

/* 3 January 1970 00:00 UTC: used when the system cannot convert a time. */
const time_t kFallbackTime = 172800;

/* Days before each month and the year's total; row 1 for leap years. */
const uint16_t sofar[2][13] = {
    {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365},
    {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366},
};

// The result doubles as the row index into sofar, so it must be exactly 0 or 1. 1900 gives 0, 2000
// gives 1.
int isLeap(long y) {
    return ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0) ? 1 : 0;
}

int yearLength(long y) {
    return sofar[isLeap(y)][12];
}

// m must be 1 to 12. February 2024 is 60 - 31 = 29.
int monthLength(long y, int m) {
    return sofar[isLeap(y)][m] - sofar[isLeap(y)][m - 1];
}

/* Proleptic Gregorian day count relative to 1 March of year 0. */
long daysFromCivil(long y, int m, int d) {
    // January and February count as the end of the previous year, which puts the leap day last and
    // keeps the month formula free of leap cases.
    y -= m <= 2;
    // Rounds down for negative years too, so that yoe stays within 0 to 399.
    long era = (y >= 0 ? y : y - 399) / 400;
    long yoe = y - era * 400;
    // March is month 0 here; from there, month lengths repeat every five months, 153 days in
    // total. 1 March 2000 gives doy 0, era 5 and the result 5 * 146097 = 730485.
    long doy = (153L * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe;
}

// Inverse of daysFromCivil: 730485 gives era 5 and doe 0, hence 1 March 2000.
void civilFromDays(long z, long &y, int &m, int &d) {
    long era = (z >= 0 ? z : z - 146096) / 146097;
    long doe = z - era * 146097;
    // Takes the leap days out of doe before dividing by 365, which gives the year within the
    // 400-year era, 0 to 399.
    long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    long mp = (5 * doy + 2) / 153;
    d = (int)(doy - (153 * mp + 2) / 5 + 1);
    // mp counts from March, so 10 and 11 are January and February. They belong to the next
    // calendar year, which the last line adds.
    m = (int)(mp < 10 ? mp + 3 : mp - 9);
    y = yoe + era * 400 + (m <= 2);
}

int yearOf(const nfDate *d) {
    return GetTwo(d->year);
}

// Leaves the time of day in out untouched; strpDate and dateIncr rely on this.
void setDateFields(nfDate *out, long y, int m, int d) {
    SetTwo(out->year, (uint16_t)y);
    out->mon = (unsigned char)m;
    out->day = (unsigned char)d;
}

/* Positions (1-based, 0 = absent) of the fields of a strftime format. */
struct FieldOrder {
    int year = 0, month = 0, day = 0;
    int hour = 0, minute = 0, second = 0;
    bool hour12 = false, hour24 = false, ampm = false;
};

/* The conversion letter of the next field at or after p, past an E or O
 * modifier; NULL when the format has no further field. */
const char *nextConversion(const char *p) {
    for (; *p; ++p) {
        if (*p != '%') continue;
        ++p;
        if (*p == 'E' || *p == 'O') ++p;
        return *p ? p : nullptr;
    }
    return nullptr;
}

// Only the order of the conversions matters, not the text between them: "%m/%d/%Y" gives month 1,
// day 2, year 3. An unknown letter still takes up a position.
FieldOrder dateOrder(const char *format) {
    FieldOrder o;
    int field = 0;
    for (const char *p = format; field < 3 && (p = nextConversion(p)) != nullptr; ++p) {
        ++field;
        if (*p == 'Y' || *p == 'y')
            o.year = field;
        else if (*p == 'd')
            o.day = field;
        else if (*p == 'm')
            o.month = field;
    }
    return o;
}

/* Numeric fields are numbered in their order; the AM/PM text is not one of
 * them because the text always follows the numbers. */
FieldOrder timeOrder(const char *format) {
    FieldOrder o;
    int fields = 0, numeric = 0;
    // Four fields are allowed here because the AM/PM text may come along with the three numbers.
    for (const char *p = format; fields < 4 && (p = nextConversion(p)) != nullptr; ++p) {
        ++fields;
        switch (*p) {
            case 'H':
                o.hour = ++numeric;
                o.hour24 = true;
                break;
            case 'I':
                o.hour = ++numeric;
                o.hour12 = true;
                break;
            case 'M': o.minute = ++numeric; break;
            case 'S': o.second = ++numeric; break;
            case 'p': o.ampm = true; break;
            default: break;
        }
    }
    return o;
}

int valueAt(const long *values, int count, int position) {
    // A field missing from the format or not typed by the user reads as 0, so "10:30" has second
    // 0.
    return (position >= 1 && position <= count) ? (int)values[position - 1] : 0;
}

/* Reads a "%d"-style number: optional blanks, sign, digits. */
bool readNumber(const char *&p, long &value) {
    // Works on a copy, so p and value change only on success.
    const char *q = p;
    while (isspace((unsigned char)*q)) ++q;
    const char *start = q;
    if (*q == '+' || *q == '-') ++q;
    // strtol gives 0 when there are no digits, which would look like a typed zero.
    if (!isdigit((unsigned char)*q)) return false;
    errno = 0;
    char *end = nullptr;
    long v = strtol(start, &end, 10);
    // Keeping the value within int makes the cast in valueAt lossless.
    if (errno == ERANGE || v > INT_MAX || v < INT_MIN) return false;
    value = v;
    p = end;
    return true;
}

// Widens byte by byte without any character set conversion. The text is cut to size - 1 characters
// and terminated, so size must be at least 1.
void toWide(const char *in, wchar_t *out, size_t size) {
    size_t i = 0;
    for (; in[i] && i + 1 < size; ++i) out[i] = (wchar_t)(unsigned char)in[i];
    out[i] = L'\0';
}

}  // namespace

/* ---- current time ---- */

void psLocalTime(const long *t, struct tm &out) {
    time_t tt = (time_t)*t;
    // localtime_r fails when the year does not fit struct tm; the fallback still gives the caller
    // a filled structure.
    if (localtime_r(&tt, &out) == nullptr) {
        tt = kFallbackTime;
        localtime_r(&tt, &out);
    }
}

int psGetTimeOfDay(long *seconds, long *microseconds) {
    struct timeval tv;
    // On failure neither output is written; either pointer may be null.
    if (gettimeofday(&tv, nullptr) != 0) return -1;
    if (seconds) *seconds = (long)tv.tv_sec;
    if (microseconds) *microseconds = (long)tv.tv_usec;
    return 0;
}

void dateLocal(nfDate *out) {
    long now = (long)time(nullptr);
    struct tm tm;
    psLocalTime(&now, tm);
    dateConvert(&tm, out);
}

void GetTimeOfDay(nfDate *out, long *microseconds) {
    long sec = 0, usec = 0;
    // The fallback has whole seconds only, so the microseconds stay 0.
    if (psGetTimeOfDay(&sec, &usec) != 0) sec = (long)time(nullptr);
    struct tm tm;
    psLocalTime(&sec, tm);
    dateConvert(&tm, out);
    if (microseconds) *microseconds = usec;
}

static void gmtNow(struct tm &tm) {
    time_t now = time(nullptr);
    if (gmtime_r(&now, &tm) == nullptr) {
        now = kFallbackTime;
        gmtime_r(&now, &tm);
    }
}

void dateGmt(nfDate *out) {
    struct tm tm;
    gmtNow(tm);
    dateConvert(&tm, out);
}

void dateGmt(dsDate_t *out) {
    nfDate d;
    dateGmt(&d);
    dateNfdateToDsdate(&d, out);
}

/* ---- conversion ---- */

void dateConvert(const struct tm *in, nfDate *out) {
    // struct tm counts years from 1900 and months from 0; nfDate holds the plain numbers.
    SetTwo(out->year, (uint16_t)(in->tm_year + 1900));
    out->mon = (unsigned char)(in->tm_mon + 1);
    out->day = (unsigned char)in->tm_mday;
    out->hour = (unsigned char)in->tm_hour;
    out->min = (unsigned char)in->tm_min;
    out->sec = (unsigned char)in->tm_sec;
}

void dateConvert(const char *text, nfDate *out) {
    /* Fixed positions: YYYYMMDDhhmmss; a short text gives 0 for the rest. */
    char digits[15] = {0};
    // At most 14 of the 15 zeroed bytes are filled, so the copy is terminated for a longer text as
    // well.
    strncpy(digits, text, 14);
    auto field = [&](int at, int len) {
        char part[5] = {0};
        // A field starting behind the end stays empty and atoi makes it 0: "20240131" gives 31
        // January 2024, 00:00:00.
        if ((int)strlen(digits) > at) memcpy(part, digits + at, (size_t)len);
        return atoi(part);
    };
    SetTwo(out->year, (uint16_t)field(0, 4));
    out->mon = (unsigned char)field(4, 2);
    out->day = (unsigned char)field(6, 2);
    out->hour = (unsigned char)field(8, 2);
    out->min = (unsigned char)field(10, 2);
    out->sec = (unsigned char)field(12, 2);
}

// Weekday and day of year are 0 and the daylight saving flag is 1 whatever the date, so the result
// suits formats of plain date and time numbers only.
struct tm dateNFDate2Tm(const nfDate *in) {
    struct tm tm;
    memset(&tm, 0, sizeof tm);
    tm.tm_year = yearOf(in) - 1900;
    tm.tm_mon = in->mon - 1;
    tm.tm_mday = in->day;
    tm.tm_hour = in->hour;
    tm.tm_min = in->min;
    tm.tm_sec = in->sec;
    tm.tm_wday = 0;
    tm.tm_yday = 0;
    tm.tm_isdst = 1;
    return tm;
}

void dateNfdateToDsdate(const nfDate *in, dsDate_t *out) {
    out->year = GetTwo(in->year);
    out->mon = in->mon;
    out->day = in->day;
    out->hour = in->hour;
    out->min = in->min;
    out->sec = in->sec;
}

void dateDsdateToNfdate(const dsDate_t *in, nfDate *out) {
    SetTwo(out->year, in->year);
    out->mon = in->mon;
    out->day = in->day;
    out->hour = in->hour;
    out->min = in->min;
    out->sec = in->sec;
}

/* ---- arithmetic and comparison ---- */

uint32_t makeday(const nfDate *d) {
    // The result packs the year above the day of the year: 1 March 2024 is 2024 << 16 | 61. Values
    // compare in date order, but their difference is not a number of days. A bad month gives 0.
    if (d->mon < 1 || d->mon > 12) return 0;
    uint32_t y = (uint32_t)yearOf(d);
    return (y << 16) | (uint32_t)(sofar[isLeap(y)][d->mon - 1] + d->day);
}

void makedate(uint32_t dayNumber, nfDate *out) {
    long y = (long)(dayNumber >> 16);
    long d = (long)(dayNumber & 0xFFFF);
    // Accepts a day count beyond the year's end and carries it over: year 2023 with day 366
    // becomes 1 January 2024.
    while (d > yearLength(y)) {
        d -= yearLength(y);
        ++y;
    }
    int leap = isLeap(y);
    // Finds the first month whose end reaches d. In a leap year day 61 passes 31 and 60 and stops
    // at March, leaving 61 - 60 = 1.
    int m = 1;
    while (m < 12 && sofar[leap][m] < d) ++m;
    setDateFields(out, y, m, (int)(d - sofar[leap][m - 1]));
}

// Returns 0 on success and 1 on failure, when out is left unchanged. days may be negative, the
// time of day is copied, and out may be the same object as from.
int dateIncr(const nfDate *from, int days, nfDate *out) {
    if (from->mon < 1 || from->mon > 12) return 1;
    long z = daysFromCivil(yearOf(from), from->mon, from->day) + days;
    long y;
    int m, d;
    civilFromDays(z, y, m, d);
    // The year must fit the 16-bit field, so this is tested before out is written.
    if (y < 1 || y > 65535) return 1;
    *out = *from;
    setDateFields(out, y, m, d);
    return 0;
}

int dateSub(const nfDate *a, const nfDate *b) {
    // An earlier a gives 0, not a negative count.
    if (makeday(a) < makeday(b)) return 0;
    int ya = yearOf(a), yb = yearOf(b);
    int da = (int)(makeday(a) & 0xFFFF), db = (int)(makeday(b) & 0xFFFF);
    if (ya == yb) return da - db;
    int sum = da;
    // Adds the full years from b's up to a's. 1 March 2024 minus 31 December 2023 is 61 + 365 -
    // 365 = 61.
    for (int y = yb; y < ya; ++y) sum += yearLength(y);
    return sum - db;
}

int dateCmp(const nfDate *a, const nfDate *b) {
    int ya = yearOf(a), yb = yearOf(b);
    if (ya != yb) return ya < yb ? -1 : 1;
    // Compares month, day, hour, minute and second in one go, which needs them to stay adjacent
    // single bytes in this order. Only the sign of the result has meaning.
    return memcmp(&a->mon, &b->mon, 5);
}

/* ---- parsing ---- */

int strpDate(const char *text, const char *format, nfDate *out) {
    if (text == nullptr || format == nullptr) return DATE_PARSE_INVALID;
    FieldOrder o = dateOrder(format);

    long v[3] = {0, 0, 0};
    const char *p = text;
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            // The separator must follow the number directly, while blanks after it are skipped by
            // readNumber.
            if (*p != date_sep) return DATE_PARSE_INVALID;
            ++p;
        }
        if (!readNumber(p, v[i])) return DATE_PARSE_INVALID;
    }

    // A month or day that the format lacks reads as 0 and is refused below.
    long year = valueAt(v, 3, o.year);
    int month = valueAt(v, 3, o.month);
    int day = valueAt(v, 3, o.day);

    if (year < 0 || (year >= 100 && year < 1990) || year > 65535) return DATE_PARSE_INVALID;
    // Short years 0 to 89 become 2000 to 2089, and 90 to 99 become 1990 to 1999.
    if (year < 90)
        year += 2000;
    else if (year < 100)
        year += 1900;
    if (month < 1 || month > 12) return DATE_PARSE_INVALID;
    // Needs the completed year: 29 February 24 is accepted because it is tested as 2024.
    if (day < 1 || day > monthLength(year, month)) return DATE_PARSE_INVALID;

    setDateFields(out, year, month, day);
    return DATE_PARSE_OK;
}

int dateParse(const char *text, nfDate *out) {
    if (text == nullptr) return DATE_PARSE_INVALID;
    if (text[0] != '+') return strpDate(text, date_fmt_str, out);

    /* "+N": today plus N days; N is plain decimal digits. */
    const char *digits = text + 1;
    if (*digits == '\0') return DATE_PARSE_INVALID;
    // strtol alone would also take blanks, a second sign or trailing text.
    for (const char *p = digits; *p; ++p)
        if (!isdigit((unsigned char)*p)) return DATE_PARSE_INVALID;
    errno = 0;
    long n = strtol(digits, nullptr, 10);
    if (errno == ERANGE || n > INT_MAX) return DATE_PARSE_INVALID;

    nfDate today;
    dateLocal(&today);
    // dateIncr copies today's time of day into out, whereas the strpDate path leaves the time
    // fields as they were.
    return dateIncr(&today, (int)n, out) == 0 ? DATE_PARSE_OK : DATE_PARSE_INVALID;
}

int strpTime(const char *text, const char *format, nfDate *out) {
    if (text == nullptr || format == nullptr) return DATE_PARSE_INVALID;
    FieldOrder o = timeOrder(format);
    // A 24-hour format must not carry an AM/PM text and a 12-hour format needs one.
    if ((o.hour24 && o.ampm) || (o.hour12 && !o.ampm)) return DATE_PARSE_BAD_FORMAT;

    long v[3] = {0, 0, 0};
    int count = 0;
    const char *p = text;
    while (count < 3) {
        if (!readNumber(p, v[count])) break;
        ++count;
        // After "10:" the next readNumber fails and ends the loop with count 1, so the minute is
        // 0. A separator behind the third number is not consumed and fails later.
        if (count < 3 && *p == time_sep)
            ++p; /* a trailing separator is allowed */
        else
            break;
    }
    if (count == 0) return DATE_PARSE_INVALID;

    /* Behind the numbers: the AM/PM text in 12-hour formats, nothing else. */
    while (isspace((unsigned char)*p)) ++p;
    char suffix[6] = {0};
    size_t n = 0;
    while (p[n] && !isspace((unsigned char)p[n])) ++n;
    // Leaves room for the terminating zero: at most five bytes are copied.
    if (n >= sizeof suffix) return DATE_PARSE_INVALID;
    memcpy(suffix, p, n);
    const char *rest = p + n;
    while (isspace((unsigned char)*rest)) ++rest;
    if (*rest) return DATE_PARSE_INVALID;

    int hour = valueAt(v, count, o.hour);
    int minute = valueAt(v, count, o.minute);
    int second = valueAt(v, count, o.second);

    if (o.hour12) {
        // An empty am_str must not match, or a time typed without a suffix would count as AM.
        bool am = am_str[0] && strcasecmp(suffix, am_str) == 0;
        bool pm = pm_str[0] && strcasecmp(suffix, pm_str) == 0;
        if (!am && !pm) return DATE_PARSE_INVALID;
        if (hour < 1 || hour > 12 || minute < 0 || minute > 59 || second < 0 || second > 59)
            return DATE_PARSE_INVALID;
        // 1 PM becomes 13, 12 PM stays 12 and 12 AM becomes 0.
        if (pm && hour < 12) hour += 12;
        if (am && hour == 12) hour = 0;
    } else {
        if (suffix[0]) return DATE_PARSE_INVALID;
        if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
            return DATE_PARSE_INVALID;
    }
    // Written only after all checks, so a refused text leaves out unchanged; the date fields are
    // kept in either case.
    out->hour = (unsigned char)hour;
    out->min = (unsigned char)minute;
    out->sec = (unsigned char)second;
    return DATE_PARSE_OK;
}

int timeParse(const char *text, nfDate *out) {
    return strpTime(text, time_fmt_str, out);
}

/* ---- texts ---- */

void psDateFormat(const nfDate *d, char *dateText, char *timeText) {
    struct tm tm = dateNFDate2Tm(d);
    if (dateText) {
        // After a 0 from strftime the buffer contents are undefined, hence the explicit empty
        // text.
        if (strftime(dateText, DATE_TEXT_SIZE, date_fmt_str, &tm) == 0) dateText[0] = '\0';
        // Pads an eight-character date such as "01/31/24" to the ten characters of one with a
        // four-digit year.
        if (strlen(dateText) < 9) strcat(dateText, "  ");
    }
    if (timeText) {
        if (strftime(timeText, DATE_TEXT_SIZE, time_fmt_str, &tm) == 0) timeText[0] = '\0';
    }
}

void psDateFormat(const nfDate *d, wchar_t *dateText, wchar_t *timeText) {
    // Both texts are built in narrow form first; each wide buffer given must hold DATE_TEXT_SIZE
    // characters.
    char dt[DATE_TEXT_SIZE], tt[DATE_TEXT_SIZE];
    psDateFormat(d, dt, tt);
    if (dateText) toWide(dt, dateText, DATE_TEXT_SIZE);
    if (timeText) toWide(tt, timeText, DATE_TEXT_SIZE);
}

void dateFmt(const nfDate *d, char *dateText, char *timeText) {
    psDateFormat(d, dateText, timeText);
}

void dateFmt(const nfDate *d, wchar_t *dateText, wchar_t *timeText) {
    psDateFormat(d, dateText, timeText);
}

void dateNfDateToString(const nfDate *d, char *text) {
    char dt[DATE_TEXT_SIZE], tt[DATE_TEXT_SIZE];
    psDateFormat(d, dt, tt);
    snprintf(text, DATETIME_TEXT_SIZE, "%s %s", dt, tt);
}

void dateDsdateToString(const dsDate_t *d, char *text) {
    nfDate nf;
    dateDsdateToNfdate(d, &nf);
    dateNfDateToString(&nf, text);
}

void dateNfTimeToString(const nfDate *d, char *text) {
    // The remainders keep each number to two digits, so the text is eight characters plus the
    // terminator.
    snprintf(text, 9, "%2.2d%c%2.2d%c%2.2d", d->hour % 100, time_sep, d->min % 100, time_sep,
             d->sec % 100);
}

void dateNfTimeToString(const nfDate *d, wchar_t *text) {
    char narrow[9];
    dateNfTimeToString(d, narrow);
    toWide(narrow, text, sizeof narrow);
}

void psDateTimeToString(time_t t, char *text) {
    long lt = (long)t;
    struct tm tm;
    psLocalTime(&lt, tm);
    nfDate d;
    dateConvert(&tm, &d);
    dateNfDateToString(&d, text);
}

// Each text pointer may be null to skip that time; the others need DATETIME_TEXT_SIZE bytes.
void psGetFileTimes(const Attrib *attr, char *created, char *modified, char *accessed) {
    if (attr == nullptr) return;
    if (created) psDateTimeToString(attr->createTime, created);
    if (modified) psDateTimeToString(attr->modifyTime, modified);
    if (accessed) psDateTimeToString(attr->accessTime, accessed);
}

/* ---- special values ---- */

void dateSetMinusInfinite(nfDate *d) {
    // Year 0 sorts first in dateCmp. Month 0 makes makeday return 0, so neither infinite value can
    // be ordered through makeday or dateSub.
    memset(d, 0, sizeof *d);
}

void dateSetPlusInfinite(nfDate *d) {
    memset(d, 0, sizeof *d);
    SetTwo(d->year, 65535);
}

bool dateValidateDsDate(const dsDate_t *d) {
    nfDate nf;
    dateDsdateToNfdate(d, &nf);
    char text[DATE_TEXT_SIZE];
    psDateFormat(&nf, text, nullptr);
    nfDate parsed = nf;
    // Lets strpDate judge the date by reading back its own text: 31 April is refused by the month
    // length. Padding blanks do no harm, as strpDate ignores what follows the third number.
    if (strpDate(text, date_fmt_str, &parsed) != DATE_PARSE_OK) return false;
    // The date text carries no time, so the time fields need their own test.
    return d->hour < 24 && d->min < 60 && d->sec < 60;
}
