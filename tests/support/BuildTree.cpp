// Paths into the build tree.
#include "tests/support/BuildTree.h"

#include <stdlib.h>

namespace qelotest {

std::string buildDir() {
    const char *b = getenv("QELO_BUILD_DIR");
    return b ? b : ".";
}

std::string buildPath(const std::string &rel) {
    return buildDir() + "/" + rel;
}

}  // namespace qelotest
