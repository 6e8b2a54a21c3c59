// StandinFixture.h - a fresh server store, an options file and the stand-in
// library loaded with dlopen, as the product loads it.
#ifndef STANDIN_API_TESTS_STANDINFIXTURE_H
#define STANDIN_API_TESTS_STANDINFIXTURE_H

#include "agents/common/zpmapi.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"

namespace vrx_test {

// One pointer per API function, bound by name from the loaded library.
struct Api {
    void *handle = nullptr;
#define ZPM_API_FN(name, ret, params, args) name##_t name = nullptr;
#include "agents/common/zpmApiFunctions.def"
#undef ZPM_API_FN
    bool load(std::string &err);
};

struct StoredObject {
    std::string fs, hl, ll;
    std::string data;
};

class StandinTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::string admin(const std::vector<std::string> &args, int expectRc = 0);
    void writeOptions(const std::string &extra);
    int setUp();
    // Session of the node with the password; returns the API code, handle out.
    int open(dsUint32_t &h, const char *node, const char *password, const char *owner = "",
             const char *newPassword = nullptr);
    dsUint32_t session(const char *owner = "");
    int registerFs(dsUint32_t h, const std::string &fs);
    // Begins a transaction, sends one object, ends it with the vote.
    int store(dsUint32_t h, const StoredObject &o, dsUint8_t vote = ZPM_VOTE_COMMIT,
              dsUint16_t *reason = nullptr, const char *owner = "");
    // Starts an object of that name without binding a class or attributes.
    int openObject(dsUint32_t h, const char *fs, const char *hl, const char *ll);
    // Sends one object inside an open transaction.
    int sendObject(dsUint32_t h, const StoredObject &o, const char *owner = "",
                   size_t block = 4096);
    std::vector<S_qryRespBackupData> queryBackup(dsUint32_t h, const std::string &fs,
                                                 const std::string &hl, const std::string &ll,
                                                 const char *owner, dsUint8_t state, dsmDate pit,
                                                 int *firstRc = nullptr, int *lastRc = nullptr);
    int restore(dsUint32_t h, const dsStruct64_t &id, std::string &data, size_t block = 4096);
    // Rows of "vaultrix-admin objects", split on tabs.
    std::vector<std::vector<std::string>> objectRows();

    Api api;
    qelotest::TempDir tmp{"vrxtest"};
    std::string dir;       // the test's own directory: tmp's
    std::string storeDir;  // dir/store
    std::string optFile;   // dir/client.opt
    std::string node = "NODE1";
    std::string password = "secret1";
};

// Set up, with a session of the node that has registered the filespace /fs.
class FsSessionTest : public StandinTest {
protected:
    void SetUp() override;
    dsUint32_t h = 0;
};

std::string sha256Hex(const std::string &data);
std::vector<std::string> filesIn(const std::string &dir);
dsmDate noPit();

}  // namespace vrx_test

#endif
