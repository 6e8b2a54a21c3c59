// CFirstFailureRc keeps the first non-zero code assigned to it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "agents/common/CFirstFailureRc.h"

namespace {

// Runs sequences of assignments through a holder and compares the code it converts to at the end.
// A table covers plain int codes, and a second test covers assignment from one holder to another.
struct Case {
    const char *label;
    int initial;
    std::vector<int> assigned;
    int held;
};

TEST(FirstFailureRc, KeepsTheFirstFailure) {
    const std::vector<Case> cases = {
        {"zeros stay zero", 0, {0, 0}, 0},
        {"first failure wins", 0, {0, 2522, 102}, 2522},
        {"initial failure wins", 104, {0, 2522}, 104},
        {"negative code counts", 0, {-1, 7}, -1},
        {"success after failure ignored", 0, {102, 0}, 102},
    };
    for (const auto &c : cases) {
        CFirstFailureRc rc(c.initial);
        for (int v : c.assigned) rc = v;
        EXPECT_EQ((int)rc, c.held) << c.label;
    }
}

TEST(FirstFailureRc, AssignmentFromAnotherHolder) {
    CFirstFailureRc a(0), b(2534), c(102);
    // The holder a still has 0 and so takes 2534; the 102 assigned next comes too late.
    a = b;
    a = c;
    EXPECT_EQ((int)a, 2534);
    CFirstFailureRc zero(0);
    c = zero;
    EXPECT_EQ((int)c, 102);
}

}  // namespace
