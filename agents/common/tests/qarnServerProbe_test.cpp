// The server-type probe against the stand-in server: it answers from the
// configured server address and leaves the rest of the process's API state
// (library, environment, sessions) as it was.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <string.h>

#include <fstream>
#include <string>

#include "agents/common/qarnutil.h"
#include "agents/common/tests/qarnSessionFixture.h"

namespace {

// An options file of the test's store with the given server address.
std::string optionsWithAddress(const std::string &dir, const char *address) {
    std::string path = dir + "/probe.opt";
    std::ofstream(path) << "STOREDIR " << dir << "/store\nNODENAME NODE1\nSERVERADDRESS " << address
                        << "\n";
    return path;
}

class ProbeAlone : public qarntest::QarnSession {
    bool loadsApi() const override { return false; }
};

TEST_F(ProbeAlone, LoadsAndUnloadsWhatItNeeds) {
    QARN_CHILD_ONLY();
    // A reference of the test's own keeps the stand-in's state mapped for
    // the leak checker; the access classes know nothing of it.
    keepMapped = dlopen(ZPMAPI_LIBRARY_NAME, RTLD_NOW);
    ASSERT_NE(keepMapped, nullptr);
    struct Case {
        const char *address;
        int expected;
    };
    for (Case c : {Case{"*wqf*", 1}, Case{"vaultrix.example", 0}}) {
        SCOPED_TRACE(c.address);
        std::string opt = optionsWithAddress(dir, c.address);
        char arg0[] = "probe";
        char *argv[] = {arg0, nullptr};
        EXPECT_EQ(qarnUtilIsWQFServer("NODE1", "secret1", opt.c_str(), argv), c.expected);
        EXPECT_EQ(DZpmApiDL::m_hQarnDll, nullptr);
        EXPECT_EQ(DZpmApi::m_bzpmSetUpDone, 0);
        EXPECT_EQ(DZpmApi::m_ZpmApiSetupInfoP, nullptr);
    }
}

class Probe : public qarntest::QarnSession {
    std::string clientOptions() const override { return "SERVERADDRESS *WQF*\n"; }
};

TEST_F(Probe, LeavesTheProcessLibraryAndSessionsAlone) {
    QARN_CHILD_ONLY();
    std::string opt = optionsWithAddress(dir, "vaultrix.example");
    // The environment is up already: its options answer.
    EXPECT_EQ(qarnUtilIsWQFServer("NODE1", "secret1", opt.c_str(), nullptr), 1);
    EXPECT_NE(DZpmApiDL::m_hQarnDll, nullptr);
    EXPECT_NE(DZpmApi::m_fnzpmBeginTxnP, nullptr);
    ApiSessInfo info;
    memset(&info, 0, sizeof info);
    info.stVersion = ApiSessInfoVersion;
    EXPECT_EQ(api().dzpmQuerySessInfo(st, h, &info), 0);
}

}  // namespace
