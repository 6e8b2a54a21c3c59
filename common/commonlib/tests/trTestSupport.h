// Shared helpers of the trace tests: a scratch directory with the trace
// state cleared around each test, and text matching; and the
// fixture that also creates a fresh trace object per test.
#ifndef COMMON_COMMONLIB_TESTS_TRTESTSUPPORT_H
#define COMMON_COMMONLIB_TESTS_TRTESTSUPPORT_H

#include <gtest/gtest.h>

#include <regex.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "common/commonlib/traceObject.h"
#include "tests/support/TempDir.h"

class TraceScratch : public ::testing::Test {
protected:
    void SetUp() override { trResetForTests(); }
    void TearDown() override { trResetForTests(); }
    std::string path(const std::string &name) const { return dir_.file(name); }

    static size_t count(const std::string &hay, const std::string &needle) {
        size_t n = 0;
        for (size_t pos = hay.find(needle); pos != std::string::npos;
             pos = hay.find(needle, pos + 1))
            ++n;
        return n;
    }
    // Whole-text match of a POSIX extended expression.
    static bool fullMatch(const std::string &text, const std::string &pattern) {
        regex_t re;
        if (regcomp(&re, ("^" + pattern + "$").c_str(), REG_EXTENDED | REG_NOSUB) != 0)
            return false;
        bool ok = regexec(&re, text.c_str(), 0, nullptr, 0) == 0;
        regfree(&re);
        return ok;
    }

    qelotest::TempDir dir_{"trtest"};
};

class TraceFixture : public TraceScratch {
protected:
    void SetUp() override {
        TraceScratch::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(new_TraceObject(ctUtlAppl, pthread_self(), nullptr, 0), 0);
    }
};

#endif
