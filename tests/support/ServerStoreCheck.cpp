// vaultrix-admin check at the end of a scenario.
#include "tests/support/ServerStoreCheck.h"

#include <gtest/gtest.h>

#include "tests/support/BuildTree.h"
#include "tests/support/Files.h"
#include "tests/support/Program.h"

namespace qelotest {

void expectStoreConsistent(const std::string &storeDir) {
    if (!fileExists(storeDir + "/server.db")) return;
    RunResult r = runProgram({buildPath("bin/vaultrix-admin"), "--store", storeDir, "check"});
    EXPECT_EQ(0, r.status) << "the server store " << storeDir << " is not consistent:\n" << r.out;
}

}  // namespace qelotest
