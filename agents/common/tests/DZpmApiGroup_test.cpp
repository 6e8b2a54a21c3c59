// Object groups against the stand-in server: a leader with members, open
// leaders found again, member lists moved and removed, deletion by the
// leader's id, and a failing group call that leaves no transaction open.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "agents/common/tests/qarnSessionFixture.h"

namespace {

// Drives the group calls of api() on the session handle h and then reads the objects back with a
// backup query, so a test sees what the server holds and not just a return code. The leader's id
// from groupOpen links the steps: groupAdd and groupAssign take it, the members carry it in
// baseObjId, and groupDelete removes the group by it. Each test opens its own leader, as nothing
// is set up beyond the file space and the attribute record.
class Groups : public qarntest::QarnSession {
protected:
    void SetUp() override {
        QarnSession::SetUp();
        // With parent set, no file space is registered and attr stays unfilled, so code running
        // there must not use them.
        if (parent) return;
        ASSERT_EQ(registerFs("/grp"), 0);
        memset(&attr, 0, sizeof attr);
        attr.stVersion = ObjAttrVersion;
    }
    // Backup-query records (any state) of the name.
    std::vector<S_qryRespBackupData> query(const std::string &ll) {
        // The result is also empty when the query cannot begin.
        std::vector<S_qryRespBackupData> out;
        S_zpmObjName n = name("/grp", "/", ll);
        qryBackupData q;
        memset(&q, 0, sizeof q);
        q.stVersion = qryBackupDataVersion;
        q.objName = &n;
        q.objState = ZPM_ANY_MATCH;
        if (api().dzpmBeginQuery(st, h, qtBackup, &q) != 0) return out;
        S_qryRespBackupData r;
        DataBlk blk;
        memset(&blk, 0, sizeof blk);
        // Each fetch writes into the one record r, so the loop has to copy it into the vector
        // before it asks for the next.
        blk.stVersion = DataBlkVersion;
        blk.bufferLen = sizeof r;
        blk.bufferPtr = reinterpret_cast<char *>(&r);
        while (api().dzpmGetNextQObj(st, h, &blk, nullptr) == ZPM_RC_MORE_DATA) out.push_back(r);
        // The loop stops at the first answer other than ZPM_RC_MORE_DATA, and the query is then
        // ended so that the session can go on to other calls.
        api().dzpmEndQuery(st, h);
        return out;
    }
    static bool same(const dsStruct64_t &a, const dsStruct64_t &b) {
        return a.hi == b.hi && a.lo == b.lo;
    }

    ObjAttr attr;
};

TEST_F(Groups, LeaderMembersAndClose) {
    QARN_CHILD_ONLY();
    S_zpmObjName leaderName = name("/grp", "/", "/leader");
    // Starts at zero so that the check on leader.lo proves the call filled it in.
    dsStruct64_t leader = {0, 0};
    ASSERT_EQ(api().groupOpen(st, h, &leaderName, &attr, nullptr, &leader, 0), 0);
    EXPECT_NE(leader.lo, 0u);
    S_zpmObjName m1 = name("/grp", "/", "/m1"), m2 = name("/grp", "/", "/m2");
    ASSERT_EQ(api().groupAdd(st, h, &m1, &attr, leader, ZPM_GROUP_MEMBER_MEMBER), 0);
    ASSERT_EQ(api().groupAdd(st, h, &m2, &attr, leader, ZPM_GROUP_MEMBER_MEMBER), 0);

    // Still open: a second open of the name finds it.
    dsStruct64_t again = {0, 0};
    // The last argument is 0 here, which reports the open group instead of replacing it.
    EXPECT_EQ(api().groupOpen(st, h, &leaderName, &attr, nullptr, &again, 0),
              ZPMAPI_RC_OPEN_GROUPS);

    std::vector<S_qryRespBackupData> members = query("/m*");
    ASSERT_EQ(members.size(), 2u);
    for (const S_qryRespBackupData &m : members) EXPECT_TRUE(same(m.baseObjId, leader));

    // Starts at 9 so that the 0 expected below must have been written by groupClose.
    unsigned short reason = 9;
    ASSERT_EQ(api().groupClose(st, h, &leaderName, &reason), 0);
    EXPECT_EQ(reason, 0);
    std::vector<S_qryRespBackupData> leaders = query("/leader");
    // The query asks for any state, so a single record means that closing changed the leader and
    // did not add a second one.
    ASSERT_EQ(leaders.size(), 1u);
    EXPECT_EQ(leaders[0].isOpenGroup, 0);
    // Closed: a new group of the name opens without further ado.
    ASSERT_EQ(api().groupOpen(st, h, &leaderName, &attr, nullptr, &again, 0), 0);
    EXPECT_FALSE(same(again, leader));
}

TEST_F(Groups, ExistingOpenLeaderIsReplacedOnRequest) {
    QARN_CHILD_ONLY();
    S_zpmObjName leaderName = name("/grp", "/", "/leader");
    dsStruct64_t first = {0, 0}, second = {0, 0};
    ASSERT_EQ(api().groupOpen(st, h, &leaderName, &attr, nullptr, &first, 0), 0);
    // With 1 as the last argument the open leader gives way to a new one. The query then finds one
    // record, and it carries the second id.
    ASSERT_EQ(api().groupOpen(st, h, &leaderName, &attr, nullptr, &second, 1), 0);
    std::vector<S_qryRespBackupData> leaders = query("/leader");
    ASSERT_EQ(leaders.size(), 1u);
    EXPECT_TRUE(same(leaders[0].objId, second));

    ASSERT_EQ(api().groupDelete(st, h, second), 0);
    EXPECT_TRUE(query("/leader").empty());
}

TEST_F(Groups, MembersAreAssignedAndRemoved) {
    QARN_CHILD_ONLY();
    S_zpmObjName leaderName = name("/grp", "/", "/leader");
    dsStruct64_t leader = {0, 0};
    ASSERT_EQ(api().groupOpen(st, h, &leaderName, &attr, nullptr, &leader, 0), 0);
    ASSERT_EQ(store("/grp", "/", "/loose1"), 0);
    ASSERT_EQ(store("/grp", "/", "/loose2"), 0);
    std::vector<S_qryRespBackupData> loose = query("/loose*");
    ASSERT_EQ(loose.size(), 2u);
    // The ids come from the query, so the test does not depend on the order in which the server
    // lists the two objects.
    dsStruct64_t ids[2] = {loose[0].objId, loose[1].objId};
    zpmGetList list;
    memset(&list, 0, sizeof list);
    list.stVersion = zpmGetListVersion;
    list.numObjId = 2;
    list.objId = ids;
    ASSERT_EQ(api().groupAssign(st, h, &leaderName, leader, ZPM_GROUP_MEMBER_MEMBER, &list), 0);
    for (const S_qryRespBackupData &r : query("/loose*")) EXPECT_TRUE(same(r.baseObjId, leader));
    // The count limits the list to ids[0], so one of the two members leaves the group. Both
    // objects must still exist afterwards: removal ends the membership and does not delete.
    list.numObjId = 1;
    ASSERT_EQ(api().groupRemove(st, h, &leaderName, leader, ZPM_GROUP_MEMBER_MEMBER, &list), 0);
    std::vector<S_qryRespBackupData> after = query("/loose*");
    ASSERT_EQ(after.size(), 2u);
    int inGroup = 0;
    for (const S_qryRespBackupData &r : after) inGroup += same(r.baseObjId, leader) ? 1 : 0;
    EXPECT_EQ(inGroup, 1);
}

TEST_F(Groups, FailingStepsEndTheTransaction) {
    QARN_CHILD_ONLY();
    S_zpmObjName leaderName = name("/grp", "/", "/leader");
    dsStruct64_t leader = {0, 0};
    ASSERT_EQ(api().groupOpen(st, h, &leaderName, &attr, nullptr, &leader, 0), 0);
    S_zpmObjName m1 = name("/grp", "/", "/m1");
    // The fault makes the named API call answer this code inside groupAdd, which must hand it on
    // and leave no member behind.
    fault("zpmGroupHandler", ZPM_RC_STORE_ERROR);
    EXPECT_EQ(api().groupAdd(st, h, &m1, &attr, leader, ZPM_GROUP_MEMBER_MEMBER),
              ZPM_RC_STORE_ERROR);
    EXPECT_TRUE(query("/m1").empty());
    // A failing deletion is ended with the abort vote: the session can go on.
    fault("zpmDeleteObj", ZPM_RC_STORE_ERROR);
    EXPECT_EQ(api().groupDelete(st, h, leader), ZPM_RC_STORE_ERROR);
    // The leader is still there, so the failed deletion had no effect.
    ASSERT_EQ(query("/leader").size(), 1u);
    // A transaction left open by either failure would make this call fail. The faults are not
    // cleared by hand, so it also relies on them no longer applying.
    ASSERT_EQ(api().groupAdd(st, h, &m1, &attr, leader, ZPM_GROUP_MEMBER_MEMBER), 0);
    EXPECT_EQ(query("/m1").size(), 1u);
}

}  // namespace
