// DIfcTimeUtil: stopwatch on the monotonic clock.
#include "agents/common/DIfcTimeUtil.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

namespace {

// Measures the time between two marks, and also offers a sleep and local time stamps. startTimer
// and endTimer store clock readings in the object, and getElapsedMs subtracts them; the monotonic
// clock keeps changes of the system time out of the result. Clock and sleep routine are pointers
// shared by all objects, so setClock and setSleep act process-wide, and null restores the default.
int readMonotonic(ifcTimeVal_t *out) {
    struct timespec ts;
    if (clock_gettime(CLOCK_MONOTONIC, &ts) != 0) return 0;
    out->tv_sec = ts.tv_sec;
    out->tv_usec = ts.tv_nsec / 1000;
    return 1;
}

ifcClockRead_t stopwatchClock = readMonotonic;

void sleepNanos(unsigned int ms) {
    // 64-bit arithmetic: ms * 1000 microseconds overflows 32 bits past 71 minutes.
    struct timespec left;
    // nanosleep wants less than a full second in tv_nsec, so 2500 ms is split into 2 s and
    // 500000000 ns.
    left.tv_sec = ms / 1000;
    left.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
    // After a signal, left holds the time still to sleep, so the loop resumes with the remainder
    // instead of starting over.
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

ifcSleep_t sleeper = sleepNanos;

// A failed clock read leaves the mark as it was.
int markNow(ifcTimeVal_t &mark) {
    ifcTimeVal_t now;
    if (!stopwatchClock(&now)) return 0;
    mark = now;
    return 1;
}

}  // namespace

DIfcTimeUtil::DIfcTimeUtil() {
    m_start = ifcTimeVal_t{0, 0};
    m_end = ifcTimeVal_t{0, 0};
    m_elapsed = ifcTimeVal_t{0, 0};
}

void DIfcTimeUtil::setClock(ifcClockRead_t readClock) {
    stopwatchClock = readClock != nullptr ? readClock : readMonotonic;
}

// Gives 1, or 0 when the clock could not be read; the earlier start mark then still counts.
int DIfcTimeUtil::startTimer() {
    return markNow(m_start);
}

int DIfcTimeUtil::endTimer() {
    return markNow(m_end);
}

uint64_t DIfcTimeUtil::getElapsedMs() {
    int64_t sec = m_end.tv_sec - m_start.tv_sec;
    int64_t usec;
    if (m_end.tv_usec < m_start.tv_usec) {
        sec -= 1;
        // Borrows one second: from 5 s 900000 us to 7 s 100000 us gives 1 s 200000 us, hence 1200
        // ms.
        usec = m_end.tv_usec - m_start.tv_usec + 1000000;
    } else {
        usec = m_end.tv_usec - m_start.tv_usec;
    }
    // Marks read out of order must not turn into a huge unsigned count.
    if (sec < 0) {
        // Testing the seconds is enough, since the borrow makes them -1 even when both marks lie
        // in the same second.
        sec = 0;
        usec = 0;
    }
    m_elapsed.tv_sec = sec;
    m_elapsed.tv_usec = usec;
    return getMsFromCounter(m_elapsed);
}

double DIfcTimeUtil::getElapsedSec() {
    return static_cast<double>(getElapsedMs()) / 1000.0;
}

int DIfcTimeUtil::milliSleep(unsigned int ms) {
    sleeper(ms);
    return 1;
}

void DIfcTimeUtil::setSleep(ifcSleep_t sleep) {
    sleeper = sleep != nullptr ? sleep : sleepNanos;
}

uint64_t DIfcTimeUtil::getMsFromCounter(const ifcTimeVal_t &t) {
    // Microseconds short of a full millisecond are dropped: 1 s 1999 us gives 1001.
    return static_cast<uint64_t>(t.tv_sec) * 1000u + static_cast<uint64_t>(t.tv_usec / 1000);
}

int DIfcTimeUtil::getTimeStamp(IFC_TIMESTAMPFORMAT f, char *out) {
    if (out == nullptr) return -1;
    // out must have room for IFC_TIMESTAMP_SIZE bytes. It is emptied first, so a later failure
    // leaves an empty string.
    out[0] = '\0';
    time_t now = time(nullptr);
    struct tm lt;
    if (localtime_r(&now, &lt) == nullptr) return -1;
    // struct tm counts years from 1900 and months from 0.
    unsigned year = static_cast<unsigned>(lt.tm_year + 1900);
    unsigned mon = static_cast<unsigned>(lt.tm_mon + 1);
    unsigned day = static_cast<unsigned>(lt.tm_mday);
    unsigned hour = static_cast<unsigned>(lt.tm_hour);
    unsigned min = static_cast<unsigned>(lt.tm_min);
    unsigned sec = static_cast<unsigned>(lt.tm_sec);
    switch (f) {
        case IFC_TS_YEAR_HMS:
            // This layout has neither month nor day: 13:05:09 in 2024 becomes "2024130509".
            snprintf(out, IFC_TIMESTAMP_SIZE, "%04u%02u%02u%02u", year, hour, min, sec);
            return 0;
        case IFC_TS_DIGITS:
            snprintf(out, IFC_TIMESTAMP_SIZE, "%02u%02u%04u%02u%02u%02u", mon, day, year, hour, min,
                     sec);
            return 0;
        case IFC_TS_DATE_TIME:
            snprintf(out, IFC_TIMESTAMP_SIZE, "%02u/%02u/%04u %02u:%02u:%02u", mon, day, year, hour,
                     min, sec);
            return 0;
        case IFC_TS_TIME:
            snprintf(out, IFC_TIMESTAMP_SIZE, "%02u:%02u:%02u", hour, min, sec);
            return 0;
    }
    // An unknown layout is a caller's slip; it must not stop the host process.
    return -1;
}
