// Runs a test body in a child process whose loader search path is chosen
// by the test. The loader reads LD_LIBRARY_PATH only when a process starts,
// so the test re-executes itself for just the current test.
#ifndef AGENTS_COMMON_TESTS_API_CHILD_RUN_H
#define AGENTS_COMMON_TESTS_API_CHILD_RUN_H

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "tests/support/BuildTree.h"

// True in the child, which runs the test body with libDir first on the
// search path. In the parent it waits for the child and fails the test when
// the child failed; the parent then returns false and skips the body.
inline bool inChildWithLibraryPath(const std::string &libDir) {
    const char *mark = getenv("QELO_API_TEST_CHILD");
    if (mark != nullptr && libDir == mark) return true;
    const testing::TestInfo *ti = testing::UnitTest::GetInstance()->current_test_info();
    std::string filter = std::string("--gtest_filter=") + ti->test_suite_name() + "." + ti->name();
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        setenv("LD_LIBRARY_PATH", libDir.c_str(), 1);
        setenv("QELO_API_TEST_CHILD", libDir.c_str(), 1);
        execl("/proc/self/exe", "/proc/self/exe", filter.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "child run with LD_LIBRARY_PATH=" << libDir << " failed (status " << status << ")";
    return false;
}

#endif
