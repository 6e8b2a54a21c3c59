// The server calls each road makes, as the stand-in's journal records them:
// blocks go out one call each, a given-up piece is aborted and takes no more
// blocks, and a failed send is ended as the server's answer asks.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "tests/e2e/datapath_harness.h"

namespace {

class Calls : public dp::ChannelTest {
protected:
    // Hides the base class's start and switches the journal on after it. A test calls this first,
    // because take() has nothing to return until recording is on.
    void start(const std::vector<std::string> &extra = {}) {
        ChannelTest::start(true, extra);
        server_.journalOn();
    }
    // The calls since the last take, without those that only fetch texts,
    // object ids as N.
    std::vector<std::string> take() {
        // Object ids are the server's choice, so "zpmGetObj id=17 -> 2200" is compared as
        // "zpmGetObj id=N -> 2200".
        static const std::regex id("id=[0-9]+");
        std::vector<std::string> all = server_.calls(), v;
        for (size_t i = seen_; i < all.size(); ++i)
            if (all[i].rfind("zpmRCMsg", 0) != 0)
                v.push_back(std::regex_replace(all[i], id, "id=N"));
        // Counts the unfiltered journal, message fetches included, because it is the index at
        // which the next take goes on. The size of v would be too small and would return old calls
        // again.
        seen_ = all.size();
        return v;
    }
    size_t seen_ = 0;
    // One text per list lets a single EXPECT_EQ check content and order together.
    static std::string join(const std::vector<std::string> &v) {
        std::string s;
        for (const auto &c : v) s += c + "\n";
        return s;
    }
};

const char kSession[] =
    "zpmInitEx inVersion=5 outVersion=3 flags=3 node=DPNODE owner= password=unset -> 0";
const char kStats[] = "zpmLogEventEx inVersion=2 logType=0 severity=0 msgId=KWU0599 -> 0";

TEST_F(Calls, EachRoadInOrder) {
    start();
    auto data = dp::pattern(2 * 4096, 1);
    ASSERT_EQ(rman_.backupData("seq", 4096, data), 0) << rman_.text();
    // The name is looked up before anything is sent. In the still unregistered filespace that
    // query answers 124; once the filespace exists, an unknown name gives "matches=0 -> 0"
    // instead, as in the deletion test. Both blocks go out singly, and the object end reports
    // their sum, 2 * 4096 = 8192.
    const std::vector<std::string> backup = {
        kSession,
        "zpmQuerySessOptions -> 0",
        "zpmQuerySessInfo stVersion=6 -> 0",
        "zpmBeginQuery type=1 state=1 owner= fs=/dpfs hl=/ ll=/seq -> 124",
        "zpmRegisterFS fs=/dpfs type=ORACLE -> 0",
        "zpmBindMC sendType=0 fs=/dpfs hl=/ ll=/seq -> 0",
        "zpmBeginTxn -> 0",
        "zpmSendObj sendType=2 attrVersion=3 fs=/dpfs hl=/ ll=/seq -> 0",
        "zpmSendData len=4096 -> 0",
        "zpmSendData len=4096 -> 0",
        "zpmEndSendObjEx bytes=8192 -> 0",
        "zpmEndTxn vote=1 reason=0 -> 0",
        "zpmUpdateFS fs=/dpfs mask=2097200 -> 0",
        kStats,
        kStats,
        "zpmTerminate -> 0",
    };
    EXPECT_EQ(join(take()), join(backup));

    std::vector<unsigned char> back;
    ASSERT_EQ(rman_.restoreData("seq", 4096, &back), 0) << rman_.text();
    // The first zpmGetData answers 2200 and the second 121, after which no third read may follow.
    const std::vector<std::string> restore = {
        kSession,
        "zpmQuerySessOptions -> 0",
        "zpmQuerySessInfo stVersion=6 -> 0",
        "zpmBeginQuery type=1 state=1 owner= fs=/dpfs hl=/ ll=/seq matches=1 -> 0",
        "zpmGetNextQObj -> 2200",
        "zpmGetNextQObj -> 121",
        "zpmEndQuery -> 0",
        "zpmBeginGetData mountWait=1 getType=0 id=N -> 0",
        "zpmGetObj id=N -> 2200",
        "zpmGetData len=4096 -> 2200",
        "zpmGetData len=4096 -> 121",
        "zpmEndGetObj -> 0",
        "zpmEndGetData -> 0",
        kStats,
        kStats,
        "zpmTerminate -> 0",
    };
    EXPECT_EQ(join(take()), join(restore));
}

TEST_F(Calls, SessionStartIsRepeatedFiveTimesAtMost) {
    start();
    take();
    // Faults the first five attempts only. A sixth would succeed and show up in the journal, so
    // the five expected lines prove the limit as well as the repeats.
    server_.fault("zpmInitEx", -50, 1, 5);
    EXPECT_EQ(rman_.backup("down", 4096), -1);
    rman_.close();
    const std::string down = "zpmInitEx inVersion=5 outVersion=3 flags=3 fault=-50 -> -50";
    EXPECT_EQ(join(take()), join({down, down, down, down, down}));
}

struct SendFailure {
    const char *label;
    int rc;
    std::vector<std::string> after;  // the calls after the failing send
};

// The two rows differ in how the piece is ended. After 157 the object is ended and the transaction
// voted for, which brings back the server's reason; after another code the transaction is aborted
// at once with vote=2.
TEST_F(Calls, FailedSendIsEndedAsTheServerAsks) {
    start();
    const SendFailure cases[] = {
        {"will abort",
         157,
         {"zpmSendData fault=157 -> 157", "zpmEndSendObj -> 157",
          "zpmEndTxn vote=1 reason=6 -> 2302"}},
        {"other failure",
         2019,
         {"zpmSendData fault=2019 -> 2019", "zpmEndTxn vote=2 reason=0 -> 0"}},
    };
    auto data = dp::pattern(3 * 4096, 2);
    for (const auto &c : cases) {
        // Without this, a fault left from the row before could act in this one.
        server_.clearFaults();
        // Hits the second send, once. The third write therefore fails because the piece was given
        // up, not because of the fault. The reason 6 set for 157 comes back in the zpmEndTxn line.
        server_.fault("zpmSendData", c.rc, 2, 1, c.rc == 157 ? 6 : 0);
        ASSERT_EQ(rman_.backup(c.label, 4096), 0) << rman_.text();
        take();
        EXPECT_EQ(rman_.write(data.data()), 0) << c.label;
        EXPECT_EQ(rman_.write(data.data() + 4096), -1) << c.label;
        EXPECT_EQ(rman_.write(data.data() + 8192), -1) << c.label;
        // Close answers 0 because the failing write already reported the error and ended the
        // transaction; only zpmTerminate is left to do.
        EXPECT_EQ(rman_.close(), 0) << c.label;
        std::vector<std::string> want = {"zpmSendData len=4096 -> 0"};
        want.insert(want.end(), c.after.begin(), c.after.end());
        want.push_back("zpmTerminate -> 0");
        EXPECT_EQ(join(take()), join(want)) << c.label << ": nothing more reaches the server";
    }
}

TEST_F(Calls, NullBufferAbortsTheTransaction) {
    start();
    auto data = dp::pattern(2 * 4096, 3);
    ASSERT_EQ(rman_.backup("nullbuf", 4096), 0) << rman_.text();
    take();
    // The journal shows no zpmSendData for this block: the null buffer is caught before the server
    // is called, and the transaction is aborted. The good block after it is refused as well.
    EXPECT_EQ(rman_.write(nullptr), -1);
    EXPECT_EQ(rman_.write(data.data()), -1);
    EXPECT_EQ(rman_.close(), 0);
    const std::vector<std::string> want = {"zpmEndTxn vote=2 reason=0 -> 0", "zpmTerminate -> 0"};
    EXPECT_EQ(join(take()), join(want));
}

TEST_F(Calls, CollectedBlocksGoOutInFewerSends) {
    start({"QELO_TEST_FLAGS BUFFERORACLEDATA:4"});
    auto data = dp::pattern(6 * 4096, 4);
    ASSERT_EQ(rman_.backup("collected", 4096), 0) << rman_.text();
    take();
    // Four blocks fill the buffer and go out as one send of 4 * 4096 = 16384 bytes. The other two
    // do not fill it again, so they leave as 8192 bytes, at the latest when the piece is closed.
    for (int b = 0; b < 6; ++b) ASSERT_EQ(rman_.write(data.data() + b * 4096), 0);
    ASSERT_EQ(rman_.close(), 0) << rman_.text();
    auto c = take();
    std::vector<std::string> sends;
    for (const auto &x : c)
        if (x.rfind("zpmSendData", 0) == 0) sends.push_back(x);
    EXPECT_EQ(join(sends), join({"zpmSendData len=16384 -> 0", "zpmSendData len=8192 -> 0"}));
}

}  // namespace

namespace {

TEST_F(Calls, DeletionLooksEveryNameUpFirst) {
    start();
    ASSERT_EQ(rman_.backupData("d1", 4096, dp::pattern(4096, 5)), 0) << rman_.text();
    ASSERT_EQ(rman_.backupData("d2", 4096, dp::pattern(4096, 6)), 0) << rman_.text();
    take();
    // A name that does not exist is logged but does not make the removal fail.
    ASSERT_EQ(rman_.remove({"d1", "gone", "d2"}), 0) << rman_.text();
    // Builds the calls of one lookup. A name that is found takes two fetches, 2200 and then 121; a
    // missing one takes a single fetch that answers 2.
    auto lookup = [](const char *ll, bool found) {
        std::vector<std::string> v = {
            std::string("zpmBeginQuery type=1 state=1 owner= fs=/dpfs hl=/ ll=") + ll +
            (found ? " matches=1 -> 0" : " matches=0 -> 0")};
        if (found) v.push_back("zpmGetNextQObj -> 2200");
        v.push_back(found ? "zpmGetNextQObj -> 121" : "zpmGetNextQObj -> 2");
        v.push_back("zpmEndQuery -> 0");
        return v;
    };
    std::vector<std::string> want = {kSession, "zpmQuerySessOptions -> 0",
                                     "zpmQuerySessInfo stVersion=6 -> 0"};
    // Kept apart from the lookup of d2, because the messages about the missing name come directly
    // after its own query and before the next one.
    for (auto part : {lookup("/d1", true), lookup("/gone", false)})
        want.insert(want.end(), part.begin(), part.end());
    // The missing name, to the local log and to the server's.
    want.push_back("zpmLogEventEx inVersion=2 logType=1 severity=1 msgId=KWU0599 -> 0");
    want.push_back("zpmLogEventEx inVersion=2 logType=0 severity=1 msgId=KWU0599 -> 0");
    auto last = lookup("/d2", true);
    want.insert(want.end(), last.begin(), last.end());
    // Two rounds for the two names found, each deleted in a transaction of its own. Ids are
    // masked, so the order of the two deletions is not checked.
    for (int i = 0; i < 2; ++i) {
        want.push_back("zpmBeginTxn -> 0");
        want.push_back("zpmDeleteObj delType=2 id=N -> 0");
        want.push_back("zpmEndTxn vote=1 reason=0 -> 0");
    }
    want.push_back("zpmTerminate -> 0");
    EXPECT_EQ(join(take()), join(want));
}

}  // namespace

namespace {

// Severity 3 marks a piece that failed at its close; the missing name of a deletion is logged with
// severity 1.
const char kSevereLocal[] = "zpmLogEventEx inVersion=2 logType=1 severity=3 msgId=KWU0599 -> 0";
const char kSevereServer[] = "zpmLogEventEx inVersion=2 logType=0 severity=3 msgId=KWU0599 -> 0";

struct CloseFailure {
    const char *label;
    const char *func;
    int rc;
    int reason;
    std::vector<std::string> after;  // the calls after the last block
};

// A piece whose object end or commit fails is never committed: after a
// failed end the transaction is aborted, not voted for, and neither the
// filespace nor the statistics are updated.
TEST_F(Calls, FailedEndOrCommitIsNeverTakenForAPiece) {
    start();
    // A failed object end is followed by an abort with vote=2. A failed commit has already used
    // the transaction's end, so no second zpmEndTxn may follow it.
    const CloseFailure cases[] = {
        {"object end",
         "zpmEndSendObjEx",
         2019,
         0,
         {"zpmEndSendObjEx bytes=8192 fault=2019 -> 2019", kSevereLocal, kSevereServer,
          "zpmEndTxn vote=2 reason=0 -> 0"}},
        {"commit",
         "zpmEndTxn",
         2302,
         5,
         {"zpmEndSendObjEx bytes=8192 -> 0", "zpmEndTxn vote=1 reason=5 fault=2302 -> 2302",
          kSevereLocal, kSevereServer}},
    };
    auto data = dp::pattern(2 * 4096, 7);
    for (const auto &c : cases) {
        server_.clearFaults();
        // Only the first call of the function fails. Reason 5 is given for the commit row and must
        // appear in its journal line.
        server_.fault(c.func, c.rc, 1, 1, c.reason);
        std::string name = std::string("close_") + (c.rc == 2302 ? "commit" : "end");
        ASSERT_EQ(rman_.backup(name, 4096), 0) << rman_.text();
        ASSERT_EQ(rman_.write(data.data()), 0) << c.label;
        ASSERT_EQ(rman_.write(data.data() + 4096), 0) << c.label;
        // Drops the calls of opening and writing, leaving only what close does.
        take();
        // Unlike after a failed send, close is the first to meet this error, so it has to report
        // it, with code 7501.
        EXPECT_EQ(rman_.close(), -1) << c.label;
        EXPECT_EQ(rman_.code(), 7501u) << c.label;
        std::vector<std::string> want = c.after;
        want.push_back("zpmTerminate -> 0");
        EXPECT_EQ(join(take()), join(want)) << c.label;
    }
}

}  // namespace

namespace {

// The close ended the piece's session: the channel's end does not end it
// again, and an end with a piece still open ends that piece's session once.
TEST_F(Calls, ChannelEndEndsOnlyASessionStillOpen) {
    start();
    auto data = dp::pattern(4096, 8);
    ASSERT_EQ(rman_.backupData("ended", 4096, data), 0) << rman_.text();
    take();
    rman_.end();
    EXPECT_EQ(join(take()), join({"zpmCleanUp mt=1 -> 0"}));
    // The end above cleaned up the API, so the channel is started anew before the second half.
    ASSERT_TRUE(rman_.start());
    ASSERT_EQ(rman_.backup("left_open", 4096), 0) << rman_.text();
    ASSERT_EQ(rman_.write(data.data()), 0);
    take();
    rman_.end();
    // The piece left open gets neither an object end nor a vote; its session is simply terminated,
    // and that comes before the clean-up.
    EXPECT_EQ(join(take()), join({"zpmTerminate -> 0", "zpmCleanUp mt=1 -> 0"}));
}

}  // namespace
