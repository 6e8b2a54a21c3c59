// ApiTransaction_test.cpp - an object exists only after its commit; aborts,
// session ends and clean-ups leave no trace; 157 dooms the transaction.
#include "standin/api/tests/StandinFixture.h"
#include "tests/support/CaseName.h"

#include <cstring>

namespace vrx_test {
namespace {

// Checks that a transaction takes effect as a whole or not at all, however it ends. The tests send
// objects on session h, end the transaction in different ways or after faults planted with admin,
// and then look at the store from outside. visible asks through a separate session, so it sees
// what others would see, in both states. expectNoDataFiles looks for leftover files and fits only
// while nothing has been committed, which is why DoomTest calls it before storing /after.
class TransactionTest : public FsSessionTest {
protected:
    size_t visible(const std::string &ll) {
        dsUint32_t other = session();
        size_t n = queryBackup(other, "/fs", "/", ll, "", ZPM_ANY_MATCH, noPit()).size();
        api.zpmTerminate(other);
        return n;
    }
    void expectNoDataFiles() {
        EXPECT_TRUE(filesIn(storeDir + "/tmp").empty());
        EXPECT_TRUE(filesIn(storeDir + "/objects").empty());
    }
};

TEST_F(TransactionTest, ObjectIsVisibleOnlyAfterCommit) {
    StoredObject o{"/fs", "/", "/piece1", std::string(10000, 'x')};
    ASSERT_EQ(api.zpmBeginTxn(h), 0);
    ASSERT_EQ(sendObject(h, o), 0);
    EXPECT_EQ(visible("/piece1"), 0u);
    // Not 0 at first, to show that a successful commit writes the reason.
    dsUint16_t reason = 99;
    ASSERT_EQ(api.zpmEndTxn(h, ZPM_VOTE_COMMIT, &reason), 0);
    EXPECT_EQ(reason, 0);
    EXPECT_EQ(visible("/piece1"), 1u);
    auto rows = objectRows();
    ASSERT_EQ(rows.size(), 1u);
    // Columns 3, 6 and 7 of a row hold the low-level name, the size in bytes and the SHA-256 of
    // the data.
    EXPECT_EQ(rows[0][3], "/piece1");
    EXPECT_EQ(rows[0][6], "10000");
    EXPECT_EQ(rows[0][7], sha256Hex(o.data));
}

struct EndingCase {
    const char *label;
    int how;  // 0 abort vote, 1 terminate, 2 clean-up, 3 commit while the object is open
};
// GoogleTest finds this function through the namespace of the type and prints the label instead of
// the raw bytes of the parameter.
void PrintTo(const EndingCase &c, std::ostream *os) {
    *os << c.label;
}

class TransactionEndingTest : public TransactionTest,
                              public ::testing::WithParamInterface<EndingCase> {};

TEST_P(TransactionEndingTest, LeavesNoTrace) {
    StoredObject o{"/fs", "/", "/gone", std::string(5000, 'a')};
    ASSERT_EQ(api.zpmBeginTxn(h), 0);
    ASSERT_EQ(sendObject(h, o), 0);
    dsUint16_t reason = 0;
    // At this point /gone has been sent completely and only the commit is missing. An abort that
    // the caller asks for is answered with 0; it is no error.
    switch (GetParam().how) {
        case 0: EXPECT_EQ(api.zpmEndTxn(h, ZPM_VOTE_ABORT, &reason), 0); break;
        case 1: EXPECT_EQ(api.zpmTerminate(h), 0); break;
        case 2:
            EXPECT_EQ(api.zpmCleanUp(1), 0);
            // The clean-up takes the whole environment down, so it has to be set up again before
            // visible can open its session.
            ASSERT_EQ(setUp(), 0);
            break;
        case 3: {
            // A second object is opened and left unfinished. The commit is refused for it, and the
            // finished /gone is lost along with it.
            ASSERT_EQ(openObject(h, "/fs", "/", "/open"), 0);
            EXPECT_EQ(api.zpmEndTxn(h, ZPM_VOTE_COMMIT, &reason), ZPM_RC_CHECK_REASON_CODE);
            EXPECT_EQ(reason, ZPM_RS_ABORT_DATA_INCOMPLETE);
            break;
        }
    }
    // The pattern covers both /gone and /open.
    EXPECT_EQ(visible("/*"), 0u);
    expectNoDataFiles();
}

INSTANTIATE_TEST_SUITE_P(Endings, TransactionEndingTest,
                         ::testing::Values(EndingCase{"AbortVote", 0}, EndingCase{"Terminate", 1},
                                           EndingCase{"CleanUp", 2},
                                           EndingCase{"CommitWithOpenObject", 3}),
                         qelotest::CaseName());

TEST_F(TransactionTest, CommitMakesTheOlderActiveObjectInactive) {
    ASSERT_EQ(store(h, {"/fs", "/", "/p", "first"}), 0);
    ASSERT_EQ(store(h, {"/fs", "/", "/p", "second"}), 0);
    auto active = queryBackup(h, "/fs", "/", "/p", "", ZPM_ACTIVE, noPit());
    auto inactive = queryBackup(h, "/fs", "/", "/p", "", ZPM_INACTIVE, noPit());
    ASSERT_EQ(active.size(), 1u);
    ASSERT_EQ(inactive.size(), 1u);
    std::string data;
    // Each version keeps its own data and can be restored by its id, even after a newer one has
    // taken its place.
    ASSERT_EQ(restore(h, active[0].objId, data), 0);
    EXPECT_EQ(data, "second");
    ASSERT_EQ(restore(h, inactive[0].objId, data), 0);
    EXPECT_EQ(data, "first");
    // The date of deactivation is filled in when the second commit replaces the object.
    EXPECT_NE(inactive[0].deactDate.year, 0);
}

struct DoomCase {
    const char *label;
    const char *call;
    std::vector<std::string> extra;
    int callRc;        // what the failing call answers
    int expectReason;  // reason of the commit's 2302
};
void PrintTo(const DoomCase &c, std::ostream *os) {
    *os << c.label;
}

class DoomTest : public TransactionTest, public ::testing::WithParamInterface<DoomCase> {};

TEST_P(DoomTest, CommitAnswersCheckReasonWithTheRulesReason) {
    const DoomCase &c = GetParam();
    // The rule's own arguments are appended to the common ones, so a case can choose the block,
    // the byte count or the reason with which the 157 strikes.
    std::vector<std::string> args = {"--store", storeDir, "fault", "add", c.call, "--rc", "157"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    admin(args);
    // 12288 bytes, enough for the AfterBytes rule to reach its limit of 8192 within this object.
    StoredObject o{"/fs", "/", "/doomed", std::string(3 * 4096, 'd')};
    ASSERT_EQ(api.zpmBeginTxn(h), 0);
    EXPECT_EQ(sendObject(h, o), c.callRc);
    // The result is ignored on purpose: after a failed zpmSendObj there may be no object to end.
    // After a failed zpmSendData, ending it makes sure that the commit does not fail because of an
    // open object, which has a reason of its own.
    api.zpmEndSendObj(h);
    dsUint16_t reason = 0;
    // The caller votes for commit, but the earlier 157 has already decided the outcome; the commit
    // only reports it, with the reason of the rule.
    EXPECT_EQ(api.zpmEndTxn(h, ZPM_VOTE_COMMIT, &reason), ZPM_RC_CHECK_REASON_CODE);
    EXPECT_EQ(reason, c.expectReason);
    EXPECT_EQ(visible("/doomed"), 0u);
    expectNoDataFiles();
    // The next transaction of the session is not affected.
    EXPECT_EQ(store(h, {"/fs", "/", "/after", "ok"}), 0);
    EXPECT_EQ(visible("/after"), 1u);
}

// Without --reason the reason is 1. The other cases each use a different number, so a mixed-up
// reason would show.
INSTANTIATE_TEST_SUITE_P(
    Faults, DoomTest,
    ::testing::Values(
        DoomCase{"SendDataWithReason", "zpmSendData", {"--reason", "6"}, ZPM_RC_WILL_ABORT, 6},
        DoomCase{"SendDataDefaultReason", "zpmSendData", {}, ZPM_RC_WILL_ABORT, 1},
        DoomCase{
            "SecondBlock", "zpmSendData", {"--nth", "2", "--reason", "11"}, ZPM_RC_WILL_ABORT, 11},
        DoomCase{"AfterBytes",
                 "zpmSendData",
                 {"--after-bytes", "8192", "--reason", "12"},
                 ZPM_RC_WILL_ABORT,
                 12},
        DoomCase{"SendObj", "zpmSendObj", {"--reason", "7"}, ZPM_RC_WILL_ABORT, 7}),
    qelotest::CaseName());

TEST_F(TransactionTest, AfterBytesWaitsForTheObjectsBytes) {
    admin({"--store", storeDir, "fault", "add", "zpmSendData", "--rc", "157", "--after-bytes",
           "100000"});
    // Objects that never reach the limit are untouched, however many blocks they have.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(store(h, {"/fs", "/", "/small" + std::to_string(i), std::string(20000, 's')}), 0);
    dsUint16_t reason = 0;
    // The object of 200000 bytes crosses the limit while it is being sent. store returns the code
    // of that failing call and not the one of the commit.
    EXPECT_EQ(store(h, {"/fs", "/", "/big", std::string(200000, 'b')}, ZPM_VOTE_COMMIT, &reason),
              ZPM_RC_WILL_ABORT);
    EXPECT_EQ(visible("/small*"), 3u);
    EXPECT_EQ(visible("/big"), 0u);
}

struct EndFaultCase {
    const char *label;
    int rc;
    int reason;
};
void PrintTo(const EndFaultCase &c, std::ostream *os) {
    *os << c.label;
}

class EndTxnFaultTest : public TransactionTest,
                        public ::testing::WithParamInterface<EndFaultCase> {};

// The sending succeeds here and only the commit fails, when the data has already arrived. It must
// be removed again just as after an abort.
TEST_P(EndTxnFaultTest, FailingCommitStoresNothing) {
    const EndFaultCase &c = GetParam();
    admin({"--store", storeDir, "fault", "add", "zpmEndTxn", "--rc", std::to_string(c.rc),
           "--reason", std::to_string(c.reason)});
    dsUint16_t reason = 0;
    EXPECT_EQ(store(h, {"/fs", "/", "/x", "payload"}, ZPM_VOTE_COMMIT, &reason), c.rc);
    EXPECT_EQ(reason, c.reason);
    EXPECT_EQ(visible("/x"), 0u);
    expectNoDataFiles();
}

// One case fails with a reason to look up, the other with a plain error code and reason 0.
INSTANTIATE_TEST_SUITE_P(Faults, EndTxnFaultTest,
                         ::testing::Values(EndFaultCase{"CheckReason", ZPM_RC_CHECK_REASON_CODE,
                                                        14},
                                           EndFaultCase{"StoreError", ZPM_RC_STORE_ERROR, 0}),
                         qelotest::CaseName());

TEST_F(TransactionTest, DeleteByIdAndByName) {
    ASSERT_EQ(store(h, {"/fs", "/", "/a", "A"}), 0);
    ASSERT_EQ(store(h, {"/fs", "/", "/b", "B"}), 0);
    auto a = queryBackup(h, "/fs", "/", "/a", "", ZPM_ACTIVE, noPit());
    auto b = queryBackup(h, "/fs", "/", "/b", "", ZPM_ACTIVE, noPit());
    ASSERT_EQ(a.size(), 1u);
    ASSERT_EQ(b.size(), 1u);
    ASSERT_EQ(api.zpmBeginTxn(h), 0);
    // Cleared first, so that the fields not set below are 0.
    zpmDelInfo byId;
    std::memset(&byId, 0, sizeof byId);
    byId.backIDInfo.stVersion = delBackIDVersion;
    byId.backIDInfo.objId = a[0].objId;
    ASSERT_EQ(api.zpmDeleteObj(h, dtBackupID, byId), 0);
    zpmDelInfo byName;
    std::memset(&byName, 0, sizeof byName);
    byName.backInfo.stVersion = delBackVersion;
    // Points into b, which therefore has to stay alive for the call.
    byName.backInfo.objNameP = &b[0].objName;
    byName.backInfo.copyGroup = b[0].copyGroup;
    ASSERT_EQ(api.zpmDeleteObj(h, dtBackup, byName), 0);
    EXPECT_EQ(visible("/a"), 1u);  // not before the commit
    dsUint16_t reason = 0;
    ASSERT_EQ(api.zpmEndTxn(h, ZPM_VOTE_COMMIT, &reason), 0);
    // The two kinds of delete differ: by id the version is gone in every state, while by name the
    // active version becomes inactive and can still be queried.
    EXPECT_EQ(visible("/a"), 0u);
    EXPECT_EQ(queryBackup(h, "/fs", "/", "/b", "", ZPM_INACTIVE, noPit()).size(), 1u);
    // Deleting the same id again: nothing matches, which the commit reports.
    ASSERT_EQ(api.zpmBeginTxn(h), 0);
    // The delete itself answers 0 although the id no longer exists; the error shows up only at the
    // commit.
    ASSERT_EQ(api.zpmDeleteObj(h, dtBackupID, byId), 0);
    EXPECT_EQ(api.zpmEndTxn(h, ZPM_VOTE_COMMIT, &reason), ZPM_RC_CHECK_REASON_CODE);
    EXPECT_EQ(reason, ZPM_RS_ABORT_NO_MATCH);
}

TEST_F(TransactionTest, ObjectLimitOfTheNodeDoomsTheTransaction) {
    admin({"--store", storeDir, "node", "add", "SMALL", "--password", "pw", "--max-objects-per-txn",
           "2"});
    dsUint32_t s = 0;
    ASSERT_EQ(open(s, "small", "pw"), 0);
    // The new node needs its own /fs; the one registered for the fixture's node does not count for
    // it.
    ASSERT_EQ(registerFs(s, "/fs"), 0);
    ASSERT_EQ(api.zpmBeginTxn(s), 0);
    EXPECT_EQ(sendObject(s, {"/fs", "/", "/1", "1"}), 0);
    EXPECT_EQ(sendObject(s, {"/fs", "/", "/2", "2"}), 0);
    // The limit is 2, so the third object is refused. That dooms the whole transaction, and the
    // commit fails although the first two were sent without error.
    EXPECT_EQ(sendObject(s, {"/fs", "/", "/3", "3"}), ZPM_RC_WILL_ABORT);
    dsUint16_t reason = 0;
    EXPECT_EQ(api.zpmEndTxn(s, ZPM_VOTE_COMMIT, &reason), ZPM_RC_CHECK_REASON_CODE);
    EXPECT_EQ(reason, ZPM_RS_ABORT_TXN_LIMIT);
}

TEST_F(TransactionTest, CallsOutOfOrderAreRefused) {
    DataBlk blk;
    std::memset(&blk, 0, sizeof blk);
    blk.stVersion = DataBlkVersion;
    char c = 'x';
    // The block is valid, with one byte to send, so the refusal below can only come from the order
    // of the calls.
    blk.bufferLen = 1;
    blk.bufferPtr = &c;
    dsUint16_t reason = 0;
    EXPECT_EQ(api.zpmSendData(h, &blk), ZPM_RC_BAD_CALL_SEQUENCE);
    EXPECT_EQ(api.zpmEndSendObj(h), ZPM_RC_BAD_CALL_SEQUENCE);
    EXPECT_EQ(api.zpmEndTxn(h, ZPM_VOTE_COMMIT, &reason), ZPM_RC_BAD_CALL_SEQUENCE);
    EXPECT_EQ(api.zpmBeginTxn(h), 0);
    // A session holds one transaction at a time; the refused second begin leaves the first one
    // open.
    EXPECT_EQ(api.zpmBeginTxn(h), ZPM_RC_BAD_CALL_SEQUENCE);
    EXPECT_EQ(api.zpmBeginTxn(0), ZPM_RC_INVALID_HANDLE);
    // The vote 7 is neither commit nor abort. A transaction is open here, so the answer is about
    // the value and not the call order.
    EXPECT_EQ(api.zpmEndTxn(h, 7, &reason), ZPM_RC_INVALID_PARM);
}

}  // namespace
}  // namespace vrx_test
