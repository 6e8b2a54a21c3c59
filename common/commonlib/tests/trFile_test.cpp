// The plain trace file: names, path completion, the header, the line
// prefix, safe opening, closing and errno.
#include "common/commonlib/tests/trTestSupport.h"
#include "tests/support/Files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <vector>

namespace {

// Exercises the trace output from trBegin to trClose for files, stdout and the console callback.
// The usual path is to enable classes, begin, print, close and then compare the file byte by byte
// or by pattern; the close comes first so that the text is complete when it is read. Failure cases
// check the return code, the printed message and that no stream is left open. Enabling comes
// before beginning because the first enable also sets the prefix and timestamp that shape each
// line.
class TraceFile : public TraceFixture {};

TEST_F(TraceFile, PlainFileHeaderAnnouncementAndPrefixedLine) {
    std::string f = path("trace.out");
    ASSERT_EQ(trEnable("-TIMESTAMP", 1), 0);  // first enable also sets PREFIX
    ASSERT_EQ(trBegin(f.c_str(), 1), 0);
    EXPECT_EQ(trTraceIsRunning(), 1);
    EXPECT_STREQ(trGetTraceFileName(), f.c_str());
    trPrintf("sbtbackup.cpp", 42, "hello %d\n", 7);
    trPrintf("averyveryverylongsourcename.cpp", 12345, "long\n");
    trClose(1);
    EXPECT_STREQ(trGetTraceFileName(), "");

    std::string text = qelotest::readFile(f);
    std::string head = std::string("RVK Trace   ZEQ Vaultrix 7.1.3.0 DEVBUILD\nBuild Date: ") +
                       trBuildDate() + "\nBEGINNING NEW TRACE\n\n";
    // Compared at offset 0, so nothing may precede the header; the announcement lines after it are
    // only searched for.
    ASSERT_EQ(text.compare(0, head.size(), head), 0) << text;
    EXPECT_NE(text.find("Tracing to file: " + f + "\n"), std::string::npos);
    EXPECT_NE(text.find("Tracefile maximum length set to 0 MB.\n"), std::string::npos);
    EXPECT_NE(text.find("----------------------------------------------------------------\n"),
              std::string::npos);
    EXPECT_NE(text.find(" - Trace begun.\n"), std::string::npos);
    // The source name is padded to 20 columns and the line number to 4. Longer values are not cut:
    // the 31-character name and the five-digit 12345 simply widen the prefix.
    EXPECT_NE(text.find("sbtbackup.cpp       (  42): hello 7\n"), std::string::npos) << text;
    EXPECT_NE(text.find("averyveryverylongsourcename.cpp(12345): long\n"), std::string::npos);

    struct stat st;
    ASSERT_EQ(stat(f.c_str(), &st), 0);
    // The mask 0137 holds owner execute, group write and execute, and every bit for others. A
    // stricter umask that leaves 0600 passes as well.
    EXPECT_EQ(st.st_mode & 0137, 0u) << "created with mode 0640 at most";
}

TEST_F(TraceFile, BuildDateHasTheCtimeForm) {
    // The text starts with a blank, and ctime pads a one-digit day with a blank, hence the blank
    // in the day's character class.
    EXPECT_TRUE(fullMatch(trBuildDate(),
                          " (Mon|Tue|Wed|Thu|Fri|Sat|Sun) [A-Z][a-z]{2} [ 123][0-9] "
                          "[0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4}"))
        << trBuildDate();
}

TEST_F(TraceFile, LinePrefixes) {
    struct Case {
        const char *label;
        const char *flags;
        const char *pattern;
    };
    // The patterns must match the whole remaining text. "f.cpp" has 5 characters, so 15 blanks
    // complete the column of 20. The " : " separator appears after a pid or a timestamp but not
    // after the client type alone.
    const std::vector<Case> cases = {
        {"nothing", "-PREFIX -TIMESTAMP", "text\n"},
        {"source prefix", "-TIMESTAMP", "f\\.cpp {15}\\(   9\\): text\n"},
        {"pid", "PID -PREFIX -TIMESTAMP", "\\[[0-9]{6,}\\] : text\n"},
        {"client type alone adds no colon", "CLIENTTYPE -PREFIX -TIMESTAMP",
         "\\[ctUtlAppl   \\]text\n"},
        {"timestamp", "-PREFIX", "[^ ]+ [^ ]+\\.[0-9]{3} : text\n"},
    };
    for (const auto &c : cases) {
        trResetForTests();
        ASSERT_EQ(new_TraceObject(ctUtlAppl, pthread_self(), nullptr, 0), 0);
        std::string f = path(std::string("p") + std::to_string(&c - &cases[0]));
        ASSERT_EQ(trEnable(c.flags, 1), 0) << c.label;
        ASSERT_EQ(trBegin(f.c_str(), 0), 0) << c.label;
        trPrintf("f.cpp", 9, "text\n");
        trClose(1);
        std::string text = qelotest::readFile(f);
        // The header ends with an empty line, so what follows the last empty line is just the
        // printed text with its prefix.
        std::string last = text.substr(text.rfind("\n\n") + 2);
        EXPECT_TRUE(fullMatch(last, c.pattern)) << c.label << ": [" << last << "]";
    }
}

TEST_F(TraceFile, LongMessagesAreCut) {
    std::string f = path("cut");
    ASSERT_EQ(trEnable("-TIMESTAMP", 1), 0);
    ASSERT_EQ(trBegin(f.c_str(), 0), 0);
    std::string big(6000, 'x');
    // The limit counts the prefix too: 20 for the name column and 8 for "(   1): " leave 5152 of
    // the 6000 characters.
    int n = trPrintf("a.cpp", 1, "%s", big.c_str());
    trClose(1);
    EXPECT_EQ(n, 5180);
    std::string text = qelotest::readFile(f);
    size_t start = text.find("a.cpp");
    ASSERT_NE(start, std::string::npos);
    EXPECT_EQ(text.size() - start, 5180u);
}

TEST_F(TraceFile, BareNameIsCompletedWithPwd) {
    // Only the environment variable changes, not the working directory, so the completed name
    // shows that PWD is what trBegin uses.
    ASSERT_EQ(setenv("PWD", dir_.path().c_str(), 1), 0);
    ASSERT_EQ(trBegin("bare.trc", 0), 0);
    EXPECT_EQ(std::string(trGetTraceFileName()), path("bare.trc"));
    trClose(1);
    EXPECT_TRUE(qelotest::fileExists(path("bare.trc")));
}

TEST_F(TraceFile, CompletedNameThatDoesNotFitIsRefused) {
    // The name alone has 19 characters and would be accepted. Joined with the directory of 1271
    // and a slash it comes to 1291, and that completed length is what gets refused.
    std::string longDir = "/" + std::string(1270, 'd');
    ASSERT_EQ(setenv("PWD", longDir.c_str(), 1), 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(trBegin("some-trace-file.out", 0), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Invalid trace file name\n");
    EXPECT_EQ(traceObj->stream, nullptr);
}

TEST_F(TraceFile, InvalidNames) {
    const std::vector<std::pair<const char *, std::string>> cases = {
        {"null", std::string()},
        {"empty", std::string("")},
        {"over 1024", std::string(1025, 'n')},
    };
    for (const auto &c : cases) {
        testing::internal::CaptureStdout();
        // A std::string cannot hold a null pointer, so the label selects the call that passes
        // nullptr.
        int rc =
            std::string(c.first) == "null" ? trBegin(nullptr, 0) : trBegin(c.second.c_str(), 0);
        EXPECT_EQ(rc, -1) << c.first;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Invalid trace file name\n") << c.first;
    }
}

TEST_F(TraceFile, SymbolicLinkIsNotFollowed) {
    std::string target = path("victim");
    std::string link = path("link.trc");
    qelotest::writeFile(target, "precious\n");
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    testing::internal::CaptureStdout();
    // Both sides are checked: the call fails without leaving a stream or a running state, and the
    // file behind the link keeps its content.
    EXPECT_EQ(trBegin(link.c_str(), 0), TR_RC_OPEN_FAILED);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Unable to open trace output file " + link + "\n");
    EXPECT_EQ(qelotest::readFile(target), "precious\n");
    EXPECT_EQ(traceObj->stream, nullptr);
    EXPECT_EQ(trTraceIsRunning(), 0);
}

TEST_F(TraceFile, FileWithASecondNameIsNotWrittenThrough) {
    std::string target = path("victim");
    std::string second = path("second.trc");
    qelotest::writeFile(target, "RVK Trace   precious\n");
    ASSERT_EQ(link(target.c_str(), second.c_str()), 0);
    for (unsigned maxSize : {0u, 1u}) {  // plain and wrapped
        SCOPED_TRACE(maxSize ? "wrapped" : "plain");
        trSetMaxTraceSize(maxSize);
        testing::internal::CaptureStdout();
        EXPECT_EQ(trBegin(second.c_str(), 0), TR_RC_OPEN_FAILED);
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "Unable to open trace output file " + second + "\n");
        EXPECT_EQ(qelotest::readFile(target), "RVK Trace   precious\n");
        EXPECT_EQ(traceObj->stream, nullptr);
    }
}

TEST_F(TraceFile, NewFileIsReadableByOwnerAndGroupWhateverTheUmask) {
    for (unsigned maxSize : {0u, 1u}) {  // plain and wrapped
        SCOPED_TRACE(maxSize ? "wrapped" : "plain");
        std::string f = path(maxSize ? "wrapped.trc" : "plain.trc");
        trSetMaxTraceSize(maxSize);
        mode_t old = umask(077);
        int rc = trBegin(f.c_str(), 0);
        umask(old);
        ASSERT_EQ(rc, 0);
        struct stat st;
        ASSERT_EQ(stat(f.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0640u);
        trClose(1);
    }
}

TEST_F(TraceFile, OnlyARegularFileIsOpenedAndNothingWaits) {
    std::string fifo = path("trace.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string &name : {fifo, dir_.path()}) {
        // The plain and the wrapped trace are both tried on each name, so neither way of opening
        // may block or accept a pipe or a directory.
        for (unsigned maxSize : {0u, 1u}) {  // plain and wrapped
            SCOPED_TRACE(name + (maxSize ? " wrapped" : " plain"));
            trSetMaxTraceSize(maxSize);
            // Opening a pipe for writing normally waits until a reader appears, and there is none
            // here. SIGALRM then ends the process instead of letting the run hang; alarm(0)
            // cancels it once the call has returned.
            alarm(20);  // an open that waits fails the test
            EXPECT_EQ(trBegin(name.c_str(), 0), TR_RC_OPEN_FAILED);
            alarm(0);
            EXPECT_EQ(traceObj->stream, nullptr);
        }
    }
}

TEST_F(TraceFile, StdoutDestinationAndNoStdout) {
    ASSERT_EQ(trEnable("-PREFIX -TIMESTAMP", 1), 0);
    testing::internal::CaptureStdout();
    ASSERT_EQ(trBegin("stdout", 1), 0);
    trPrintf("x.cpp", 1, "visible\n");
    // Called while the trace already goes to stdout: output stops from here on, so "hidden" must
    // be missing from the captured text.
    trSetNoStdout();
    EXPECT_EQ(trCanOutPut(), 0);
    trPrintf("x.cpp", 1, "hidden\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Tracing to stdout\nvisible\n");
}

TEST_F(TraceFile, SecondBeginWhileOpenDoesNothing) {
    std::string a = path("a"), b = path("b");
    ASSERT_EQ(trBegin(a.c_str(), 0), 0);
    // The second begin reports success although it is ignored, so the caller cannot tell from the
    // result that the file "b" was never created.
    ASSERT_EQ(trBegin(b.c_str(), 0), 0);
    EXPECT_FALSE(qelotest::fileExists(b));
    trClose(1);
}

TEST_F(TraceFile, ClosedOutputIsSilent) {
    std::string f = path("c");
    ASSERT_EQ(trEnable("GENERAL", 1), 0);
    ASSERT_EQ(trBegin(f.c_str(), 0), 0);
    // After the close each kind of writer is tried once; those with a result must return 0. The
    // later trClose(1) runs on output that is already closed.
    trClose(0);
    EXPECT_EQ(trCanOutPut(), 0);
    EXPECT_EQ(trPrintf("x.cpp", 1, "after close\n"), 0);
    EXPECT_EQ(trOutTSTrMessage("after close\n"), 0);
    EXPECT_EQ(trOutTrMessage("after close\n"), 0);
    trPrintStr(reinterpret_cast<const unsigned char *>("ab"), 2, CF_HEX);
    trClose(1);
    EXPECT_EQ(qelotest::readFile(f).find("after close"), std::string::npos);
}

TEST_F(TraceFile, DumpsInEveryRendering) {
    struct Case {
        CharForm form;
        const char *expect;
    };
    // The byte 0x01 is not printable and shows as a dot in the character form. Hex gives two
    // upper-case digits per byte, and the HEX4 form puts a blank after every four bytes, here
    // after 7A.
    const unsigned char bytes[] = {'A', 'b', 0x01, 'z', '1', '2'};
    const std::vector<Case> cases = {
        {CF_CHAR, "Ab.z12"},
        {CF_HEX, "4162017A3132"},
        {CF_HEX4, "4162017A 3132"},
    };
    for (const auto &c : cases) {
        trResetForTests();
        ASSERT_EQ(new_TraceObject(ctUtlAppl, pthread_self(), nullptr, 0), 0);
        std::string f = path("dump" + std::to_string((int)c.form));
        ASSERT_EQ(trEnable("GENERAL", 1), 0);
        ASSERT_EQ(trBegin(f.c_str(), 0), 0);
        trPrintStr(bytes, sizeof bytes, c.form);
        trClose(1);
        std::string text = qelotest::readFile(f);
        // The dump is compared with the very end of the file, so a newline or anything else
        // written after it would fail the test.
        EXPECT_EQ(text.substr(text.size() - strlen(c.expect)), c.expect) << (int)c.form;
    }
}

TEST_F(TraceFile, ErrnoIsKeptByEveryCall) {
    std::string f = path("e");
    struct Step {
        const char *label;
        std::function<void()> call;
    };
    // The order of the steps matters: trBegin opens the file that the print steps write to, and
    // trClose must come before the link step, because a begin on an open trace does nothing. The
    // flag string with BOGUS covers an enable that fails.
    const std::vector<Step> steps = {
        {"trEnable", [] { trEnable("GENERAL BOGUS", 1); }},
        {"trBegin", [&] { trBegin(f.c_str(), 1); }},
        {"trPrintf", [] { trPrintf("x.cpp", 1, "a %d\n", 1); }},
        {"TRACE_VA", [] { TRACE_VA(1, "x.cpp", 2, "b\n"); }},
        {"trPrint", [] { trPrint("c\n"); }},
        {"trPrintStr", [] { trPrintStr(reinterpret_cast<const unsigned char *>("d"), 1, CF_HEX); }},
        {"trLogDiagMsg", [] { trLogDiagMsg("x.cpp", 3, 1, "diag\n"); }},
        {"trClose", [] { trClose(1); }},
        {"trBegin of a link",
         [&] {
             symlink(f.c_str(), path("l").c_str());
             testing::internal::CaptureStdout();
             trBegin(path("l").c_str(), 0);
             testing::internal::GetCapturedStdout();
         }},
    };
    for (const auto &s : steps) {
        // Set again before each step, so a call that changes errno is reported under its own label
        // only.
        errno = 4321;
        s.call();
        EXPECT_EQ(errno, 4321) << s.label;
    }
}

}  // namespace

namespace {

class TraceWriteFailure : public TraceFixture {};

// A file that takes no more bytes (the size limit of the process is its
// size) makes every write fail.
TEST_F(TraceWriteFailure, FailingWriteDisablesTracing) {
    struct Case {
        const char *label;
        bool prefixed;
        const char *message;
    };
    const std::string f = path("full.trc");
    const std::vector<Case> cases = {
        {"prefixed line", true, "Unable to write to trace file %s. Tracing disabled.\n"},
        {"unprefixed text", false,
         "Unable to write to trace file %s error is (27) File too large. Tracing disabled.\n"},
    };
    // Writing past the size limit raises SIGXFSZ, which ends the process by default. With the
    // signal ignored the write fails with EFBIG instead, and that is the error the trace code has
    // to handle.
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    for (const auto &c : cases) {
        trResetForTests();
        ASSERT_EQ(new_TraceObject(ctUtlAppl, pthread_self(), nullptr, 0), 0);
        ASSERT_EQ(trEnable("GENERAL", 1), 0);
        ASSERT_EQ(trBegin(f.c_str(), 0), 0) << c.label;
        struct stat st;
        ASSERT_EQ(stat(f.c_str(), &st), 0);
        struct rlimit full = old;
        // The limit is lowered only after trBegin has written its header, so the begin succeeds
        // and the next byte fails. Just the soft limit changes, because an unprivileged process
        // could not raise a lowered hard limit again.
        full.rlim_cur = static_cast<rlim_t>(st.st_size);
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &full), 0);
        testing::internal::CaptureStdout();
        if (c.prefixed)
            trPrintf("x.cpp", 1, "line\n");
        else
            trPrint("text\n");
        std::string out = testing::internal::GetCapturedStdout();
        // Restored before the checks and the next row, whose trBegin has to write its header
        // again.
        setrlimit(RLIMIT_FSIZE, &old);
        char expected[512];
        snprintf(expected, sizeof expected, c.message, f.c_str());
        EXPECT_EQ(out, expected) << c.label;
        // One failed write turns everything off: output is gone, the class flags are cleared and
        // later prints return 0 without another attempt.
        EXPECT_EQ(trCanOutPut(), 0) << c.label;
        EXPECT_EQ(TR_GENERAL, 0) << c.label;
        EXPECT_EQ(trPrintf("x.cpp", 2, "later\n"), 0) << c.label;
    }
}

}  // namespace

namespace {

// Records the callback's calls in order as pairs of kind and text. A nonzero openAnswer makes the
// callback refuse the open; it has no effect on the other kinds.
struct ConsoleLog {
    std::vector<std::pair<int, std::string>> calls;
    int openAnswer = 0;
};

int consoleCallback(trConsoleMsg_t kind, const char *text, void *arg) {
    auto *log = static_cast<ConsoleLog *>(arg);
    // Open and close are expected as empty strings; a null text is stored as "" because a
    // std::string must not be built from a null pointer.
    log->calls.emplace_back((int)kind, text ? text : "");
    return kind == trConsoleOpen ? log->openAnswer : 0;
}

class TraceConsole : public TraceFixture {};

TEST_F(TraceConsole, CallbackReceivesOpenTextsAndClose) {
    ConsoleLog log;
    trInstallConsoleCallback(consoleCallback, &log);
    ASSERT_EQ(trEnable("GENERAL -PREFIX -TIMESTAMP", 1), 0);
    testing::internal::CaptureStdout();
    ASSERT_EQ(trBegin("console", 0), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Tracing to stderr\n");
    trPrintf("c.cpp", 1, "to the console\n");
    trPrintStr(reinterpret_cast<const unsigned char *>("AB"), 2, CF_HEX);
    trClose(1);
    // The kinds are 0 for open, 1 for text and 2 for close. The dump of "AB" arrives as the single
    // text "4142", and the whole list is compared, so extra calls fail too.
    const std::vector<std::pair<int, std::string>> expected = {
        {0, ""}, {1, "to the console\n"}, {1, "4142"}, {2, ""}};
    EXPECT_EQ(log.calls, expected);
    // The log is a local variable, so the callback must be removed before it goes out of scope.
    // This comes after trClose, which still has to deliver the close call.
    trInstallConsoleCallback(nullptr, nullptr);
}

TEST_F(TraceConsole, RefusedOpenLeavesNoOutput) {
    ConsoleLog log;
    log.openAnswer = 1;
    trInstallConsoleCallback(consoleCallback, &log);
    // A refused open is not an error for trBegin: it returns 0 and the trace counts as running,
    // but there is no stream and nothing can be written. The upper-case name selects the console
    // as well.
    ASSERT_EQ(trBegin("CONSOLE", 0), 0);
    EXPECT_EQ(traceObj->stream, nullptr);
    EXPECT_EQ(trCanOutPut(), 0);
    EXPECT_EQ(trTraceIsRunning(), 1);
    trInstallConsoleCallback(nullptr, nullptr);
}

}  // namespace

namespace {

class TraceWide : public TraceFixture {};

TEST_F(TraceWide, WideFormatsAreNarrowedIntoTheLine) {
    std::string f = path("wide");
    ASSERT_EQ(trEnable("GENERAL -TIMESTAMP", 1), 0);
    ASSERT_EQ(trBegin(f.c_str(), 0), 0);
    // The wide format goes through the same prefix and length count as a narrow one: 28 for the
    // prefix and 12 for "wide text 5" with its newline give 40. trPrint adds no prefix, so its
    // text must follow directly.
    int n = trPrintf("w.cpp", 3, L"wide %ls %d\n", L"text", 5);
    trPrint(L"plain %d\n", 6);
    trClose(1);
    std::string line = "w.cpp               (   3): wide text 5\n";
    EXPECT_EQ(n, (int)line.size());
    EXPECT_NE(qelotest::readFile(f).find(line + "plain 6\n"), std::string::npos)
        << qelotest::readFile(f);
}

}  // namespace
