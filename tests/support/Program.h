// Runs a program as a child process, without a shell, and collects what it
// wrote to its standard output and error; finds a program on the search
// path; runs a piece of the test in a child process of its own.
#ifndef TESTS_SUPPORT_PROGRAM_H
#define TESTS_SUPPORT_PROGRAM_H

#include <sys/types.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace qelotest {

// Changes to this process's environment for a child: a name with an empty
// value is removed.
using EnvChanges = std::map<std::string, std::string>;

struct RunResult {
    int status = -1;  // exit status; -1 when the program did not exit or start
    std::string out;  // standard output and error, interleaved as written
};

// argv[0] is the program's path.
RunResult runProgram(const std::vector<std::string> &argv, const EnvChanges &env = {});

// The same with standard input reading input from a pipe (at most 64 KiB)
// and the child in a session of its own, without a controlling terminal,
// so that nothing it reads can come from the tester's terminal.
RunResult runProgramWithInput(const std::vector<std::string> &argv, const std::string &input,
                              const EnvChanges &env = {});

// Who a child runs as, and where: a user and group other than this
// process's (the supplementary groups are then dropped; -1 keeps this
// process's), and a working directory (empty: this process's).
struct ChildUser {
    uid_t uid = static_cast<uid_t>(-1);
    gid_t gid = static_cast<gid_t>(-1);
    std::string cwd;
};

// runProgram as that user, in that directory (changing the user needs the
// super-user). Status 126 when the child could not enter the directory or
// become the user, 127 when argv[0] could not be run.
RunResult runProgramAs(const std::vector<std::string> &argv, const ChildUser &as,
                       const EnvChanges &env = {});

struct RunStreams {
    int status = -1;  // as RunResult's
    std::string out;  // standard output
    std::string err;  // standard error
};

// runProgram (as null) or runProgramAs with the two streams kept apart.
RunStreams runProgramApart(const std::vector<std::string> &argv, const EnvChanges &env = {},
                           const ChildUser *as = nullptr);

// The path of the first executable file called name in the directories of
// PATH, as a shell would find it; empty when there is none.
std::string findProgram(const std::string &name);

// Runs fn in a forked child of this process, its standard output and error
// collected as runProgram's; fn's result is the child's exit status. The
// child ends without returning to the test, so fn reports by its output
// and result, not by test assertions.
RunResult runInChild(const std::function<int()> &fn);

}  // namespace qelotest

#endif
