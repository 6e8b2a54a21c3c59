// The agent trace facade: QELCTrace set-up and QELCTraceStatement lines;
// and the trace files a process writes through it, as the channel sets it
// up: a size limit, PID and TID from the facade, classes from the agent
// table. Header bytes, line prefixes, segment switch and close marker.
#include <gtest/gtest.h>

#include <errno.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "agents/common/tests/agent_trace_fixture.h"
#include "tests/support/Files.h"

namespace {

// Tests the trace facade with two fixtures: this one for return codes, flags and single
// statements, AgentTraceFile for the bytes of whole files. The usual path is to build a QELCTrace,
// open the file, enable classes, write, close and then read the file back. Closing is done by
// trClose or by the facade's destructor, which is why several tests keep the facade in an inner
// block. The TR_ flags and the trace object are global, so the order of enabling and opening
// decides which prefixes a line gets.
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
        // Class names match in any letter case. An unknown name stops the list but still gives 0,
        // so the return code does not show that ORCLEVEL2 was left out.
        EXPECT_EQ(trace.trEnable("orclevel1 NOSUCHCLASS ORCLEVEL2", 1), 0u);
        EXPECT_EQ(TR_ORCLEVEL1, 1);
        EXPECT_EQ(TR_ORCLEVEL2, 0) << "names after an unknown one are not applied";
        QEL_TRACE(TR_ORCLEVEL1, " %s: Enter\n", "sbtbackup");
        QEL_TRACE(TR_ORCLEVEL2, "not written\n");
    }
    EXPECT_EQ(traceObj, nullptr) << "deleting the facade destroys the trace object";
    std::string text = contents();
    EXPECT_NE(text.find("Tracing to file: " + file_), std::string::npos);
    // The name takes 20 columns and the number 4, so the 18 characters of this file's name are
    // followed by two blanks. Two blanks after the bracket mean a number of two digits at most:
    // the traced statement must stay near the top of this file.
    EXPECT_NE(text.find("QELCTrace_test.cpp  (  "), std::string::npos) << text;
    // Two blanks in a row: one ends the prefix, the other begins the statement's own text.
    EXPECT_NE(text.find(": " + std::string(" sbtbackup: Enter\n")), std::string::npos);
    EXPECT_EQ(text.find("not written"), std::string::npos);
    char pid[32];
    // "%.6u" fills up with zeros, so process 1234 is printed as [001234].
    snprintf(pid, sizeof pid, "[%.6u] ", (unsigned)getpid());
    EXPECT_NE(text.find(pid), std::string::npos) << "PID prefix";
}

TEST_F(AgentTrace, BannerWhenAsked) {
    QELCTrace trace;
    ASSERT_EQ(trace.trBegin(file_.c_str(), 1), 0u);
    // The facade is still alive here, so the trace is closed by hand before the file is read.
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
    // Keeps anything printed by the failed open out of the test output; the captured text is
    // dropped unchecked.
    testing::internal::CaptureStdout();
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
    // The widths are minimums and cut nothing: a 25-character name runs past its 20 columns, and
    // 12345 past its 4.
    const std::vector<Case> cases = {
        {"no prefix", "/src/agents/common/term2.cpp", 12, false, "msg\n"},
        {"short base name", "/src/agents/common/term2.cpp", 12, true,
         "term2.cpp           (  12): msg\n"},
        {"25 characters printed whole", "a/b/abcdefghijklmnopqrstu.cpp", 7, true,
         "abcdefghijklmnopqrstu.cpp(   7): msg\n"},
        {"no slash", "plain.cpp", 12345, true, "plain.cpp           (12345): msg\n"},
    };
    QELCTrace trace;
    // The global trBegin is used because the facade's own would switch PID and TID on again, and
    // the lines could not be compared as fixed text.
    ASSERT_EQ(trEnable("-TIMESTAMP -PID -TID", 1), 0);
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
    // 21 is the length of the heading with its two newlines. The rest must equal the expected
    // lines exactly, so nothing else may be written before or after them.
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
    // Set just before the statement, so that building, formatting and writing the line all have to
    // leave it unchanged.
    errno = 555;
    QELCTraceStatement s;
    s.initStatement("x.cpp", 1);
    s.write("%s", big.c_str());
    EXPECT_EQ(errno, 555);
    trClose(0);
    std::string text = contents();
    size_t start = text.find("x.cpp ");
    ASSERT_NE(start, std::string::npos);
    // Counted from the source prefix to the end of the file. The prefix takes 28 characters, 20
    // for the name and 8 for the number with its brackets, colon and blank, which leaves 5153 for
    // what is kept of the 7000.
    EXPECT_EQ(text.size() - start, 5181u);
}

TEST_F(AgentTrace, TestFlagsAgainstTheAgentTable) {
    QELCTrace trace;
    // The value follows the colon: 4 is stored as a number, and the quotes let a text contain a
    // blank.
    EXPECT_EQ(trace.trTestEnable("BUFFERORACLEDATA:4 ORACLEDELAY:\"a b\""), 0);
    EXPECT_EQ(TEST_BUFFERORACLEDATA.set, 1);
    EXPECT_EQ(TEST_BUFFERORACLEDATA.number, 4);
    EXPECT_STREQ(TEST_ORACLEDELAY.text, "a b");
    EXPECT_EQ(trace.trTestEnable("CRC"), -1) << "base names are not in the agent table";
}

TEST_F(AgentTrace, NullString) {
    // The casts choose the overload; a bare nullptr would fit both.
    EXPECT_STREQ(getNullString(static_cast<const char *>(nullptr)), "<NULL>");
    EXPECT_STREQ(getNullString(static_cast<const wchar_t *>(nullptr)), L"<NULL>");
}

// Here base_ is the name given to trBegin. With segments the files are called base_ plus ".1" and
// ".2", without them base_ itself.
class AgentTraceFile : public AgentTraceFixture {
protected:
    void SetUp() override {
        AgentTraceFixture::SetUp();
        base_ = path("agent.trc");
    }
    // Header of a wrapped file up to its data, for the given maximum.
    static std::string headerTail(unsigned maxMb) {
        // The maximum is left-aligned in 10 columns, so 2 is followed by nine blanks and the
        // separator. The build date is asked for at run time so that the test holds for any build.
        char buf[256];
        snprintf(buf, sizeof buf, "%-10u ZEQ Vaultrix 7.1.3.0 DEVBUILD Build date: %s\n\n", maxMb,
                 trBuildDate());
        return buf;
    }
    std::string base_;
};

// Timestamp, "[%.6u] " process id, "[%u] " thread id, then ": ".
const char kLinePrefix[] =
    "[0-9]{2}/[0-9]{2}/[0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3} "
    "\\[[0-9]{6,}\\] \\[[0-9]+\\] : ";

TEST_F(AgentTraceFile, WrappedSegmentsMatchTheFileLayout) {
    // The padding brings each line to nearly 1100 bytes, so 1100 lines make about 1.2 million.
    // That is more than one segment of 1048576 bytes and less than two, which gives one switch and
    // no third file.
    const std::string pad(1000, '.');
    unsigned stmtLine = 0;
    {
        QELCTrace trace;
        // Both sizes are set before trBegin, which already opens the first segment under its
        // numbered name.
        ASSERT_EQ(trSetMaxTraceSize(2), 0);
        ASSERT_EQ(trSetMaxTraceSegSize(1), 0);
        ASSERT_EQ(trace.trBegin(base_.c_str(), 0), 0u);
        ASSERT_EQ(trace.trEnable("ORCLEVEL1", 1), 0u);
        EXPECT_EQ(std::string(trGetTraceFileName()), base_ + ".1");
        for (int i = 1; i <= 1100; ++i) {
            // Must stay directly above the traced statement, or the number expected in the prefix
            // is wrong.
            stmtLine = __LINE__ + 1;
            QEL_TRACE(TR_ORCLEVEL1, "line %06d %s\n", i, pad.c_str());
        }
        QEL_TRACE(TR_ORCLEVEL2, "class not enabled\n");
        EXPECT_EQ(std::string(trGetTraceFileName()), base_ + ".2");
    }  // the facade closes the trace

    const std::string hdr = headerTail(2);
    // The header starts with two fields of 12 bytes, the title and an offset, and headerTail gives
    // the rest.
    const size_t dataStart = 24 + hdr.size();
    const std::string one = qelotest::readFile(base_ + ".1");
    const std::string two = qelotest::readFile(base_ + ".2");
    EXPECT_FALSE(qelotest::fileExists(base_)) << "with segments there is no unnumbered file";
    EXPECT_FALSE(qelotest::fileExists(base_ + ".3"));

    // Segment 1: header, the start of the trace, the announcement, lines,
    // and the hand-over to segment 2 where the header's offset points.
    ASSERT_GT(one.size(), dataStart);
    EXPECT_LE(one.size(), 1048576u);
    EXPECT_EQ(one.substr(0, 12), "RVK Trace   ");
    EXPECT_EQ(one.substr(24, hdr.size()), hdr);
    EXPECT_EQ(one.substr(dataStart, 21), "BEGINNING NEW TRACE\n\n");
    // The offset is decimal text padded with blanks, and stoul stops at the first blank. Printing
    // it again below checks that the field is left-aligned and filled to 12 characters.
    unsigned long handOver = std::stoul(one.substr(12, 12));
    char field[13];
    snprintf(field, sizeof field, "%-12lu", handOver);
    EXPECT_EQ(one.substr(12, 12), field);
    // Taken to the end of the file, so the hand-over must also be the last thing in the segment.
    EXPECT_EQ(one.substr(handOver), "\nContinued at beginning of segment 2\n\n");

    std::vector<std::string> lines =
        qelotest::splitLines(one.substr(dataStart + 21, handOver - dataStart - 21));
    // Four lines announce the trace, so the first traced statement is at index 4.
    ASSERT_GE(lines.size(), 7u);
    EXPECT_TRUE(
        fullMatch(lines[0], std::string(kLinePrefix) + "Tracing to file: " + base_ + "\\.1"))
        << lines[0];
    EXPECT_TRUE(
        fullMatch(lines[1], std::string(kLinePrefix) + "Tracefile maximum length set to 2 MB\\."))
        << lines[1];
    EXPECT_TRUE(fullMatch(lines[2], std::string(kLinePrefix) + "-{64}")) << lines[2];
    EXPECT_TRUE(fullMatch(lines[3], ".* - Trace begun\\.")) << lines[3];
    char stmt[64];
    // The brackets are escaped because the result is used as part of a pattern.
    snprintf(stmt, sizeof stmt, "%-20s\\(%4u\\): line 000001 ", "QELCTrace_test.cpp", stmtLine);
    EXPECT_TRUE(fullMatch(lines[4], std::string(kLinePrefix) + stmt + "\\.{1000}")) << lines[4];

    // Segment 2: its own header, where it continues from, the rest of the
    // lines, and the close marker where the header's offset points.
    ASSERT_GT(two.size(), dataStart);
    EXPECT_EQ(two.substr(0, 12), "RVK Trace   ");
    EXPECT_EQ(two.substr(24, hdr.size()), hdr);
    // 33 is the length of this sentence with its two newlines; the traced lines start right after
    // it.
    EXPECT_EQ(two.substr(dataStart, 33), "Continued from end of segment 1\n\n");
    unsigned long closedAt = std::stoul(two.substr(12, 12));
    EXPECT_EQ(two.substr(closedAt), "\nEND OF DATA - close\n\n");
    EXPECT_EQ(two.find("Tracing to file:"), std::string::npos) << "a switch announces nothing";
    snprintf(stmt, sizeof stmt, "%-20s\\(%4u\\): line 001100 ", "QELCTrace_test.cpp", stmtLine);
    // The last line must be number 1100, which shows that writing went on in this segment up to
    // the close.
    std::vector<std::string> last =
        qelotest::splitLines(two.substr(dataStart + 33, closedAt - dataStart - 33));
    ASSERT_FALSE(last.empty());
    EXPECT_TRUE(fullMatch(last.back(), std::string(kLinePrefix) + stmt + "\\.{1000}"))
        << last.back();
    EXPECT_EQ((one + two).find("class not enabled"), std::string::npos);
}

TEST_F(AgentTraceFile, PlainFileHeaderPrefixesAndThreadBanner) {
    unsigned mainLine = 0, workerLine = 0;
    unsigned worker = 0;
    {
        QELCTrace trace;
        ASSERT_EQ(trace.trBegin(base_.c_str(), 0), 0u);
        ASSERT_EQ(trace.trEnable("ORCLEVEL1", 1), 0u);
        mainLine = __LINE__ + 1;
        QEL_TRACE(TR_ORCLEVEL1, " %s: Enter\n", "sbtinit2");
        std::thread t([&] {
            // Cut to unsigned because the line prefix prints the thread id with "%u".
            worker = (unsigned)pthread_self();
            workerLine = __LINE__ + 1;
            QEL_TRACE(TR_ORCLEVEL1, "worker\n");
        });
        // Joined before the facade goes away, so the worker's line is written while the trace is
        // open, and worker and workerLine can be read below.
        t.join();
    }
    const std::string text = qelotest::readFile(base_);
    const std::string head =
        std::string("RVK Trace   ZEQ Vaultrix 7.1.3.0 DEVBUILD\nBuild Date: ") + trBuildDate() +
        "\nBEGINNING NEW TRACE\n\n";
    ASSERT_EQ(text.compare(0, head.size(), head), 0) << text;

    // The first enable (PID) switched the timestamp and the source prefix on.
    std::vector<std::string> lines = qelotest::splitLines(text.substr(head.size()));
    // Four announcing lines, the main thread's statement, a blank line, the banner and the
    // worker's statement make eight.
    ASSERT_GE(lines.size(), 8u);
    EXPECT_TRUE(fullMatch(lines[0], std::string(kLinePrefix) + "Tracing to file: " + base_))
        << lines[0];
    EXPECT_TRUE(
        fullMatch(lines[1], std::string(kLinePrefix) + "Tracefile maximum length set to 0 MB\\."))
        << lines[1];
    char stmt[96];
    snprintf(stmt, sizeof stmt, "%-20s\\(%4u\\):  sbtinit2: Enter", "QELCTrace_test.cpp", mainLine);
    EXPECT_TRUE(fullMatch(lines[4], std::string(kLinePrefix) + stmt)) << lines[4];
    // Another thread's first line comes after the banner, with its own id.
    char banner[128];
    // "%32s" puts 29 blanks in front of "New".
    snprintf(banner, sizeof banner, "%32s thread %s%2d================>", "New", "       ", 0);
    EXPECT_EQ(lines[5], "");
    EXPECT_EQ(lines[6], banner);
    // The id is part of the pattern here, so the line must carry the worker's own id and not the
    // main thread's.
    snprintf(stmt, sizeof stmt, "\\[%u\\] : %-20s\\(%4u\\): worker", worker, "QELCTrace_test.cpp",
             workerLine);
    EXPECT_TRUE(
        fullMatch(lines[7], "[0-9/]+ [0-9:]+\\.[0-9]{3} \\[[0-9]{6,}\\] " + std::string(stmt)))
        << lines[7];
}

}  // namespace
