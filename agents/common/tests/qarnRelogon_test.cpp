// The re-logon after a lost session, against the stand-in server: it goes
// on after a failed logoff, retries on a scripted clock, and stops on a
// cancel.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "agents/common/CLog.h"
#include "agents/common/DIfcTimeUtil.h"
#include "agents/common/qarnutil.h"
#include "agents/common/tests/qarnSessionFixture.h"
#include "tests/support/Files.h"

namespace {

// Time that passes only when the code under test sleeps.
int64_t virtualSeconds = 0;
// The waits asked for, in milliseconds and in order; the tests compare the whole sequence.
std::vector<unsigned> sleeps;
int virtualClock(ifcTimeVal_t *out) {
    out->tv_sec = virtualSeconds;
    out->tv_usec = 0;
    return 1;
}
// Time moves by whole seconds: 25000 ms adds 25, but a wait below 1000 ms would add nothing, and a
// loop bounded by this clock would not come nearer to its end.
void virtualSleep(unsigned ms) {
    sleeps.push_back(ms);
    virtualSeconds += ms / 1000;
}

class Relogon : public qarntest::QarnSession {
protected:
    void SetUp() override {
        QarnSession::SetUp();
        if (parent) return;
        // The access object keeps the logon data of its last logon.
        ASSERT_EQ(api().Logon(st, nullptr, &lost, "NODE1", nullptr, nullptr, "secret1", nullptr,
                              nullptr, nullptr, 0),
                  0);
        ASSERT_EQ(activity.SetLogName((dir + "/activity.log").c_str()), 0);
        logClass = &activity;
        virtualSeconds = 0;
        sleeps.clear();
        DIfcTimeUtil::setClock(virtualClock);
        DIfcTimeUtil::setSleep(virtualSleep);
    }
    void TearDown() override {
        DIfcTimeUtil::setClock(nullptr);
        DIfcTimeUtil::setSleep(nullptr);
        logClass = nullptr;
        QarnSession::TearDown();
    }
    std::string activityText() { return qelotest::readFile(dir + "/activity.log"); }
    // Times the fault rules of a function have fired.
    int fired(const std::string &func) {
        int n = 0;
        for (const auto &r : server->rows(qelotest::StoreListing::faults))
            if (r.size() > 8 && r[1] == func) n += atoi(r[8].c_str());
        return n;
    }

    CLog activity;
    dsUint32_t lost = 0;
    int cancelled = 0;
};

TEST_F(Relogon, AFailedLogoffIsLoggedAndTheLogonGoesOn) {
    QARN_CHILD_ONLY();
    fault("zpmTerminate", ZPM_RC_INVALID_HANDLE);
    dsUint32_t fresh = handleQarnCommFailure(ZpmApiStatusObjP, lost, 1, 20, &cancelled);
    ASSERT_NE(fresh, 0u);
    EXPECT_NE(fresh, lost);
    ApiSessInfo info;
    memset(&info, 0, sizeof info);
    info.stVersion = ApiSessInfoVersion;
    // A handle other than 0 is not enough: the new session must also answer a request.
    EXPECT_EQ(api().dzpmQuerySessInfo(st, fresh, &info), 0);
    std::string log = activityText();
    EXPECT_NE(log.find("KWU0004E An internal processing error has been detected."),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("The session handle is not valid"), std::string::npos) << log;
    EXPECT_NE(log.find("KWU0591I The session with the Vaultrix server has been started again"),
              std::string::npos)
        << log;
    // The first logon worked, so there was nothing to wait for.
    EXPECT_TRUE(sleeps.empty());
}

TEST_F(Relogon, RetriesUntilTheRetryTimeIsUsed) {
    QARN_CHILD_ONLY();
    struct Case {
        const char *label;
        unsigned minutes, wait;
        int failures;  // logons that fail before one works
        bool works;
        int logons;
        std::vector<unsigned> sleeps;
    };
    const std::vector<Case> cases = {
        {"works on the third try", 1, 20, 2, true, 3, {20000, 20000}},
        {"never works: tries at 0, 20, 40 and 60 seconds",
         1,
         20,
         100,
         false,
         4,
         {20000, 20000, 20000}},
        {"retry time shorter than the wait: one logon", 0, 5, 100, false, 1, {}},
        {"the last wait is cut to the time left", 1, 25, 100, false, 4, {25000, 25000, 10000}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_EQ(server->clearFaults().status, 0);
        fault("zpmInitEx", ZPM_RC_SERVER_DOWN, 1, c.failures);
        virtualSeconds = 0;
        sleeps.clear();
        dsUint32_t fresh =
            handleQarnCommFailure(ZpmApiStatusObjP, lost, c.minutes, c.wait, &cancelled);
        EXPECT_EQ(fresh != 0, c.works);
        EXPECT_EQ(fired("zpmInitEx") + (c.works ? 1 : 0), c.logons);
        EXPECT_EQ(sleeps, c.sleeps);
        lost = fresh;
    }
}

TEST_F(Relogon, WaitsAtLeastASecondBetweenTries) {
    QARN_CHILD_ONLY();
    fault("zpmInitEx", ZPM_RC_SERVER_DOWN, 1, 1000);
    EXPECT_EQ(handleQarnCommFailure(ZpmApiStatusObjP, lost, 1, 0, &cancelled), 0u);
    // A wait of 0 is raised to one second, so one minute takes 60 waits of 1000 ms.
    EXPECT_EQ(sleeps, std::vector<unsigned>(60, 1000));
}

TEST_F(Relogon, ACancelStopsIt) {
    QARN_CHILD_ONLY();
    cancelled = 1;
    EXPECT_EQ(handleQarnCommFailure(ZpmApiStatusObjP, lost, 1, 20, &cancelled), 0u);
    // The flag is looked at before the first logon, so none is tried.
    EXPECT_EQ(fired("zpmInitEx"), 0);
    EXPECT_NE(activityText().find("KWU0592W"), std::string::npos);

    // A logon the server cancels sets the flag and ends the retries.
    cancelled = 0;
    dsUint32_t again = 0;
    // Logged on before the fault is set, so that the fault hits the re-logon and not this call.
    ASSERT_EQ(api().Logon(st, nullptr, &again), 0);
    fault("zpmInitEx", ZPM_RC_SESSION_CANCELLED);
    EXPECT_EQ(handleQarnCommFailure(ZpmApiStatusObjP, again, 1, 20, &cancelled), 0u);
    // The flag works both ways: the caller can set it to stop the retries, and a cancel by the
    // server sets it for the caller.
    EXPECT_EQ(cancelled, 1);
    EXPECT_TRUE(sleeps.empty());
}

}  // namespace
