// Batched inactivation and deletion against the stand-in server (four
// objects per transaction allowed): transactions of the server's size, a
// failure or a cancel in the middle (what is committed, what is counted,
// what is reported), and names that do not fit the API's fields.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "agents/common/DIfcTimeUtil.h"
#include "agents/common/qarnutil.h"
#include "agents/common/tests/qarnSessionFixture.h"

namespace {

class Batches : public qarntest::QarnSession {
protected:
    int maxObjectsPerTxn() const override { return 4; }
    void SetUp() override {
        QarnSession::SetUp();
        if (parent) return;
        ASSERT_EQ(registerFs("/b"), 0);
    }
    void storeMany(int n, const std::string &prefix = "/o") {
        for (int i = 1; i <= n; ++i) ASSERT_EQ(store("/b", "/", prefix + std::to_string(i)), 0);
    }
    // Backup records of the filespace in object-id order.
    void query(CLinkedList<S_qryRespBackupData> &list, dsUint8_t state = ZPM_ANY_MATCH) {
        nfDate now;
        memset(&now, 0, sizeof now);
        ASSERT_EQ(
            qryBackupObjects(st, h, state, now, name("/b", "/", "/*"), "", nullptr, list, msg), 0);
    }
    void deleteAll() {
        CLinkedList<S_qryRespBackupData> all;
        nfDate now;
        memset(&now, 0, sizeof now);
        dsUint32_t n = 0;
        if (qryBackupObjects(st, h, ZPM_ANY_MATCH, now, name("/b", "/", "/*"), "", nullptr, all,
                             msg) == 0)
            deleteBackupObjects(st, h, nullptr, all, n, msg);
    }
    // Calls of an API function in the journal so far.
    int calls(const std::string &func) {
        int n = 0;
        for (const auto &r : server->rows(qelotest::StoreListing::journal))
            if (r.size() > 3 && r[3] == func) ++n;
        return n;
    }
    // Low-level names of the objects left, and of those still active.
    std::vector<std::string> left(bool activeOnly = false) {
        std::vector<std::string> out;
        for (const auto &r : server->rows(qelotest::StoreListing::objects))
            if (!activeOnly || r[5] == "ACTIVE") out.push_back(r[3]);
        return out;
    }

    char msg[QARN_MSG_SIZE];
    dsUint32_t done = 99;
};

TEST_F(Batches, DeletionRunsInTransactionsOfTheServerSize) {
    QARN_CHILD_ONLY();
    storeMany(10);
    CLinkedList<S_qryRespBackupData> list;
    query(list);
    ASSERT_EQ(server->setJournal(true).status, 0);
    EXPECT_EQ(deleteBackupObjects(st, h, nullptr, list, done, msg), 0);
    EXPECT_EQ(done, 10u);
    EXPECT_STREQ(msg, "");
    // Three, three, three and one object: one fewer than the server allows.
    EXPECT_EQ(calls("zpmBeginTxn"), 4);
    EXPECT_EQ(calls("zpmEndTxn"), 4);
    EXPECT_TRUE(left().empty());
    EXPECT_EQ(list.getCount(), 10);  // the list itself is not changed
}

TEST_F(Batches, AFailureInTheMiddleKeepsWhatWasCommitted) {
    QARN_CHILD_ONLY();
    struct Case {
        const char *label;
        const char *call;
        int rc;
        int nth;
        int result;
        dsUint32_t counted;
        size_t objectsLeft;
    };
    const Case cases[] = {
        {"delete refused", "zpmDeleteObj", ZPM_RC_STORE_ERROR, 5, QARN_RC_API_FAILED, 3, 7},
        // The server will abort: the failure stays, the transaction is
        // ended with the abort vote.
        {"delete answered 157", "zpmDeleteObj", ZPM_RC_WILL_ABORT, 5, QARN_RC_API_FAILED, 3, 7},
        {"begin answered 157", "zpmBeginTxn", ZPM_RC_WILL_ABORT, 2, QARN_RC_TXN_NOT_BEGUN, 3, 7},
        {"commit fails", "zpmEndTxn", ZPM_RC_STORE_ERROR, 2, QARN_RC_API_FAILED, 3, 7},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_EQ(server->clearFaults().status, 0);
        deleteAll();  // each case starts from ten objects
        storeMany(10);
        CLinkedList<S_qryRespBackupData> list;
        query(list);
        fault(c.call, c.rc, c.nth);
        EXPECT_EQ(deleteBackupObjects(st, h, nullptr, list, done, msg), c.result);
        EXPECT_EQ(done, c.counted);
        EXPECT_EQ(left().size(), c.objectsLeft);
        EXPECT_STRNE(msg, "");
        // No transaction was left open.
        EXPECT_EQ(api().dzpmBeginTxn(st, h), 0);
        dsUint16_t reason = 0;
        EXPECT_EQ(api().dzpmEndTxn(st, h, ZPM_VOTE_ABORT, &reason), 0);
    }
}

TEST_F(Batches, AFailedSessionQueryTouchesNothing) {
    QARN_CHILD_ONLY();
    storeMany(2);
    CLinkedList<S_qryRespBackupData> list;
    query(list);
    fault("zpmQuerySessInfo", ZPM_RC_STORE_ERROR);
    ASSERT_EQ(server->setJournal(true).status, 0);
    EXPECT_EQ(deleteBackupObjects(st, h, nullptr, list, done, msg), QARN_RC_API_FAILED);
    EXPECT_EQ(done, 0u);
    EXPECT_STRNE(msg, "");
    EXPECT_EQ(calls("zpmBeginTxn"), 0);
    EXPECT_EQ(left().size(), 2u);
}

// The server's maximum of objects per transaction taken in 16 bits less
// one: 1 gives transactions of one object, 0 no limit at all.
class BatchLimit : public Batches, public ::testing::WithParamInterface<int> {
protected:
    int maxObjectsPerTxn() const override { return GetParam(); }
};

TEST_P(BatchLimit, SetsTheTransactionSize) {
    QARN_CHILD_ONLY();
    storeMany(5);
    CLinkedList<S_qryRespBackupData> list;
    query(list);
    ASSERT_EQ(server->setJournal(true).status, 0);
    EXPECT_EQ(deleteBackupObjects(st, h, nullptr, list, done, msg), 0);
    EXPECT_EQ(done, 5u);
    EXPECT_EQ(calls("zpmBeginTxn"), GetParam() == 1 ? 5 : 1);
    EXPECT_TRUE(left().empty());
}

INSTANTIATE_TEST_SUITE_P(Server, BatchLimit, ::testing::Values(1, 0));

TEST_F(Batches, AnObjectGoneMeanwhileStillCountsItsTransaction) {
    QARN_CHILD_ONLY();
    storeMany(5);
    CLinkedList<S_qryRespBackupData> list;
    query(list);
    CLinkedList<S_qryRespBackupData> first;
    first.addTail(*list.getNext(list.getFirst()));
    ASSERT_EQ(deleteBackupObjects(st, h, nullptr, first, done, msg), 0);
    // The commit answers 2302 with reason 3 for the missing one.
    EXPECT_EQ(deleteBackupObjects(st, h, nullptr, list, done, msg), 0);
    EXPECT_EQ(done, 5u);
    EXPECT_TRUE(left().empty());
}

// A stopwatch clock that sets the cancel flag once a number of API calls
// (two clock reads each) have completed, as a caller's other thread would.
int *cancelFlag = nullptr;
int cancelWith = 0;
int readsBeforeCancel = 0;
int cancellingClock(ifcTimeVal_t *out) {
    if (readsBeforeCancel > 0 && --readsBeforeCancel == 0) *cancelFlag = cancelWith;
    out->tv_sec = 0;
    out->tv_usec = 0;
    return 1;
}

TEST_F(Batches, CancellingAbortsTheOpenTransaction) {
    QARN_CHILD_ONLY();
    struct Case {
        int value;
        int result;
    };
    for (Case c : {Case{1, QARN_RC_CANCELLED}, Case{2, 0}}) {
        SCOPED_TRACE(c.value);
        storeMany(6, "/c" + std::to_string(c.value) + "_");
        CLinkedList<S_qryRespBackupData> list;
        nfDate now;
        memset(&now, 0, sizeof now);
        ASSERT_EQ(qryBackupObjects(st, h, ZPM_ACTIVE, now,
                                   name("/b", "/", "/c" + std::to_string(c.value) + "_*"), "",
                                   nullptr, list, msg),
                  0);
        int flag = 0;
        cancelFlag = &flag;
        cancelWith = c.value;
        // Session information, begin, three deletes, end, begin, delete,
        // delete: the flag is set after the second delete of the second
        // transaction.
        readsBeforeCancel = 2 * 9;
        DIfcTimeUtil::setClock(cancellingClock);
        EXPECT_EQ(deleteBackupObjects(st, h, &flag, list, done, msg), c.result);
        DIfcTimeUtil::setClock(nullptr);
        EXPECT_EQ(done, 3u);
        EXPECT_EQ(left().size(), 3u);
        deleteAll();
    }
    int flag = 1;
    CLinkedList<S_qryRespBackupData> empty;
    EXPECT_EQ(deleteBackupObjects(st, h, &flag, empty, done, msg), QARN_RC_CANCELLED);
    EXPECT_EQ(done, 0u);
}

TEST_F(Batches, InactivationActsOnActiveObjectsOnly) {
    QARN_CHILD_ONLY();
    storeMany(3);
    storeMany(3);  // the first three versions are inactive now
    CLinkedList<S_qryRespBackupData> list;
    query(list);
    ASSERT_EQ(list.getCount(), 6);
    ASSERT_EQ(server->setJournal(true).status, 0);
    EXPECT_EQ(inactivateBackupObjects(st, h, nullptr, list, done, msg, 1), 0);
    EXPECT_EQ(done, 3u);
    EXPECT_EQ(calls("zpmDeleteObj"), 3);
    EXPECT_TRUE(left(true).empty());
    EXPECT_EQ(left().size(), 6u);

    // Nothing active any more: no API call at all.
    CLinkedList<S_qryRespBackupData> again;
    query(again);
    int before = static_cast<int>(server->rows(qelotest::StoreListing::journal).size());
    EXPECT_EQ(inactivateBackupObjects(st, h, nullptr, again, done, msg, 0), 0);
    EXPECT_EQ(done, 0u);
    // Only the journal's own listing calls in between.
    EXPECT_EQ(static_cast<int>(server->rows(qelotest::StoreListing::journal).size()), before);
}

TEST_F(Batches, OnlyTheLastActiveOneTakesOneTransaction) {
    QARN_CHILD_ONLY();
    storeMany(3);
    CLinkedList<S_qryRespBackupData> list;
    query(list);
    for (S_qryRespBackupData *r = list.getFirst(); r != nullptr; r = list.getNext(r))
        if (r != list.getLast()) r->objState = ZPM_INACTIVE;
    ASSERT_EQ(server->setJournal(true).status, 0);
    EXPECT_EQ(inactivateBackupObjects(st, h, nullptr, list, done, msg, 0), 0);
    EXPECT_EQ(done, 1u);
    EXPECT_EQ(calls("zpmBeginTxn"), 1);
    EXPECT_EQ(calls("zpmDeleteObj"), 1);
    EXPECT_EQ(left(true).size(), 2u);
}

TEST_F(Batches, ProgramSideNamesThatDoNotFitAreRefused) {
    QARN_CHILD_ONLY();
    storeMany(2);
    CLinkedList<QELS_qryRespBackupData> list;
    nfDate now;
    memset(&now, 0, sizeof now);
    ASSERT_EQ(
        qryBackupObjects(st, h, ZPM_ACTIVE, now, name("/b", "/", "/*"), "", nullptr, list, msg), 0);
    // A low-level name longer than its field would be cut to another name.
    QELS_qryRespBackupData *first = list.getFirst();
    free(first->objName.ll);
    first->objName.ll = strdup(("/o1" + std::string(300, 'x')).c_str());
    EXPECT_EQ(inactivateBackupObjects(st, h, nullptr, list, done, msg, 0), QARN_RC_API_FAILED);
    EXPECT_EQ(done, 0u);
    EXPECT_NE(std::string(msg).find("longer than its field"), std::string::npos) << msg;
    EXPECT_EQ(left(true).size(), 2u);

    dsUint32_t deleted = 0;
    EXPECT_EQ(deleteBackupObjects(st, h, nullptr, list, deleted, msg), 0);
    EXPECT_EQ(deleted, 2u);
}

TEST_F(Batches, ObjectIdOrder) {
    QARN_CHILD_ONLY();
    S_qryRespBackupData a, b;
    memset(&a, 0, sizeof a);
    memset(&b, 0, sizeof b);
    a.objId = {1, 0};
    b.objId = {0, 0xFFFFFFFFu};
    EXPECT_EQ(compareObjId(&a, &b), 1);
    EXPECT_EQ(compareObjId(&b, &a), -1);
    EXPECT_EQ(compareObjId(&a, &a), 0);
    QELS_qryRespBackupData qa, qb;
    memset(&qa, 0, sizeof qa);
    memset(&qb, 0, sizeof qb);
    qa.objId = {0, 2};
    qb.objId = {0, 3};
    EXPECT_EQ(compareObjId(&qa, &qb), -1);
}

}  // namespace
