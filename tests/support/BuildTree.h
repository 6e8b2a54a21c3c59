// Paths into the build tree that the tests run from.
#ifndef TESTS_SUPPORT_BUILDTREE_H
#define TESTS_SUPPORT_BUILDTREE_H

#include <string>

namespace qelotest {

// QELO_BUILD_DIR, which CTest sets for every test, else the working
// directory.
std::string buildDir();
// buildDir()/rel
std::string buildPath(const std::string &rel);

}  // namespace qelotest

#endif
