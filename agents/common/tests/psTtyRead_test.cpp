// The echo-off read from the controlling terminal, on a pseudo-terminal.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "agents/common/unx/psConsole.h"
#include "tests/support/PtyProcess.h"
#include "tests/support/SecretWipes.h"

using qelotest::PtyProcess;

namespace {

// Buffer sizes count the terminating null, so the eight-byte buffer returns 7 and "0123456". A
// last argument of 1 gives the line in upper case. The key wait for "yn" passes over x, q and the
// blank, returns y and leaves "rest" to the following read, hence length 4.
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

// The child records its own wipes and prints the result, since the parent sees only the terminal
// output. A wipe of size one is looked for, so clearing a larger buffer would not satisfy the
// check.
TEST(ConsoleRead, TheLastByteReadIsWipedAfterTheRead) {
    PtyProcess p;
    ASSERT_TRUE(p.run([] {
        qelotest::SecretWipes wipes;
        char a[32];
        int la = readPassword(a, sizeof a, 0);
        printf("\n[%d:%s] [wiped %d]\n", la, a, wipes.wipedOfSize(1) ? 1 : 0);
        return 0;
    }));
    ASSERT_TRUE(p.waitEcho(false));
    p.type("tiger\n");
    EXPECT_EQ(0, p.wait().code);
    EXPECT_NE(std::string::npos, p.output().find("[5:tiger] [wiped 1]")) << p.output();
}

// The handler a program had for SIGTERM: says whether the terminal echoes
// again by the time it runs.
void sayEcho(int) {
    struct termios t;
    // A failed tcgetattr counts as echo off, so it cannot pass for a restored terminal.
    const bool on = tcgetattr(STDIN_FILENO, &t) == 0 && (t.c_lflag & ECHO) != 0;
    const char *text = on ? "[handler: echo on]" : "[handler: echo off]";
    // Uses write because printf is not safe inside a signal handler.
    ssize_t n = write(STDOUT_FILENO, text, strlen(text));
    (void)n;
}

TEST(ConsoleRead, AnEndingSignalEndsTheReadAndComesBackWithTheTerminalSetBack) {
    PtyProcess p;
    ASSERT_TRUE(p.run([] {
        signal(SIGHUP, SIG_IGN);  // an ignored signal stays ignored
        struct sigaction sa = {};
        sa.sa_handler = sayEcho;
        sigaction(SIGTERM, &sa, nullptr);
        char a[32], b[32];
        int la = readPassword(a, sizeof a, 0);
        printf("second:");
        // The text has no newline, so without the flush the parent would wait for it in vain.
        fflush(stdout);
        int lb = readPassword(b, sizeof b, 0);
        printf("\n[%d:%s] [%d]\n", la, a, lb);
        return 0;
    }));
    ASSERT_TRUE(p.waitEcho(false));
    // No newline yet: SIGHUP arrives in the middle of the line, and "abcd" with length 4 shows
    // that nothing typed was lost.
    p.type("ab");
    ASSERT_TRUE(p.sendSignal(SIGHUP));
    p.type("cd\n");
    // Seeing this text first ensures that the echo-off state awaited next belongs to the second
    // read, not the first.
    ASSERT_TRUE(p.waitFor("second:"));
    ASSERT_TRUE(p.waitEcho(false));
    ASSERT_TRUE(p.sendSignal(SIGTERM));
    EXPECT_EQ(0, p.wait().code);
    EXPECT_NE(std::string::npos, p.output().find("second:[handler: echo on]")) << p.output();
    // The interrupted read returns 0. The handler returns as well, so the child goes on to print
    // and exits with 0.
    EXPECT_NE(std::string::npos, p.output().find("[4:abcd] [0]")) << p.output();
    EXPECT_TRUE(p.echo());
}

}  // namespace
