// What RMAN is told against what the server then holds, with a fault at each
// server call of the backup, restore and removal roads: a piece reported good
// is whole on the server and a failed one absent; a restore reported good
// brought every byte and a failed one harmed nothing; a removal reported good
// left nothing and a failed one left the piece whole. Also the block sizes
// the data path cannot carry, and commits the server did not confirm.
#include <gtest/gtest.h>

#include <stdint.h>

#include <string>
#include <vector>

#include "agents/oracle/common/sbtapi.h"
#include "tests/e2e/datapath_harness.h"

namespace {

const size_t kBlock = 4096;
const int kBlocks = 2;
const int kFault = 2019;

// One server call of a road and whether the road must still end well with
// that call failing.
struct Row {
    const char *func;
    int nth;  // which call of the function on the road
    bool good;
};

class Outcome : public dp::ChannelTest {
protected:
    void SetUp() override {
        start();
        data_ = dp::pattern(kBlocks * kBlock, 11);
        // The filespace is known from here on, as on every road but a node's
        // first backup.
        ASSERT_EQ(rman_.backupData("seed", kBlock, data_), 0) << rman_.text();
    }
    void arm(const Row &r) {
        server_.clearFaults();
        server_.fault(r.func, kFault, r.nth);
    }
    static std::string label(const Row &r) {
        return std::string(r.func) + " call " + std::to_string(r.nth);
    }
    // The piece is on the server with exactly the data written.
    bool whole(const std::string &piece) {
        const dp::Server::Object *o = find("/" + piece);
        if (o == nullptr || o->bytes != (long long)data_.size()) return false;
        std::vector<unsigned char> back;
        server_.clearFaults();
        return rman_.restoreData(piece, kBlock, &back) == 0 && back == data_;
    }
    std::vector<unsigned char> data_;
};

TEST_F(Outcome, BackupRoad) {
    const Row rows[] = {
        {"zpmInitEx", 1, false},        {"zpmQuerySessOptions", 1, true},
        {"zpmQuerySessInfo", 1, false}, {"zpmBeginQuery", 1, false},
        {"zpmGetNextQObj", 1, false},   {"zpmEndQuery", 1, true},
        {"zpmRegisterFS", 1, false},    {"zpmBindMC", 1, false},
        {"zpmBeginTxn", 1, false},      {"zpmSendObj", 1, false},
        {"zpmSendData", 1, false},      {"zpmSendData", 2, false},
        {"zpmEndSendObjEx", 1, false},  {"zpmEndTxn", 1, false},
        {"zpmUpdateFS", 1, true},       {"zpmLogEventEx", 1, true},
        {"zpmLogEventEx", 2, true},     {"zpmTerminate", 1, true},
    };
    int n = 0;
    for (const Row &r : rows) {
        std::string piece = "b" + std::to_string(n++);
        arm(r);
        std::string actBefore = server_.actlog();
        int rc = rman_.backupData(piece, kBlock, data_);
        EXPECT_EQ(rc == 0, r.good) << label(r) << ": " << rman_.text();
        if (rc != 0) rman_.close(SBTCLOSE2_ABORT);
        EXPECT_EQ(whole(piece), r.good) << label(r) << ": the server holds another piece than told";
        if (std::string(r.func) == "zpmUpdateFS") {
            // Only bookkeeping failed: the error log and the activity log
            // say so, and the statistics went out all the same.
            std::string act = server_.actlog().substr(actBefore.size());
            EXPECT_NE(act.find("KWU2526"), std::string::npos) << act;
            EXPECT_NE(act.find("QEL for Oracle: ("), std::string::npos) << act;
            EXPECT_NE(dp::readFile(server_.errorLog()).find("could not be read"),
                      std::string::npos);
        }
    }
}

TEST_F(Outcome, RestoreRoad) {
    const Row rows[] = {
        {"zpmInitEx", 1, false},        {"zpmQuerySessOptions", 1, true},
        {"zpmQuerySessInfo", 1, false}, {"zpmBeginQuery", 1, false},
        {"zpmGetNextQObj", 1, false},   {"zpmGetNextQObj", 2, false},
        {"zpmEndQuery", 1, true},       {"zpmBeginGetData", 1, false},
        {"zpmGetObj", 1, false},        {"zpmGetData", 1, false},
        {"zpmGetData", 2, false},       {"zpmEndGetObj", 1, true},
        {"zpmEndGetData", 1, false},    {"zpmLogEventEx", 1, true},
        {"zpmLogEventEx", 2, true},     {"zpmTerminate", 1, true},
    };
    for (const Row &r : rows) {
        arm(r);
        std::vector<unsigned char> back;
        int rc = rman_.restoreData("seed", kBlock, &back);
        if (rc != 0) rman_.close();
        EXPECT_EQ(rc == 0, r.good) << label(r) << ": " << rman_.text();
        if (rc == 0) {
            EXPECT_TRUE(back == data_) << label(r) << ": reported good, bytes differ";
        }
        server_.clearFaults();
        EXPECT_TRUE(whole("seed")) << label(r) << ": a restore harmed the piece";
    }
}

TEST_F(Outcome, RemovalRoad) {
    const Row rows[] = {
        {"zpmInitEx", 1, false},        {"zpmQuerySessOptions", 1, true},
        {"zpmQuerySessInfo", 1, false}, {"zpmBeginQuery", 1, false},
        {"zpmGetNextQObj", 1, false},   {"zpmGetNextQObj", 2, false},
        {"zpmEndQuery", 1, true},       {"zpmBeginTxn", 1, false},
        {"zpmDeleteObj", 1, false},     {"zpmEndTxn", 1, false},
        {"zpmTerminate", 1, true},
    };
    int n = 0;
    for (const Row &r : rows) {
        std::string piece = "r" + std::to_string(n++);
        server_.clearFaults();
        ASSERT_EQ(rman_.backupData(piece, kBlock, data_), 0) << rman_.text();
        arm(r);
        int rc = rman_.remove({piece});
        EXPECT_EQ(rc == 0, r.good) << label(r) << ": " << rman_.text();
        server_.clearFaults();
        if (rc == 0) {
            EXPECT_EQ(find("/" + piece), nullptr) << label(r) << ": reported removed, still held";
        } else {
            EXPECT_TRUE(whole(piece)) << label(r) << ": a failed removal harmed the piece";
        }
    }
}

// A commit answered 2302 with reason 0 was not confirmed by the server: the
// piece, the deletion and the send set-up all count it as a failure.
TEST_F(Outcome, CommitTheServerDidNotConfirmIsAFailure) {
    // Close of a backup piece.
    server_.fault("zpmEndTxn", 2302, 1);
    EXPECT_EQ(rman_.backupData("unconfirmed", kBlock, data_), -1);
    EXPECT_EQ(rman_.code(), 7501u);
    EXPECT_EQ(find("/unconfirmed"), nullptr);

    // The end of the transaction after a failed object start.
    server_.clearFaults();
    server_.fault("zpmSendObj", kFault, 1);
    server_.fault("zpmEndTxn", 2302, 1);
    EXPECT_EQ(rman_.backup("unstarted", kBlock), -1) << "a send that never started was taken";
    EXPECT_EQ(rman_.code(), 7501u);
    rman_.close(SBTCLOSE2_ABORT);
    EXPECT_EQ(find("/unstarted"), nullptr);

    // Deletion.
    server_.clearFaults();
    server_.fault("zpmEndTxn", 2302, 1);
    EXPECT_EQ(rman_.remove({"seed"}), -1);
    EXPECT_EQ(rman_.code(), 7501u);
    server_.clearFaults();
    EXPECT_TRUE(whole("seed"));
}

// A deletion's commit answered 0 beside a reason did not take effect: the
// removal fails with the reason's text and the piece stays whole.
TEST_F(Outcome, DeletionCommitAnsweredWithAReasonIsAFailure) {
    server_.fault("zpmEndTxn", 0, 1, 1, 3);
    EXPECT_EQ(rman_.remove({"seed"}), -1) << "a deletion the server did not make was taken";
    EXPECT_EQ(rman_.code(), 7501u);
    EXPECT_NE(rman_.text().find("no longer exists on the server"), std::string::npos)
        << rman_.text();
    server_.clearFaults();
    EXPECT_TRUE(whole("seed"));
}

struct BlockSize {
    uint64_t size;
    bool carried;  // the data block's 32-bit length holds it
};

// A block size the data block cannot hold is refused before any server call,
// with message 2510; 4 GiB - 512 still fits the 32-bit length and is taken.
TEST_F(Outcome, BlockSizesTheDataPathCannotCarryAreRefused) {
    const BlockSize sizes[] = {
        {0, false},
        {512, true},
        {(1ull << 32) - 512, true},
        {1ull << 32, false},
        {(1ull << 32) + 512, false},
        {UINT64_MAX, false},
    };
    server_.journalOn();
    for (const BlockSize &b : sizes) {
        std::string piece = "bs" + std::to_string(b.size);
        std::string what = "block size " + std::to_string(b.size);
        size_t before = server_.calls().size();
        int rc = rman_.backup(piece, b.size);
        if (!b.carried) {
            EXPECT_EQ(rc, -1) << what;
            EXPECT_EQ(rman_.code(), 7501u) << what;
            EXPECT_NE(rman_.text().find("KWU2510E"), std::string::npos) << rman_.text();
            EXPECT_NE(rman_.text().find(std::to_string(b.size)), std::string::npos) << what;
            EXPECT_NE(dp::readFile(server_.errorLog()).find(rman_.text()), std::string::npos);
            EXPECT_EQ(rman_.restore("seed", b.size), -1) << what;
            EXPECT_EQ(rman_.code(), 7501u) << what;
            EXPECT_NE(rman_.text().find("KWU2510E"), std::string::npos) << rman_.text();
            EXPECT_EQ(server_.calls().size(), before) << what << ": the server was called";
            continue;
        }
        // Taken: an empty piece goes to the server and is opened again.
        EXPECT_EQ(rc, 0) << what << ": " << rman_.text();
        EXPECT_EQ(rman_.close(), 0) << what << ": " << rman_.text();
        EXPECT_NE(find("/" + piece), nullptr) << what;
        EXPECT_EQ(rman_.restore(piece, b.size), 0) << what << ": " << rman_.text();
        EXPECT_EQ(rman_.close(), 0) << what << ": " << rman_.text();
    }
    // 512 carries data both ways.
    std::vector<unsigned char> back, small = dp::pattern(4 * 512, 12);
    ASSERT_EQ(rman_.backupData("bs512data", 512, small), 0) << rman_.text();
    ASSERT_EQ(rman_.restoreData("bs512data", 512, &back), 0) << rman_.text();
    EXPECT_TRUE(back == small);
}

}  // namespace
