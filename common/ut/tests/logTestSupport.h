// Shared pieces of the log-file tests (the base library's log files and the
// activity log): a scratch directory with the product catalogue's message
// system started, entry lines dated a number of days back, and a
// file-size limit that makes writes past a point fail.
#ifndef COMMON_UT_TESTS_LOGTESTSUPPORT_H
#define COMMON_UT_TESTS_LOGTESTSUPPORT_H

#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "common/cu/cuDate.h"
#include "common/nls/nlsObject.h"
#include "qelo_build_config.h"
#include "tests/support/DirectoryTree.h"
#include "tests/support/TempDir.h"

namespace logtest {

class LogScratch : public ::testing::Test {
protected:
    void SetUp() override {
        nlsOutRoutine_t routines[NLS_NUM_SEVERITIES] = {};
        newNlsGlobalObject(routines, 0);
        nlsReturnInfo_t info;
        memset(&info, 0, sizeof info);
        ASSERT_EQ(nlinit("qelo.cat", 10, QELO_INSTALL_DIR, ctUtlAppl, 1, 1, 1, &info, "qelo.cat"),
                  0);
    }
    void TearDown() override {
        nlterm();
        destroyNlsGlobalObject();
    }

    std::string path(const std::string &name) const { return dir_.file(name); }
    const std::string &dir() const { return dir_.path(); }

    // Names in the scratch directory that begin with prefix.
    std::vector<std::string> entriesStartingWith(const std::string &prefix) const {
        std::vector<std::string> out;
        for (const std::string &name : qelotest::listDirectory(dir_.path()))
            if (name.compare(0, prefix.size(), prefix) == 0) out.push_back(name);
        return out;
    }

    // "date time text" of the current formats, daysAgo days before now.
    static std::string datedLine(int daysAgo, const std::string &text) {
        nfDate now, then;
        dateLocal(&now);
        dateIncr(&now, -daysAgo, &then);
        char date[DATE_TEXT_SIZE], time[DATE_TEXT_SIZE];
        dateFmt(&then, date, time);
        return std::string(date) + " " + time + " " + text;
    }

private:
    qelotest::TempDir dir_{"logtest"};
};

// While alive, writes that would take a file past bytes fail (EFBIG).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &old_);
        struct rlimit lim = old_;
        lim.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lim);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &old_); }

private:
    struct rlimit old_;
};

}  // namespace logtest

#endif
