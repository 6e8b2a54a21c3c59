// Screen size and the redirection test, run in children on a pseudo-terminal
// of their own.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "agents/common/unx/psConsole.h"
#include "tests/support/PtyProcess.h"

using qelotest::PtyProcess;

namespace {

// Children report the size and the redirection flag for a given window: 25 by 80 gives 24 by 79,
// and a window of 0 by 0 gives 23 by 79. The second test points the test process's own stdout at a
// file and a pipe, where the size is a fixed 23 by 1024.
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
        // Stdout is restored before the expectations, so their failure messages do not end up in
        // the file or the pipe.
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
    // With a null pointer for one result, the other is left unchanged too.
    EXPECT_EQ(7u, r);
}

}  // namespace
