// Paged printing on a pseudo-terminal: the wait for Enter when a page is
// full, and none when the listing fits or the output is redirected.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "agents/common/utConsole.h"
#include "common/nls/nlsObject.h"
#include "qelo_build_config.h"
#include "tests/support/Files.h"
#include "tests/support/PtyProcess.h"

using qelotest::count;
using qelotest::PtyProcess;

namespace {

void startMessages() {
    nlsOutRoutine_t routines[NLS_NUM_SEVERITIES] = {};
    newNlsGlobalObject(routines, 1);
    nlsReturnInfo_t info;
    nlinit("qelo.cat", 10, QELO_INSTALL_DIR, ctCLUtlAppl, 1, 1, 1, &info, "qelo.cat");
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

}  // namespace
