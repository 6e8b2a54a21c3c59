// Harness of the qeloconf tests: the program run as a process against a
// stand-in server (dp::Server), with its output captured, or on a
// pseudo-terminal for the password prompts and paging.
#ifndef TESTS_E2E_QELOCONF_HARNESS_H
#define TESTS_E2E_QELOCONF_HARNESS_H

#include <string>
#include <vector>

#include "tests/e2e/datapath_harness.h"
#include "tests/e2e/qeloconf_password.h"
#include "tests/support/Files.h"
#include "tests/support/Program.h"

namespace conf {

using Run = qelotest::RunResult;

// qeloconf with args, its output a file (not a terminal). QELO_OPTFILE
// comes from the test's environment (dp::Server::writeOptions).
Run qeloconf(const std::vector<std::string> &args);

using qelotest::count;

}  // namespace conf

#endif
