// Process-wide date, time and number formats and their selection.
#include "common/cu/cuFormats.h"

#include <langinfo.h>
#include <string.h>

// Holds the date, time and number formats that text routines read as globals, and switches them by
// numeric code. Each setter works from the code in its global, which the overload with an argument
// stores first, and rewrites the separators together with the format they belong to. Code 0 asks
// the locale through nl_langinfo, so the process locale has to be in place before the call. Date
// and time texts from there must pass a validator, and a fixed default replaces a refused one.
int date_fmt = 0;
int time_fmt = 0;
int number_fmt = 0;
char date_fmt_str[FMT_STR_SIZE] = "%m/%d/%Y";
char time_fmt_str[FMT_STR_SIZE] = "%H:%M:%S";
char am_str[AMPM_STR_SIZE] = "";
char pm_str[AMPM_STR_SIZE] = "";
char date_sep = '/';
char time_sep = ':';
char thousand_sep = ',';
char decimal_sep = '.';
char subsecond_sep = '.';

namespace {

// The longest text that fits beside its NUL: 11 characters, which "%I:%M:%S %p" uses up exactly.
const int kMaxFmtLen = FMT_STR_SIZE - 1;

void copyFmt(char *dst, const char *src) {
    strncpy(dst, src, FMT_STR_SIZE - 1);
    // strncpy writes no NUL when src has 11 or more characters, so the last byte is set by hand.
    dst[FMT_STR_SIZE - 1] = '\0';
}

void copyAmPm(char *dst, const char *src) {
    strncpy(dst, src ? src : "", AMPM_STR_SIZE - 1);
    dst[AMPM_STR_SIZE - 1] = '\0';
}

/* A separator between fields: one single-byte character that cannot start
 * a field. */
bool isSeparator(char c) {
    return c != '\0' && c != '%' && (unsigned char)c < 0x80;
}

struct DateCode {
    const char *format;
    char sep;
};
// The code is the index, so entries keep their place and new ones go at the end. sep must match
// the first separator in format, since setDateFmt copies both without comparing them.
const DateCode kDateCodes[] = {
    {nullptr, '/'}, /* 0: the locale's */
    {"%m/%d/%Y", '/'}, {"%d-%m-%Y", '-'}, {"%Y-%m-%d", '-'}, {"%d.%m.%Y", '.'},
    {"%Y.%m.%d", '.'}, {"%Y/%m/%d", '/'}, {"%d/%m/%Y", '/'},
};

struct TimeCode {
    const char *format;
    const char *am;
    const char *pm;
};
const TimeCode kTimeCodes[] = {
    {nullptr, "", ""}, /* 0: the locale's */
    {"%H:%M:%S", "", ""},       {"%H,%M,%S", "", ""},       {"%H.%M.%S", "", ""},
    {"%I:%M:%S%p", "AM", "PM"}, {"%p%I:%M:%S", "AM", "PM"},
};

struct NumberCode {
    char thousands;
    char decimal;
};
const NumberCode kNumberCodes[] = {
    {0, 0}, /* 0: the locale's */
    {',', '.'}, {',', ','}, {' ', ','}, {' ', '.'}, {'.', ','}, {'\'', ','},
};

template <typename T, size_t N>
constexpr int count(const T (&)[N]) {
    return (int)N;
}

}  // namespace

// Accepts one month, one day and one year field in any order with a single separator between them;
// "%d.%m.%Y" yields '.'. The output is written only on success, so a caller's preset survives a
// refusal.
bool validateDateFmtStr(const char *format, char &separator) {
    if (format == nullptr) return false;
    size_t len = strlen(format);
    if (len == 0 || len > (size_t)kMaxFmtLen) return false;

    int months = 0, days = 0, years = 0, fields = 0;
    char firstSep = '\0';
    const char *p = format;
    while (*p) {
        if (fields > 0) { /* one separator before each later field */
            if (!isSeparator(*p)) return false;
            if (firstSep == '\0') firstSep = *p;
            ++p;
        }
        // A trailing separator is caught here too: after "%d.%m.%Y." the last dot has been
        // consumed and the NUL stands where '%' is expected.
        if (*p != '%') return false;
        ++p;
        if (*p == 'E' || *p == 'O') ++p;
        switch (*p) {
            case 'm': ++months; break;
            case 'd': ++days; break;
            case 'Y':
            case 'y': ++years; break;
            default: return false;
        }
        ++p;
        if (++fields > 3) return false;
    }
    if (fields != 3 || months != 1 || days != 1 || years != 1) return false;
    separator = firstSep;
    return true;
}

// Needs one hour, one minute and one second field; an optional %p must come fourth and requires
// the 12-hour %I. Composite codes such as "%T" are refused, which sends setTimeFmt to its default.
bool validateTimeFmtStr(const char *format, char &separator) {
    if (format == nullptr) return false;
    size_t len = strlen(format);
    if (len == 0 || len > (size_t)kMaxFmtLen) return false;

    int hours = 0, minutes = 0, seconds = 0, ampm = 0, fields = 0;
    bool twelveHour = false;
    char firstSep = '\0';
    const char *p = format;
    while (*p) {
        if (fields > 0) {
            /* The AM/PM field may follow the seconds without a separator. */
            bool ampmNext = fields == 3 && p[0] == '%' && p[1] == 'p';
            if (!ampmNext) {
                if (!isSeparator(*p)) return false;
                if (firstSep == '\0') firstSep = *p;
                ++p;
            }
        }
        if (*p != '%') return false;
        ++p;
        if (*p == 'O') ++p;
        switch (*p) {
            case 'H': ++hours; break;
            case 'I':
                ++hours;
                twelveHour = true;
                break;
            case 'M': ++minutes; break;
            case 'S': ++seconds; break;
            case 'p':
                if (fields != 3 || p[-1] == 'O') return false;
                ++ampm;
                break;
            default: return false;
        }
        ++p;
        if (++fields > 4) return false;
    }
    if (hours != 1 || minutes != 1 || seconds != 1) return false;
    if (ampm == 1 && !twelveHour) return false;
    separator = firstSep;
    return true;
}

void setDateFmt() {
    if (date_fmt == 0) {
        const char *loc = nl_langinfo(D_FMT);
        char sep = '/';
        if (validateDateFmtStr(loc, sep)) {
            copyFmt(date_fmt_str, loc);
            date_sep = sep;
        } else {
            copyFmt(date_fmt_str, "%m/%d/%Y");
            date_sep = '/';
        }
    } else if (date_fmt > 0 && date_fmt < count(kDateCodes)) {
        copyFmt(date_fmt_str, kDateCodes[date_fmt].format);
        date_sep = kDateCodes[date_fmt].sep;
    } else {
        // A code outside the table keeps the current text. Index 2 is the separator behind a
        // two-character first field, as the '.' in "%d.%m.%Y".
        date_sep = date_fmt_str[2];
    }
}

void setDateFmt(int code) {
    date_fmt = code;
    setDateFmt();
}

void setTimeFmt() {
    // The fallback to "%H:%M:%S" below does not touch these two, so AM/PM texts of an earlier
    // choice have to go here.
    am_str[0] = '\0';
    pm_str[0] = '\0';
    if (time_fmt == 0) {
        const char *loc = nl_langinfo(T_FMT);
        char sep = ':';
        if (validateTimeFmtStr(loc, sep)) {
            copyFmt(time_fmt_str, loc);
            copyAmPm(am_str, nl_langinfo(AM_STR));
            copyAmPm(pm_str, nl_langinfo(PM_STR));
            time_sep = sep;
            // Leaves before the separator is taken from a fixed index: the validator has already
            // found it, even behind a field with a modifier.
            return;
        }
        copyFmt(time_fmt_str, "%H:%M:%S");
    } else if (time_fmt > 0 && time_fmt < count(kTimeCodes)) {
        copyFmt(time_fmt_str, kTimeCodes[time_fmt].format);
        copyAmPm(am_str, kTimeCodes[time_fmt].am);
        copyAmPm(pm_str, kTimeCodes[time_fmt].pm);
    }
    /* "%p%I:..." has its first separator behind the AM/PM field. */
    time_sep = time_fmt == 5 ? time_fmt_str[4] : time_fmt_str[2];
}

void setTimeFmt(int code) {
    time_fmt = code;
    setTimeFmt();
}

void setNumberFmt() {
    if (number_fmt > 0 && number_fmt < count(kNumberCodes)) {
        thousand_sep = kNumberCodes[number_fmt].thousands;
        decimal_sep = kNumberCodes[number_fmt].decimal;
    } else {
        const char *th = nl_langinfo(THOUSEP);
        const char *rx = nl_langinfo(RADIXCHAR);
        // An empty locale entry, such as THOUSEP in the C locale, gives the default character.
        thousand_sep = (th && *th) ? *th : ',';
        decimal_sep = (rx && *rx) ? *rx : '.';
    }
    subsecond_sep = decimal_sep;
}

void setNumberFmt(int code) {
    number_fmt = code;
    setNumberFmt();
}
