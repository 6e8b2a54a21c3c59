// DZpmApi::Init / Term: the API's process environment is set up once and
// ended only when it was set up.
#include <gtest/gtest.h>

#include "agents/common/DZpmApiDL.h"
#include "agents/common/DZpmApiStatus.h"

namespace {

// Puts two counting fakes behind the static set-up and clean-up pointers of DZpmApi and checks
// when Init and Term reach them. The static mark m_bzpmSetUpDone decides this, and the tests set
// it by hand. Pointers and mark outlive a test, so TearDown clears them.
int setUpCalls, cleanUpCalls;
zpmBool_t cleanUpFlag;

dsInt16_t fakeSetUp(zpmBool_t, S_envSetUp *) { ++setUpCalls; return 0; }
// Returns a nonzero code so that the test can see Term hand it on.
dsInt16_t fakeCleanUp(zpmBool_t mt) { ++cleanUpCalls; cleanUpFlag = mt; return 2017; }

class ApiEnvironment : public ::testing::Test {
protected:
    void SetUp() override
    {
        setUpCalls = cleanUpCalls = 0;
        cleanUpFlag = -1;
        DZpmApi::m_fnzpmSetUpP = fakeSetUp;
        DZpmApi::m_fnzpmCleanUpP = fakeCleanUp;
    }
    void TearDown() override
    {
        DZpmApi::ClearPointers();
        DZpmApi::m_bzpmSetUpDone = 0;
    }
    DZpmApiDL api;
};

TEST_F(ApiEnvironment, TermWithoutSetUpCallsNothing)
{
    EXPECT_EQ(api.Term(ZpmApiStatusObjP), 0);
    EXPECT_EQ(cleanUpCalls, 0);
}

TEST_F(ApiEnvironment, InitWhenDoneCallsNothing)
{
    DZpmApi::m_bzpmSetUpDone = 1;
    RC_TYPE step = 0;
    EXPECT_EQ(api.Init(ZpmApiStatusObjP, &step), 0);
    EXPECT_EQ(setUpCalls, 0);
    EXPECT_EQ(step, 0);
}

TEST_F(ApiEnvironment, TermEndsTheEnvironmentAndClearsTheMark)
{
    DZpmApi::m_bzpmSetUpDone = 1;
    EXPECT_EQ(api.Term(ZpmApiStatusObjP), 2017);
    EXPECT_EQ(cleanUpCalls, 1);
    EXPECT_EQ(cleanUpFlag, 1);
    EXPECT_EQ(DZpmApi::m_bzpmSetUpDone, 0);
    // The first Term cleared the mark, so this one returns 0 and the count stays at 1.
    EXPECT_EQ(api.Term(ZpmApiStatusObjP), 0);
    EXPECT_EQ(cleanUpCalls, 1);
}

} // namespace
