// Instrumentation of the thread functions: delays and condition waits are
// counted per thread as categories once the engine is configured, nothing
// is counted while it is not, and a category stack error suspends it.
#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <type_traits>

#include "common/commonlib/instrObject.h"
#include "common/thrd/pkCondition.h"
#include "common/thrd/psThread.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"

namespace {

static_assert(!std::is_copy_constructible<instrObject>::value &&
                  !std::is_copy_assignable<instrObject>::value,
              "a copy would close the report and free the thread records twice");

class InstrFixture : public ::testing::Test {
protected:
    // The engine is one process-wide object: every test starts from the
    // state of a process that never configured it.
    void SetUp() override {
        instrObj.resetForTests();
        report = dir + "/zpminstr.report.p" + std::to_string(getpid());
    }
    void TearDown() override { instrObj.resetForTests(); }
    // The statistics line of a category within the block of a thread.
    static std::string line(const std::string &text, uint32_t tid, const std::string &cat) {
        size_t block = text.find("Thread: " + std::to_string(tid) + " ");
        if (block == std::string::npos) return "";
        size_t next = text.find("Thread: ", block + 1);
        size_t at = text.find("\n" + cat + " ", block);
        if (at == std::string::npos || (next != std::string::npos && at > next)) return "";
        return text.substr(at + 1, text.find('\n', at + 1) - at - 1);
    }
    static unsigned uses(const std::string &statLine) {
        size_t tab = statLine.rfind('\t');
        return tab == std::string::npos ? 0 : static_cast<unsigned>(atoi(statLine.c_str() + tab));
    }
    static double seconds(const std::string &statLine) {
        return statLine.size() > 23 ? atof(statLine.c_str() + 23) : 0.0;
    }

    qelotest::TempDir tmp{"instrtest"};
    // Must stay below tmp: members are initialised in the order of declaration, and dir takes its
    // value from tmp.
    std::string dir = tmp.path(), report;
};

struct WaitPair {
    pthread_mutex_t m = PTHREAD_MUTEX_INITIALIZER;
    // Has no initialiser, so psCreateCondition must run before a thread waits or signals.
    pthread_cond_t c;
    int posted = 0;
};

void *signalLater(void *p) {
    WaitPair *w = static_cast<WaitPair *>(p);
    // Gives the main thread time to enter its wait. Were posted set earlier, its loop would not
    // wait and the expected single "Thread Wait" would be missing.
    psThreadDelay(30);
    pthread_mutex_lock(&w->m);
    w->posted = 1;
    pthread_cond_signal(&w->c);
    pthread_mutex_unlock(&w->m);
    return nullptr;
}

std::atomic<bool> childGo{false};
std::atomic<uint32_t> childId{0};

void *sleepTwiceAndExit(void *) {
    while (!childGo.load()) sched_yield();
    // Stored before the delays; the test reads it only after the join.
    childId = instrThreadId();
    psThreadDelay(20);
    psThreadDelay(20);
    psThreadExit(nullptr);
}

TEST_F(InstrFixture, NothingIsCountedWhileTheEngineIsNotConfigured) {
    const std::string reportName = "zpminstr.report.p" + std::to_string(getpid());
    psThreadDelay(5);
    instrObj.instrStart(iClassClientDetail);
    instrObj.newThread(instrThreadId());
    instrObj.beginCategory(catSleep);
    psThreadDelay(5);
    instrObj.endCategory(catSleep);
    instrObj.writeToReport("written while not configured\n");
    instrObj.instrStop(iClassClientDetail);
    instrObj.addMiscData("ignored");
    EXPECT_EQ(instrObj.miscData(), nullptr);
    EXPECT_FALSE(qelotest::fileExists(report));
    EXPECT_FALSE(qelotest::fileExists(reportName)) << "no report in the working directory";

    // Configured now: the first report holds nothing from before.
    ASSERT_EQ(instrObj.instrInit((dir + "/base").c_str(), iClassClientDetail, 0), 0);
    instrObj.instrStart(iClassClientDetail);
    instrObj.instrStop(iClassClientDetail);
    std::string text = qelotest::readFile(report);
    EXPECT_NE(text.find("No instrumented activity reported for thread " +
                        std::to_string(instrThreadId()) + "\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("written while not configured"), std::string::npos) << text;
}

TEST_F(InstrFixture, DelaysAndConditionWaitsAreCountedPerThread) {
    ASSERT_EQ(instrObj.instrInit((dir + "/base").c_str(), iClassClientDetail, 1), 0);
    instrObj.instrStart(iClassClientDetail);
    for (int i = 0; i < 3; ++i) psThreadDelay(30);

    WaitPair w;
    psCreateCondition(&w.c);
    pthread_t signaller;
    ASSERT_EQ(pthread_create(&signaller, nullptr, signalLater, &w), 0);
    pthread_mutex_lock(&w.m);
    while (!w.posted) psWaitCondition(&w.c, &w.m);
    pthread_mutex_unlock(&w.m);
    pthread_join(signaller, nullptr);

    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_JOINABLE);
    pthread_t child;
    int joinable = 1;
    ThreadCreate tc;
    tc.threadId = &child;
    tc.attr = &attr;
    tc.joinable = &joinable;
    tc.startRoutine = sleepTwiceAndExit;
    ASSERT_EQ(psThreadCreate(&tc), 0);
    // The child spins until this point, so its delays start only after psThreadCreate has
    // returned.
    childGo = true;
    pthread_join(child, nullptr);
    pthread_attr_destroy(&attr);

    instrObj.instrStop(iClassClientDetail);
    std::string text = qelotest::readFile(report);
    uint32_t self = instrThreadId();
    std::string sleepLine = line(text, self, "Sleep");
    EXPECT_EQ(uses(sleepLine), 3u) << text;
    // Three delays of 30 ms make 0.090 s; the bound leaves 5 ms for timer and rounding error.
    EXPECT_GE(seconds(sleepLine), 0.085) << sleepLine;
    EXPECT_EQ(uses(line(text, self, "Thread Wait")), 1u) << text;
    EXPECT_EQ(uses(line(text, childId, "Sleep")), 2u) << text;
    // The child waits on no condition, and a category without use has no line in its block.
    EXPECT_EQ(line(text, childId, "Thread Wait"), "");
    EXPECT_NE(text.find("Completion status: Success\n"), std::string::npos);
    EXPECT_NE(text.find("Instrumentation class: Client detail\n"), std::string::npos);
    // The detailed log names each change.
    EXPECT_NE(text.find("TID: " + std::to_string(self) + ", Begin: Sleep, Suspend: Other\n"),
              std::string::npos);
    EXPECT_NE(text.find("TID: " + std::to_string(self) + ", End: Thread Wait, Resume: Other\n"),
              std::string::npos);
}

TEST_F(InstrFixture, AnInvalidCategoryEndSuspendsTheEngine) {
    ASSERT_EQ(instrObj.instrInit((dir + "/base").c_str(), iClassClientDetail, 0), 0);
    instrObj.instrStart(iClassClientDetail);
    instrObj.beginCategory(catSleep);
    // Sleep is the current category, so ending another one is the error under test. The delay that
    // follows runs with the engine suspended.
    instrObj.endCategory(catThreadWait);
    psThreadDelay(5);
    instrObj.instrStop(iClassClientDetail);
    std::string text = qelotest::readFile(report);
    EXPECT_NE(
        text.find("ERROR: Invalid category detected, Thread: " + std::to_string(instrThreadId()) +
                  ", category being ended: Thread Wait\nCurrent category is: Sleep\n"
                  "Instrumentation engine suspends operation.\n"),
        std::string::npos)
        << text;
    EXPECT_EQ(text.find("Detailed Instrumentation statistics"), std::string::npos);
}

TEST_F(InstrFixture, CategoryChangesOfAnEndedThreadCountNothing) {
    ASSERT_EQ(instrObj.instrInit((dir + "/base").c_str(), iClassClientDetail, 0), 0);
    instrObj.instrStart(iClassClientDetail);
    psThreadDelay(5);
    const uint32_t self = instrThreadId();
    instrObj.endThread(self);
    psThreadDelay(5);
    instrObj.chgCategory(catThreadWait);
    instrObj.instrStop(iClassClientDetail);
    std::string text = qelotest::readFile(report);
    EXPECT_EQ(uses(line(text, self, "Sleep")), 1u) << text;
    EXPECT_EQ(line(text, self, "Thread Wait"), "") << text;
    EXPECT_NE(text.find("Completion status: Success\n"), std::string::npos) << text;
}

TEST_F(InstrFixture, ReportIsNotWrittenThroughASymbolicLink) {
    std::string target = dir + "/elsewhere";
    qelotest::writeFile(target, "keep\n");
    // The link takes the report's name before instrInit runs. The calls after the failed init show
    // that nothing reaches the target later either.
    ASSERT_EQ(symlink(target.c_str(), report.c_str()), 0);
    EXPECT_EQ(instrObj.instrInit((dir + "/base").c_str(), iClassClientDetail, 0), -1);
    instrObj.instrStart(iClassClientDetail);
    psThreadDelay(5);
    instrObj.instrStop(iClassClientDetail);
    EXPECT_EQ(qelotest::readFile(target), "keep\n");
}

}  // namespace
