// store_errors_test.cpp - a statement of the store that cannot be read is
// answered as the store's error (2019), never as "no such row": no call
// takes a read failure for a missing filespace, node, class or object.
#include "standin/api/tests/StandinFixture.h"

#include "tests/support/CaseName.h"

#include <cstdlib>
#include <cstring>
#include <functional>

namespace vrx_test {
namespace {

// Makes one chosen statement of the store fail and checks that the library call depending on it
// answers ZPM_RC_STORE_ERROR. The fault is named in the environment, and the library is cleaned up
// and set up again so that the fault takes effect. The parameterised test stores an object first,
// makes one call under the fault, then sets up once more without it and reads the object back. A
// separate test covers a query whose store fails after records have already been answered.
class StoreErrorTest : public FsSessionTest {
protected:
    // The environment outlives the test, so the fault is removed here, where googletest comes even
    // after a fatal assertion. Left set, it would reach the set-up of the next test in this
    // process.
    void TearDown() override {
        ::unsetenv("VRX_STORE_FAULTS");
        FsSessionTest::TearDown();
    }
    // From the next set-up on, the first use of the statement holding text fails.
    void failFirst(const std::string &text) {
        ::setenv("VRX_STORE_FAULTS", ("fail:1:" + text).c_str(), 1);
        // The new value counts from a set-up, so the library has to be taken down first. Callers
        // open a new session afterwards instead of using one from before.
        api.zpmCleanUp(1);
        ASSERT_EQ(setUp(), 0);
    }
    // Returns the library's code unasserted, because for the query cases that code is the result
    // under test. ll may be a pattern, such as "/p*".
    int beginQuery(dsUint32_t s, const char *ll) {
        S_zpmObjName name;
        std::memset(&name, 0, sizeof name);
        std::strcpy(name.fs, "/fs");
        std::strcpy(name.hl, "/");
        std::snprintf(name.ll, sizeof name.ll, "%s", ll);
        name.objType = ZPM_OBJ_FILE;
        qryBackupData q;
        std::memset(&q, 0, sizeof q);
        q.stVersion = qryBackupDataVersion;
        // The query data holds a pointer to name, so name has to live until zpmBeginQuery returns.
        q.objName = &name;
        q.objState = ZPM_ACTIVE;
        return api.zpmBeginQuery(s, qtBackup, &q);
    }
};

// Declared early to break a circle: ErrorCase names this class in its call, and the class takes
// ErrorCase as its parameter type.
class StoreErrorCaseTest;

struct ErrorCase {
    const char *label;
    const char *statement;  // text of the statement that fails
    // The call under test, on a fresh set-up; its answer.
    std::function<int(StoreErrorCaseTest &, dsUint32_t &)> call;
};
// Found by googletest through the argument's namespace; a failing case is then printed by its
// label and not as raw bytes.
void PrintTo(const ErrorCase &c, std::ostream *os) {
    *os << c.label;
}

// The cases are lambdas and a free function outside the class hierarchy, so the helpers they use
// are made public here.
class StoreErrorCaseTest : public StoreErrorTest, public ::testing::WithParamInterface<ErrorCase> {
public:
    using StoreErrorTest::beginQuery;
    using StoreErrorTest::open;
    using StoreErrorTest::queryBackup;
    using StoreErrorTest::sendObject;
    using StoreErrorTest::session;
    Api &lib() { return api; }
};

TEST_P(StoreErrorCaseTest, AnswersTheStoresError) {
    // Stored before the fault is armed: the fault hits the first use of a statement, and storing
    // could use it up or fail itself.
    ASSERT_EQ(store(h, {"/fs", "/", "/kept", "kept data"}), 0);
    failFirst(GetParam().statement);
    dsUint32_t s = 0;
    EXPECT_EQ(GetParam().call(*this, s), ZPM_RC_STORE_ERROR);
    // Nothing was changed: the object is there, active and whole.
    ::unsetenv("VRX_STORE_FAULTS");
    api.zpmCleanUp(1);
    ASSERT_EQ(setUp(), 0);
    dsUint32_t again = session();
    // ZPM_ANY_MATCH also finds inactive versions, so an object deactivated by the failed call is
    // seen with its state instead of just being absent.
    auto found = queryBackup(again, "/fs", "/", "/kept", "", ZPM_ANY_MATCH, noPit());
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].objState, ZPM_ACTIVE);
    std::string data;
    EXPECT_EQ(restore(again, found[0].objId, data), 0);
    // The send case offers "other data" under the same name, so the content shows which version
    // survived.
    EXPECT_EQ(data, "kept data");
}

// Opening the session is itself the call under test, so this case does not go through session() as
// the others do.
int sessionStart(StoreErrorCaseTest &t, dsUint32_t &s) {
    return t.open(s, "NODE1", "secret1");
}

INSTANTIATE_TEST_SUITE_P(
    Lookups, StoreErrorCaseTest,
    ::testing::Values(
        ErrorCase{"NodeOfTheSessionStart", "FROM nodes WHERE name", sessionStart},
        ErrorCase{"FilespaceOfTheQuery", "FROM filespaces WHERE node = ?1 AND name",
                  [](StoreErrorCaseTest &test, dsUint32_t &s) {
                      s = test.session();
                      return test.beginQuery(s, "/kept");
                  }},
        ErrorCase{"RowsOfTheQuery", "FROM objects WHERE node = ?1 AND fs",
                  [](StoreErrorCaseTest &test, dsUint32_t &s) {
                      s = test.session();
                      return test.beginQuery(s, "/kept");
                  }},
        ErrorCase{"FilespaceOfTheSend", "FROM filespaces WHERE node = ?1 AND name",
                  [](StoreErrorCaseTest &test, dsUint32_t &s) {
                      s = test.session();
                      if (int rc = test.lib().zpmBeginTxn(s)) return rc;
                      int rc = test.sendObject(s, {"/fs", "/", "/kept", "other data"});
                      // The transaction is closed although the send failed, but the send's own
                      // code is what the case returns.
                      dsUint16_t reason = 0;
                      test.lib().zpmEndTxn(s, ZPM_VOTE_COMMIT, &reason);
                      return rc;
                  }},
        ErrorCase{"ClassOfTheBinding", "FROM mgmt_classes WHERE name",
                  [](StoreErrorCaseTest &test, dsUint32_t &s) {
                      s = test.session();
                      S_zpmObjName name;
                      std::memset(&name, 0, sizeof name);
                      std::strcpy(name.fs, "/fs");
                      std::strcpy(name.hl, "/");
                      std::strcpy(name.ll, "/kept");
                      mcBindKey key;
                      std::memset(&key, 0, sizeof key);
                      key.stVersion = mcBindKeyVersion;
                      return static_cast<int>(test.lib().zpmBindMC(s, &name, stBackup, &key));
                  }},
        ErrorCase{"ObjectOfTheDeletion", "FROM objects WHERE id = ?1",
                  [](StoreErrorCaseTest &test, dsUint32_t &s) {
                      s = test.session();
                      // This query selects by node and fs, not by id, so it leaves the fault
                      // waiting for the deletion. The -1 below marks a failed preparation and
                      // cannot pass for 2019.
                      auto found =
                          test.queryBackup(s, "/fs", "/", "/kept", "", ZPM_ACTIVE, noPit());
                      if (found.size() != 1) return -1;
                      if (int rc = test.lib().zpmBeginTxn(s)) return rc;
                      zpmDelInfo del;
                      std::memset(&del, 0, sizeof del);
                      del.backIDInfo.stVersion = delBackIDVersion;
                      del.backIDInfo.objId = found[0].objId;
                      if (int rc = test.lib().zpmDeleteObj(s, dtBackupID, del)) return rc;
                      dsUint16_t reason = 0;
                      // The deletion's read failure is looked for at the commit, as a reason code.
                      // Any other outcome is packed into one number for the failure message: rc 5
                      // with reason 3 would show as 503.
                      int rc = test.lib().zpmEndTxn(s, ZPM_VOTE_COMMIT, &reason);
                      // Not "no such object" (reason 3): the store could not be read.
                      return rc == ZPM_RC_CHECK_REASON_CODE && reason == ZPM_RS_ABORT_STORE_ERROR
                                 ? ZPM_RC_STORE_ERROR
                                 : rc * 100 + reason;
                  }},
        ErrorCase{"ObjectOfTheRestore", "FROM objects WHERE id = ?1",
                  [](StoreErrorCaseTest &test, dsUint32_t &s) {
                      s = test.session();
                      auto found =
                          test.queryBackup(s, "/fs", "/", "/kept", "", ZPM_ACTIVE, noPit());
                      if (found.size() != 1) return -1;
                      zpmGetList list{zpmGetListVersion, 1, &found[0].objId, nullptr};
                      if (int rc = test.lib().zpmBeginGetData(s, 1, gtBackup, &list)) return rc;
                      // The code is kept before zpmEndGetData closes the retrieval, so closing
                      // cannot replace the answer under test.
                      int rc = test.lib().zpmGetObj(s, &found[0].objId, nullptr);
                      test.lib().zpmEndGetData(s);
                      return rc;
                  }}),
    qelotest::CaseName());

// A query that has answered some records and then cannot read on answers the
// store's error, not the end of the answers.
TEST_F(StoreErrorTest, QueryThatCannotReadOnDoesNotEndQuietly) {
    ASSERT_EQ(store(h, {"/fs", "/", "/p1", "one"}), 0);
    ASSERT_EQ(store(h, {"/fs", "/", "/p2", "two"}), 0);
    ::setenv("VRX_STORE_FAULTS", "lost:1:FROM objects WHERE node = ?1 AND fs", 1);
    api.zpmCleanUp(1);
    ASSERT_EQ(setUp(), 0);
    dsUint32_t s = session();
    ASSERT_EQ(beginQuery(s, "/p*"), 0);
    S_qryRespBackupData resp;
    // blk points at resp, so each zpmGetNextQObj overwrites the previous record; a name must be
    // checked before the next call.
    DataBlk blk{DataBlkVersion, sizeof resp, 0, reinterpret_cast<char *>(&resp)};
    EXPECT_EQ(api.zpmGetNextQObj(s, &blk), ZPM_RC_MORE_DATA);
    EXPECT_STREQ(resp.objName.ll, "/p1");
    EXPECT_EQ(api.zpmGetNextQObj(s, &blk), ZPM_RC_MORE_DATA);
    EXPECT_STREQ(resp.objName.ll, "/p2");
    // Both matching objects have been answered, so a swallowed failure would look just like the
    // normal end of the query here.
    EXPECT_EQ(api.zpmGetNextQObj(s, &blk), ZPM_RC_STORE_ERROR);
    // A failed query still has to be ended, and ending it succeeds.
    EXPECT_EQ(api.zpmEndQuery(s), 0);
}

}  // namespace
}  // namespace vrx_test
