// Process-wide date, time and number formats.
//
// The message system selects the codes at nlinit and at every catalogue
// restart (setDateFmt(code) and friends); the locale set-up (psEnvInit)
// writes the number separators too. Every date, time and number text of the
// process reads these globals without a lock: they are written only during
// start-up, under the callers' start-up lock or in a single-threaded
// utility.
#ifndef COMMON_CU_CUFORMATS_H
#define COMMON_CU_CUFORMATS_H

enum { FMT_STR_SIZE = 12, AMPM_STR_SIZE = 6 };

extern int date_fmt;                    /* date format code, 0 at start */
extern int time_fmt;                    /* time format code */
extern int number_fmt;                  /* number format code */
extern char date_fmt_str[FMT_STR_SIZE]; /* strftime text, "%m/%d/%Y" at start */
extern char time_fmt_str[FMT_STR_SIZE]; /* strftime text, "%H:%M:%S" at start */
extern char am_str[AMPM_STR_SIZE];      /* at most 5 characters */
extern char pm_str[AMPM_STR_SIZE];
extern char date_sep;      /* '/' at start */
extern char time_sep;      /* ':' at start */
extern char thousand_sep;  /* ',' at start */
extern char decimal_sep;   /* '.' at start */
extern char subsecond_sep; /* always the decimal separator */

/* Date codes: 0 locale, 1 %m/%d/%Y, 2 %d-%m-%Y, 3 %Y-%m-%d, 4 %d.%m.%Y,
 * 5 %Y.%m.%d, 6 %Y/%m/%d, 7 %d/%m/%Y; other codes keep the text. */
void setDateFmt();
void setDateFmt(int code);
/* Time codes: 0 locale, 1 %H:%M:%S, 2 %H,%M,%S, 3 %H.%M.%S,
 * 4 %I:%M:%S%p, 5 %p%I:%M:%S; other codes keep the text. */
void setTimeFmt();
void setTimeFmt(int code);
/* Number codes (thousands, decimal): 1 ",." 2 ",," 3 " ," 4 " ." 5 ".,"
 * 6 "',"; 0 and others the locale's. */
void setNumberFmt();
void setNumberFmt(int code);

/* Checks a locale strftime format; true and its first separator when usable. */
bool validateDateFmtStr(const char *format, char &separator);
bool validateTimeFmtStr(const char *format, char &separator);

#endif
