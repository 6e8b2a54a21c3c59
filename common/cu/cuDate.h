// Dates and times of the base library: the record types, the current time,
// day arithmetic, parsing in the configured formats and the date and time
// texts of messages, logs and traces.
//
// The texts follow the process-wide formats of cuFormats.h. Output texts of
// dateFmt/psDateFormat hold at most 15 bytes each (DATE_TEXT_SIZE);
// dateNfDateToString and friends need DATETIME_TEXT_SIZE bytes.
#ifndef COMMON_CU_CUDATE_H
#define COMMON_CU_CUDATE_H

#include <stdint.h>
#include <time.h>
#include <wchar.h>

/* nfDate, 7 bytes:
 *   OFFSET SIZE DESCRIPTION
 *   0      2    year, most significant byte first (SetTwo/GetTwo)
 *   2      1    month 1-12
 *   3      1    day 1-31
 *   4      1    hour 0-23
 *   5      1    minute 0-59
 *   6      1    second 0-59 */
struct nfDate {
    unsigned char year[2];
    unsigned char mon;
    unsigned char day;
    unsigned char hour;
    unsigned char min;
    unsigned char sec;
};
static_assert(sizeof(nfDate) == 7, "nfDate is a 7-byte record");

/* dsDate_t: the same fields with the year as a native 16-bit integer (the
 * layout of the server API's dates). */
struct __attribute__((packed)) dsDate_t {
    uint16_t year;
    unsigned char mon;
    unsigned char day;
    unsigned char hour;
    unsigned char min;
    unsigned char sec;
};
static_assert(sizeof(dsDate_t) == 7, "dsDate_t is a 7-byte record");

enum {
    DATE_TEXT_SIZE = 15,    /* one date or time text of dateFmt */
    DATETIME_TEXT_SIZE = 31 /* date, blank, time */
};

/* Results of the parsers. */
enum {
    DATE_PARSE_OK = 0,
    DATE_PARSE_BAD_FORMAT = 1, /* the time format cannot be used */
    DATE_PARSE_INVALID = 2     /* the text is no valid date or time */
};

/* File time stamps for psGetFileTimes. */
struct Attrib {
    time_t createTime;
    time_t modifyTime;
    time_t accessTime;
};

/* ---- current time ---- */
void dateLocal(nfDate *out);                        /* local time now */
void GetTimeOfDay(nfDate *out, long *microseconds); /* local time and microseconds */
void dateGmt(nfDate *out);                          /* universal time now */
void dateGmt(dsDate_t *out);
int psGetTimeOfDay(long *seconds, long *microseconds); /* gettimeofday; 0 or -1 */
/* localtime of *t; 3 January 1970 00:00 UTC (172800) when that fails. */
void psLocalTime(const long *t, struct tm &out);

/* ---- conversion ---- */
void dateConvert(const struct tm *in, nfDate *out);
void dateConvert(const char *yyyymmddhhmmss, nfDate *out); /* 14 digits */
struct tm dateNFDate2Tm(const nfDate *in);                 /* weekday/yday 0, isdst 1 */
void dateNfdateToDsdate(const nfDate *in, dsDate_t *out);
void dateDsdateToNfdate(const dsDate_t *in, nfDate *out);

/* ---- arithmetic and comparison ---- */
/* Day number: (year << 16) | day of the year (1 = 1 January); 0 for a bad month. */
uint32_t makeday(const nfDate *d);
/* Year, month and day of a day number (time of day not written). */
void makedate(uint32_t dayNumber, nfDate *out);
/* out = from plus days (negative allowed), time of day kept. 0, or 1 (out
 * untouched) when the result would leave the years 1 to 65535. */
int dateIncr(const nfDate *from, int days, nfDate *out);
/* Days from b to a; 0 when a is before b. */
int dateSub(const nfDate *a, const nfDate *b);
/* Negative, 0 or positive as a is before, equal to or after b. */
int dateCmp(const nfDate *a, const nfDate *b);

/* ---- parsing: DATE_PARSE_* ---- */
/* "+N" (N plain decimal digits) is today plus N days; anything else is a
 * date in the current date format. Only year, month and day are written
 * for a date text; "+N" also sets the time of day of now. */
int dateParse(const char *text, nfDate *out);
int timeParse(const char *text, nfDate *out); /* hour, minute, second only */
int strpDate(const char *text, const char *format, nfDate *out);
int strpTime(const char *text, const char *format, nfDate *out);

/* ---- texts ---- */
/* Date and time texts in the current formats; either output may be null.
 * Each output holds DATE_TEXT_SIZE bytes. A date text shorter than 9
 * characters is padded with two blanks. */
void dateFmt(const nfDate *d, char *dateText, char *timeText);
void dateFmt(const nfDate *d, wchar_t *dateText, wchar_t *timeText);
void psDateFormat(const nfDate *d, char *dateText, char *timeText);
void psDateFormat(const nfDate *d, wchar_t *dateText, wchar_t *timeText);
/* Date text, one blank, time text (DATETIME_TEXT_SIZE bytes). */
void dateNfDateToString(const nfDate *d, char *text);
void dateDsdateToString(const dsDate_t *d, char *text);
/* "HH:MM:SS" with the current time separator (9 bytes). */
void dateNfTimeToString(const nfDate *d, char *text);
void dateNfTimeToString(const nfDate *d, wchar_t *text);
void psDateTimeToString(time_t t, char *text); /* local time, as dateNfDateToString */
/* Each non-null output receives the text of one of the three stamps. */
void psGetFileTimes(const Attrib *attr, char *created, char *modified, char *accessed);

/* ---- special values ---- */
void dateSetMinusInfinite(nfDate *d); /* all seven bytes 0 */
void dateSetPlusInfinite(nfDate *d);  /* all 0, year 65535 */
/* True when the date parses in the current format and the time is valid. */
bool dateValidateDsDate(const dsDate_t *d);

#endif
