// Database size measurement against the stand-in SQL tool.
#include "agents/oracle/common/qeloDbSize.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "tests/support/BuildTree.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"

namespace {

std::string oracleHome() {
    return qelotest::buildPath("oracle_home");
}

struct LineCase {
    const char *label;
    const char *line;
    uint64_t bytes;
};

TEST(DbSizeLine, LeadingIntegerInMegabytes) {
    // The fraction is dropped before scaling: 1234.56 becomes 1234 << 20 = 1293942784 bytes.
    // 2147483647 is the last value accepted and one more gives 0. The expected values are 64-bit
    // because the shift would overflow 32 bits.
    const LineCase cases[] = {
        {"blanks then decimal", "     1234.56\n", 1234ull << 20},
        {"tab before number", "\t77\n", 77ull << 20},
        {"no digits", "no rows selected\n", 0},
        {"empty", "", 0},
        {"null", nullptr, 0},
        {"negative", "  -5\n", 0},
        {"largest 32-bit", "2147483647", 2147483647ull << 20},
        {"beyond 32 bits", "2147483648", 0},
        {"zero", "0.000", 0},
    };
    for (const auto &c : cases) EXPECT_EQ(qeloDbSizeFromLine(c.line), c.bytes) << c.label;
}

struct RunCase {
    const char *label;
    const char *mode;
    const char *size;
    uint64_t bytes;
};

class DbSizeRun : public ::testing::Test {
protected:
    void SetUp() override {
        // Without this check a missing tool would let the cases that expect 0 pass for the wrong
        // reason.
        ASSERT_EQ(access((oracleHome() + "/bin/sqlplus").c_str(), X_OK), 0) << "stand-in not built";
    }
    qelotest::TempDir dir_{"dbsize"};
};

TEST_F(DbSizeRun, ToolOutputDecidesOrGivesZero) {
    // Cases that expect 0 still hand the tool a valid size, so the zero must come from the mode.
    // With "many" the result is 103 from the fourth line, not the 5 handed in.
    const RunCase cases[] = {
        {"answer", "answer", "1234.5625", 1234ull << 20},
        {"answer integer", "answer", "9", 9ull << 20},
        {"prints nothing", "empty", "5", 0},
        {"prints garbage", "garbage", "5", 0},
        {"fails", "fail", "5", 0},
        {"more than four lines: the fourth decides", "many", "5", 103ull << 20},
    };
    for (const auto &c : cases) {
        setenv("SQLPLUS_STANDIN_MODE", c.mode, 1);
        setenv("SQLPLUS_STANDIN_SIZE", c.size, 1);
        EXPECT_EQ(qeloMeasureDbSize(oracleHome().c_str(), 20000), c.bytes) << c.label;
    }
}

TEST_F(DbSizeRun, ScriptGoesToTheToolAndLeavesNoFile) {
    std::string log = dir_.path() + "/log";
    setenv("SQLPLUS_STANDIN_LOG", log.c_str(), 1);
    setenv("SQLPLUS_STANDIN_MODE", "answer", 1);
    setenv("SQLPLUS_STANDIN_SIZE", "42", 1);
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // Any script file written to the working directory would land here. The old directory is
    // restored before the test ends, because this one is removed with dir_.
    ASSERT_EQ(chdir(dir_.path().c_str()), 0);
    EXPECT_EQ(qeloMeasureDbSize(oracleHome().c_str(), 20000), 42ull << 20);
    EXPECT_NE(access(".sql", F_OK), 0) << "no script is left in the working directory";
    ASSERT_EQ(chdir(cwd), 0);
    EXPECT_EQ(qelotest::readFile(log),
              "argc=2\narg=-S\nscript<</ as sysdba\nselect sum(bytes)/1024/1024 from "
              "dba_data_files;\nexit>>\n");
}

TEST_F(DbSizeRun, HomeThatIsNoToolGivesZero) {
    // The tool would answer 42 if it were run, so a result of 0 shows that it was not.
    setenv("SQLPLUS_STANDIN_MODE", "answer", 1);
    setenv("SQLPLUS_STANDIN_SIZE", "42", 1);
    // A relative home, a home without the tool, a tool that is a directory, a
    // home with shell syntax in it: none runs anything.
    mkdir((dir_.path() + "/bin").c_str(), 0700);
    // A directory with mode 0700 passes an X_OK check, so that check alone would not turn this
    // home down.
    mkdir((dir_.path() + "/bin/sqlplus").c_str(), 0700);
    const std::string homes[] = {"oracle_home", dir_.path() + "/missing", dir_.path(),
                                 oracleHome() + ";true", ""};
    for (const auto &h : homes) EXPECT_EQ(qeloMeasureDbSize(h.c_str(), 20000), 0u) << h;
    EXPECT_EQ(qeloMeasureDbSize(nullptr, 20000), 0u);
}

TEST_F(DbSizeRun, HangingToolIsKilledAfterTheWait) {
    setenv("SQLPLUS_STANDIN_MODE", "hang", 1);
    time_t t0 = time(nullptr);
    EXPECT_EQ(qeloMeasureDbSize(oracleHome().c_str(), 300), 0u);
    // The limit is generous compared with the wait of 300 because time() counts whole seconds; it
    // only has to tell a killed tool from a hanging one.
    EXPECT_LT(time(nullptr) - t0, 5);
}

TEST_F(DbSizeRun, ProtectSizeReadsOracleHome) {
    setenv("SQLPLUS_STANDIN_MODE", "answer", 1);
    setenv("SQLPLUS_STANDIN_SIZE", "3", 1);
    setenv("ORACLE_HOME", oracleHome().c_str(), 1);
    EXPECT_EQ(protectSize(), 3ull << 20);
    // Without the variable there is no home to look in, and the answer is 0.
    unsetenv("ORACLE_HOME");
    EXPECT_EQ(protectSize(), 0u);
}

}  // namespace
