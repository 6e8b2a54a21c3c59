// DZpmApi::Init / Term: the API's process environment is set up once and
// ended only when it was set up.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "agents/common/DZpmApiDL.h"
#include "agents/common/DZpmApiStatus.h"

namespace {

// Runs Init and Term with the API's set-up and clean-up entry points bound to two local functions,
// so no library has to be loaded. The functions note their calls and arguments in these variables,
// and setUpRc chooses what the set-up answers. The fixture resets the variables and binds the
// functions before each test. Afterwards it clears the class-wide pointers, the done mark and the
// environment variables, which would otherwise carry over into the next test.
int setUpCalls, cleanUpCalls;
zpmBool_t cleanUpFlag, setUpFlag;
S_envSetUp seenEnv;
dsInt16_t setUpRc;

dsInt16_t fakeSetUp(zpmBool_t mt, S_envSetUp *env) {
    ++setUpCalls;
    setUpFlag = mt;
    // A copy, because the test looks at the fields after Init has returned.
    seenEnv = *env;
    return setUpRc;
}
dsInt16_t fakeCleanUp(zpmBool_t mt) {
    ++cleanUpCalls;
    cleanUpFlag = mt;
    // Not zero, so a Term that passes this code on can be told from one that had nothing to end.
    return 2017;
}

class ApiEnvironment : public ::testing::Test {
protected:
    void SetUp() override {
        setUpCalls = cleanUpCalls = 0;
        cleanUpFlag = setUpFlag = -1;
        setUpRc = 0;
        memset(&seenEnv, 0, sizeof(seenEnv));
        DZpmApi::m_fnzpmSetUpP = fakeSetUp;
        DZpmApi::m_fnzpmCleanUpP = fakeCleanUp;
    }
    void TearDown() override {
        DZpmApi::ClearPointers();
        DZpmApi::m_bzpmSetUpDone = 0;
        DZpmApi::m_ZpmApiSetupInfoP = nullptr;
        unsetenv("ZPMI_DIR");
        unsetenv("ZPMI_LOG");
    }
    DZpmApiDL api;
};

TEST_F(ApiEnvironment, TermWithoutSetUpCallsNothing) {
    EXPECT_EQ(api.Term(ZpmApiStatusObjP), 0);
    EXPECT_EQ(cleanUpCalls, 0);
}

TEST_F(ApiEnvironment, InitWhenDoneCallsNothing) {
    DZpmApi::m_bzpmSetUpDone = 1;
    RC_TYPE step = 0;
    EXPECT_EQ(api.Init(ZpmApiStatusObjP, &step), 0);
    EXPECT_EQ(setUpCalls, 0);
    EXPECT_EQ(step, 0);
}

TEST_F(ApiEnvironment, TermEndsTheEnvironmentAndClearsTheMark) {
    DZpmApi::m_bzpmSetUpDone = 1;
    // The mark is cleared although the clean-up answered a non-zero code, so the second Term finds
    // nothing to do and returns 0.
    EXPECT_EQ(api.Term(ZpmApiStatusObjP), 2017);
    EXPECT_EQ(cleanUpCalls, 1);
    EXPECT_EQ(cleanUpFlag, 1);
    EXPECT_EQ(DZpmApi::m_bzpmSetUpDone, 0);
    EXPECT_EQ(api.Term(ZpmApiStatusObjP), 0);
    EXPECT_EQ(cleanUpCalls, 1);
}

TEST_F(ApiEnvironment, InitFillsTheRecordFromPathsAndFields) {
    // The trailing slash is there to be dropped: the record must hold "/opt/api/bin64", and the
    // log directory is cut in the same way.
    setenv("ZPMI_DIR", "/opt/api/bin64/", 1);
    DZpmApiDL withFields("/var/log/api/", "NODE1", "pw", "/etc/client.opt", nullptr);
    char prog[] = "/tmp/QELO.abc123";
    char *argv[] = {prog, nullptr};
    ZpmApiSetupInfo_t info{1, argv};
    // The class keeps a bare pointer to this local record; TearDown sets it back to null.
    DZpmApi::m_ZpmApiSetupInfoP = &info;
    RC_TYPE step = 0;
    EXPECT_EQ(withFields.Init(ZpmApiStatusObjP, &step), 0);
    EXPECT_EQ(setUpCalls, 1);
    EXPECT_EQ(setUpFlag, 1);
    EXPECT_EQ(seenEnv.stVersion, 4);
    EXPECT_STREQ(seenEnv.zpmiDir, "/opt/api/bin64");
    EXPECT_STREQ(seenEnv.zpmiLog, "/var/log/api");
    EXPECT_STREQ(seenEnv.zpmiConfig, "/etc/client.opt");
    EXPECT_EQ(seenEnv.argv, argv);
    EXPECT_EQ(seenEnv.setUpFlags, 1);
    EXPECT_EQ(step, 0);
    EXPECT_EQ(DZpmApi::m_bzpmSetUpDone, 1);
}

TEST_F(ApiEnvironment, InitFailuresNameTheirStep) {
    struct Case {
        const char *label;
        std::string apiDir;
        dsInt16_t apiRc;
        int rc;
        RC_TYPE step;
        int setUps;
    };
    // The first directory is 1401 characters long and fails before the API is called, hence no
    // set-up calls. The second gets as far as the API, whose own code comes back.
    const std::vector<Case> cases = {
        {"API directory does not fit", "/" + std::string(1400, 'd'), 0, 1702, RC_TYPE_PATH_LOOKUP,
         0},
        {"API set-up refused", "/opt/api", 2030, 2030, RC_TYPE_API_SETUP, 1},
    };
    for (const auto &c : cases) {
        setUpCalls = 0;
        setUpRc = c.apiRc;
        setenv("ZPMI_DIR", c.apiDir.c_str(), 1);
        RC_TYPE step = 0;
        EXPECT_EQ(api.Init(ZpmApiStatusObjP, &step), c.rc) << c.label;
        EXPECT_EQ(step, c.step) << c.label;
        EXPECT_EQ(setUpCalls, c.setUps) << c.label;
        EXPECT_EQ(DZpmApi::m_bzpmSetUpDone, 0) << c.label;
        // Init can be repeated because a failure leaves the mark at 0. This call comes after the
        // count check, as the refused set-up is called once more here.
        EXPECT_EQ(api.Init(ZpmApiStatusObjP, nullptr), c.rc) << c.label << " (no step out)";
    }
}

}  // namespace
