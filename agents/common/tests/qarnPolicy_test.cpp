// Management classes and the policy manager against the stand-in server:
// the classes of the active policy set, the policies made of them, the
// administration commands and their activity-log messages.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "agents/common/CLog.h"
#include "agents/common/qarnutil.h"
#include "agents/common/tests/qarnSessionFixture.h"
#include "tests/support/Files.h"
#include "tests/support/SecretWipes.h"

namespace {

class Policies : public qarntest::QarnSession {
protected:
    void SetUp() override {
        QarnSession::SetUp();
        if (parent) return;
        ASSERT_EQ(server->addClass({"GOLD", "", "", 5, 2, 40, 90}).status, 0);
        ASSERT_EQ(activity.SetLogName((dir + "/activity.log").c_str()), 0);
        logClass = &activity;
    }
    void TearDown() override {
        logClass = nullptr;
        QarnSession::TearDown();
    }
    // The texts of the activity log after the date and time.
    std::vector<std::string> activityTexts() {
        std::vector<std::string> out;
        for (const std::string &l :
             qelotest::splitLines(qelotest::readFile(dir + "/activity.log"))) {
            size_t second = l.find(' ', l.find(' ') + 1);
            out.push_back(second == std::string::npos ? l : l.substr(second + 1));
        }
        return out;
    }
    static S_rvkSimplePolicy policy(int verExists, int retExtra) {
        S_rvkSimplePolicy p;
        memset(&p, 0, sizeof p);
        strcpy(p.m_szDomainName, "DOM");
        strcpy(p.m_szPolicySetName, "PSET");
        strcpy(p.m_szMgmtClassName, "GOLD");
        strcpy(p.m_szCGName, "STANDARD");
        p.m_iVerExists = verExists;
        p.m_iVerDeleted = 2;
        p.m_iRetExtra = retExtra;
        p.m_iRetOnly = 90;
        return p;
    }

    CLog activity;
    char msg[QARN_MSG_SIZE];
};

TEST_F(Policies, ClassesOfTheActivePolicySet) {
    QARN_CHILD_ONLY();
    char domain[31], policySet[31], dflt[31];
    CLinkedList<S_qryRespMCDetailData> classes;
    ASSERT_EQ(getManagementClassDetails(st, h, domain, policySet, dflt, classes, msg), 0);
    EXPECT_STREQ(domain, "STANDARD");
    EXPECT_STREQ(policySet, "STANDARD");
    EXPECT_STREQ(dflt, "STANDARD");
    ASSERT_EQ(classes.getCount(), 2);
    const S_qryRespMCDetailData *gold = classes.getFirst();
    // The order of the classes is not relied on. With exactly two entries asserted above, the one
    // after a first entry that is not GOLD exists.
    if (strcmp(gold->mcName, "GOLD") != 0) gold = classes.getNext(gold);
    EXPECT_STREQ(gold->mcName, "GOLD");
    EXPECT_EQ(gold->bcgVerDataExst, 5);
    EXPECT_EQ(gold->bcgRetXtraVers, 40);

    CLinkedList<S_qryRespMCDetailData> none;
    // A missing status object and a missing message buffer are both refused as invalid.
    EXPECT_EQ(getManagementClassDetails(nullptr, h, domain, policySet, dflt, none, msg),
              QARN_RC_INVALID);
    EXPECT_EQ(getManagementClassDetails(st, h, domain, policySet, dflt, none, nullptr),
              QARN_RC_INVALID);
}

TEST_F(Policies, AFailingClassQueryIsEndedAllTheSame) {
    QARN_CHILD_ONLY();
    char domain[31], policySet[31], dflt[31];
    CLinkedList<S_qryRespMCDetailData> classes;
    // The query begins and gives one answer before the second one fails, so the error arises in
    // the middle of an open query.
    fault("zpmGetNextQObj", ZPM_RC_STORE_ERROR, 2);
    EXPECT_EQ(getManagementClassDetails(st, h, domain, policySet, dflt, classes, msg),
              QARN_RC_API_FAILED);
    EXPECT_NE(std::string(msg).find("store"), std::string::npos) << msg;
    // The session takes a new query: the failed one was ended.
    CLinkedList<S_qryRespMCDetailData> again;
    EXPECT_EQ(getManagementClassDetails(st, h, domain, policySet, dflt, again, msg), 0);
    EXPECT_EQ(again.getCount(), 2);
}

TEST_F(Policies, AllPoliciesOfTheNode) {
    QARN_CHILD_ONLY();
    rvkPolicyManager manager(st, h, msg, nullptr, nullptr, nullptr);  // no administrator needed
    CLinkedList<S_rvkSimplePolicy> out;
    ASSERT_EQ(manager.QueryAllPolicy(out, 0), 0);
    EXPECT_STREQ(manager.GetDefaultClass(), "STANDARD");
    ASSERT_EQ(out.getCount(), 2);
    // Domain and copy group must be filled in for both policies; the numbers are checked for GOLD,
    // whose values SetUp chose.
    for (S_rvkSimplePolicy *p = out.getFirst(); p != nullptr; p = out.getNext(p)) {
        EXPECT_STREQ(p->m_szDomainName, "STANDARD");
        EXPECT_STREQ(p->m_szCGName, "STANDARD");
        if (strcmp(p->m_szMgmtClassName, "GOLD") == 0) {
            EXPECT_EQ(p->m_iVerExists, 5);
            EXPECT_EQ(p->m_iVerDeleted, 2);
            EXPECT_EQ(p->m_iRetExtra, 40);
            EXPECT_EQ(p->m_iRetOnly, 90);
        }
    }
    EXPECT_EQ(activityTexts(), std::vector<std::string>{
                                   "KWU0280I Querying the policies of all management classes."});

    // A session handle of 0 is refused with QARN_RC_NO_MEMORY, not with QARN_RC_INVALID.
    rvkPolicyManager noSession(st, 0, msg, nullptr, nullptr, nullptr);
    EXPECT_EQ(noSession.QueryAllPolicy(out, 1), QARN_RC_NO_MEMORY);
}

TEST_F(Policies, CommandsAreBuiltOnlyWithAnAdministrator) {
    QARN_CHILD_ONLY();
    // A name without a password does not count as an administrator: the three calls are refused
    // and the command text stays empty.
    rvkPolicyManager anonymous(st, h, msg, "admin", nullptr, nullptr);
    EXPECT_EQ(anonymous.CreatePolicy(policy(2, 30), 1), QARN_RC_NO_MEMORY);
    EXPECT_EQ(anonymous.UpdatePolicy(policy(2, 30), 1), QARN_RC_NO_MEMORY);
    EXPECT_EQ(anonymous.DeletePolicy(policy(2, 30), 1), QARN_RC_NO_MEMORY);
    EXPECT_STREQ(anonymous.GetAdminCommand(), "");

    rvkPolicyManager manager(st, h, msg, "admin", "adminpw", "/etc/admin.opt");
    struct Case {
        const char *label;
        int (rvkPolicyManager::*build)(S_rvkSimplePolicy, int);
        const char *command;
    };
    // The trailing space is part of each expected text. A retention of 9999 is passed on as the
    // number, and for create the text left behind is the domain definition.
    const Case cases[] = {
        {"create", &rvkPolicyManager::CreatePolicy, "*WQF* DEFINE DOMAIN DOM "},
        {"update", &rvkPolicyManager::UpdatePolicy,
         "*WQF* UPDATE COPYGROUP DOM PSET GOLD STANDARD VEREXISTS=3 VERDELETED=2 RETEXTRA=9999 "
         "RETONLY=90 "},
        {"delete", &rvkPolicyManager::DeletePolicy,
         "*WQF* DELETE COPYGROUP DOM PSET GOLD STANDARD "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // The return code reports a failure, yet the command text has been built by then and can
        // still be read.
        EXPECT_EQ((manager.*c.build)(policy(3, 9999), 1), QARN_RC_INVALID);
        EXPECT_STREQ(manager.GetAdminCommand(), c.command);
    }
    EXPECT_TRUE(qelotest::readFile(dir + "/activity.log").empty());  // quiet
}

TEST_F(Policies, TheAdministratorsPasswordIsWipedWithTheManager) {
    QARN_CHILD_ONLY();
    qelotest::SecretWipes wipes;
    { rvkPolicyManager manager(st, h, msg, "admin", "adminpw", nullptr); }
    EXPECT_TRUE(wipes.wipedOfSize(sizeof "adminpw"));
}

TEST_F(Policies, CountsAboveTheLimitAreShownAsNoLimit) {
    QARN_CHILD_ONLY();
    rvkPolicyManager manager(st, h, msg, "admin", "adminpw", nullptr);
    // The two calls check both sides of the limit for each value: 10000 is shown as No Limit, 9999
    // as the number. Delete takes the same record, but its message shows no counts.
    manager.CreatePolicy(policy(10000, 9999), 0);
    manager.UpdatePolicy(policy(9999, 10000), 0);
    manager.DeletePolicy(policy(1, 1), 0);
    // Each call writes one message before its work and one with the return code after it, also
    // when it fails.
    EXPECT_EQ(activityTexts(),
              (std::vector<std::string>{
                  "KWU0281I Creating the policy of management class GOLD: versions kept No "
                  "Limit, days extra versions are kept 9999.",
                  "KWU0282I Creating the policy ended with return code 419.",
                  "KWU0283I Updating the policy of management class GOLD: versions kept 9999, "
                  "days extra versions are kept No Limit.",
                  "KWU0284I Updating the policy ended with return code 419.",
                  "KWU0286I Deleting the policy of management class GOLD.",
                  "KWU0287I Deleting the policy ended with return code 419."}));
}

}  // namespace
