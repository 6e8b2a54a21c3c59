// Harness of the qeloconf tests: the program run as a process against a
// stand-in server (dp::Server), with its output captured, or on a
// pseudo-terminal for the password prompts and paging.
#ifndef TESTS_E2E_QELOCONF_HARNESS_H
#define TESTS_E2E_QELOCONF_HARNESS_H

#include <string>
#include <vector>

#include "tests/e2e/datapath_harness.h"
#include "tests/e2e/qeloconf_password.h"

namespace conf {

struct Run {
    int status = -1;  // exit status, -1 when it did not exit
    std::string out;  // standard output and error
};

// qeloconf with args, its output a file (not a terminal). QELO_OPTFILE
// comes from the test's environment (dp::Server::writeOptions).
Run qeloconf(const std::vector<std::string> &args);

// Occurrences of what in text.
size_t count(const std::string &text, const std::string &what);

}  // namespace conf

#endif
