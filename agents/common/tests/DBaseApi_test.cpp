// The API name and the timing of each API call into the call-status record.
#include <gtest/gtest.h>

#include "agents/common/DBaseApi.h"
#include "agents/common/DZpmApiStatus.h"
#include "agents/common/tests/api_scripted_clock.h"

namespace {

// A DBaseApi that can be built, for its timing members.
class TimingOnlyApi : public DBaseApi {
public:
    TimingOnlyApi() : DBaseApi("RVK") {}
    ~TimingOnlyApi() {}
    int Setup() override { return 0; }
    int Cleanup() override { return 0; }
    int Init(DBaseApiStatus *, RC_TYPE *) override { return 0; }
    int Term(DBaseApiStatus *) override { return 0; }
};

TEST_F(ApiScriptedClock, CallTimesAddUpInMilliseconds) {
    // Three calls of 5, 7 and 0 ms; the middle one crosses a second.
    clock.script({tv(1, 0), tv(1, 5000), tv(1, 998000), tv(2, 5000), tv(3, 0), tv(3, 0)});
    TimingOnlyApi api;
    DZpmApiStatus s;
    for (int i = 0; i < 3; ++i) {
        DBaseApi::StartApiCall(&s);
        EXPECT_EQ(s.m_inApiCall, 1);
        api.EndApiCall(&s);
        EXPECT_EQ(s.m_inApiCall, 0);
    }
    EXPECT_DOUBLE_EQ(s.m_totalMs, 12.0);
}

TEST_F(ApiScriptedClock, NamedEndAddsSeconds) {
    clock.script({tv(20, 0), tv(22, 500000)});
    DZpmApiStatus s;
    s.m_totalMs = 1.0;
    DBaseApi::StartApiCall(&s);
    DBaseApi::EndApiCall(&s, "RVK");
    EXPECT_EQ(s.m_inApiCall, 0);
    EXPECT_DOUBLE_EQ(s.m_totalMs, 3.5);
}

TEST(ApiName, NameIsKeptAndCutToItsField) {
    struct Named : DBaseApi {
        explicit Named(const char *n) : DBaseApi(n) {}
        Named() {}
        int Setup() override { return 0; }
        int Cleanup() override { return 0; }
        int Init(DBaseApiStatus *, RC_TYPE *) override { return 0; }
        int Term(DBaseApiStatus *) override { return 0; }
    };
    EXPECT_STREQ(Named().GetApiName(), "undefined");
    EXPECT_STREQ(Named("RVK").GetApiName(), "RVK");
    EXPECT_STREQ(Named("ABCDEFGHIJKLMNOPQRSTUVWXYZ").GetApiName(), "ABCDEFGHIJKLMNOPQRSTUVW");
    EXPECT_EQ(FunctionNotLoaded(), 419);
}

}  // namespace
