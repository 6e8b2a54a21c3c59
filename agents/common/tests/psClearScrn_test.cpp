// Screen clearing with the terminal's own sequence, on a pseudo-terminal and
// into a file.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "agents/common/unx/psConsole.h"
#include "tests/support/Files.h"
#include "tests/support/PtyProcess.h"
#include "tests/support/TempDir.h"

using qelotest::PtyProcess;

namespace {

// Children on a pseudo-terminal call psClearScrn under three TERM values, and their output is
// searched for the clear sequence between two printed brackets. The search path holds only a fake
// tput, whose text would reveal that a program was started. The last part calls psClearScrn in the
// test process with stdout on a file, which has to stay empty.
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
    // Text still buffered from before would otherwise be written to the file and spoil the size
    // check.
    fflush(stdout);
    const int saved = dup(1);
    dup2(fd, 1);
    setenv("TERM", "xterm", 1);
    psClearScrn();
    // Anything psClearScrn left in the buffer has to reach the file before stdout is switched
    // back.
    fflush(stdout);
    dup2(saved, 1);
    close(saved);
    struct stat st;
    fstat(fd, &st);
    EXPECT_EQ(0, st.st_size);
    close(fd);
    unlink(name);
}

}  // namespace
