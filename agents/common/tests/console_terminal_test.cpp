// The terminal side of the console helpers, run in children on a
// pseudo-terminal of their own: screen size and clearing, paged printing
// with its wait, and the echo-off reads with Enter, end of file and Ctrl-C.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "agents/common/unx/psConsole.h"
#include "agents/common/utConsole.h"
#include "common/nls/nlsObject.h"
#include "qelo_build_config.h"
#include "tests/support/Files.h"
#include "tests/support/PtyProcess.h"
#include "tests/support/TempDir.h"

using qelotest::PtyProcess;

namespace {

void startMessages() {
    nlsOutRoutine_t routines[NLS_NUM_SEVERITIES] = {};
    newNlsGlobalObject(routines, 1);
    nlsReturnInfo_t info;
    nlinit("qelo.cat", 10, QELO_INSTALL_DIR, ctCLUtlAppl, 1, 1, 1, &info, "qelo.cat");
}

size_t count(const std::string &text, const std::string &what) {
    size_t n = 0;
    for (size_t p = 0; (p = text.find(what, p)) != std::string::npos; p += what.size()) ++n;
    return n;
}

TEST(ConsoleScreen, SizeIsTheWindowLessOneOrAFixedDefault) {
    struct Case {
        unsigned short rows, cols;
        const char *expected;
    } cases[] = {{25, 80, "24x79 redirected 0"},
                 {15, 132, "14x131 redirected 0"},
                 {0, 0, "23x79 redirected 0"}};
    for (const Case &c : cases) {
        PtyProcess p;
        ASSERT_TRUE(p.run(
            [] {
                unsigned r = 0, col = 0;
                psGetScreenSize(&r, &col);
                printf("%ux%u redirected %d\n", r, col, psIsStdoutRedirected());
                return 0;
            },
            c.rows, c.cols));
        EXPECT_EQ(0, p.wait().code);
        EXPECT_NE(std::string::npos, p.output().find(c.expected)) << p.output();
    }
}

TEST(ConsoleScreen, OutputToAFileOrAPipeIsRedirected) {
    char name[] = "/tmp/console_screen_XXXXXX";
    int fd = mkstemp(name);
    unlink(name);
    int pipeFds[2];
    ASSERT_EQ(0, pipe(pipeFds));
    fflush(stdout);
    const int saved = dup(1);
    for (int target : {fd, pipeFds[1]}) {
        dup2(target, 1);
        unsigned r = 0, c = 0;
        psGetScreenSize(&r, &c);
        int redirected = psIsStdoutRedirected();
        dup2(saved, 1);
        EXPECT_EQ(1, redirected);
        EXPECT_EQ(23u, r);
        EXPECT_EQ(1024u, c);
    }
    close(saved);
    close(fd);
    close(pipeFds[0]);
    close(pipeFds[1]);
    unsigned r = 7;
    psGetScreenSize(&r, nullptr);
    EXPECT_EQ(7u, r);
}

TEST(ConsoleScreen, ClearingUsesTheTerminalsSequenceAndNoProgram) {
    // A tput on the search path must never run.
    qelotest::TempDir dir("console_clear_");
    const std::string fake = dir.file("tput");
    qelotest::writeFile(fake, "#!/bin/sh\necho FAKE-TPUT-RAN\n");
    chmod(fake.c_str(), 0755);
    struct Case {
        const char *term;
        bool cleared;
    } cases[] = {{"xterm", true}, {"dumb", false}, {"no-such-terminal", false}};
    for (const Case &c : cases) {
        PtyProcess p;
        ASSERT_TRUE(p.run([&] {
            setenv("PATH", dir.path().c_str(), 1);
            setenv("TERM", c.term, 1);
            printf("<");
            psClearScrn();
            printf(">\n");
            return 0;
        }));
        p.wait();
        EXPECT_EQ(c.cleared, p.output().find("<\033[H\033[2J>") != std::string::npos)
            << c.term << ": " << p.output();
        if (!c.cleared) {
            EXPECT_NE(std::string::npos, p.output().find("<>")) << c.term;
        }
        EXPECT_EQ(std::string::npos, p.output().find("FAKE-TPUT-RAN"));
    }
    // Not a terminal: nothing at all.
    char name[] = "/tmp/console_clear_out_XXXXXX";
    int fd = mkstemp(name);
    fflush(stdout);
    const int saved = dup(1);
    dup2(fd, 1);
    setenv("TERM", "xterm", 1);
    psClearScrn();
    fflush(stdout);
    dup2(saved, 1);
    close(saved);
    struct stat st;
    fstat(fd, &st);
    EXPECT_EQ(0, st.st_size);
    close(fd);
    unlink(name);
}

// A listing of n lines through the paged printer, the counter starting at
// first; prints "counter N" at the end.
int pagedListing(unsigned first, int n) {
    startMessages();
    unsigned counter = first;
    for (int i = 1; i <= n; ++i) {
        char line[32];
        snprintf(line, sizeof line, "line %02d", i);
        printMsgToScreen(&counter, 1, line);  // message 1: the line as it stands
    }
    printf("counter %u\n", counter);
    return 0;
}

TEST(ConsolePaging, AFullPageWaitsForEnter) {
    // 15 rows: 14 usable, so from 4 the tenth line comes after the prompt.
    PtyProcess p;
    ASSERT_TRUE(p.run([] { return pagedListing(4, 12); }, 15, 80));
    ASSERT_TRUE(p.waitFor("Press Enter to continue...")) << p.output();
    ASSERT_TRUE(p.waitEcho(false));
    const std::string before = p.output();
    EXPECT_NE(std::string::npos, before.find("line 09"));
    EXPECT_EQ(std::string::npos, before.find("line 10"));
    p.type("\n");
    EXPECT_EQ(0, p.wait().code);
    // The prompt is wiped: a carriage return, blanks as wide, a carriage return.
    EXPECT_NE(std::string::npos,
              p.output().find("Press Enter to continue...\r" + std::string(26, ' ') + "\r"))
        << p.output();
    EXPECT_NE(std::string::npos, p.output().find("line 12"));
    EXPECT_NE(std::string::npos, p.output().find("counter 3"));
    EXPECT_TRUE(p.echo());
}

TEST(ConsolePaging, ListingsThatFitAndRedirectedOutputNeverWait) {
    PtyProcess fits;
    ASSERT_TRUE(fits.run([] { return pagedListing(4, 10); }, 25, 80));
    EXPECT_EQ(0, fits.wait(10000).code);
    EXPECT_EQ(0u, count(fits.output(), "Press Enter"));
    EXPECT_NE(std::string::npos, fits.output().find("counter 14"));

    // To a pipe: 23 rows, so the counter starts again after 22 lines,
    // without a prompt and without a wait.
    int fds[2];
    ASSERT_EQ(0, pipe(fds));
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
        close(fds[0]);
        pagedListing(0, 30);
        fflush(stdout);
        _exit(0);
    }
    close(fds[1]);
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_EQ(0u, count(out, "Press Enter"));
    EXPECT_NE(std::string::npos, out.find("line 30\ncounter 8\n")) << out;
}

TEST(ConsoleWait, EnterOrEndOfFileEndsTheWait) {
    for (const char *key : {"typed text\n", "\x04"}) {
        PtyProcess p;
        ASSERT_TRUE(p.run([] {
            printf("waiting\n");
            int rc = psWaitForEnterKey();
            printf("rc %d\n", rc);
            return 0;
        }));
        ASSERT_TRUE(p.waitEcho(false));
        p.type(key);
        EXPECT_EQ(0, p.wait().code);
        EXPECT_NE(std::string::npos, p.output().find("rc 0")) << p.output();
        EXPECT_EQ(std::string::npos, p.output().find("typed text"));  // no echo
        EXPECT_TRUE(p.echo());
    }
}

TEST(ConsoleWait, CtrlCRestoresEchoAndEndsUnderThePreviousAction) {
    PtyProcess p;
    ASSERT_TRUE(p.run([] {
        psWaitForEnterKey();
        printf("survived\n");
        return 0;
    }));
    ASSERT_TRUE(p.waitEcho(false));
    p.type("\x03");
    PtyProcess::Exit e = p.wait();
    EXPECT_EQ(SIGINT, e.signal);
    EXPECT_EQ(std::string::npos, p.output().find("survived"));
    EXPECT_TRUE(p.echo());

    // With SIGINT ignored before, the wait ends and the program goes on.
    PtyProcess q;
    ASSERT_TRUE(q.run([] {
        signal(SIGINT, SIG_IGN);
        int rc = psWaitForEnterKey();
        struct sigaction now;
        sigaction(SIGINT, nullptr, &now);
        printf("rc %d ignored %d\n", rc, now.sa_handler == SIG_IGN);
        return 0;
    }));
    ASSERT_TRUE(q.waitEcho(false));
    q.type("\x03");
    EXPECT_EQ(0, q.wait().code);
    EXPECT_NE(std::string::npos, q.output().find("rc 0 ignored 1")) << q.output();
}

TEST(ConsoleWait, NoTerminalMeansNoWait) {
    // A process without a controlling terminal, and a device that is no
    // terminal: 419 at once, and the SIGINT action is the one from before.
    for (int noTerminal : {1, 0}) {
        pid_t pid = fork();
        if (pid == 0) {
            if (noTerminal) {
                setsid();
            } else {
                psTtyUseDevice("/dev/null");
            }
            signal(SIGINT, SIG_IGN);
            int rc = psWaitForEnterKey();
            char buf[8];
            int len = readPassword(buf, sizeof buf, 0);
            struct sigaction now;
            sigaction(SIGINT, nullptr, &now);
            _exit(rc == PS_RC_NO_CONSOLE && len == -1 && buf[0] == '\0' && now.sa_handler == SIG_IGN
                      ? 0
                      : 1);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << noTerminal;
    }
}

TEST(ConsoleRead, PasswordLineWithoutEchoCutToItsBuffer) {
    PtyProcess p;
    ASSERT_TRUE(p.run([] {
        char a[8], b[32], c[32];
        int la = readPassword(a, sizeof a, 0);
        int lb = readPassword(b, sizeof b, 1);
        int key = psWaitForSpecifedKeys("yn");
        int lc = readPassword(c, sizeof c, 0);
        printf("\n[%d:%s] [%d:%s] [%c] [%d:%s]\n", la, a, lb, b, key, lc, c);
        return 0;
    }));
    ASSERT_TRUE(p.waitEcho(false));
    p.type("0123456789abc\n");  // seven kept, the rest of the line dropped
    p.type("MixedCase\n");
    p.type("xq yrest\n");  // the key, then the rest of its line is the next read
    EXPECT_EQ(0, p.wait().code);
    EXPECT_NE(std::string::npos, p.output().find("[7:0123456] [9:MIXEDCASE] [y] [4:rest]"))
        << p.output();
    EXPECT_EQ(std::string::npos, p.output().find("0123456789abc"));
    EXPECT_EQ(std::string::npos, p.output().find("MixedCase"));
    EXPECT_TRUE(p.echo());
}

}  // namespace
