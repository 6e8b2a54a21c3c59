// Trace lines and diagnostics of the lock and thread code, read back from a
// trace file.
#include <gtest/gtest.h>

#include <pthread.h>
#include <stdlib.h>
#include <unistd.h>

#include <functional>
#include <ostream>
#include <string>

#include "common/commonlib/trace.h"
#include "common/thrd/pkMutex.h"
#include "common/thrd/psThread.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"

namespace {

// Runs a table of small actions against the lock and thread functions and checks whether a given
// text reaches the trace file. The fixture opens a new trace in a temporary directory for each
// row. The test body then switches on the row's class flag, runs the action, clears the flag and
// reads the file back. Rows with written set to false check for silence, so the comparison fails
// on an unwanted line as well as on a missing one.
struct TraceCase {
    const char *label;
    unsigned char *flag;  // class switched on for the case
    std::function<void()> action;
    const char *text;
    bool written;
};
void PrintTo(const TraceCase &c, std::ostream *os) {
    *os << c.label;
}

class ThrdTrace : public ::testing::TestWithParam<TraceCase> {
protected:
    void SetUp() override {
        ASSERT_EQ(new_TraceObject(ctUtlAppl, pthread_self(), nullptr, 0), 0);
        ASSERT_EQ(trBegin(dir_.file("trace.out").c_str(), 0), 0);
    }
    void TearDown() override { delete_TraceObject(); }
    std::string traceText() {
        // Closed before reading, so the text comes from a finished file; call this after the
        // action.
        trClose(0);
        return qelotest::readFile(dir_.file("trace.out"));
    }
    qelotest::TempDir dir_{"thrdtrace"};
};

TEST_P(ThrdTrace, WritesTheLineOnlyWhenDue) {
    const TraceCase &c = GetParam();
    *c.flag = 1;
    // The flag is a global shared by all rows, so it is on only around the action; left on, it
    // could make a later "not traced" row fail.
    c.action();
    *c.flag = 0;
    std::string text = traceText();
    EXPECT_EQ(text.find(c.text) != std::string::npos, c.written) << c.label << "\n" << text;
}

void errorCheckDoubleLock() {
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_ERRORCHECK);
    pthread_mutex_t m;
    psMutexInit(&m, &attr);
    psMutexLock(&m);
    // With the error-checking type the second lock fails instead of blocking the test forever. The
    // thread still holds the mutex just once, so one unlock is enough.
    psMutexLock(&m);
    psMutexUnlock(&m);
    psMutexDestroy(&m);
    pthread_mutexattr_destroy(&attr);
}

// The refused destroy has to leave the descriptor usable, because it is released and then
// destroyed for real.
void destroyOwnHeldMutex() {
    MutexDesc *md = pkCreateMutex();
    pkAcquireMutex(md);
    pkDestroyMutex(md);  // refused: the caller holds it
    pkReleaseMutex(md);
    pkDestroyMutex(md);
}

void askOwnershipOfFreeMutex() {
    MutexDesc *md = pkCreateMutex();
    // The answer is dropped; this row checks only the trace line.
    pkDoIhaveMutex(md);
    pkDestroyMutex(md);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ThrdTrace,
    ::testing::Values(TraceCase{"long delay announced", &TR_THREAD_STATUS,
                                [] { psThreadDelay(1000); }, "delaying for 1000 milliseconds.",
                                true},
                      TraceCase{"long delay wake-up", &TR_THREAD_STATUS,
                                [] { psThreadDelay(1000); }, "awakened.", true},
                      TraceCase{"short delay silent", &TR_THREAD_STATUS, [] { psThreadDelay(500); },
                                "delaying", false},
                      TraceCase{"deadlock traced", &TR_THREAD, errorCheckDoubleLock,
                                "psMutexLock : D E A D L O C K", true},
                      TraceCase{"deadlock not traced without the class", &TR_GENERAL,
                                errorCheckDoubleLock, "D E A D L O C K", false},
                      TraceCase{"refused destroy diagnosed", &TR_GENERAL, destroyOwnHeldMutex,
                                "Destroy Mutex failed: 16.", true},
                      TraceCase{"ownership query", &TR_THREAD, askOwnershipOfFreeMutex,
                                "Mutex held by no thread.", true}),
    [](const ::testing::TestParamInfo<TraceCase> &i) { return "case" + std::to_string(i.index); });

}  // namespace
