// Failures of the server at each call of the backup and restore roads: the
// right SBT code and text, the error log and the activity log, and never an
// object on the server unless the piece was committed whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "agents/oracle/common/orcObj.h"
#include "tests/e2e/datapath_harness.h"

namespace {

// Each test gets a fresh server and a channel started in generate mode, with no extra option
// lines. onServer asks the admin tool for the object list again on every call, so its answer
// reflects the server at that moment and not an earlier snapshot.
class Faults : public dp::ChannelTest {
protected:
    void SetUp() override { start(); }
    bool onServer(const std::string &ll) { return find(ll) != nullptr; }
};

// Where the failure shows.
enum Stage { kOpen, kWrite, kClose };

// One injected failure and what the channel must show for it. The fields rc to afterBytes go
// unchanged to Server::fault, where reason 0 and afterBytes -1 mean that the option is left out.
struct BackupFault {
    const char *label;
    const char *func;
    int rc;
    int nth;
    int count;
    int reason;
    long long afterBytes;
    Stage stage;
    const char *text;  // part of sbterror's text
    bool inActlog;     // the failure also went to the activity log
};

// Six blocks leave room for a failure in the middle of a piece: a fault at send 4 strikes after
// three blocks have gone out, with more still to come.
const int kBlocks = 6;
const size_t kBlock = 4096;

TEST_F(Faults, BackupRoadFailuresLeaveNoObject) {
    const BackupFault cases[] = {
        {"session_start", "zpmInitEx", 137, 1, 1, 0, -1, kOpen, "Authentication failure", false},
        {"server_down_five_times", "zpmInitEx", -50, 1, 5, 0, -1, kOpen, "not reachable", false},
        {"session_info", "zpmQuerySessInfo", 2019, 1, 1, 0, -1, kOpen, "could not be read", false},
        {"lookup", "zpmBeginQuery", 2019, 1, 1, 0, -1, kOpen, "could not be read", false},
        {"filespace", "zpmRegisterFS", 2019, 1, 1, 0, -1, kOpen, "could not be read", false},
        {"class_binding", "zpmBindMC", 2025, 1, 1, 0, -1, kOpen, "management class", true},
        {"transaction_begin", "zpmBeginTxn", 2019, 1, 1, 0, -1, kOpen, "could not be read", true},
        {"object_start", "zpmSendObj", 2019, 1, 1, 0, -1, kOpen, "could not be read", true},
        {"send_of_block_1", "zpmSendData", 2019, 1, 1, 0, -1, kWrite, "could not be read", false},
        {"send_of_block_4", "zpmSendData", 2019, 4, 1, 0, -1, kWrite, "could not be read", false},
        // The server answers 0 but takes none of the block's bytes.
        {"send_of_block_2_taking_nothing", "zpmSendData", 0, 2, 1, 0, -1, kWrite,
         "started but not ended", false},
        {"send_157_with_reason", "zpmSendData", 157, 3, 1, 6, -1, kWrite,
         "could not store the object data", false},
        {"object_end", "zpmEndSendObjEx", 2019, 1, 1, 0, -1, kClose, "could not be read", true},
        {"commit_2302_reason", "zpmEndTxn", 2302, 1, 1, 5, -1, kClose, "started but not ended",
         true},
        {"commit_failure", "zpmEndTxn", 2019, 1, 1, 0, -1, kClose, "could not be read", true},
    };
    auto data = dp::pattern(kBlocks * kBlock, 1);
    for (const auto &c : cases) {
        std::string name = std::string("f_") + c.label;
        // Faults live on the server and not in the channel, so one that was not used up would
        // otherwise strike in the next case.
        server_.clearFaults();
        server_.fault(c.func, c.rc, c.nth, c.count, c.reason, c.afterBytes);
        // Kept only for its length: the log is cut there later, so that a message from an earlier
        // case cannot satisfy this one's check.
        std::string actBefore = server_.actlog();
        int rc = rman_.backup(name, kBlock);
        // The stage moves on before each call is made, so it names the failing call once rc is
        // non-zero. With send_of_block_4, the open and three writes return 0, the fourth write
        // ends the loop, and the close is skipped with failedAt still kWrite. If nothing failed,
        // it would end as kClose with rc 0, which the check on rc catches.
        Stage failedAt = kOpen;
        if (rc == 0) {
            failedAt = kWrite;
            for (int b = 0; b < kBlocks && rc == 0; ++b) rc = rman_.write(data.data() + b * kBlock);
            if (rc == 0) {
                failedAt = kClose;
                rc = rman_.close();
            }
        }
        EXPECT_EQ(rc, -1) << c.label;
        EXPECT_EQ(failedAt, c.stage) << c.label;
        // A failed lookup while opening a backup has a code of its own, 7503. The other cases,
        // whether at open, write or close, must give 7501.
        EXPECT_EQ(rman_.code(),
                  c.stage == kOpen && std::string(c.func) == "zpmBeginQuery" ? 7503u : 7501u)
            << c.label;
        EXPECT_NE(rman_.text().find(c.text), std::string::npos) << c.label << ": " << rman_.text();
        // The log must hold the same text that sbterror returned. Both are checked before the
        // close below, which is another call on the channel and could change the reported error.
        EXPECT_NE(dp::readFile(server_.errorLog()).find(rman_.text()), std::string::npos)
            << c.label;
        // After a failed open or write the channel still needs a close to get back to the closed
        // state. When the close itself failed, it must already have done so, and a second call
        // would hide it if it had not.
        if (failedAt != kClose) rman_.close();
        EXPECT_EQ(rman_.state(), ORC_STATE_CLOSED) << c.label;
        EXPECT_EQ(rman_.handle(), 0u) << c.label;
        EXPECT_FALSE(onServer("/" + name)) << c.label << ": a failed piece was kept";
        if (c.inActlog) {
            std::string act = server_.actlog().substr(actBefore.size());
            EXPECT_NE(act.find("QEL for Oracle: ("), std::string::npos) << c.label << ": " << act;
            EXPECT_NE(act.find(c.text), std::string::npos) << c.label << ": " << act;
        }
        // The channel takes the next piece.
        server_.clearFaults();
        // The same name is used again on purpose: the failed attempt must leave nothing that
        // blocks the name or the channel.
        EXPECT_EQ(rman_.backupData(name, kBlock, data), 0) << c.label << ": " << rman_.text();
        EXPECT_TRUE(onServer("/" + name)) << c.label;
    }
}

// The counterpart of server_down_five_times above: five answers of -50 make the open fail, while
// after four the fifth attempt gets its session.
TEST_F(Faults, SessionStartIsRepeatedWhileTheServerIsDown) {
    // Four answers -50 and then a session: the backup goes through.
    server_.fault("zpmInitEx", -50, 1, 4);
    auto data = dp::pattern(2 * kBlock, 2);
    EXPECT_EQ(rman_.backupData("retried", kBlock, data), 0) << rman_.text();
    EXPECT_TRUE(onServer("/retried"));
}

// With atOpen and atClose both false, the failure is expected in a read. The fault's count, reason
// and byte limit keep their defaults, so each one strikes a single call.
struct RestoreFault {
    const char *label;
    const char *func;
    int rc;
    int nth;
    bool atOpen;
    bool atClose;
    uint64_t code;
    const char *text;
    bool inActlog;  // the failure also went to the activity log
};

TEST_F(Faults, RestoreRoadFailures) {
    auto data = dp::pattern(kBlocks * kBlock, 3);
    ASSERT_EQ(rman_.backupData("r", kBlock, data), 0) << rman_.text();
    const RestoreFault cases[] = {
        {"session_start", "zpmInitEx", 137, 1, true, false, 7501, "Authentication failure", false},
        {"lookup", "zpmBeginQuery", 2019, 1, true, false, 7502, "could not be read", false},
        {"get_begin", "zpmBeginGetData", 2019, 1, true, false, 7501, "could not be read", false},
        {"object_start", "zpmGetObj", 2019, 1, true, false, 7501, "could not be read", false},
        {"data_block_3", "zpmGetData", 2019, 3, false, false, 7501, "could not be read", false},
        {"get_end", "zpmEndGetData", 2019, 1, false, true, 7501, "could not be read", true},
    };
    for (const auto &c : cases) {
        server_.clearFaults();
        server_.fault(c.func, c.rc, c.nth);
        std::string actBefore = server_.actlog();
        int rc = rman_.restore("r", kBlock);
        EXPECT_EQ(rc == -1, c.atOpen) << c.label;
        // Code and text are taken right after the call that may have failed, because the close
        // further down could replace them.
        uint64_t code = rman_.code();
        std::string text = rman_.text();
        std::vector<unsigned char> buf(kBlock);
        if (rc == 0) {
            int reads = 0;
            while ((rc = rman_.read(buf.data())) == 0) ++reads;
            code = rman_.code();
            text = rman_.text();
            if (!c.atClose) {
                // A fault at the third zpmGetData must let exactly two reads succeed: nth 3 gives
                // reads == 2. This holds because one read of kBlock bytes is expected to need one
                // API call.
                EXPECT_EQ(reads, c.nth - 1) << c.label;
            }
            rc = rman_.close();
            EXPECT_EQ(rc == -1, c.atClose) << c.label;
            // For get_end the read loop stops at the end of the piece, so the values saved there
            // describe that and not the fault. They are replaced by those of the failing close.
            if (c.atClose) {
                code = rman_.code();
                text = rman_.text();
            }
        } else {
            rman_.close();
        }
        EXPECT_EQ(code, c.code) << c.label;
        EXPECT_NE(text.find(c.text), std::string::npos) << c.label << ": " << text;
        EXPECT_NE(dp::readFile(server_.errorLog()).find(text), std::string::npos) << c.label;
        EXPECT_EQ(rman_.state(), ORC_STATE_CLOSED) << c.label;
        EXPECT_EQ(rman_.handle(), 0u) << c.label;
        if (c.inActlog) {
            std::string act = server_.actlog().substr(actBefore.size());
            EXPECT_NE(act.find(c.text), std::string::npos) << c.label << ": " << act;
        }
    }
    // The piece itself is still whole.
    server_.clearFaults();
    // The faults above hit only the reading side, so one clean restore at the end shows that none
    // of them damaged the stored piece.
    std::vector<unsigned char> back;
    ASSERT_EQ(rman_.restoreData("r", kBlock, &back), 0) << rman_.text();
    EXPECT_TRUE(back == data);
}

}  // namespace
