// The build's date text in the form ctime writes it, with a leading blank:
// " Mon Dec 21 09:43:55 2026". The build records its date ("Dec 21 2026")
// and time ("09:43:55"); the weekday is derived here, without the locale.
#include "common/commonlib/traceObject.h"

#include <stdio.h>
#include <string.h>

#include "qelo_build_config.h"

/* Days since 1970-01-01 of a civil date (proleptic Gregorian). */
static long daysFromCivil(long y, unsigned m, unsigned d) {
    y -= m <= 2;
    const long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = (unsigned)(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + (long)doe - 719468;
}

static void formatBuildDate(char *out, size_t size, const char *dateText, const char *timeText) {
    static const char months[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
    static const char *const days[] = {"Thu", "Fri", "Sat", "Sun", "Mon", "Tue", "Wed"};
    char mon[4] = "";
    unsigned day = 0;
    long year = 0;
    if (sscanf(dateText, "%3s %u %ld", mon, &day, &year) != 3 || strlen(mon) != 3) {
        snprintf(out, size, " %s %s", dateText, timeText);
        return;
    }
    const char *hit = strstr(months, mon);
    if (hit == NULL || (hit - months) % 3 != 0) {
        snprintf(out, size, " %s %s", dateText, timeText);
        return;
    }
    unsigned m = (unsigned)((hit - months) / 3) + 1;
    long n = daysFromCivil(year, m, day) % 7;
    if (n < 0) n += 7;
    snprintf(out, size, " %s %s %2u %s %ld", days[n], mon, day, timeText, year);
}

const char *trBuildDate(void) {
    static char text[64];
    static pthread_once_t once = PTHREAD_ONCE_INIT;
    pthread_once(&once, [] {
        formatBuildDate(text, sizeof text, QELO_BUILD_DATE_TEXT, QELO_BUILD_TIME_TEXT);
    });
    return text;
}
