// Seconds timer, polling sleep and time-of-day intervals.
#ifndef COMMON_UNX_DSTIMER_H
#define COMMON_UNX_DSTIMER_H

#include <sys/time.h>
#include <time.h>

struct nfDate;

struct dsTimer_t {
    time_t start;    /* when started (or last popped) */
    double duration; /* seconds */
    int running;
};

dsTimer_t *dsCreateTimer();        /* started now, duration 0, not running; null without memory */
void dsDestroyTimer(dsTimer_t *t); /* null accepted */
void dsStartTimer(dsTimer_t *t, unsigned seconds);
void dsStopTimer(dsTimer_t *t);
double dsElapsedTime(dsTimer_t *t); /* seconds since start, 0 for null */
/* 1 when running with a positive duration that has elapsed (start reset). */
int dsHasTimerPopped(dsTimer_t *t);
double dsTimeRemaining(dsTimer_t *t); /* not below 0; 0 when null or stopped */
void dsFormatTime(double seconds, unsigned *hours, unsigned *minutes, unsigned *secs);

/* Polling sleep: phases 0 start, 1 poll (101 = stop), 2 after a poll or at
 * the end, 3 stopped, 4 time up, 5 between polls. 1 when the time ran out,
 * 0 when the callback stopped it. The callback does the waiting. */
typedef int (*zpmSleepCallback_t)(short phase, void *timer, void *arg);
enum { ZPM_SLEEP_STOP = 101 };
int zpmSleep(unsigned seconds, zpmSleepCallback_t callback, void *arg);

/* Elapsed time since start into the hour, minute and second of out. */
void dsTimerCalcElapsedTime(nfDate *out, struct timeval *now, struct timeval *start);
int GetTod(struct timeval *tv);
/* Microseconds from earlier to later; a later time before the earlier one
 * is taken as the next day (86400 s added to *later). */
double SubTod(struct timeval *later, struct timeval *earlier);

#endif
