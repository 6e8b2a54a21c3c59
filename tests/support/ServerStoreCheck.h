// The end of every end-to-end scenario that owns a stand-in server store:
// the store must prove consistent (vaultrix-admin check), so that no
// scenario passes while a piece it stored was lost or overwritten.
#ifndef TESTS_SUPPORT_SERVERSTORECHECK_H
#define TESTS_SUPPORT_SERVERSTORECHECK_H

#include <string>

namespace qelotest {

// Runs the built vaultrix-admin check on the store directory and adds a test
// failure with its report when the store is not consistent. A directory
// without a store database (none was made, or the test took it away) is
// left alone.
void expectStoreConsistent(const std::string &storeDir);

}  // namespace qelotest

#endif
