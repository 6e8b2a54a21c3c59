// Standard input and output redirected around a piece of code.
#include "tests/support/StdioRedirect.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

namespace qelotest {

// Swaps descriptors 0 and 1 under stdio while fn runs, then reads what it wrote from an unlinked
// temporary file.
std::string withInput(const std::string &input, const std::function<void()> &fn) {
    int in[2];
    EXPECT_EQ(0, pipe(in));
    EXPECT_EQ(static_cast<ssize_t>(input.size()), write(in[1], input.data(), input.size()));
    // With no write end left open, fn reads end of file after the input instead of waiting.
    close(in[1]);
    char outName[] = "/tmp/qelotest_stdoutXXXXXX";
    int out = mkstemp(outName);
    unlink(outName);
    // Text buffered earlier must reach the old output, or it would be captured too.
    fflush(stdout);
    const int savedIn = dup(0), savedOut = dup(1);
    dup2(in[0], 0);
    dup2(out, 1);
    close(in[0]);
    clearerr(stdin);
    fn();
    fflush(stdout);
    dup2(savedIn, 0);
    dup2(savedOut, 1);
    close(savedIn);
    close(savedOut);
    clearerr(stdin);
    std::string text;
    char buf[4096];
    ssize_t n;
    lseek(out, 0, SEEK_SET);
    while ((n = read(out, buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
    close(out);
    return text;
}

}  // namespace qelotest
