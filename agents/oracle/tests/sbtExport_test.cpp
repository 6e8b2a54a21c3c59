// The exception guard of the exported SBT functions: whatever an operation
// throws is answered as the call's failure and never leaves the guard, so
// the host process goes on.
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "agents/oracle/common/sbtExport.h"
#include "tests/support/CaseName.h"

namespace {

struct ThrowCase {
    const char *label;
    std::function<void()> raise;
};

const std::vector<ThrowCase> &throwCases() {
    static const std::vector<ThrowCase> cases = {
        {"StdException", [] { throw std::runtime_error("lost"); }},
        {"OutOfMemory", [] { throw std::bad_alloc(); }},
        {"NotAnException", [] { throw 42; }},
    };
    return cases;
}

class SbtGuardThrow : public ::testing::TestWithParam<ThrowCase> {};

TEST_P(SbtGuardThrow, VersionTwoCallAnswersMinusOne) {
    EXPECT_EQ(-1, sbtGuard(-1, [] {
        GetParam().raise();
        return 0;
    }));
}

TEST_P(SbtGuardThrow, VersionOneCallFillsTheErrorRecord) {
    bserc se = {0, 0};
    char **none = nullptr;
    EXPECT_EQ(none, sbtGuard(&se, none, [] {
                  GetParam().raise();
                  static char *names[] = {nullptr};
                  return names;
              }));
    EXPECT_EQ(SBT_ERR_GENERAL, se.oer);
    EXPECT_EQ(-1, se.rc);
    // Without a record the failure is still only an answer.
    EXPECT_EQ(-1, sbtGuard(static_cast<bserc *>(nullptr), -1, [] {
        GetParam().raise();
        return 0;
    }));
}

TEST_P(SbtGuardThrow, CallWithoutResultEnds) {
    bool after = false;
    sbtGuard([&] {
        GetParam().raise();
        after = true;
    });
    EXPECT_FALSE(after);
}

INSTANTIATE_TEST_SUITE_P(Throws, SbtGuardThrow, ::testing::ValuesIn(throwCases()),
                         qelotest::CaseName());

TEST(SbtGuard, ResultPassesThroughUntouched) {
    EXPECT_EQ(0, sbtGuard(-1, [] { return 0; }));
    EXPECT_EQ(-1, sbtGuard(-1, [] { return -1; }));
    bserc se = {SBT_ERR_NOTFOUND, 7};
    EXPECT_EQ(5, sbtGuard(&se, -1, [] { return 5; }));
    EXPECT_EQ(SBT_ERR_NOTFOUND, se.oer);
    EXPECT_EQ(7, se.rc);
}

}  // namespace
