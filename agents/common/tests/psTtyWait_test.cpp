// The terminal waits, run in children on a pseudo-terminal of their own:
// Enter, end of file and Ctrl-C, and no wait without a terminal.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "agents/common/unx/psConsole.h"
#include "tests/support/PtyProcess.h"

using qelotest::PtyProcess;

namespace {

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

}  // namespace
