// Traced allocation: results, pointer updates and the TR_MEM lines.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include "agents/common/QELCTrace.h"
#include "agents/common/agtMemory.h"
#include "common/commonlib/traceObject.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"

namespace {

// Checks the traced allocation calls by their results, by what they do to the caller's pointer,
// and by the last line found in a trace file. SetUp starts a trace into a private directory and
// then turns the TR_MEM class on. A test makes a call, reads the file back with lastLine and
// compares it with the expected text, using fmt where the text holds a real address. TearDown
// deletes the trace object and turns the class off again.
class AgentAlloc : public ::testing::Test {
protected:
    void SetUp() override {
        trResetForTests();
        TR_MEM = 0;
        file_ = dir_.file("mem.trc");
        trace_ = new QELCTrace();
        ASSERT_EQ(trEnable("-PREFIX -TIMESTAMP", 1), 0);
        ASSERT_EQ(::trBegin(file_.c_str(), 0), 0);
        TR_MEM = 1;
    }
    void TearDown() override {
        delete trace_;
        TR_MEM = 0;
    }
    // Reads the whole file again on each call, so a line counts only once it has reached the file.
    // The newline is put back because the expected texts end in one; an empty file gives a lone
    // newline.
    std::string lastLine() {
        std::vector<std::string> lines = qelotest::splitLines(qelotest::readFile(file_));
        return (lines.empty() ? std::string() : lines.back()) + "\n";
    }
    static std::string fmt(const char *f, ...) {
        char buf[512];
        va_list ap;
        va_start(ap, f);
        vsnprintf(buf, sizeof buf, f, ap);
        va_end(ap);
        return buf;
    }
    QELCTrace *trace_ = nullptr;
    qelotest::TempDir dir_{"qelmem"};
    std::string file_;
};

TEST_F(AgentAlloc, MallocAndCalloc) {
    void *p = agtMalloc("term2", 10, 16);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(lastLine(), fmt("AGENT ZPMEM(+) Addr %p Size 16 File term2 Line 10\n", p));
    agtFree(&p, "term2", 11);
    EXPECT_EQ(p, nullptr);

    // The call is stored as a function so that it runs inside the loop, directly before its trace
    // line is read.
    struct Case {
        const char *label;
        std::function<void *()> call;
        const char *line;
    };
    const std::vector<Case> failures = {
        {"malloc of 0", [] { return agtMalloc("a.cpp", 3, 0); },
         "ERROR: Tried to MALLOC() <0> bytes in ==> a.cpp(3).\n"},
        {"null file name", [] { return agtMalloc(nullptr, 4, 0); },
         "ERROR: Tried to MALLOC() <0> bytes in ==> <NULL>(4).\n"},
        {"calloc of no elements", [] { return agtCalloc("b.cpp", 5, 0, 8); },
         "ERROR: Tried to CALLOC() <0> elements in ==> b.cpp(5).\n"},
        {"calloc of size 0", [] { return agtCalloc("b.cpp", 6, 3, 0); },
         "ERROR: Tried to CALLOC() elements of size <0> in ==> b.cpp(6).\n"},
    };
    for (const auto &c : failures) {
        EXPECT_EQ(c.call(), nullptr) << c.label;
        EXPECT_EQ(lastLine(), c.line) << c.label;
    }

    unsigned char *z = static_cast<unsigned char *>(agtCalloc("c.cpp", 7, 4, 8));
    ASSERT_NE(z, nullptr);
    // The arguments are count 4, then size 8, while the line prints the size first; 4 times 8
    // gives the 32 zero bytes checked below.
    EXPECT_EQ(lastLine(), fmt("AGENT ZPMEM(c+) Addr %p Size 8 Count 4 File c.cpp Line 7\n", z));
    for (int i = 0; i < 32; ++i) EXPECT_EQ(z[i], 0);
    AGT_FREE(z);
    EXPECT_EQ(z, nullptr);
}

TEST_F(AgentAlloc, ReallocKeepsTheBlockOnFailure) {
    char *p = static_cast<char *>(agtMalloc("r.cpp", 1, 8));
    ASSERT_NE(p, nullptr);
    strcpy(p, "keepme");
    char *old = p;
    // Null is returned but p stays valid, so a caller must judge failure by the result and still
    // owns the old block.
    EXPECT_EQ(agtRealloc("r.cpp", 2, &p, 0), nullptr);
    EXPECT_EQ(p, old);
    EXPECT_STREQ(p, "keepme");
    EXPECT_EQ(lastLine(), "ERROR: Failed to realloc() <0> bytes in ==>  r.cpp(2).\n");

    char *grown = agtRealloc("r.cpp", 3, &p, 4096);
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(p, grown);
    EXPECT_STREQ(p, "keepme");
    // The old address is left out of the comparison; the text before and after it is matched in
    // two parts.
    EXPECT_NE(lastLine().find(fmt("AGENT ZPMEM(r+) naddr %p oaddr ", grown)), std::string::npos);
    EXPECT_NE(lastLine().find(" nsize 4096 File r.cpp Line 3\n"), std::string::npos);

    char *none = nullptr;
    // Unlike the C realloc, a null pointer is refused here and not treated as a fresh allocation.
    EXPECT_EQ(agtRealloc("r.cpp", 4, &none, 10), nullptr);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(lastLine(),
              "ERROR: Tried to REALLOC() <10> bytes with NULL pointer in ==> r.cpp(4).\n");
    agtFree(&p, "r.cpp", 5);
}

TEST_F(AgentAlloc, FreeOfNullOnlyTraces) {
    void *p = nullptr;
    agtFree(&p, "f.cpp", 9);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(lastLine(), "ERROR: Tried to free NULL pointer in ==> f.cpp(9).\n");
    void *q = agtMalloc("f.cpp", 10, 4);
    agtFree(&q, "f.cpp", 11);
    EXPECT_EQ(q, nullptr);
}

TEST_F(AgentAlloc, NoLinesWithoutTheClass) {
    TR_MEM = 0;
    std::string before = lastLine();
    void *p = agtMalloc("n.cpp", 1, 4);
    agtFree(&p, "n.cpp", 2);
    EXPECT_EQ(lastLine(), before);
}

}  // namespace
