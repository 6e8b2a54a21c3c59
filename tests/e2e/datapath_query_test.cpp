// Piece query and deletion: the answer list entry by entry, not-found
// names, a server that does not know the filespace yet, and deletion that
// looks every name up before it deletes anything.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "agents/oracle/common/orcObj.h"
#include "tests/e2e/datapath_harness.h"

namespace {

// Pieces are put on the server first, then one info or remove call is made through the channel in
// rman_, and its outcome is checked in the answer list, in the channel's state, handle, code and
// text, and in what the server still holds. Both calls look names up in the order given, so a
// fault armed at the nth server call picks the name it strikes. The count runs from the moment of
// arming, which is why faults are set after the backups: those make queries of their own. A
// missing name is an answer, not a failure.
class Query : public dp::ChannelTest {
protected:
    void SetUp() override { start(); }
    // Takes the name as the server holds it, with the leading slash: piece q1 is asked for as /q1.
    bool has(const std::string &ll) { return find(ll) != nullptr; }
};

// Only for entries whose value is a 64-bit number. Entries of type 8 and 9999 carry a null value
// and must not be passed here.
uint64_t u64(const sbtItem_t &e) {
    return *static_cast<uint64_t *>(e.value);
}

// The list is one flat array in which an entry of type 1, holding the name, opens each name's run.
// A found name takes eight entries and a missing one two, so q1 fills 0 to 7, q2 8 and 9, q3 10 to
// 17, and the end mark stands at 18.
TEST_F(Query, AnswerListEntryByEntry) {
    ASSERT_EQ(rman_.backupData("q1", 4096, dp::pattern(4096, 1)), 0) << rman_.text();
    ASSERT_EQ(rman_.backupData("q3", 4096, dp::pattern(8192, 2)), 0) << rman_.text();
    sbtItem_t *a = nullptr;
    ASSERT_EQ(rman_.info({"q1", "q2", "q3"}, &a), 0) << rman_.text();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(rman_.state(), ORC_STATE_CLOSED);
    EXPECT_EQ(rman_.handle(), 0u);
    // q1: 1 2 6 7 3 4 5 9; q2: 1 8; q3: 1 2 6 7 3 4 5 9; end.
    const uint64_t types[] = {1, 2, 6, 7, 3, 4, 5, 9, 1, 8, 1, 2, 6, 7, 3, 4, 5, 9, 9999};
    // The index is shared by both loops: the first stops at 19, and the second goes on from there
    // to 30. The first loop asserts because the fixed positions read below make sense only if the
    // layout is right.
    size_t k = 0;
    for (; k < sizeof types / sizeof types[0]; ++k) ASSERT_EQ(a[k].type, types[k]) << "entry " << k;
    for (; k < 31; ++k) EXPECT_EQ(a[k].type, 0u) << "entry " << k << " beyond the end is zero";
    EXPECT_STREQ(static_cast<char *>(a[0].value), "q1");
    EXPECT_EQ(u64(a[1]), 1u) << "written by this library: stream method";
    EXPECT_EQ(u64(a[2]), 2u) << "disk class 0x10 is shared";
    EXPECT_EQ(u64(a[3]), 2u);
    time_t now = time(nullptr);
    int64_t created = *static_cast<int64_t *>(a[4].value);
    // Creation time is compared as a distance, since the server's clock may be read slightly
    // before or after this one. Two minutes leave room for a slow run.
    EXPECT_LE(llabs((long long)(created - now)), 120) << "creation time is now";
    EXPECT_NE(a[6].value, nullptr);
    EXPECT_GT(strlen(static_cast<char *>(a[7].value)), 0u) << "management class";
    EXPECT_STREQ(static_cast<char *>(a[8].value), "q2");
    EXPECT_EQ(a[9].value, nullptr);
    EXPECT_STREQ(static_cast<char *>(a[10].value), "q3");
    EXPECT_EQ(a[18].value, nullptr);
    // The list stays the library's until the next query, which frees it.
    sbtItem_t *b = nullptr;
    // The pointer from the first query must not be read after this call. One found name gives
    // entries 0 to 7, so the end mark moves to 8.
    ASSERT_EQ(rman_.info({"q3"}, &b), 0) << rman_.text();
    EXPECT_EQ(b[0].type, 1u);
    EXPECT_EQ(b[8].type, 9999u);
}

// An empty list is a valid request: the query answers with the end mark alone and the removal
// succeeds without deleting. A null list is an error.
TEST_F(Query, EmptyAndNullNameLists) {
    sbtItem_t *a = nullptr;
    ASSERT_EQ(rman_.info({}, &a), 0) << rman_.text();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a[0].type, 9999u);
    EXPECT_EQ(rman_.remove({}), 0) << rman_.text();

    // A null list is refused without touching the channel's state, here the
    // open backup of a piece that must still come back whole.
    auto data = dp::pattern(2 * 4096, 3);
    // One block goes in before the refused calls and one after, so a lost or reset piece would
    // show in the final comparison.
    ASSERT_EQ(rman_.backup("keep", 4096), 0) << rman_.text();
    ASSERT_EQ(rman_.write(data.data()), 0);
    // Called through the function table because the info helper takes a list of names and offers
    // no null one.
    EXPECT_EQ(rman_.ft()->sbtinfo2(rman_.ctx(), 0, nullptr, &a), -1);
    EXPECT_EQ(rman_.code(), 7501u);
    EXPECT_NE(rman_.text().find("KWU2501"), std::string::npos) << rman_.text();
    EXPECT_EQ(rman_.state(), ORC_STATE_BACKUP);
    EXPECT_EQ(rman_.ft()->sbtremove2(rman_.ctx(), 0, nullptr), -1);
    EXPECT_EQ(rman_.code(), 7501u);
    EXPECT_EQ(rman_.state(), ORC_STATE_BACKUP);
    ASSERT_EQ(rman_.write(data.data() + 4096), 0);
    ASSERT_EQ(rman_.close(), 0) << rman_.text();
    std::vector<unsigned char> back;
    ASSERT_EQ(rman_.restoreData("keep", 4096, &back), 0);
    EXPECT_TRUE(back == data);
}

// Taken as patterns, the first two names would match both pieces. As plain names they give two
// entries each, so the run of pat_a starts at entry 4 and the end mark is at 12.
TEST_F(Query, PatternCharactersMatchOnlyThemselves) {
    ASSERT_EQ(rman_.backupData("pat_a", 4096, dp::pattern(4096, 4)), 0) << rman_.text();
    ASSERT_EQ(rman_.backupData("pat_b", 4096, dp::pattern(4096, 5)), 0) << rman_.text();
    sbtItem_t *a = nullptr;
    ASSERT_EQ(rman_.info({"pat_*", "pat_?", "pat_a"}, &a), 0) << rman_.text();
    const uint64_t types[] = {1, 8, 1, 8, 1, 2, 6, 7, 3, 4, 5, 9, 9999};
    for (size_t k = 0; k < sizeof types / sizeof types[0]; ++k)
        EXPECT_EQ(a[k].type, types[k]) << "entry " << k;
    EXPECT_EQ(rman_.remove({"pat_*", "pat_?"}), 0) << rman_.text();
    EXPECT_TRUE(has("/pat_a"));
    EXPECT_TRUE(has("/pat_b"));
}

// No backup comes first here, so the server has not yet been told of the filespace. Query and
// removal treat that as not found, while a restore fails with 7502 and still needs its close.
TEST_F(Query, FreshServerKnowsNoFilespace) {
    sbtItem_t *a = nullptr;
    ASSERT_EQ(rman_.info({"never"}, &a), 0) << rman_.text();
    EXPECT_EQ(a[0].type, 1u);
    EXPECT_EQ(a[1].type, 8u);
    EXPECT_EQ(a[2].type, 9999u);
    EXPECT_EQ(rman_.remove({"never"}), 0) << rman_.text();
    EXPECT_EQ(rman_.restore("never", 4096), -1);
    EXPECT_EQ(rman_.code(), 7502u);
    rman_.close();
}

TEST_F(Query, ObjectsOfOtherProgramsAndClasses) {
    server_.addClass("TAPE", 0x20);
    server_.foreignObject("/other", "written elsewhere", "");
    server_.foreignObject("/ontape", "stStream", "TAPE");
    sbtItem_t *a = nullptr;
    ASSERT_EQ(rman_.info({"other", "ontape"}, &a), 0) << rman_.text();
    ASSERT_EQ(a[0].type, 1u);
    ASSERT_EQ(a[1].type, 2u);
    EXPECT_EQ(u64(a[1]), 2u) << "not written by this library";
    // The length of the first name's run is not taken for granted: the scan looks for the next
    // entry of type 1 and stops at the end mark, so a missing second name fails the assertion
    // instead of reading on.
    size_t k = 0;
    while (a[k].type != 9999 && !(a[k].type == 1 && k > 0)) ++k;
    ASSERT_EQ(a[k].type, 1u);
    EXPECT_EQ(u64(a[k + 1]), 1u);
    EXPECT_EQ(u64(a[k + 2]), 1u) << "library class 0x20 is not shared";
    EXPECT_EQ(u64(a[k + 3]), 1u);
}

// The missing name stands between two present ones to show that it neither stops the deletions
// after it nor turns the result into a failure. d2 is not named and must stay.
TEST_F(Query, DeletionOfPresentAndMissingNames) {
    ASSERT_EQ(rman_.backupData("d1", 4096, dp::pattern(4096, 6)), 0) << rman_.text();
    ASSERT_EQ(rman_.backupData("d2", 4096, dp::pattern(4096, 7)), 0) << rman_.text();
    ASSERT_EQ(rman_.backupData("d3", 4096, dp::pattern(4096, 8)), 0) << rman_.text();
    std::string before = server_.actlog();
    EXPECT_EQ(rman_.remove({"d1", "gone", "d3"}), 0) << rman_.text();
    EXPECT_EQ(rman_.state(), ORC_STATE_CLOSED);
    EXPECT_EQ(rman_.handle(), 0u);
    EXPECT_FALSE(has("/d1"));
    EXPECT_TRUE(has("/d2"));
    EXPECT_FALSE(has("/d3"));
    // The missing name is reported to the activity log.
    std::string act = server_.actlog().substr(before.size());
    EXPECT_NE(act.find("KWU2604"), std::string::npos) << act;
    EXPECT_NE(act.find("/gone"), std::string::npos) << act;
    // The return value decides success here: code and text may still hold the not-found message
    // after a removal that returned 0.
    EXPECT_EQ(rman_.code(), 7501u) << "the not-found text stays as the last error";
}

// By the time k2's lookup fails, k1 has already been found. Deleting name by name would have lost
// k1, so its survival proves that the lookups come first.
TEST_F(Query, LookupFailureOnTheSecondNameDeletesNothing) {
    ASSERT_EQ(rman_.backupData("k1", 4096, dp::pattern(4096, 9)), 0) << rman_.text();
    ASSERT_EQ(rman_.backupData("k2", 4096, dp::pattern(4096, 10)), 0) << rman_.text();
    struct Case {
        const char *label;
        const char *func;
    } cases[] = {{"begin", "zpmBeginQuery"}, {"fetch", "zpmGetNextQObj"}};
    // A found name costs one begin and two fetches, the record and the end. With k1 passing, k2's
    // begin is therefore call 2 and its first fetch call 3.
    for (const auto &c : cases) {
        server_.clearFaults();
        // The first lookup's calls pass, the second one's fails.
        server_.fault(c.func, 2019, c.func == std::string("zpmBeginQuery") ? 2 : 3);
        EXPECT_EQ(rman_.remove({"k1", "k2"}), -1) << c.label;
        EXPECT_EQ(rman_.code(), 7501u) << c.label;
        EXPECT_NE(rman_.text().find("could not be read"), std::string::npos) << c.label;
        EXPECT_TRUE(has("/k1")) << c.label;
        EXPECT_TRUE(has("/k2")) << c.label;
        EXPECT_EQ(rman_.state(), ORC_STATE_CLOSED);
        EXPECT_EQ(rman_.handle(), 0u);
    }
}

// Both lookups succeed and the first deletion is refused, so the failure comes after the lookup
// stage and x2 is never reached.
TEST_F(Query, RefusedDeletionIsReported) {
    ASSERT_EQ(rman_.backupData("x1", 4096, dp::pattern(4096, 11)), 0) << rman_.text();
    ASSERT_EQ(rman_.backupData("x2", 4096, dp::pattern(4096, 12)), 0) << rman_.text();
    server_.fault("zpmDeleteObj", 2019, 1);
    EXPECT_EQ(rman_.remove({"x1", "x2"}), -1);
    EXPECT_EQ(rman_.code(), 7501u);
    EXPECT_NE(rman_.text().find("could not be read"), std::string::npos) << rman_.text();
    EXPECT_TRUE(has("/x1"));
    EXPECT_TRUE(has("/x2")) << "deletions after the failing one are not made";
}

}  // namespace

namespace {

// A lookup whose answers end before any record came must not reuse the
// record of the name looked up before it.
TEST_F(Query, AnswerWithoutRecordIsNoMatch) {
    ASSERT_EQ(rman_.backupData("r1", 4096, dp::pattern(4096, 13)), 0) << rman_.text();
    ASSERT_EQ(rman_.backupData("r2", 4096, dp::pattern(4096, 14)), 0) << rman_.text();
    // r1's lookup: record, end; r2's lookup: an end at once.
    server_.fault("zpmGetNextQObj", 121, 3);
    sbtItem_t *a = nullptr;
    ASSERT_EQ(rman_.info({"r1", "r2"}, &a), 0) << rman_.text();
    // Had r1's record been reused, entry 9 would be 2, the start of a found name's details,
    // instead of 8.
    const uint64_t types[] = {1, 2, 6, 7, 3, 4, 5, 9, 1, 8, 9999};
    for (size_t k = 0; k < sizeof types / sizeof types[0]; ++k)
        EXPECT_EQ(a[k].type, types[k]) << "entry " << k;

    // Arming again restarts the count, so call 3 is once more the first fetch for r2, this time
    // within the removal.
    server_.clearFaults();
    server_.fault("zpmGetNextQObj", 121, 3);
    EXPECT_EQ(rman_.remove({"r1", "r2"}), 0) << rman_.text();
    EXPECT_FALSE(has("/r1"));
    EXPECT_TRUE(has("/r2")) << "not found, so not deleted";
}

}  // namespace

namespace {

// The expected types run one entry past what was built: that last one is 0 after a failed query,
// which leaves no end mark, and 9999 after a complete one.
struct QueryFault {
    const char *label;
    const char *func;
    int nth;                      // the call of the second name
    int rc;                       // sbtinfo2's answer
    std::vector<uint64_t> types;  // the list as RMAN gets it
};

// A failing query of the second name ends the call with the list built so
// far; a failing end of a query changes no answer.
TEST_F(Query, FailuresOfTheQueryItself) {
    ASSERT_EQ(rman_.backupData("f1", 4096, dp::pattern(4096, 15)), 0) << rman_.text();
    ASSERT_EQ(rman_.backupData("f2", 4096, dp::pattern(4096, 16)), 0) << rman_.text();
    // A failed begin leaves nothing of f2, so 0 follows f1's eight entries. A failed fetch comes
    // after f2's name entry was added, hence the extra 1. When the last end fails, both records
    // are already in the list.
    const QueryFault cases[] = {
        {"begin", "zpmBeginQuery", 2, -1, {1, 2, 6, 7, 3, 4, 5, 9, 0}},
        {"next", "zpmGetNextQObj", 3, -1, {1, 2, 6, 7, 3, 4, 5, 9, 1, 0}},
        {"end of the last query",
         "zpmEndQuery",
         2,
         0,
         {1, 2, 6, 7, 3, 4, 5, 9, 1, 2, 6, 7, 3, 4, 5, 9, 9999}},
    };
    for (const auto &c : cases) {
        server_.clearFaults();
        server_.fault(c.func, 2019, c.nth);
        std::string logBefore = dp::readFile(server_.errorLog());
        sbtItem_t *a = nullptr;
        EXPECT_EQ(rman_.info({"f1", "f2"}, &a), c.rc) << c.label;
        // The list is handed out even when the call returns -1, so a caller must look at the
        // return value before trusting its length.
        ASSERT_NE(a, nullptr) << c.label;
        for (size_t k = 0; k < c.types.size(); ++k)
            EXPECT_EQ(a[k].type, c.types[k]) << c.label << " entry " << k;
        EXPECT_EQ(rman_.state(), ORC_STATE_CLOSED) << c.label;
        EXPECT_EQ(rman_.handle(), 0u) << c.label;
        if (c.rc == 0) continue;
        EXPECT_EQ(rman_.code(), 7501u) << c.label;
        EXPECT_NE(rman_.text().find("could not be read"), std::string::npos)
            << c.label << ": " << rman_.text();
        // Only text added since the call counts, as the log also holds messages of earlier cases.
        std::string logged = dp::readFile(server_.errorLog()).substr(logBefore.size());
        EXPECT_NE(logged.find(rman_.text()), std::string::npos) << c.label << ": " << logged;
    }
}

}  // namespace
