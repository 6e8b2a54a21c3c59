// Where the utilities' error log goes when the directory the options name
// cannot take it: a name planted there is never written through, the line
// goes to the working directory's log, and the screen says so once, naming
// that log; a line that no log can take is said to be lost.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/e2e/qeloconf_harness.h"
#include "tests/e2e/qelosync_harness.h"

namespace {

class UtilityErrorLog : public qsync::SyncTest {
protected:
    void SetUp() override {
        qsync::SyncTest::SetUp();
        if (HasFatalFailure()) return;
        work_ = server_.dir() + "/work";
        ASSERT_EQ(0, mkdir(work_.c_str(), 0700));
        ASSERT_EQ(0, chdir(work_.c_str()));
    }
    // A run of each utility whose session start fails, so that it writes
    // its error log.
    qelotest::RunResult runFailing(bool sync) {
        server_.clearFaults();
        server_.fault("zpmInitEx", 2019, 1, 5);
        qelotest::RunResult r = sync ? qelosync({"Query"}, "\n\n") : conf::qeloconf({"SHOWENV"});
        server_.clearFaults();
        return r;
    }
    std::string logDir() const { return server_.dir() + "/log"; }
    std::string workLog() const { return work_ + "/qeloerror.log"; }
    std::string moved() const {
        return "KWU2670W The error log cannot be written in the directory " + logDir() +
               "; its lines are written to " + workLog() + ".\n";
    }
    std::string work_;
};

TEST_F(UtilityErrorLog, PlantedNameMovesTheLinesAndTheScreenSaysWhereOnce) {
    const std::string victim = server_.dir() + "/victim", kept = "precious\n";
    dp::writeFile(victim, kept);
    for (bool sync : {false, true}) {
        for (bool hard : {false, true}) {
            SCOPED_TRACE(std::string(sync ? "qelosync" : "qeloconf") +
                         (hard ? ", hard link" : ", symbolic link"));
            const std::string at = logDir() + "/qeloerror.log";
            ASSERT_EQ(
                0, hard ? link(victim.c_str(), at.c_str()) : symlink(victim.c_str(), at.c_str()));
            qelotest::RunResult r = runFailing(sync);
            EXPECT_EQ(1u, qsync::count(r.out, moved())) << r.out;
            EXPECT_EQ(kept, dp::readFile(victim));
            EXPECT_NE(std::string::npos, dp::readFile(workLog()).find(" ==> ")) << r.out;
            ASSERT_EQ(0, unlink(at.c_str()));
            ASSERT_EQ(0, unlink(workLog().c_str()));
        }
    }
}

TEST_F(UtilityErrorLog, ScreenSaysWhenNoLogCanTakeTheLines) {
    // Directories where the logs would be: even the super-user cannot
    // append to them.
    ASSERT_EQ(0, mkdir((logDir() + "/qeloerror.log").c_str(), 0700));
    ASSERT_EQ(0, mkdir(workLog().c_str(), 0700));
    for (bool sync : {false, true}) {
        SCOPED_TRACE(sync ? "qelosync" : "qeloconf");
        qelotest::RunResult r = runFailing(sync);
        EXPECT_EQ(1u,
                  qsync::count(r.out,
                               "KWU2671E The error log can be written neither in the "
                               "directory " +
                                   logDir() + " nor to " + workLog() + "; its lines are lost.\n"))
            << r.out;
        EXPECT_EQ(std::string::npos, r.out.find("KWU2670W")) << r.out;
    }
}

TEST_F(UtilityErrorLog, LinesInPlaceAreNotMentioned) {
    for (bool sync : {false, true}) {
        SCOPED_TRACE(sync ? "qelosync" : "qeloconf");
        const long before = qelotest::fileSize(logDir() + "/qeloerror.log");
        qelotest::RunResult r = runFailing(sync);
        EXPECT_GT(qelotest::fileSize(logDir() + "/qeloerror.log"), before);
        EXPECT_EQ(std::string::npos, r.out.find("KWU2670W")) << r.out;
        EXPECT_EQ(std::string::npos, r.out.find("KWU2671E")) << r.out;
        EXPECT_FALSE(qelotest::fileExists(workLog()));
    }
}

}  // namespace
