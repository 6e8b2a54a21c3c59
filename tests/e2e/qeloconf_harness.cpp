// Harness of the qeloconf tests (see qeloconf_harness.h).
#include "tests/e2e/qeloconf_harness.h"

#include <stdlib.h>

namespace conf {

Run qeloconf(const std::vector<std::string> &args) {
    std::vector<std::string> argv{dp::buildDir() + "/bin/qeloconf"};
    argv.insert(argv.end(), args.begin(), args.end());
    setenv("LD_LIBRARY_PATH", (dp::buildDir() + "/lib").c_str(), 1);
    Run r;
    r.status = dp::run(argv, &r.out);
    return r;
}

}  // namespace conf
