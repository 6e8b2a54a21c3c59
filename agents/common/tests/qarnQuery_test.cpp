// Server-object queries against the stand-in server: records on chosen
// dates and of chosen owners, the program-side copies, filespaces by
// pattern and type, cancelling, failures at each step, and the restore
// order.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <algorithm>
#include <string>
#include <vector>

#include "agents/common/qarnutil.h"
#include "agents/common/tests/qarnSessionFixture.h"
#include "common/cu/cuByteOrder.h"

namespace {

// Fills a server with four object versions of known age and owner, then checks which of them each
// query returns, and how a query ends when it finds nothing, is cancelled or fails. Results are
// compared as sorted object ids, so the order in which the server answers does not matter. Several
// tests swap the static node allocator of a list type to act in the middle of a query; it is
// shared by the lists of that type and has to be put back before the next normal query. After a
// failure or a cancel, a further query on the same session shows that the earlier one was ended.
const long kDay = 86400;

class Queries : public qarntest::QarnSession {
protected:
    void SetUp() override {
        QarnSession::SetUp();
        if (parent) return;
        now = time(nullptr);
        ASSERT_EQ(registerFs("/db1"), 0);
        ASSERT_EQ(registerFs("/db2"), 0);
        ASSERT_EQ(registerFs("/files", "FILES"), 0);
        // p1 twice: the first version is inactive since the second came.
        ASSERT_EQ(store("/db1", "/", "/p1", "ora"), 0);
        ASSERT_EQ(store("/db1", "/", "/p1", "ora"), 0);
        ASSERT_EQ(store("/db1", "/", "/p2", "ora"), 0);
        ASSERT_EQ(store("/db1", "/", "/p3", "batch"), 0);
        std::vector<std::vector<std::string>> objs = server->rows(qelotest::StoreListing::objects);
        ASSERT_EQ(objs.size(), 4u);
        for (const auto &o : objs) ids.push_back(atol(o[0].c_str()));
        // Stored 30, 10, 5 and 1 days ago; p1's first version replaced 10 days ago.
        backdate(ids[0], 30, 10);
        backdate(ids[1], 10, -1);
        backdate(ids[2], 5, -1);
        backdate(ids[3], 1, -1);
    }
    void backdate(long id, long storedDaysAgo, long deactivatedDaysAgo) {
        const long long deactivated =
            deactivatedDaysAgo >= 0 ? static_cast<long long>(now - deactivatedDaysAgo * kDay) : -1;
        ASSERT_EQ(server->setObjectDates(id, now - storedDaysAgo * kDay, deactivated).status, 0);
    }
    static nfDate daysAgo(long days) {
        nfDate d;
        memset(&d, 0, sizeof d);
        if (days < 0) return d;  // all zero: now
        time_t t = time(nullptr) - days * kDay;
        struct tm tm;
        localtime_r(&t, &tm);
        dateConvert(&tm, &d);
        return d;
    }
    template <class Rec>
    static std::vector<unsigned long> idsOf(CLinkedList<Rec> &list) {
        std::vector<unsigned long> out;
        for (Rec *r = list.getFirst(); r != nullptr; r = list.getNext(r))
            out.push_back((static_cast<unsigned long>(r->objId.hi) << 32) | r->objId.lo);
        std::sort(out.begin(), out.end());
        return out;
    }
    std::vector<unsigned long> idList(std::initializer_list<int> which) {
        std::vector<unsigned long> out;
        for (int i : which) out.push_back(static_cast<unsigned long>(ids[static_cast<size_t>(i)]));
        return out;
    }

    time_t now = 0;
    std::vector<long> ids;
    char msg[QARN_MSG_SIZE];
};

TEST_F(Queries, BackupObjectsByStateOwnerAndPointInTime) {
    QARN_CHILD_ONLY();
    struct Case {
        const char *label;
        dsUint8_t state;
        const char *owner;
        long pitDaysAgo;  // -1: now
        std::vector<int> expected;
    };
    // Seven days ago the first /p1 had been replaced for three days and was inactive, the second
    // was active, and /p2 and /p3 were not stored yet. Twenty days ago only the first /p1 existed,
    // and it was still active.
    const std::vector<Case> cases = {
        {"active of every owner", ZPM_ACTIVE, "", -1, {1, 2, 3}},
        {"active of one owner", ZPM_ACTIVE, "ora", -1, {1, 2}},
        {"every state of one owner", ZPM_ANY_MATCH, "ora", -1, {0, 1, 2}},
        {"inactive", ZPM_INACTIVE, "", -1, {0}},
        {"active twenty days ago", ZPM_ACTIVE, "", 20, {0}},
        {"active seven days ago", ZPM_ACTIVE, "", 7, {1}},
        {"inactive seven days ago", ZPM_INACTIVE, "", 7, {0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        CLinkedList<S_qryRespBackupData> list;
        EXPECT_EQ(qryBackupObjects(st, h, c.state, daysAgo(c.pitDaysAgo), name("/db1", "/", "/*"),
                                   c.owner, nullptr, list, msg),
                  0);
        std::vector<unsigned long> want;
        for (int i : c.expected) want.push_back(static_cast<unsigned long>(ids[i]));
        EXPECT_EQ(idsOf(list), want);
        // Success must leave an empty message; the buffer is not initialised here, so the call
        // itself has to write it.
        EXPECT_STREQ(msg, "");
    }
}

TEST_F(Queries, ActiveObjectsAndProgramSideCopies) {
    QARN_CHILD_ONLY();
    CLinkedList<S_qryARespBackupData> active;
    ASSERT_EQ(qryActiveBackupObjects(st, h, name("/db1", "/", "/*"), nullptr, active, msg), 0);
    EXPECT_EQ(idsOf(active), idList({1, 2, 3}));

    // The element type of the list selects the overload that fills the program's own records
    // instead of the API's.
    CLinkedList<QELS_qryRespBackupData> copies;
    nfDate none = daysAgo(-1);
    ASSERT_EQ(qryBackupObjects(st, h, ZPM_ANY_MATCH, none, name("/db1", "/", "/p1"), "", nullptr,
                               copies, msg),
              0);
    ASSERT_EQ(copies.getCount(), 2);
    for (QELS_qryRespBackupData *r = copies.getFirst(); r != nullptr; r = copies.getNext(r)) {
        EXPECT_STREQ(r->objName.fs, "/db1");
        EXPECT_STREQ(r->objName.ll, "/p1");
        EXPECT_STREQ(r->owner, "ora");
        EXPECT_STREQ(r->mcName, "STANDARD");
    }
    EXPECT_EQ(idsOf(copies), idList({0, 1}));
    // The old version carries its dates: stored 30 days ago, inactive now.
    QELS_qryRespBackupData *old = copies.getFirst();
    // The two versions may come in either order; as there are exactly two, the other one is the
    // old version.
    if (((static_cast<unsigned long>(old->objId.hi) << 32) | old->objId.lo) !=
        static_cast<unsigned long>(ids[0]))
        old = copies.getNext(old);
    EXPECT_EQ(old->objState, ZPM_INACTIVE);
    nfDate thirty = daysAgo(30);
    // The year of an nfDate goes through GetTwo before it is compared, while month and day are
    // compared as they stand.
    EXPECT_EQ(old->insDate.year, GetTwo(thirty.year));
    EXPECT_EQ(old->insDate.month, thirty.mon);
    EXPECT_EQ(old->insDate.day, thirty.day);
}

TEST_F(Queries, NothingMatchedKeepsTheListAndNamesTheKind) {
    QARN_CHILD_ONLY();
    CLinkedList<S_qryRespBackupData> list;
    ASSERT_EQ(qryBackupObjects(st, h, ZPM_ANY_MATCH, daysAgo(-1), name("/db1", "/", "/*"), "",
                               nullptr, list, msg),
              0);
    ASSERT_EQ(list.getCount(), 4);
    // The list still holds the four records of the query before. A query without a match must
    // neither clear it nor add to it.
    EXPECT_EQ(qryBackupObjects(st, h, ZPM_ANY_MATCH, daysAgo(-1), name("/db1", "/", "/none"), "",
                               nullptr, list, msg),
              QARN_RC_NO_OBJECT);
    EXPECT_EQ(list.getCount(), 4);
    // A filespace the server does not know ends at the begin.
    EXPECT_EQ(qryBackupObjects(st, h, ZPM_ACTIVE, daysAgo(-1), name("/unknown", "/", "/*"), "",
                               nullptr, list, msg),
              QARN_RC_NO_OBJECT);
    // The return code is the same as for a name that matches nothing; the server's text tells the
    // two apart.
    EXPECT_NE(std::string(msg).find("not known"), std::string::npos) << msg;
    EXPECT_EQ(list.getCount(), 4);
}

TEST_F(Queries, FilespacesByPatternAndType) {
    QARN_CHILD_ONLY();
    struct Case {
        const char *label;
        const char *pattern;
        const char *type;
        int caseSensitive;
        int rc;
        std::vector<std::string> names;
    };
    // The case flag applies to the name alone: "oracle" does not match ORACLE even with the flag
    // at 0, while /DB* then matches /db1 and /db2.
    const std::vector<Case> cases = {
        {"pattern and type", "/db*", "ORACLE", 1, 0, {"/db1", "/db2"}},
        {"plain name", "/db2", "ORACLE", 1, 0, {"/db2"}},
        {"type differs in case", "/db*", "oracle", 0, QARN_RC_NO_FILESPACE, {}},
        {"name in other case", "/DB*", "ORACLE", 0, 0, {"/db1", "/db2"}},
        {"name in other case, case-sensitive", "/DB*", "ORACLE", 1, QARN_RC_NO_FILESPACE, {}},
        {"every filespace of a type", "*", "FILES", 1, 0, {"/files"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        CLinkedList<S_qryRespFSData> list;
        EXPECT_EQ(qryFilespaces(st, h, 0, c.pattern, c.type, nullptr, list, msg, c.caseSensitive),
                  c.rc);
        std::vector<std::string> got;
        for (S_qryRespFSData *f = list.getFirst(); f != nullptr; f = list.getNext(f))
            got.push_back(f->fsName);
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, c.names);
    }
}

// Allocation of list nodes that sets the cancel flag after the first one,
// as a caller's other thread would.
int *cancelTarget = nullptr;
int cancelValue = 0;
// Counts up to find the first node, so it is set back to 0 before each run.
int allocations = 0;
// The flag changes while the first node is being made, after the check that let this record
// through. That record is still added, and the query stops before the next one.
void *cancellingAlloc(size_t size) {
    if (++allocations == 1 && cancelTarget != nullptr) *cancelTarget = cancelValue;
    return calloc(1, size);
}
void *failingAlloc(size_t) {
    return nullptr;
}

TEST_F(Queries, CancellingStopsAfterTheRecordInHand) {
    QARN_CHILD_ONLY();
    // A flag set beforehand stops the query before a record is taken, so the list stays empty.
    int flag = 1;
    CLinkedList<S_qryRespBackupData> list;
    EXPECT_EQ(qryBackupObjects(st, h, ZPM_ANY_MATCH, daysAgo(-1), name("/db1", "/", "/*"), "",
                               &flag, list, msg),
              QARN_RC_CANCELLED);
    EXPECT_EQ(list.getCount(), 0);

    struct Case {
        int value;
        int rc;
    };
    // Both values stop the query after one record. They differ in the result: 1 is reported as a
    // cancel, 2 as a success with what was read so far.
    for (Case c : {Case{1, QARN_RC_CANCELLED}, Case{2, 0}}) {
        SCOPED_TRACE(c.value);
        // The run before left the flag set, which would stop this one at once.
        flag = 0;
        cancelTarget = &flag;
        cancelValue = c.value;
        allocations = 0;
        CLinkedList<S_qryRespBackupData>::s_allocNode = cancellingAlloc;
        CLinkedList<S_qryRespBackupData> got;
        EXPECT_EQ(qryBackupObjects(st, h, ZPM_ANY_MATCH, daysAgo(-1), name("/db1", "/", "/*"), "",
                                   &flag, got, msg),
                  c.rc);
        // Put back before the next query, which would otherwise go on using the cancelling
        // allocator.
        CLinkedList<S_qryRespBackupData>::s_allocNode = [](size_t n) { return calloc(1, n); };
        EXPECT_EQ(got.getCount(), 1);
    }
    // The server query was ended each time: the session goes on.
    CLinkedList<S_qryARespBackupData> after;
    // This uses another record type and no cancel flag, so it depends only on the session being
    // free for a new query.
    EXPECT_EQ(qryActiveBackupObjects(st, h, name("/db1", "/", "/*"), nullptr, after, msg), 0);
}

TEST_F(Queries, FailuresAtEachStep) {
    QARN_CHILD_ONLY();
    CLinkedList<S_qryRespBackupData> list;
    // The query does not even begin, so the list is still empty for the next step.
    fault("zpmBeginQuery", ZPM_RC_STORE_ERROR);
    EXPECT_EQ(qryBackupObjects(st, h, ZPM_ACTIVE, daysAgo(-1), name("/db1", "/", "/*"), "", nullptr,
                               list, msg),
              QARN_RC_API_FAILED);
    EXPECT_NE(std::string(msg).find("store"), std::string::npos) << msg;

    // A failing second answer keeps the first record and ends the query.
    fault("zpmGetNextQObj", ZPM_RC_STORE_ERROR, 2);
    EXPECT_EQ(qryBackupObjects(st, h, ZPM_ACTIVE, daysAgo(-1), name("/db1", "/", "/*"), "", nullptr,
                               list, msg),
              QARN_RC_API_FAILED);
    EXPECT_EQ(list.getCount(), 1);

    // A failing end counts only when nothing else failed.
    fault("zpmEndQuery", ZPM_RC_STORE_ERROR, 1, 2);
    CLinkedList<S_qryRespBackupData> more;
    EXPECT_EQ(qryBackupObjects(st, h, ZPM_ACTIVE, daysAgo(-1), name("/db1", "/", "/*"), "", nullptr,
                               more, msg),
              QARN_RC_API_FAILED);
    // The three active records were in the list before the end failed, and they stay there.
    EXPECT_EQ(more.getCount(), 3);
    // The end fails here as well, the second of the two times set above, but the earlier result of
    // no object wins.
    EXPECT_EQ(qryBackupObjects(st, h, ZPM_ACTIVE, daysAgo(-1), name("/db1", "/", "/none"), "",
                               nullptr, more, msg),
              QARN_RC_NO_OBJECT);

    // No memory for a node: 102, and the query is still ended.
    CLinkedList<S_qryRespBackupData>::s_allocNode = failingAlloc;
    CLinkedList<S_qryRespBackupData> none;
    EXPECT_EQ(qryBackupObjects(st, h, ZPM_ACTIVE, daysAgo(-1), name("/db1", "/", "/*"), "", nullptr,
                               none, msg),
              QARN_RC_NO_MEMORY);
    CLinkedList<S_qryRespBackupData>::s_allocNode = [](size_t n) { return calloc(1, n); };
    // The same list and session work again once nodes can be allocated.
    EXPECT_EQ(qryBackupObjects(st, h, ZPM_ACTIVE, daysAgo(-1), name("/db1", "/", "/*"), "", nullptr,
                               none, msg),
              0);
}

TEST_F(Queries, RestoreOrder) {
    QARN_CHILD_ONLY();
    struct Case {
        const char *label;
        std::vector<dsUint32_t> a, b;
        int rc;
    };
    // Words are compared from the first to the fifth, and the first difference decides. 0x80000000
    // against 1 gives 1; as signed numbers it would be negative and give -1.
    const std::vector<Case> cases = {
        {"equal", {1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}, 0},
        {"fifth word smaller", {1, 2, 3, 4, 5}, {1, 2, 3, 4, 6}, -1},
        {"fifth word greater", {1, 2, 3, 4, 7}, {1, 2, 3, 4, 6}, 1},
        {"first word decides", {2, 0, 0, 0, 0}, {1, 9, 9, 9, 9}, 1},
        {"words are unsigned", {0x80000000u, 0, 0, 0, 0}, {1, 0, 0, 0, 0}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        S_qryRespBackupData a, b;
        memset(&a, 0, sizeof a);
        memset(&b, 0, sizeof b);
        // The size comes from the field, not from the vector, so a case must supply at least as
        // many words as restoreOrderExt holds.
        memcpy(a.restoreOrderExt, c.a.data(), sizeof a.restoreOrderExt);
        memcpy(b.restoreOrderExt, c.b.data(), sizeof b.restoreOrderExt);
        EXPECT_EQ(compareRestoreOrder(&a, &b), c.rc);
        // This variant takes pointers to record pointers, as qsort passes them when it sorts an
        // array of pointers.
        const S_qryRespBackupData *pa = &a, *pb = &b;
        EXPECT_EQ(compareRestoreOrderP(&pa, &pb), c.rc);
        QELS_qryRespBackupData qa, qb;
        memset(&qa, 0, sizeof qa);
        memset(&qb, 0, sizeof qb);
        memcpy(qa.restoreOrderExt, c.a.data(), sizeof qa.restoreOrderExt);
        memcpy(qb.restoreOrderExt, c.b.data(), sizeof qb.restoreOrderExt);
        // The overload for the program's own records must give the same order as the one for the
        // API's records.
        EXPECT_EQ(compareRestoreOrder(&qa, &qb), c.rc);
    }
}

}  // namespace
