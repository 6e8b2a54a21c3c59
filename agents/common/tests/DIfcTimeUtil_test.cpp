// The stopwatch on the monotonic clock: elapsed times from marks, the
// sleep, time stamps, and a clock read that fails.
#include <gtest/gtest.h>
#include <time.h>

#include <vector>

#include "agents/common/DIfcTimeUtil.h"
#include "agents/common/tests/api_scripted_clock.h"

namespace {

// Checks DIfcTimeUtil with marks written straight into m_start and m_end, and with marks read from
// a clock. With given marks the results are exact, so the arithmetic can be pinned to the
// microsecond; on the real clock the tests can just set bounds. Where an elapsed time is wanted,
// both marks have to be in place before a getter is called. The last test takes its readings from
// the scripted clock, where a read can be made to fail.
struct ElapsedCase {
    const char *label;
    ifcTimeVal_t start;
    ifcTimeVal_t end;
    uint64_t ms;
    ifcTimeVal_t elapsed;
};

TEST(ApiStopwatch, ElapsedTimeFromMarks) {
    const std::vector<ElapsedCase> cases = {
        {"same instant", tv(5, 0), tv(5, 0), 0, tv(0, 0)},
        {"borrow across a second boundary", tv(10, 900000), tv(11, 100000), 200, tv(0, 200000)},
        {"plain difference", tv(10, 100000), tv(12, 350999), 2250, tv(2, 250999)},
        {"sub-millisecond is cut", tv(3, 0), tv(3, 999), 0, tv(0, 999)},
        {"end before start is not a huge span", tv(100, 0), tv(40, 500000), 0, tv(0, 0)},
        {"end a microsecond before start", tv(7, 1), tv(7, 0), 0, tv(0, 0)},
    };
    for (const auto &c : cases) {
        DIfcTimeUtil w;
        w.m_start = c.start;
        w.m_end = c.end;
        // This call works out the difference and leaves it in m_elapsed, so it has to come before
        // the two checks below. In the borrow row, 11.100000 s less 10.900000 s gives 0 s and
        // 200000 us, which is 200 ms.
        EXPECT_EQ(w.getElapsedMs(), c.ms) << c.label;
        EXPECT_EQ(w.m_elapsed.tv_sec, c.elapsed.tv_sec) << c.label;
        EXPECT_EQ(w.m_elapsed.tv_usec, c.elapsed.tv_usec) << c.label;
        // Seconds come from the whole milliseconds: the plain difference is 2.250999 s but is
        // expected as 2.25.
        EXPECT_DOUBLE_EQ(w.getElapsedSec(), static_cast<double>(c.ms) / 1000.0) << c.label;
    }
}

TEST(ApiStopwatch, MarksComeFromTheMonotonicClock) {
    // A wall-clock mark would be decades of seconds away from the monotonic
    // reading, and would go backwards when the clock is set back.
    struct timespec before, after;
    DIfcTimeUtil w;
    clock_gettime(CLOCK_MONOTONIC, &before);
    ASSERT_EQ(w.startTimer(), 1);
    ASSERT_EQ(w.endTimer(), 1);
    clock_gettime(CLOCK_MONOTONIC, &after);
    // Whole seconds are enough here, since cutting the fractions off ordered readings keeps them
    // in order.
    EXPECT_GE(w.m_start.tv_sec, static_cast<int64_t>(before.tv_sec));
    EXPECT_LE(w.m_end.tv_sec, static_cast<int64_t>(after.tv_sec));
    EXPECT_LE(w.getElapsedMs(), 1000u);
}

TEST(ApiStopwatch, MilliSleepWaitsAtLeastTheTime) {
    DIfcTimeUtil w;
    w.startTimer();
    EXPECT_EQ(DIfcTimeUtil::milliSleep(30), 1);
    w.endTimer();
    EXPECT_GE(w.getElapsedMs(), 30u);
}

TEST(ApiStopwatch, TimeStampLayouts) {
    struct Case {
        IFC_TIMESTAMPFORMAT f;
        size_t len;
        const char *shape;  // d = digit, other characters literal
    };
    const std::vector<Case> cases = {
        {IFC_TS_YEAR_HMS, 10, "dddddddddd"},
        {IFC_TS_DIGITS, 14, "dddddddddddddd"},
        {IFC_TS_DATE_TIME, 19, "dd/dd/dddd dd:dd:dd"},
        {IFC_TS_TIME, 8, "dd:dd:dd"},
    };
    for (const auto &c : cases) {
        char out[IFC_TIMESTAMP_SIZE];
        ASSERT_EQ(DIfcTimeUtil::getTimeStamp(c.f, out), 0) << c.f;
        ASSERT_EQ(strlen(out), c.len) << out;
        for (size_t i = 0; i < c.len; ++i) {
            if (c.shape[i] == 'd')
                EXPECT_TRUE(isdigit(static_cast<unsigned char>(out[i]))) << out;
            else
                EXPECT_EQ(out[i], c.shape[i]) << out;
        }
    }
    // The old content shows that a refused format empties the buffer rather than leaving it alone.
    char out[IFC_TIMESTAMP_SIZE] = "x";
    EXPECT_EQ(DIfcTimeUtil::getTimeStamp(static_cast<IFC_TIMESTAMPFORMAT>(7), out), -1);
    EXPECT_STREQ(out, "");
}

TEST_F(ApiScriptedClock, FailedClockReadKeepsTheMark) {
    clock.script({tv(4, 0)});
    DIfcTimeUtil w;
    EXPECT_EQ(w.startTimer(), 1);
    // The script holds one reading, which startTimer used up, so this read fails.
    EXPECT_EQ(w.endTimer(), 0);
    EXPECT_EQ(w.m_start.tv_sec, 4);
    EXPECT_EQ(w.m_end.tv_sec, 0);
}

}  // namespace
