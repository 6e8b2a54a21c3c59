// DIfcTimeUtil: the stopwatch under every API call's status record.
//
// The start and end marks come from the monotonic clock, so a step of the
// wall clock (an operator or NTP setting the time back) can never make an
// elapsed time negative. Only getTimeStamp reads the local wall-clock time,
// because it formats a date for people.
#ifndef AGENTS_COMMON_DIFCTIMEUTIL_H
#define AGENTS_COMMON_DIFCTIMEUTIL_H

#include <stdint.h>

/* A point or span of time: whole seconds and the microseconds beyond them. */
struct ifcTimeVal_t {
    int64_t tv_sec;
    int64_t tv_usec; /* 0 .. 999999 */
};

/* Layouts of getTimeStamp. The fixed int type makes any other value one the
 * function can be handed and refuse. */
enum IFC_TIMESTAMPFORMAT : int {
    IFC_TS_YEAR_HMS = 0,  /* "%04u%02u%02u%02u": year, hour, minute, second */
    IFC_TS_DIGITS = 1,    /* "%02u%02u%04u%02u%02u%02u": month day year h m s */
    IFC_TS_DATE_TIME = 2, /* "%02u/%02u/%04u %02u:%02u:%02u" */
    IFC_TS_TIME = 3       /* "%02u:%02u:%02u" */
};

/* Reads the stopwatch clock into out; 1 on success, else 0. */
typedef int (*ifcClockRead_t)(ifcTimeVal_t *out);
/* Sleeps ms milliseconds. */
typedef void (*ifcSleep_t)(unsigned int ms);

/* Longest getTimeStamp text with its NUL. */
#define IFC_TIMESTAMP_SIZE 32

class DIfcTimeUtil {
public:
    DIfcTimeUtil();
    ~DIfcTimeUtil() {}

    /* Store the current monotonic time into m_start / m_end; 1 when the
     * clock could be read, else 0 (and the mark is left as it was). */
    int startTimer();
    int endTimer();

    /* Whole milliseconds from m_start to m_end, also stored into m_elapsed
     * as seconds and microseconds. An end before the start gives 0. */
    uint64_t getElapsedMs();
    /* getElapsedMs() / 1000.0 */
    double getElapsedSec();

    /* Sleep ms milliseconds; returns 1. */
    static int milliSleep(unsigned int ms);
    /* t.tv_sec * 1000 + t.tv_usec / 1000 */
    static uint64_t getMsFromCounter(const ifcTimeVal_t &t);
    /* Current local time in layout f into out (IFC_TIMESTAMP_SIZE bytes);
     * 0, or -1 with an empty text for a layout that does not exist. */
    static int getTimeStamp(IFC_TIMESTAMPFORMAT f, char *out);

    /* Replace the stopwatch clock (tests script call durations with it);
     * null restores the monotonic clock. Process-wide, unguarded. */
    static void setClock(ifcClockRead_t readClock);
    /* Replace milliSleep's sleep (tests let time pass on a scripted clock
     * with it); null restores the real sleep. Process-wide, unguarded. */
    static void setSleep(ifcSleep_t sleep);

    ifcTimeVal_t m_start;
    ifcTimeVal_t m_end;
    ifcTimeVal_t m_elapsed;
};

#endif
