// The trace files a process writes through the agent facade, as the channel
// sets it up: a size limit, PID and TID from the facade, classes from the
// agent table. Header bytes, line prefixes, segment switch and close marker.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "agents/common/tests/agent_trace_fixture.h"
#include "tests/support/Files.h"

namespace {

class AgentTraceFile : public AgentTraceFixture {
protected:
    void SetUp() override {
        AgentTraceFixture::SetUp();
        base_ = path("agent.trc");
    }
    // Header of a wrapped file up to its data, for the given maximum.
    static std::string headerTail(unsigned maxMb) {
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
    const std::string pad(1000, '.');
    unsigned stmtLine = 0;
    {
        QELCTrace trace;
        ASSERT_EQ(trSetMaxTraceSize(2), 0);
        ASSERT_EQ(trSetMaxTraceSegSize(1), 0);
        ASSERT_EQ(trace.trBegin(base_.c_str(), 0), 0u);
        ASSERT_EQ(trace.trEnable("ORCLEVEL1", 1), 0u);
        EXPECT_EQ(std::string(trGetTraceFileName()), base_ + ".1");
        for (int i = 1; i <= 1100; ++i) {
            stmtLine = __LINE__ + 1;
            QEL_TRACE(TR_ORCLEVEL1, "line %06d %s\n", i, pad.c_str());
        }
        QEL_TRACE(TR_ORCLEVEL2, "class not enabled\n");
        EXPECT_EQ(std::string(trGetTraceFileName()), base_ + ".2");
    }  // the facade closes the trace

    const std::string hdr = headerTail(2);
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
    unsigned long handOver = std::stoul(one.substr(12, 12));
    char field[13];
    snprintf(field, sizeof field, "%-12lu", handOver);
    EXPECT_EQ(one.substr(12, 12), field);
    EXPECT_EQ(one.substr(handOver), "\nContinued at beginning of segment 2\n\n");

    std::vector<std::string> lines =
        qelotest::splitLines(one.substr(dataStart + 21, handOver - dataStart - 21));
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
    snprintf(stmt, sizeof stmt, "%-20s\\(%4u\\): line 000001 ", "trace_file_test.cpp", stmtLine);
    EXPECT_TRUE(fullMatch(lines[4], std::string(kLinePrefix) + stmt + "\\.{1000}")) << lines[4];

    // Segment 2: its own header, where it continues from, the rest of the
    // lines, and the close marker where the header's offset points.
    ASSERT_GT(two.size(), dataStart);
    EXPECT_EQ(two.substr(0, 12), "RVK Trace   ");
    EXPECT_EQ(two.substr(24, hdr.size()), hdr);
    EXPECT_EQ(two.substr(dataStart, 33), "Continued from end of segment 1\n\n");
    unsigned long closedAt = std::stoul(two.substr(12, 12));
    EXPECT_EQ(two.substr(closedAt), "\nEND OF DATA - close\n\n");
    EXPECT_EQ(two.find("Tracing to file:"), std::string::npos) << "a switch announces nothing";
    snprintf(stmt, sizeof stmt, "%-20s\\(%4u\\): line 001100 ", "trace_file_test.cpp", stmtLine);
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
            worker = (unsigned)pthread_self();
            workerLine = __LINE__ + 1;
            QEL_TRACE(TR_ORCLEVEL1, "worker\n");
        });
        t.join();
    }
    const std::string text = qelotest::readFile(base_);
    const std::string head =
        std::string("RVK Trace   ZEQ Vaultrix 7.1.3.0 DEVBUILD\nBuild Date: ") + trBuildDate() +
        "\nBEGINNING NEW TRACE\n\n";
    ASSERT_EQ(text.compare(0, head.size(), head), 0) << text;

    // The first enable (PID) switched the timestamp and the source prefix on.
    std::vector<std::string> lines = qelotest::splitLines(text.substr(head.size()));
    ASSERT_GE(lines.size(), 8u);
    EXPECT_TRUE(fullMatch(lines[0], std::string(kLinePrefix) + "Tracing to file: " + base_))
        << lines[0];
    EXPECT_TRUE(
        fullMatch(lines[1], std::string(kLinePrefix) + "Tracefile maximum length set to 0 MB\\."))
        << lines[1];
    char stmt[96];
    snprintf(stmt, sizeof stmt, "%-20s\\(%4u\\):  sbtinit2: Enter", "trace_file_test.cpp",
             mainLine);
    EXPECT_TRUE(fullMatch(lines[4], std::string(kLinePrefix) + stmt)) << lines[4];
    // Another thread's first line comes after the banner, with its own id.
    char banner[128];
    snprintf(banner, sizeof banner, "%32s thread %s%2d================>", "New", "       ", 0);
    EXPECT_EQ(lines[5], "");
    EXPECT_EQ(lines[6], banner);
    snprintf(stmt, sizeof stmt, "\\[%u\\] : %-20s\\(%4u\\): worker", worker, "trace_file_test.cpp",
             workerLine);
    EXPECT_TRUE(
        fullMatch(lines[7], "[0-9/]+ [0-9:]+\\.[0-9]{3} \\[[0-9]{6,}\\] " + std::string(stmt)))
        << lines[7];
}

}  // namespace
