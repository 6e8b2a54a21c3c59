// Seconds timer, polling sleep and time-of-day intervals.
#include <gtest/gtest.h>

#include <unistd.h>

#include <vector>

#include "common/cu/cuDate.h"
#include "common/unx/dsTimer.h"

namespace {

// Checks the splitting of seconds, the restartable timer, the polling sleep and the time-of-day
// arithmetic. The timer cases move the start field back instead of waiting. The sleep cases pass
// record as the callback, which logs each phase in a Recorder and decides there whether to stop,
// so the order of phases can be compared afterwards.
TEST(DsFormatTime, SplitsWholeSeconds) {
    // Fractions are dropped and hours run past 24: 90061 is 25 * 3600 + 60 + 1.
    struct {
        double s;
        unsigned h, m, sec;
    } cases[] = {
        {3725.9, 1, 2, 5},
        {59.99, 0, 0, 59},
        {0, 0, 0, 0},
        {90061, 25, 1, 1},
    };
    for (auto &c : cases) {
        // No row expects a 9, so an output left unwritten shows up.
        unsigned h = 9, m = 9, s = 9;
        dsFormatTime(c.s, &h, &m, &s);
        EXPECT_EQ(c.h, h) << c.s;
        EXPECT_EQ(c.m, m) << c.s;
        EXPECT_EQ(c.sec, s) << c.s;
    }
}

TEST(DsTimer, ZeroDurationNeverPopsAndStoppedHasNothingLeft) {
    dsTimer_t *t = dsCreateTimer();
    ASSERT_NE(nullptr, t);
    dsStartTimer(t, 0);
    t->start -= 100;  // as if long ago
    EXPECT_EQ(0, dsHasTimerPopped(t));

    dsStartTimer(t, 10);
    // The margin below 10 allows for time passing between the two calls.
    EXPECT_GT(dsTimeRemaining(t), 8.0);
    t->start -= 11;
    EXPECT_EQ(0.0, dsTimeRemaining(t));
    EXPECT_EQ(1, dsHasTimerPopped(t));
    EXPECT_EQ(0, dsHasTimerPopped(t)) << "popping restarts the interval";
    dsStopTimer(t);
    EXPECT_EQ(0.0, dsTimeRemaining(t));
    dsDestroyTimer(t);
    dsDestroyTimer(nullptr);
    EXPECT_EQ(0.0, dsElapsedTime(nullptr));
}

struct Recorder {
    std::vector<short> phases;
    // The default -1 never equals the poll count, which starts at 0, so such a recorder lets the
    // time run out.
    int stopAtPoll = -1;  // poll number that answers stop
    int polls = 0;
};

int record(short phase, void *, void *arg) {
    Recorder *r = static_cast<Recorder *>(arg);
    r->phases.push_back(phase);
    // The count moves only in phase 1, because the phase is tested first.
    if (phase == 1 && r->polls++ == r->stopAtPoll) return ZPM_SLEEP_STOP;
    // Slows the loop down so that it does not log phases at full speed.
    if (phase == 5) usleep(50 * 1000);
    return 0;
}

TEST(ZpmSleep, CallbackStopsAtFirstPoll) {
    Recorder r;
    r.stopAtPoll = 0;
    EXPECT_EQ(0, zpmSleep(5, record, &r));
    EXPECT_EQ((std::vector<short>{0, 1, 3}), r.phases);
}

TEST(ZpmSleep, TimeRunsOut) {
    Recorder r;
    EXPECT_EQ(1, zpmSleep(1, record, &r));
    // One opening phase, three of the first round and two closing ones; with fewer the iterator
    // ranges below would be invalid.
    ASSERT_GE(r.phases.size(), 6u);
    EXPECT_EQ(0, r.phases.front());
    EXPECT_EQ((std::vector<short>{1, 2, 5}),
              std::vector<short>(r.phases.begin() + 1, r.phases.begin() + 4));
    EXPECT_EQ((std::vector<short>{2, 4}), std::vector<short>(r.phases.end() - 2, r.phases.end()));
}

TEST(SubTod, MicrosecondsAcrossMidnight) {
    struct timeval later = {10, 500}, earlier = {5, 700};
    // 5 seconds less 200 microseconds.
    EXPECT_DOUBLE_EQ(4999800.0, SubTod(&later, &earlier));
    struct timeval wrapped = {1, 0}, before = {86399, 0};
    // The later time is the smaller one, so a day is added: 1 + 86400 - 86399 gives 2 seconds. The
    // addition stays in the caller's structure, as the next check shows.
    EXPECT_DOUBLE_EQ(2000000.0, SubTod(&wrapped, &before));
    EXPECT_EQ(86401, wrapped.tv_sec);
}

TEST(DsTimerCalcElapsedTime, HoursMinutesSecondsSinceStart) {
    struct timeval start, now;
    GetTod(&start);
    // 3725 seconds are 1 hour, 2 minutes and 5 seconds.
    start.tv_sec -= 3725;
    nfDate d = {};
    dsTimerCalcElapsedTime(&d, &now, &start);
    EXPECT_EQ(1, d.hour);
    EXPECT_EQ(2, d.min);
    EXPECT_EQ(5, d.sec);
}

}  // namespace
