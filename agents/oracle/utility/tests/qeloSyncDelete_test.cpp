// Deleting the picked objects against the stand-in server, whose node
// allows 3 objects per transaction: the transactions in the server's call
// journal, which objects stay in the list and on the server after a
// deletion or a commit fails, and where the failure is told.
#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "agents/common/tests/qarnSessionFixture.h"
#include "agents/oracle/common/orcObj.h"
#include "agents/oracle/utility/qeloSyncDelete.h"
#include "agents/oracle/utility/qeloSyncObjects.h"
#include "tests/support/Files.h"
#include "tests/support/InstallLogLease.h"
#include "tests/support/StdioRedirect.h"

namespace {

const char kFs[] = "/syncfs";

class SyncDelete : public qarntest::QarnSession {
protected:
    int maxObjectsPerTxn() const override { return 3; }

    // Objects p1 to pN on the server and in the list, in id order.
    void fill(int n) {
        ASSERT_EQ(0, registerFs(kFs));
        for (int i = 1; i <= n; ++i) ASSERT_EQ(0, store(kFs, "/", "/p" + std::to_string(i)));
        for (const auto &r : server->rows(qelotest::StoreListing::objects)) {
            utRvkObj_s item;
            memset(&item, 0, sizeof item);
            snprintf(item.name, sizeof item.name, "%s", r[3].c_str());
            const unsigned long long id = std::stoull(r[0]);
            item.objId.hi = static_cast<dsUint32_t>(id >> 32);
            item.objId.lo = static_cast<dsUint32_t>(id);
            ASSERT_EQ(0, list_.addTail(item));
        }
        ASSERT_EQ(n, list_.getCount());
    }
    void pick(const std::vector<int> &numbers) {
        int i = 1;
        for (utRvkObj_s *e = list_.getFirst(); e; e = list_.getNext(e), ++i)
            for (int n : numbers)
                if (n == i) e->picked = 1;
    }
    // utDeleteFiles after the answer to its question; what it printed and
    // wrote to the error log are kept in out_ and log_.
    short remove(const std::string &answer) {
        orcObj_t ctx;
        memset(&ctx, 0, sizeof ctx);
        ctx.zpmHandle = h;
        ctx.maxObjPerTxn = 3;
        ctx.state = ORC_STATE_READY;
        short rc = -1;
        // A failure's text goes to the error log, here the installation
        // directory's (no options file names another).
        qelotest::InstallLogLease log;
        out_ = qelotest::withInput(answer + "\n", [&] { rc = utDeleteFiles(&list_, &ctx); });
        log_ = log.lines();
        return rc;
    }
    std::vector<std::string> inList() {
        std::vector<std::string> v;
        for (const utRvkObj_s *e = list_.getFirst(); e; e = list_.getNext(e)) v.push_back(e->name);
        return v;
    }
    std::vector<std::string> onServer() {
        std::vector<std::string> v;
        for (const auto &r : server->rows(qelotest::StoreListing::objects))
            if (r[5] == "ACTIVE") v.push_back(r[3]);
        return v;
    }
    // Transaction calls of the journal: B begin, D delete, C commit, A abort.
    std::string transactions() {
        std::string t;
        for (const auto &r : server->rows(qelotest::StoreListing::journal)) {
            if (r[3] == "zpmBeginTxn") t += "B";
            if (r[3] == "zpmDeleteObj") t += "D";
            if (r[3] == "zpmEndTxn") t += r[4].find("vote=2") == 0 ? "A" : "C";
        }
        return t;
    }
    static std::vector<std::string> names(const std::vector<int> &numbers) {
        std::vector<std::string> v;
        for (int n : numbers) v.push_back("/p" + std::to_string(n));
        return v;
    }

    utRvkList_t list_;
    std::string out_;
    std::vector<std::string> log_;
};

TEST_F(SyncDelete, TransactionsOfTheServersSize) {
    QARN_CHILD_ONLY();
    fill(9);
    pick({1, 2, 3, 4, 6, 7, 8, 9});
    ASSERT_EQ(0, server->setJournal(true).status);
    EXPECT_EQ(0, remove("Y"));
    EXPECT_EQ("BDDDCBDDDCBDDC", transactions());
    EXPECT_EQ(names({5}), inList());
    EXPECT_EQ(names({5}), onServer());
}

TEST_F(SyncDelete, NothingPickedOrNoAnswerChangesNothing) {
    QARN_CHILD_ONLY();
    fill(4);
    ASSERT_EQ(0, server->setJournal(true).status);
    EXPECT_EQ(0, remove("Y"));
    EXPECT_EQ("BC", transactions());
    pick({1, 2});
    EXPECT_EQ(0, remove("N"));
    EXPECT_EQ(0, remove(""));  // end of input
    EXPECT_EQ("BC", transactions());
    EXPECT_EQ(names({1, 2, 3, 4}), inList());
    EXPECT_EQ(names({1, 2, 3, 4}), onServer());
}

// One failing call of the deletion of 7 picked objects.
struct FailureCase {
    const char *label;
    const char *call;
    int nth;  // counted from the deletion's first call of that function
    int rc;
    const char *txns;
    std::vector<int> left;  // in the list and on the server afterwards
    const char *text;       // the API's text for rc, always in the error log
    bool shown;             // and on the screen
};

class SyncDeleteFailure : public SyncDelete, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(SyncDeleteFailure, KeepsWhatTheServerStillHolds) {
    QARN_CHILD_ONLY();
    const FailureCase &c = GetParam();
    fill(7);
    pick({1, 2, 3, 4, 5, 6, 7});
    ASSERT_EQ(0, server->setJournal(true).status);
    fault(c.call, c.rc, c.nth);
    EXPECT_EQ(c.rc, remove("Y"));
    EXPECT_EQ(c.txns, transactions());
    EXPECT_EQ(names(c.left), inList());
    EXPECT_EQ(names(c.left), onServer());
    size_t logged = 0;
    for (const std::string &line : log_) logged += qelotest::count(line, c.text);
    EXPECT_EQ(1u, logged) << qelotest::joinLines(log_);
    EXPECT_EQ(c.shown ? 1u : 0u, qelotest::count(out_, c.text)) << out_;
}

INSTANTIATE_TEST_SUITE_P(
    Deletion, SyncDeleteFailure,
    ::testing::Values(
        // The fifth delete is the second one of the second transaction.
        FailureCase{"DeleteInSecondTransaction",
                    "zpmDeleteObj",
                    5,
                    2,
                    "BDDDCBDDA",
                    {4, 5, 6, 7},
                    "VRX0002W",
                    true},
        // The boundaries between deletions fail in the error log only.
        FailureCase{
            "SecondCommit", "zpmEndTxn", 2, 2302, "BDDDCBDDDC", {4, 5, 6, 7}, "VRX2302E", false},
        FailureCase{"LastCommit", "zpmEndTxn", 3, 2302, "BDDDCBDDDCBDC", {7}, "VRX2302E", true},
        FailureCase{"SecondBegin", "zpmBeginTxn", 2, 2, "BDDDCB", {4, 5, 6, 7}, "VRX0002W", false}),
    [](const ::testing::TestParamInfo<FailureCase> &i) { return std::string(i.param.label); });

}  // namespace
