// group_filespace_test.cpp - group leaders through the group handler and the
// group query, and filespace updates by mask.
#include "standin/api/tests/StandinFixture.h"

#include <cstring>

namespace vrx_test {
namespace {

// Drives peer groups and filespace updates through the API and checks their effect by query and
// admin listing. The group test opens a group with its leader, adds a member and closes the group,
// in three transactions; the leader's object id from the first commit links the second step to it.
// The update test applies several field masks to one filespace and reads the stored values back
// after each call.
class GroupFilespaceTest : public FsSessionTest {
protected:
    int handler(int action, const dsStruct64_t &leader, S_zpmObjName *name) {
        zpmGroupHandlerIn_t in;
        std::memset(&in, 0, sizeof in);
        in.stVersion = zpmGroupHandlerInVersion;
        in.zpmHandle = h;
        in.groupType = ZPM_GROUP_TYPE_PEER;
        in.actionType = static_cast<dsUint8_t>(action);
        // The member type stays leader for all three actions, and actionType alone tells them
        // apart. The tests pass a zero leader id for open and close, and the real id for add.
        in.memberType = ZPM_GROUP_MEMBER_LEADER;
        in.leaderObjId = leader;
        in.objNameP = name;
        zpmGroupHandlerOut_t out{zpmGroupHandlerOutVersion};
        return api.zpmGroupHandler(&in, &out);
    }
    size_t openLeaders(S_zpmObjName *name, dsUint32_t on = 0) {
        // Handle 0 stands for the fixture's own session; another handle lets a test look from a
        // second session.
        if (on == 0) on = h;
        qryGroupData q;
        std::memset(&q, 0, sizeof q);
        q.stVersion = qryGroupDataVersion;
        q.groupType = ZPM_GROUP_TYPE_PEER;
        q.objName = name;
        q.groupSelector = ZPM_GROUP_SELECT_OPEN;
        EXPECT_EQ(api.zpmBeginQuery(on, qtBackupGroups, &q), 0);
        S_qryRespBackupData r;
        DataBlk blk{DataBlkVersion, sizeof r, 0, reinterpret_cast<char *>(&r)};
        size_t n = 0;
        while (api.zpmGetNextQObj(on, &blk) == ZPM_RC_MORE_DATA) ++n;
        EXPECT_EQ(api.zpmEndQuery(on), 0);
        return n;
    }
};

TEST_F(GroupFilespaceTest, OpenAddAndCloseAGroup) {
    S_zpmObjName leader;
    std::memset(&leader, 0, sizeof leader);
    std::strcpy(leader.fs, "/fs");
    std::strcpy(leader.hl, "/grp");
    std::strcpy(leader.ll, "/leader");
    dsStruct64_t none{0, 0};
    ASSERT_EQ(api.zpmBeginTxn(h), 0);
    // The group is opened before its leader object is sent, within the same transaction. The
    // commit uses zpmEndTxnEx because its output block carries the leader's id.
    ASSERT_EQ(handler(ZPM_GROUP_OPEN, none, &leader), 0);
    ASSERT_EQ(sendObject(h, {"/fs", "/grp", "/leader", ""}), 0);
    zpmEndTxnExIn_t in{zpmEndTxnExInVersion, h, ZPM_VOTE_COMMIT};
    zpmEndTxnExOut_t out;
    std::memset(&out, 0, sizeof out);
    ASSERT_EQ(api.zpmEndTxnEx(&in, &out), 0);
    dsStruct64_t id = out.groupLeaderObjId;
    // The id is split into two 32-bit halves, and the OR is non-zero as soon as either half is.
    EXPECT_NE(id.hi | id.lo, 0u);
    EXPECT_EQ(openLeaders(&leader), 1u);

    ASSERT_EQ(api.zpmBeginTxn(h), 0);
    ASSERT_EQ(handler(ZPM_GROUP_ADD, id, &leader), 0);
    ASSERT_EQ(sendObject(h, {"/fs", "/grp", "/member", "m"}), 0);
    dsUint16_t reason = 0;
    ASSERT_EQ(api.zpmEndTxn(h, ZPM_VOTE_COMMIT, &reason), 0);
    auto member = queryBackup(h, "/fs", "/grp", "/member", "", ZPM_ACTIVE, noPit());
    ASSERT_EQ(member.size(), 1u);
    // The member was added under the leader's id, so its base object id has to equal that id in
    // both halves.
    EXPECT_EQ(member[0].baseObjId.hi, id.hi);
    EXPECT_EQ(member[0].baseObjId.lo, id.lo);

    ASSERT_EQ(api.zpmBeginTxn(h), 0);
    ASSERT_EQ(handler(ZPM_GROUP_CLOSE, none, &leader), 0);
    EXPECT_EQ(openLeaders(&leader, session()), 1u);  // not before the commit
    ASSERT_EQ(api.zpmEndTxn(h, ZPM_VOTE_COMMIT, &reason), 0);
    EXPECT_EQ(openLeaders(&leader), 0u);
    EXPECT_EQ(handler(ZPM_GROUP_OPEN, none, &leader),
              ZPM_RC_BAD_CALL_SEQUENCE);  // outside a transaction
}

struct FsUpdateCase {
    const char *label;
    dsUint32_t mask;
    int rc;
    const char *listing;  // node, name, type, occupancy, db size
};

TEST_F(GroupFilespaceTest, UpdateByMask) {
    // The rows run in order on one filespace, so each listing builds on the row before. The first
    // keeps type ORACLE although upd says OTHER, because its mask lacks the type bit; the second
    // changes only the type. The two rejected masks leave everything as it was.
    const FsUpdateCase cases[] = {
        {"OccupancyAndDbSize", ZPM_FSUPD_BACKCOMPLETEDATE | ZPM_FSUPD_OCCUPANCY | ZPM_FSUPD_DBSIZE,
         0, "NODE1\t/fs\tORACLE\t5000\t4294967297\n"},
        {"TypeOnly", ZPM_FSUPD_FSTYPE, 0, "NODE1\t/fs\tOTHER\t5000\t4294967297\n"},
        {"UnknownBit", 0x1000, ZPM_RC_INVALID_PARM, "NODE1\t/fs\tOTHER\t5000\t4294967297\n"},
        {"NoBits", 0, ZPM_RC_INVALID_PARM, "NODE1\t/fs\tOTHER\t5000\t4294967297\n"},
    };
    for (const FsUpdateCase &c : cases) {
        S_zpmFSUpd upd;
        std::memset(&upd, 0, sizeof upd);
        upd.stVersion = zpmFSUpdVersion;
        upd.fsType = const_cast<char *>("OTHER");
        upd.occupancy = {0, 5000};
        // The high half comes first: 1 * 4294967296 + 1 gives the 4294967297 in the listings, a
        // value that a 32-bit field would lose.
        upd.dbSize = {1, 1};
        EXPECT_EQ(api.zpmUpdateFS(h, const_cast<char *>("/fs"), &upd, c.mask), c.rc) << c.label;
        EXPECT_EQ(admin({"--store", storeDir, "filespaces"}), c.listing) << c.label;
    }
    S_zpmFSUpd upd;
    std::memset(&upd, 0, sizeof upd);
    upd.stVersion = zpmFSUpdVersion;
    EXPECT_EQ(api.zpmUpdateFS(h, const_cast<char *>("/nofs"), &upd, ZPM_FSUPD_OCCUPANCY),
              ZPM_RC_FS_NOT_REGISTERED);
    EXPECT_EQ(registerFs(h, "/fs"), ZPM_RC_FS_ALREADY_REGED);
}

}  // namespace
}  // namespace vrx_test
