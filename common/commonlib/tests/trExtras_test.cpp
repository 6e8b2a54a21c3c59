// Trace extras: the thread banner, diagnostics, the link-refusing name
// setter and the status listing.
#include "common/commonlib/tests/trTestSupport.h"
#include "tests/support/Files.h"

#include <thread>
#include <vector>

namespace {

// Covers the trace functions around the plain printing path: the banner that separates the lines
// of different threads, diagnostic lines, the file name setter and the two listings. Tests that
// write to a file close the trace before reading it back and then look for the exact text. Where a
// case depends on the client type or on flag values, the trace object is built anew for each row,
// since both live in process-wide state.
class TraceExtras : public TraceFixture {};

TEST_F(TraceExtras, BannerWhenAnotherThreadWrites) {
    trResetForTests();
    ASSERT_EQ(new_TraceObject(ctUtlAppl, pthread_self(), trTIDProc, 0), 0);
    std::string f = path("tid");
    ASSERT_EQ(trEnable("TID -PREFIX -TIMESTAMP", 1), 0);
    ASSERT_EQ(trBegin(f.c_str(), 0), 0);
    trPrintf("m.cpp", 1, "main one\n");
    unsigned other = 0;
    // The worker stores its own id in "other", which the main thread reads only after join, so the
    // two never touch it at the same time.
    std::thread t([&] {
        other = (unsigned)pthread_self();
        trPrintf("m.cpp", 2, "worker one\n");
        trPrintf("m.cpp", 3, "worker two\n");
    });
    t.join();
    trPrintf("m.cpp", 4, "main two\n");
    trClose(1);

    std::string text = qelotest::readFile(f);
    std::string me = "[" + std::to_string((unsigned)pthread_self()) + "] : ";
    std::string it = "[" + std::to_string(other) + "] : ";
    char banner[128];
    snprintf(banner, sizeof banner, "\n%32s thread %s%2d================>\n", "New", "       ", 0);
    // One banner is due per change of thread, not per line: the worker's second line follows its
    // first directly, and the return to the main thread brings the banner again.
    std::string expected = me + "main one\n" + banner + it + "worker one\n" + it + "worker two\n" +
                           banner + me + "main two\n";
    EXPECT_NE(text.find(expected), std::string::npos) << text;
    // The length adds up as 1 newline, 32 for the padded "New", 8 for " thread ", 7 for the kind,
    // 2 for the number, 17 for the arrow and 1 newline, which makes 68.
    EXPECT_EQ(strlen(banner), 68u);
}

TEST_F(TraceExtras, BannerKindFollowsTheClientType) {
    struct Case {
        int type;
        const char *kind;
    };
    for (const Case &c :
         std::vector<Case>{{6, "CAD    "}, {7, "Agent  "}, {12, "Agent  "}, {9, "       "}}) {
        trResetForTests();
        // The object is created with a zero pthread_t instead of the caller's id, so the first
        // trTIDProc call below sees a new thread and fills the banner.
        ASSERT_EQ(new_TraceObject((cliType_t)c.type, pthread_t(), trTIDProc, 0), 0);
        char banner[128], tid[64];
        trTIDProc(banner, tid);
        // The kind fills seven columns whatever its text, so types without a kind of their own,
        // such as 9, show seven blanks.
        EXPECT_NE(std::string(banner).find(std::string("thread ") + c.kind + " 0===="),
                  std::string::npos)
            << c.type << banner;
        trTIDProc(banner, tid);
        EXPECT_STREQ(banner, "") << "same thread again";
    }
}

TEST_F(TraceExtras, DiagnosticLineUnderErrorOrItsClass) {
    struct Case {
        const char *label;
        unsigned char errorFlag;
        unsigned char classFlag;
        bool written;
    };
    const std::vector<Case> cases = {
        {"class on", 0, 1, true},
        {"TR_ERROR on", 1, 0, true},
        {"class value 2 counts as off", 0, 2, false},
        {"both off", 0, 0, false},
    };
    for (const auto &c : cases) {
        trResetForTests();
        ASSERT_EQ(new_TraceObject(ctUtlAppl, pthread_self(), nullptr, 0), 0);
        // The row's index in the vector names its file, d0 to d3, so no row reads the output of
        // another.
        std::string f = path(std::string("d") + std::to_string(&c - &cases[0]));
        ASSERT_EQ(trEnable("-TIMESTAMP", 1), 0);
        ASSERT_EQ(trBegin(f.c_str(), 0), 0);
        // Assigned directly and after trEnable, so that each row has exactly the flag value it
        // lists, whatever the enable call set.
        TR_ERROR = c.errorFlag;
        int n = trLogDiagMsg("psMutex.cpp", 77, c.classFlag, "Create Mutex failed: %d.\n", 12);
        trClose(1);
        std::string line = "psMutex.cpp         (  77): Create Mutex failed: 12.\n";
        // The return value is the length of the formatted line, 20 for the file column, 8 for the
        // line number part and 25 for the message, 53 in all. It is the same in rows where nothing
        // reaches the file.
        EXPECT_EQ(n, (int)line.size()) << c.label;
        EXPECT_EQ(qelotest::readFile(f).find(line) != std::string::npos, c.written) << c.label;
    }
}

TEST_F(TraceExtras, DiagnosticWithoutOutput) {
    errno = 77;
    // The class flag is 1, but this test begins no trace, so there is nowhere to write and the
    // result is 0.
    EXPECT_EQ(trLogDiagMsg("a.cpp", 1, 1, "nothing %s\n", "here"), 0);
    TEST_DISABLE_DIAG_LOGMSGS.set = 1;
    EXPECT_EQ(trLogDiagMsg("a.cpp", 1, 1, "nothing\n"), 0);
    EXPECT_EQ(errno, 77);
}

TEST_F(TraceExtras, LinkRefusingNameSetter) {
    std::string target = path("target"), link = path("link");
    qelotest::writeFile(target, "x");
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    testing::internal::CaptureStdout();
    // A refused link is deleted while its target stays, and no name is stored. The capture only
    // keeps the message out of the test output.
    EXPECT_EQ(trSetTraceFileName(link.c_str()), TR_RC_LINK_REFUSED);
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(qelotest::fileExists(link)) << "the link is removed";
    EXPECT_TRUE(qelotest::fileExists(target));
    EXPECT_STREQ(trGetTraceFileName(), "");

    std::string plain = path("plain");
    EXPECT_EQ(trSetTraceFileName(plain.c_str()), 0);
    EXPECT_EQ(std::string(trGetTraceFileName()), plain);
    // The second call also returns 0, so success does not mean that the name was taken over; the
    // first one stays.
    EXPECT_EQ(trSetTraceFileName(path("other").c_str()), 0);
    EXPECT_EQ(std::string(trGetTraceFileName()), plain) << "a set name stays";
}

TEST_F(TraceExtras, StatusIntoBuffer) {
    ASSERT_EQ(trSetMaxTraceSize(7), 0);
    ASSERT_EQ(trEnable("ERROR", 1), 0);
    std::string f = path("s");
    ASSERT_EQ(trBegin(f.c_str(), 0), 0);
    // The filler 'z' leaves no zero byte in the buffer, so reading it as a string relies on the
    // terminator that trStatus writes.
    std::vector<char> buf(64 * 1024, 'z');
    ASSERT_EQ(trStatus('e', buf.data()), 0);
    std::string text = buf.data();
    std::string head = "  TRACEFILE:    " + f +
                       "\n  TRACEMAX :    7\n  TRACESEGSIZE: 0\n"
                       "  TRACE STATUS: Enabled\n\n";
    EXPECT_EQ(text.substr(0, head.size()), head);
    EXPECT_NE(text.find("  ERROR\n"), std::string::npos);
    // PREFIX was never asked for; the first enable switched it on, so the list of enabled classes
    // must show it.
    EXPECT_NE(text.find("  PREFIX\n"), std::string::npos);
    EXPECT_EQ(text.find("  GENERAL\n"), std::string::npos);
    ASSERT_EQ(trStatus('g', buf.data()), 0);
    text = buf.data();
    char pair[128];
    // The 'g' form lists classes with their state in two columns. ERROR and ACTIVEDIR are the
    // first two rows of ClassTable and therefore share a line.
    snprintf(pair, sizeof pair,
             "  %-23sON      "
             "  %-23sOFF\n",
             "ERROR", "ACTIVEDIR");
    EXPECT_NE(text.find(pair), std::string::npos) << text.substr(0, 400);
    trClose(1);
}

TEST_F(TraceExtras, QueryListsEveryTestFlagOnce) {
    testing::internal::CaptureStdout();
    trQueryTestFlags();
    std::string out = testing::internal::GetCapturedStdout();
    // Searching backwards from position 0 can match only at the very start, so this is a test for
    // the leading text.
    ASSERT_EQ(out.rfind("Test Class Table:\nACCEPTDURATIONTIME, ADLDAPNTDSPATH", 0), 0u);
    // A name can stand after the heading, between commas or at the end of a line, and the three
    // counts must add up to 1. The delimiters keep a short name from being counted inside a longer
    // one.
    for (const TestClass *t = TestClassTable; t->name; ++t)
        EXPECT_EQ(count(out, ", " + std::string(t->name) + ",") +
                      count(out, ":\n" + std::string(t->name) + ",") +
                      count(out, ", " + std::string(t->name) + "\n"),
                  1u)
            << t->name;
}

}  // namespace
