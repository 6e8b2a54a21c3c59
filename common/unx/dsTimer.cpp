// Seconds timer, polling sleep and time-of-day intervals.
#include "common/unx/dsTimer.h"

#include <stdlib.h>

#include "common/cu/cuDate.h"

namespace {
// Keeps a timer as a start time, a length and a running flag, and works out its state from the
// clock when asked, so nothing runs in the background. zpmSleep builds on it: it starts a timer
// and calls the callback in numbered phases until the timer pops or the callback stops it. The
// time-of-day functions work apart from the timer, on microsecond differences.
const double kMicros = 1000000.0;
const long kSecondsPerDay = 86400;
}  // namespace

dsTimer_t *dsCreateTimer() {
    dsTimer_t *t = (dsTimer_t *)malloc(sizeof(dsTimer_t));
    if (t == nullptr) return nullptr;
    t->start = time(nullptr);
    t->duration = 0;
    t->running = 0;
    return t;
}

void dsDestroyTimer(dsTimer_t *t) {
    free(t);
}

void dsStartTimer(dsTimer_t *t, unsigned seconds) {
    if (t == nullptr) return;
    t->start = time(nullptr);
    t->duration = seconds;
    t->running = 1;
}

void dsStopTimer(dsTimer_t *t) {
    if (t) t->running = 0;
}

double dsElapsedTime(dsTimer_t *t) {
    if (t == nullptr) return 0;
    return difftime(time(nullptr), t->start);
}

int dsHasTimerPopped(dsTimer_t *t) {
    // A length of 0 never pops, and a new timer stays silent until dsStartTimer.
    if (t == nullptr || !t->running || t->duration <= 0) return 0;
    if (dsElapsedTime(t) < t->duration) return 0;
    // Restarts the period from this check, so a running timer pops again after another full
    // duration.
    t->start = time(nullptr);
    return 1;
}

double dsTimeRemaining(dsTimer_t *t) {
    if (t == nullptr || !t->running) return 0;
    double left = t->duration - dsElapsedTime(t);
    return left > 0 ? left : 0;
}

void dsFormatTime(double seconds, unsigned *hours, unsigned *minutes, unsigned *secs) {
    // Drops the fraction and turns negatives into 0: 3725.9 becomes 3725, which gives 1 h, 2 min,
    // 5 s.
    unsigned n = seconds > 0 ? (unsigned)seconds : 0;
    if (hours) *hours = n / 3600;
    if (minutes) *minutes = (n % 3600) / 60;
    if (secs) *secs = n % 60;
}

int zpmSleep(unsigned seconds, zpmSleepCallback_t callback, void *arg) {
    if (callback == nullptr) return 1;
    dsTimer_t *t = dsCreateTimer();
    // Runs before the timer starts, so time spent in phase 0 is not part of the sleep.
    callback(0, t, arg);
    dsStartTimer(t, seconds);
    while (!dsHasTimerPopped(t)) {
        // Only the result of phase 1 is looked at.
        if (callback(1, t, arg) == ZPM_SLEEP_STOP) {
            callback(3, t, arg);
            dsDestroyTimer(t);
            return 0;
        }
        callback(2, t, arg);
        callback(5, t, arg);
    }
    callback(2, t, arg);
    callback(4, t, arg);
    dsDestroyTimer(t);
    return 1;
}

int GetTod(struct timeval *tv) {
    return gettimeofday(tv, nullptr);
}

double SubTod(struct timeval *later, struct timeval *earlier) {
    // With later at 10 s and earlier at 86390 s, later becomes 86410 and the result is 20 s.
    if (later->tv_sec < earlier->tv_sec) later->tv_sec += kSecondsPerDay;
    return (double)(later->tv_sec - earlier->tv_sec) * kMicros +
           (double)(later->tv_usec - earlier->tv_usec);
}

void dsTimerCalcElapsedTime(nfDate *out, struct timeval *now, struct timeval *start) {
    GetTod(now);
    unsigned h, m, s;
    dsFormatTime((double)(unsigned long)(SubTod(now, start) / kMicros), &h, &m, &s);
    out->hour = (unsigned char)h;
    out->min = (unsigned char)m;
    out->sec = (unsigned char)s;
}
