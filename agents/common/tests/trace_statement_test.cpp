// The agent trace facade: QELCTrace set-up and QELCTraceStatement lines.
#include <gtest/gtest.h>

#include <errno.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "agents/common/tests/agent_trace_fixture.h"
#include "tests/support/Files.h"

namespace {

// Drives the agent trace facade against a real file and compares what ends up in it. The tests of
// written lines start the trace, write, close it and only then read the file back. The close comes
// from the facade's destructor at the end of an inner scope, or from trClose while the facade
// still lives. Tests that switch prefixes off call the global trBegin, since the facade's own
// trBegin turns PID and TID on.
class AgentTrace : public AgentTraceFixture {
protected:
    void SetUp() override {
        AgentTraceFixture::SetUp();
        file_ = path("agent.trc");
    }
    std::string contents() const { return qelotest::readFile(file_); }
    std::string file_;
};

TEST_F(AgentTrace, BeginEnablesPidAndTidThenOpens) {
    {
        QELCTrace trace;
        EXPECT_EQ(trace.creationCode(), 0u);
        ASSERT_EQ(trace.trBegin(file_.c_str(), 0), 0u);
        EXPECT_EQ(TR_PID, 1);
        EXPECT_EQ(TR_TID, 1);
        EXPECT_EQ(TR_PREFIX, 1);
        // The unknown name ends the list quietly: the call still returns 0, and the lower-case
        // name before it has taken effect.
        EXPECT_EQ(trace.trEnable("orclevel1 NOSUCHCLASS ORCLEVEL2", 1), 0u);
        EXPECT_EQ(TR_ORCLEVEL1, 1);
        EXPECT_EQ(TR_ORCLEVEL2, 0) << "names after an unknown one are not applied";
        QEL_TRACE(TR_ORCLEVEL1, " %s: Enter\n", "sbtbackup");
        QEL_TRACE(TR_ORCLEVEL2, "not written\n");
    }
    EXPECT_EQ(traceObj, nullptr) << "deleting the facade destroys the trace object";
    std::string text = contents();
    EXPECT_NE(text.find("Tracing to file: " + file_), std::string::npos);
    EXPECT_NE(text.find("trace_statement_test.cpp(  "), std::string::npos) << text;
    EXPECT_NE(text.find(": " + std::string(" sbtbackup: Enter\n")), std::string::npos);
    EXPECT_EQ(text.find("not written"), std::string::npos);
    char pid[32];
    snprintf(pid, sizeof pid, "[%.6u] ", (unsigned)getpid());
    EXPECT_NE(text.find(pid), std::string::npos) << "PID prefix";
}

TEST_F(AgentTrace, BannerWhenAsked) {
    QELCTrace trace;
    ASSERT_EQ(trace.trBegin(file_.c_str(), 1), 0u);
    trClose(0);
    std::string text = contents();
    EXPECT_NE(text.find("       Application Client :   QEL Oracle SUN\n"
                        "              QEL Version :   7.1.3.0\n"
                        "        Base Code Version :   Version 7, Release 1, Level3.0 DEVBUILD\n"),
              std::string::npos)
        << text;
}

TEST_F(AgentTrace, OpenFailureCode) {
    QELCTrace trace;
    testing::internal::CaptureStdout();
    // Whatever the failed open prints is captured and dropped; only the code counts.
    EXPECT_EQ(trace.trBegin((dir_.path() + "/missing/dir/x.trc").c_str(), 0), 426u);
    testing::internal::GetCapturedStdout();
}

TEST_F(AgentTrace, StatementPrefixForms) {
    struct Case {
        const char *label;
        const char *file;
        unsigned line;
        bool prefix;
        const char *expect;
    };
    const std::vector<Case> cases = {
        {"no prefix", "/src/agents/common/term2.cpp", 12, false, "msg\n"},
        {"short base name", "/src/agents/common/term2.cpp", 12, true,
         "term2.cpp           (  12): msg\n"},
        {"25 characters printed whole", "a/b/abcdefghijklmnopqrstu.cpp", 7, true,
         "abcdefghijklmnopqrstu.cpp(   7): msg\n"},
        {"no slash", "plain.cpp", 12345, true, "plain.cpp           (12345): msg\n"},
    };
    QELCTrace trace;
    ASSERT_EQ(trEnable("-TIMESTAMP -PID -TID", 1), 0);
    // With all three prefixes off, nothing in the body varies between runs, so it can be compared
    // as a whole.
    ASSERT_EQ(::trBegin(file_.c_str(), 0), 0);
    for (const auto &c : cases) {
        TR_PREFIX = c.prefix;
        QELCTraceStatement s;
        s.initStatement(c.file, c.line);
        s.write("msg\n");
    }
    trClose(0);
    std::string text = contents();
    size_t pos = text.find("BEGINNING NEW TRACE\n\n");
    ASSERT_NE(pos, std::string::npos);
    std::string body = text.substr(pos + 21);
    std::string expected;
    for (const auto &c : cases) expected += c.expect;
    EXPECT_EQ(body, expected);
}

TEST_F(AgentTrace, LongTextIsCutAndErrnoKept) {
    QELCTrace trace;
    ASSERT_EQ(trEnable("-TIMESTAMP", 1), 0);
    ASSERT_EQ(::trBegin(file_.c_str(), 0), 0);
    std::string big(7000, 'y');
    // Set before initStatement, so both it and write must leave errno as they found it.
    errno = 555;
    QELCTraceStatement s;
    s.initStatement("x.cpp", 1);
    s.write("%s", big.c_str());
    EXPECT_EQ(errno, 555);
    trClose(0);
    std::string text = contents();
    size_t start = text.find("x.cpp ");
    ASSERT_NE(start, std::string::npos);
    // The prefix takes 28 characters: 20 for the padded name, 6 for the bracketed line number and
    // 2 for the colon and blank. That leaves 5153 for a text of 7000.
    EXPECT_EQ(text.size() - start, 5181u);
}

TEST_F(AgentTrace, TestFlagsAgainstTheAgentTable) {
    QELCTrace trace;
    EXPECT_EQ(trace.trTestEnable("BUFFERORACLEDATA:4 ORACLEDELAY:\"a b\""), 0);
    EXPECT_EQ(TEST_BUFFERORACLEDATA.set, 1);
    EXPECT_EQ(TEST_BUFFERORACLEDATA.number, 4);
    EXPECT_STREQ(TEST_ORACLEDELAY.text, "a b");
    EXPECT_EQ(trace.trTestEnable("CRC"), -1) << "base names are not in the agent table";
}

TEST_F(AgentTrace, NullString) {
    EXPECT_STREQ(getNullString(static_cast<const char *>(nullptr)), "<NULL>");
    EXPECT_STREQ(getNullString(static_cast<const wchar_t *>(nullptr)), L"<NULL>");
}

}  // namespace
