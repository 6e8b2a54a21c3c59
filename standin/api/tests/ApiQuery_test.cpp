// ApiQuery_test.cpp - which objects a query answers: names with wildcards,
// owner, state and point in time; the answer sequence 2200.../121, 2 and 124.
#include "standin/api/tests/StandinFixture.h"

#include "standin/api/StoreDb.h"

#include <algorithm>
#include <cstring>

namespace vrx_test {
namespace {

// Fills a store with five objects and checks which of them a query returns, under which codes and
// with which attributes. SetUp stores through the API first and then rewrites the dates of the two
// /fs /a1 versions directly in the database, so that queries for a past moment have fixed answers.
// The tests read these objects through queryBackup on the fixture's session h, and describe turns
// each answer into a short string that can be compared. Changing an object in SetUp therefore
// changes the expected lists of several tests.
class QueryTest : public FsSessionTest {
protected:
    void SetUp() override {
        FsSessionTest::SetUp();
        // A fatal assertion in the base SetUp only leaves that function, so without this test the
        // stores below would run on a session that was never opened.
        if (HasFatalFailure()) return;
        ASSERT_EQ(registerFs(h, "/fs2"), 0);
        ASSERT_EQ(store(h, {"/fs", "/", "/a1", "old"}), 0);
        ASSERT_EQ(store(h, {"/fs", "/", "/a2", "x"}, ZPM_VOTE_COMMIT, nullptr, "alice"), 0);
        ASSERT_EQ(store(h, {"/fs", "/dir", "/b1", "y"}, ZPM_VOTE_COMMIT, nullptr, "bob"), 0);
        ASSERT_EQ(store(h, {"/fs2", "/", "/a1", "z"}), 0);
        ASSERT_EQ(store(h, {"/fs", "/", "/a1", "new"}), 0);
        // Dates of the /fs /a1 versions: old stored 2001, replaced 2017 by new.
        vrx::StoreDb db;
        std::string err;
        ASSERT_TRUE(db.open(storeDir, false, err)) << err;
        // Both updates use 1500000000 as the moment of the change: the old version ends exactly
        // where the new one begins, with no gap or overlap. The rows are told apart by state, 2
        // for the replaced version and 1 for the current one.
        ASSERT_TRUE(
            db.exec("UPDATE objects SET ins_date = 1000000000, deact_date = 1500000000 "
                    "WHERE fs = '/fs' AND ll = '/a1' AND state = 2"));
        ASSERT_TRUE(
            db.exec("UPDATE objects SET ins_date = 1500000000 WHERE fs = '/fs' AND ll = '/a1' AND "
                    "state = 1"));
    }
};

// Joins the three name parts as they are, so high level "/" and low level "/a1" in /fs give
// "/fs//a1", while "/dir" and "/b1" give "/fs/dir/b1". The letter shows the state in the answer,
// and whatever is not ZPM_ACTIVE becomes I.
std::string describe(const S_qryRespBackupData &r) {
    return std::string(r.objName.fs) + r.objName.hl + r.objName.ll +
           (r.objState == ZPM_ACTIVE ? " A" : " I");
}

// Noon on 1 June of the year; the fields not set here keep the values from noPit. With the dates
// from SetUp, 2010 falls between the two /a1 versions, 2020 after both and 1990 before both.
dsmDate pitOf(int year) {
    dsmDate d = noPit();
    d.year = static_cast<dsUint16_t>(year);
    d.month = 6;
    d.day = 1;
    d.hour = 12;
    return d;
}

struct MatchCase {
    const char *label;
    const char *fs, *hl, *ll, *owner;
    dsUint8_t state;
    int pitYear;  // 0: now
    // Must be written in sorted order, because MatchTable sorts the answers before comparing.
    std::vector<std::string> expect;
};

TEST_F(QueryTest, MatchTable) {
    // An empty owner puts no limit on the owner: LowLevelWildcard also finds alice's /a2. In the
    // rows with a year, the state asked for is the one at that time, but the answer shows today's
    // state. PitActiveThen thus expects "/fs//a1 I": the old version was active in 2010 and is
    // inactive now.
    const MatchCase cases[] = {
        {"ExactActive", "/fs", "/", "/a1", "", ZPM_ACTIVE, 0, {"/fs//a1 A"}},
        {"LowLevelWildcard", "/fs", "/", "/a*", "", ZPM_ACTIVE, 0, {"/fs//a1 A", "/fs//a2 A"}},
        {"BothLevelsWildcard",
         "/fs",
         "/*",
         "/*",
         "",
         ZPM_ACTIVE,
         0,
         {"/fs//a1 A", "/fs//a2 A", "/fs/dir/b1 A"}},
        {"QuestionMark",
         "/fs",
         "/",
         "/a?",
         "",
         ZPM_ANY_MATCH,
         0,
         {"/fs//a1 A", "/fs//a1 I", "/fs//a2 A"}},
        {"OwnerExact", "/fs", "/*", "/*", "alice", ZPM_ACTIVE, 0, {"/fs//a2 A"}},
        {"OwnerWildcard", "/fs", "/*", "/*", "b*", ZPM_ACTIVE, 0, {"/fs/dir/b1 A"}},
        {"Inactive", "/fs", "/*", "/*", "", ZPM_INACTIVE, 0, {"/fs//a1 I"}},
        {"AnyState", "/fs", "/", "/a1", "", ZPM_ANY_MATCH, 0, {"/fs//a1 A", "/fs//a1 I"}},
        {"FilespaceWildcard", "/fs*", "/", "/a1", "", ZPM_ACTIVE, 0, {"/fs//a1 A", "/fs2//a1 A"}},
        {"PitActiveThen", "/fs", "/", "/a1", "", ZPM_ACTIVE, 2010, {"/fs//a1 I"}},
        {"PitInactiveThen", "/fs", "/", "/a1", "", ZPM_INACTIVE, 2010, {}},
        {"PitLater", "/fs", "/", "/a1", "", ZPM_ACTIVE, 2020, {"/fs//a1 A"}},
        {"PitLaterInactive", "/fs", "/", "/a1", "", ZPM_INACTIVE, 2020, {"/fs//a1 I"}},
        {"PitBeforeAll", "/fs", "/", "/a1", "", ZPM_ANY_MATCH, 1990, {}},
    };
    for (const MatchCase &c : cases) {
        std::vector<std::string> got;
        for (const S_qryRespBackupData &r : queryBackup(h, c.fs, c.hl, c.ll, c.owner, c.state,
                                                        c.pitYear ? pitOf(c.pitYear) : noPit()))
            got.push_back(describe(r));
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, c.expect) << c.label;
    }
}

struct AnswerCase {
    const char *label;
    const char *fs, *ll;
    // The first and last codes that queryBackup reports for the whole sequence; they are equal
    // when no record is delivered.
    int firstRc, lastRc;
    size_t records;
};

TEST_F(QueryTest, AnswerSequence) {
    // A file space given by its exact name must exist, or the query fails with its own code. A
    // pattern such as "/zz*" that fits no file space is just a query without a match.
    const AnswerCase cases[] = {
        {"OneRecordThenFinished", "/fs", "/a2", ZPM_RC_MORE_DATA, ZPM_RC_FINISHED, 1},
        {"NoMatchOnFirstCall", "/fs", "/none", ZPM_RC_NO_MATCH, ZPM_RC_NO_MATCH, 0},
        {"UnknownFilespaceAtBegin", "/nofs", "/a1", ZPM_RC_FS_NOT_KNOWN, ZPM_RC_FS_NOT_KNOWN, 0},
        {"WildcardFilespaceWithoutMatch", "/zz*", "/a1", ZPM_RC_NO_MATCH, ZPM_RC_NO_MATCH, 0},
    };
    for (const AnswerCase &c : cases) {
        int first = 0, last = 0;
        auto got = queryBackup(h, c.fs, "/", c.ll, "", ZPM_ACTIVE, noPit(), &first, &last);
        EXPECT_EQ(first, c.firstRc) << c.label;
        EXPECT_EQ(last, c.lastRc) << c.label;
        EXPECT_EQ(got.size(), c.records) << c.label;
    }
}

TEST_F(QueryTest, ResponseCarriesTheObjectsAttributes) {
    auto r = queryBackup(h, "/fs", "/", "/a2", "", ZPM_ACTIVE, noPit());
    ASSERT_EQ(r.size(), 1u);
    EXPECT_STREQ(r[0].owner, "alice");
    EXPECT_STREQ(r[0].mcName, "STANDARD");
    EXPECT_EQ(r[0].stVersion, qryRespBackupDataVersion);
    // The info is taken by its length field, not as a terminated string.
    EXPECT_EQ(std::string(r[0].objInfo, r[0].objInfolen), "stStream");
    EXPECT_EQ(r[0].mediaClass, static_cast<dsUint32_t>(ZPM_MEDIA_FIXED));
    // SetUp stored the single byte "x" in /a2.
    EXPECT_EQ(r[0].sizeEstimate.lo, 1u);
    EXPECT_NE(r[0].insDate.year, 0);
    // Object ids start near 2^32: later ones carry a high half.
    auto all = queryBackup(h, "/fs*", "/*", "/*", "", ZPM_ANY_MATCH, noPit());
    // One id with a high half of 1 is enough, since the first ids may still lie below 2^32.
    EXPECT_TRUE(std::any_of(all.begin(), all.end(),
                            [](const S_qryRespBackupData &x) { return x.objId.hi == 1; }));
}

TEST_F(QueryTest, SessionOwnerSeesOnlyItsObjects) {
    dsUint32_t alice = session("alice");
    std::vector<std::string> got;
    for (const auto &r : queryBackup(alice, "/fs", "/*", "/*", "", ZPM_ANY_MATCH, noPit()))
        got.push_back(describe(r));
    // The query names no owner, yet the objects of bob and those without an owner are left out:
    // the session's owner limits the answer.
    EXPECT_EQ(got, std::vector<std::string>{"/fs//a2 A"});
    EXPECT_EQ(store(alice, {"/fs", "/", "/c", "c"}, ZPM_VOTE_COMMIT, nullptr, "bob"),
              ZPM_RC_OWNER_DENIED);
    EXPECT_EQ(store(alice, {"/fs", "/", "/c", "c"}), 0);  // an empty owner is the session's
    // Asked through h, which is not bound to alice, so the owner seen is the one stored with the
    // object.
    auto c = queryBackup(h, "/fs", "/", "/c", "", ZPM_ACTIVE, noPit());
    ASSERT_EQ(c.size(), 1u);
    EXPECT_STREQ(c[0].owner, "alice");
}

TEST_F(QueryTest, FilespaceAndClassQueries) {
    qryFSData fq{qryFSDataVersion, const_cast<char *>("/fs*")};
    ASSERT_EQ(api.zpmBeginQuery(h, qtFilespace, &fq), 0);
    S_qryRespFSData fs;
    DataBlk blk{DataBlkVersion, sizeof fs, 0, reinterpret_cast<char *>(&fs)};
    // Each call overwrites the same buffer fs, so the name is copied out before the next one.
    std::vector<std::string> names;
    while (api.zpmGetNextQObj(h, &blk) == ZPM_RC_MORE_DATA) names.push_back(fs.fsName);
    EXPECT_EQ(api.zpmEndQuery(h), 0);
    EXPECT_EQ(names, (std::vector<std::string>{"/fs", "/fs2"}));
    // Reads the buffer after the loop, which relies on the finishing call leaving the last record
    // in place.
    EXPECT_STREQ(fs.fsType, "ORACLE");

    admin({"--store", storeDir, "mc", "add", "tape", "--dest", "tapepool", "--media-class",
           "library"});
    // The class was added as "tape" with destination "tapepool"; both come back in upper case, and
    // the query uses that form.
    qryMCData mq{qryMCDataVersion, const_cast<char *>("TAPE"), 1};
    ASSERT_EQ(api.zpmBeginQuery(h, qtMC, &mq), 0);
    S_qryRespMCDetailData mc;
    DataBlk mblk{DataBlkVersion, sizeof mc, 0, reinterpret_cast<char *>(&mc)};
    EXPECT_EQ(api.zpmGetNextQObj(h, &mblk), ZPM_RC_MORE_DATA);
    EXPECT_STREQ(mc.mcName, "TAPE");
    EXPECT_STREQ(mc.bcgDestName, "TAPEPOOL");
    EXPECT_EQ(api.zpmGetNextQObj(h, &mblk), ZPM_RC_FINISHED);
    EXPECT_EQ(api.zpmEndQuery(h), 0);
}

}  // namespace
}  // namespace vrx_test
