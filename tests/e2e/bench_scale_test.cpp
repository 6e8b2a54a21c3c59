// The benchmark's scale mode on a store of a few objects, so that the mode
// that is otherwise run only on demand cannot rot: it fills the stores,
// runs every operation against its counterpart, checks what each did, and
// says what it measured.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "tests/support/BuildTree.h"
#include "tests/support/Program.h"
#include "tests/support/TempDir.h"

namespace {

using qelotest::RunResult;

// The interpreter the build found may be another user's.
#define SKIP_WITHOUT_PYTHON()                                             \
    do {                                                                  \
        if (access(QELO_PYTHON, X_OK) != 0)                               \
            GTEST_SKIP() << QELO_PYTHON << " cannot be run by this user"; \
    } while (0)

RunResult bench(const std::string &dir, const std::string &objects) {
    return qelotest::runProgram({QELO_PYTHON, QELO_TEST_SOURCE_DIR "/tools/bench/bench.py",
                                 qelotest::buildDir(), "--objects", objects, "--rounds", "1",
                                 "--txn-objects", "2", "--seed", "1", "--dir", dir});
}

TEST(BenchScale, TinyStoreRunsEveryOperationAgainstItsCounterpart) {
    SKIP_WITHOUT_PYTHON();
    if (geteuid() != 0)
        GTEST_SKIP() << "the benchmark sets the node's password with qeloconf PASSWORD, the "
                        "super-user's command";
    qelotest::TempDir dir("bench_scale.");
    RunResult r = bench(dir.path(), "7");
    ASSERT_EQ(0, r.status) << r.out;
    EXPECT_NE(std::string::npos,
              r.out.find("bench: 7 objects (REF: 100), 4 known to the catalogue"))
        << r.out;
    for (const char *op : {"piece   at N", "piece   at REF", "query   qelosync", "query   direct",
                           "syncdb  qelosync", "syncdb  direct"})
        EXPECT_NE(std::string::npos, r.out.find(std::string("\n") + op + " ")) << op << "\n"
                                                                               << r.out;
    EXPECT_NE(std::string::npos, r.out.find("2 objects a transaction at most")) << r.out;
}

TEST(BenchScale, EmptyStoreIsRefused) {
    SKIP_WITHOUT_PYTHON();
    qelotest::TempDir dir("bench_scale.");
    RunResult r = bench(dir.path(), "0");
    EXPECT_EQ(1, r.status) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("bench: a store holds 1 object or more")) << r.out;
}

}  // namespace
