// Programs run without a shell with their two streams apart, programs found
// on the search path, a piece of a test run in a child process.
#include "tests/support/Program.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "tests/support/Files.h"
#include "tests/support/TempDir.h"

namespace {

using qelotest::findProgram;
using qelotest::RunResult;
using qelotest::RunStreams;
using qelotest::TempDir;

// PATH set for the life of the object.
class SearchPath {
public:
    explicit SearchPath(const std::string &path) {
        const char *old = getenv("PATH");
        had_ = old != nullptr;
        if (had_) old_ = old;
        setenv("PATH", path.c_str(), 1);
    }
    ~SearchPath() {
        if (had_)
            setenv("PATH", old_.c_str(), 1);
        else
            unsetenv("PATH");
    }

private:
    bool had_ = false;
    std::string old_;
};

TEST(RunProgramApart, KeepsOutputAndErrorApart) {
    TempDir t;
    qelotest::writeFile(t.file("text"), "the text\n");
    const std::string cat = findProgram("cat");
    ASSERT_FALSE(cat.empty());
    RunStreams r = qelotest::runProgramApart({cat, t.file("text"), t.file("missing")});
    EXPECT_NE(0, r.status);
    EXPECT_EQ("the text\n", r.out);
    EXPECT_NE(std::string::npos, r.err.find(t.file("missing"))) << r.err;
    EXPECT_EQ(std::string::npos, r.err.find("the text")) << r.err;

    // The same when the child is set up by hand, here in a directory of its own.
    qelotest::ChildUser in;
    in.cwd = t.path();
    r = qelotest::runProgramApart({cat, "text", "missing"}, {}, &in);
    EXPECT_NE(0, r.status);
    EXPECT_EQ("the text\n", r.out);
    EXPECT_NE(std::string::npos, r.err.find("missing")) << r.err;

    r = qelotest::runProgramApart({t.file("no-such-program")});
    EXPECT_EQ(-1, r.status);
}

TEST(FindProgram, TheFirstExecutableFileOnThePath) {
    TempDir t;
    for (const char *d : {"a", "b", "c"}) ASSERT_EQ(0, mkdir(t.file(d).c_str(), 0755));
    qelotest::writeFile(t.file("a/tool"), "");  // not executable
    chmod(t.file("a/tool").c_str(), 0644);
    ASSERT_EQ(0, mkdir(t.file("b/tool").c_str(), 0755));  // a directory
    qelotest::writeFile(t.file("c/tool"), "");
    chmod(t.file("c/tool").c_str(), 0755);
    qelotest::writeFile(t.file("b/other"), "");
    chmod(t.file("b/other").c_str(), 0755);
    SearchPath path(t.file("a") + ":" + t.file("b") + ":" + t.file("c"));
    EXPECT_EQ(t.file("c/tool"), findProgram("tool"));
    EXPECT_EQ(t.file("b/other"), findProgram("other"));
    EXPECT_EQ("", findProgram("absent"));
    EXPECT_EQ("", findProgram("c/tool")) << "a name with a slash is no name on the path";
    EXPECT_EQ("", findProgram(""));
}

TEST(RunInChild, CollectsTheOutputAndTheResultAndChangesNothingHere) {
    RunResult r = qelotest::runInChild([] {
        printf("to the output\n");
        fprintf(stderr, "to the error\n");
        setenv("QELO_RUN_IN_CHILD_MARK", "set", 1);
        return 7;
    });
    EXPECT_EQ(7, r.status);
    EXPECT_NE(std::string::npos, r.out.find("to the output\n")) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("to the error\n")) << r.out;
    EXPECT_EQ(nullptr, getenv("QELO_RUN_IN_CHILD_MARK"));
}

}  // namespace
