// Backup and restore of pieces through libvel against the stand-in server:
// every byte comes back, an existing name is refused, a missing one is not
// found, the end of data is reported, and a call in the wrong state changes
// nothing of the open piece.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "agents/oracle/common/orcObj.h"
#include "tests/e2e/datapath_harness.h"

namespace {

// Pieces are written and read back through the channel in rman_, and the restored bytes are
// compared with the pattern that went in, while find shows what the server really committed. A
// backup runs as open, writes, close; a restore as open, reads until code 7504, close. The helpers
// backupData and restoreData make the whole run, and tests that need to step in halfway make the
// single calls. The channel's state follows these calls, and one that does not fit it is refused.
// Tests that fork end the parent's channel first, and all processes share the one server.
class DataPath : public dp::ChannelTest {
protected:
    void SetUp() override { start(); }
};

// The piece holds blockSize times blocks bytes, so zero blocks means an empty piece, which must
// still be stored and found.
struct SizeCase {
    const char *label;
    size_t blockSize;
    size_t blocks;
};

// The sizes cover an empty piece, a block size of 1000 that is no multiple of 512, and three
// blocks of 1 MiB, 3145728 bytes in all.
TEST_F(DataPath, RoundTripKeepsEveryByte) {
    const SizeCase cases[] = {
        {"zero_blocks", 4096, 0},    {"one_block", 4096, 1},          {"seven_blocks", 4096, 7},
        {"odd_block_size", 1000, 5}, {"mebibyte_blocks", 1 << 20, 3},
    };
    // The seed changes with each case, so bytes left over from another piece would not pass as
    // this one's.
    uint32_t seed = 1;
    for (const auto &c : cases) {
        std::string name = std::string("rt_") + c.label;
        auto data = dp::pattern(c.blockSize * c.blocks, seed++);
        ASSERT_EQ(rman_.backupData(name, c.blockSize, data), 0) << c.label << ": " << rman_.text();
        EXPECT_EQ(rman_.state(), ORC_STATE_CLOSED) << c.label;
        EXPECT_EQ(rman_.handle(), 0u) << c.label << ": the closed session's handle is cleared";
        // A piece name maps to three parts on the server: the filespace, a high level of just a
        // slash, and a low level of a slash plus the name.
        const auto *o = find("/" + name);
        ASSERT_NE(o, nullptr) << c.label;
        EXPECT_EQ(o->fs, "/dpfs") << c.label;
        EXPECT_EQ(o->hl, "/") << c.label;
        EXPECT_EQ(o->bytes, (long long)data.size()) << c.label;
        std::vector<unsigned char> back;
        ASSERT_EQ(rman_.restoreData(name, c.blockSize, &back), 0)
            << c.label << ": " << rman_.text();
        EXPECT_TRUE(back == data) << c.label << ": restored " << back.size() << " of "
                                  << data.size();
    }
}

// The refusal comes at the open, before any block is taken, and the channel is closed again by
// itself. No close is needed before the next call, unlike after a restore that finds nothing.
TEST_F(DataPath, SecondBackupOfANameIsRefused) {
    auto data = dp::pattern(8192, 3);
    ASSERT_EQ(rman_.backupData("twice", 4096, data), 0) << rman_.text();
    EXPECT_EQ(rman_.backup("twice", 4096), -1);
    EXPECT_EQ(rman_.code(), 7503u);
    EXPECT_NE(rman_.text().find("KWU2503"), std::string::npos) << rman_.text();
    EXPECT_NE(rman_.text().find("/dpfs"), std::string::npos) << rman_.text();
    EXPECT_NE(rman_.text().find("/twice"), std::string::npos) << rman_.text();
    EXPECT_NE(dp::readFile(server_.errorLog()).find(rman_.text()), std::string::npos);
    EXPECT_EQ(rman_.state(), ORC_STATE_CLOSED);
    EXPECT_EQ(rman_.handle(), 0u);
    // The first piece is untouched, and the channel goes on with another name.
    std::vector<unsigned char> back;
    ASSERT_EQ(rman_.restoreData("twice", 4096, &back), 0) << rman_.text();
    EXPECT_TRUE(back == data);
    EXPECT_EQ(rman_.backupData("other", 4096, data), 0) << rman_.text();
}

TEST_F(DataPath, RestoreOfAMissingPieceIsNotFound) {
    EXPECT_EQ(rman_.backupData("present", 4096, dp::pattern(4096, 5)), 0) << rman_.text();
    // Read as patterns, the last three would match the piece just written; as plain names none of
    // them exists.
    const std::string names[] = {"absent", "pres*", "presen?", "*"};
    for (const auto &n : names) {
        EXPECT_EQ(rman_.restore(n, 4096), -1) << n;
        EXPECT_EQ(rman_.code(), 7502u) << n;
        EXPECT_NE(rman_.text().find("No object on the server matches"), std::string::npos)
            << n << ": " << rman_.text();
        EXPECT_EQ(rman_.state(), ORC_STATE_RESTORE) << n << ": the close ends the session";
        // A failed open of a restore keeps its session, so this close is needed to clear the
        // handle and bring the channel back to CLOSED before the next name.
        rman_.close();
        EXPECT_EQ(rman_.state(), ORC_STATE_CLOSED) << n;
        EXPECT_EQ(rman_.handle(), 0u) << n;
    }
}

TEST_F(DataPath, EndOfDataIsReportedAndStays) {
    auto data = dp::pattern(3 * 4096, 7);
    ASSERT_EQ(rman_.backupData("eod", 4096, data), 0) << rman_.text();
    ASSERT_EQ(rman_.restore("eod", 4096), 0) << rman_.text();
    std::vector<unsigned char> buf(4096);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(rman_.read(buf.data()), 0) << i << rman_.text();
    // Three blocks were written, so the fourth read meets the end. It returns -1 like an error,
    // and only code 7504 with an empty text tells the two apart.
    EXPECT_EQ(rman_.read(buf.data()), -1);
    EXPECT_EQ(rman_.code(), 7504u);
    EXPECT_EQ(rman_.text(), "");
    EXPECT_EQ(rman_.state(), ORC_STATE_RESTORE_EOD);
    // At the end no more data calls reach the server: a failure armed for
    // the next one never fires.
    server_.fault("zpmGetData", 2019);
    // Had the read gone to the server, the armed fault would have taken the place of 7504.
    EXPECT_EQ(rman_.read(buf.data()), -1);
    EXPECT_EQ(rman_.code(), 7504u);
    server_.clearFaults();
    EXPECT_EQ(rman_.close(), 0) << rman_.text();
}

// 3000 bytes are written in blocks of 1000 and read in blocks of 4096, so the very first read
// already meets the end. The result must be 3000 bytes, neither dropped nor padded to a full
// block.
TEST_F(DataPath, LastBytesMayComeWithTheEndAnswer) {
    // Blocks read back larger than they were written: the last read is
    // short, and whatever comes with the end answer is delivered.
    auto data = dp::pattern(3 * 1000, 11);
    ASSERT_EQ(rman_.backupData("short", 1000, data), 0) << rman_.text();
    std::vector<unsigned char> back;
    ASSERT_EQ(rman_.restoreData("short", 4096, &back), 0) << rman_.text();
    EXPECT_TRUE(back == data) << back.size();
}

// A server that hands the data over in pieces smaller than RMAN's block:
// every block still reaches RMAN whole.
class PiecewiseServer : public dp::ChannelTest {
protected:
    // The third argument sets the server to hand over at most 1500 bytes at a time, so a block of
    // 4096 needs at least three pieces, such as 1500, 1500 and 1096.
    void SetUp() override { start(true, {}, "GETCHUNK 1500\n"); }
};

TEST_F(PiecewiseServer, BlocksReachRmanWhole) {
    const size_t block = 4096;
    auto data = dp::pattern(5 * block, 21);
    ASSERT_EQ(rman_.backupData("pieces", block, data), 0) << rman_.text();
    // RMAN takes each block read as whole: no byte count comes with it.
    ASSERT_EQ(rman_.restore("pieces", block), 0) << rman_.text();
    // The loop appends the full buffer after each good read. A block filled only in part would
    // carry bytes of the block before it and fail the comparison.
    std::vector<unsigned char> back, buf(block);
    while (rman_.read(buf.data()) == 0) back.insert(back.end(), buf.begin(), buf.end());
    // The loop ends on any failure, so the code must show that it was the end of data.
    EXPECT_EQ(rman_.code(), 7504u) << rman_.text();
    EXPECT_EQ(rman_.close(0), 0) << rman_.text();
    EXPECT_TRUE(back == data) << "restored " << back.size() << " of " << data.size();
}

enum Call { kBackup, kRestore, kInfo, kRemove };
// Names the call that is tried while a backup piece is open.
struct WrongState {
    const char *label;
    Call call;
};

// Each case writes one block of four, makes the call that does not fit, then writes the other
// three. Restoring all four blocks proves that the refused call left the session and the position
// in the piece alone.
TEST_F(DataPath, CallsInTheWrongStateChangeNothing) {
    const WrongState cases[] = {
        {"backup", kBackup}, {"restore", kRestore}, {"info", kInfo}, {"remove", kRemove}};
    uint32_t seed = 20;
    for (const auto &c : cases) {
        std::string name = std::string("open_") + c.label;
        auto data = dp::pattern(4 * 4096, seed++);
        ASSERT_EQ(rman_.backup(name, 4096), 0) << rman_.text();
        ASSERT_EQ(rman_.write(data.data()), 0);
        int rc = 0;
        sbtItem_t *answer = nullptr;
        switch (c.call) {
            // The other name and the block size of 512 are deliberate: had the refused call stored
            // either, the remaining blocks of 4096 would go wrong.
            case kBackup: rc = rman_.backup("intruder", 512); break;
            case kRestore: rc = rman_.restore("intruder", 512); break;
            case kInfo: rc = rman_.info({"intruder"}, &answer); break;
            // This one names the open piece itself, which must survive its own refused removal.
            case kRemove: rc = rman_.remove({name}); break;
        }
        EXPECT_EQ(rc, -1) << c.label;
        EXPECT_EQ(rman_.code(), 7501u) << c.label;
        EXPECT_NE(rman_.text().find("KWU2614"), std::string::npos)
            << c.label << ": " << rman_.text();
        EXPECT_EQ(rman_.state(), ORC_STATE_BACKUP) << c.label;
        // The open piece goes on as if nothing happened and comes back whole.
        for (int b = 1; b < 4; ++b) ASSERT_EQ(rman_.write(data.data() + b * 4096), 0) << c.label;
        ASSERT_EQ(rman_.close(), 0) << c.label << ": " << rman_.text();
        std::vector<unsigned char> back;
        ASSERT_EQ(rman_.restoreData(name, 4096, &back), 0) << c.label << ": " << rman_.text();
        EXPECT_TRUE(back == data) << c.label;
    }
    EXPECT_EQ(find("/intruder"), nullptr);
}

// A second close is refused once a piece has been closed, whereas a channel that has not opened a
// piece yet answers a close with 0.
TEST_F(DataPath, CloseOfAClosedPieceIsRefused) {
    ASSERT_EQ(rman_.backupData("closed", 4096, dp::pattern(4096, 9)), 0) << rman_.text();
    EXPECT_EQ(rman_.close(), -1);
    EXPECT_EQ(rman_.code(), 7501u);
    EXPECT_NE(rman_.text().find("KWU2614"), std::string::npos) << rman_.text();
    EXPECT_EQ(rman_.state(), ORC_STATE_CLOSED);
}

// Both blocks have reached the channel before the abort, so only the missing commit keeps the
// piece off the server. The abort itself counts as success.
TEST_F(DataPath, AbortedCloseCommitsNothing) {
    auto data = dp::pattern(2 * 4096, 13);
    ASSERT_EQ(rman_.backup("aborted", 4096), 0) << rman_.text();
    ASSERT_EQ(rman_.write(data.data()), 0);
    ASSERT_EQ(rman_.write(data.data() + 4096), 0);
    EXPECT_EQ(rman_.close(SBTCLOSE2_ABORT), 0) << rman_.text();
    EXPECT_EQ(find("/aborted"), nullptr);
    EXPECT_EQ(rman_.handle(), 0u);
    // The name is free again.
    EXPECT_EQ(rman_.backupData("aborted", 4096, data), 0) << rman_.text();
}

// A null buffer fails the write and gives up the whole piece, not just that block. Later writes
// fail with an empty text, since the error was reported the first time.
TEST_F(DataPath, NullBufferGivesUpThePiece) {
    auto data = dp::pattern(2 * 4096, 15);
    ASSERT_EQ(rman_.backup("nullbuf", 4096), 0) << rman_.text();
    ASSERT_EQ(rman_.write(data.data()), 0);
    EXPECT_EQ(rman_.write(nullptr), -1);
    EXPECT_EQ(rman_.code(), 7501u);
    EXPECT_EQ(rman_.write(data.data() + 4096), -1) << "a given-up piece takes no more blocks";
    EXPECT_EQ(rman_.text(), "");
    // The close returns 0 although nothing was kept, so the failed write is the only sign that the
    // piece is lost.
    EXPECT_EQ(rman_.close(), 0);
    EXPECT_EQ(find("/nullbuf"), nullptr) << "nothing of a given-up piece is committed";
    EXPECT_EQ(rman_.backupData("nullbuf", 4096, data), 0) << rman_.text();
}

// The limit is 255 characters without the leading slash. One more is refused with the code of the
// call: 7503 for a backup, as for a name already taken, and 7502 for a restore, as for a missing
// one.
TEST_F(DataPath, PieceNamesThatDoNotFitAreRefused) {
    std::string longest(255, 'n');
    auto data = dp::pattern(4096, 17);
    ASSERT_EQ(rman_.backupData(longest, 4096, data), 0) << rman_.text();
    EXPECT_NE(find("/" + longest), nullptr);
    EXPECT_EQ(rman_.backup(longest + "x", 4096), -1);
    EXPECT_EQ(rman_.code(), 7503u);
    EXPECT_EQ(rman_.state(), ORC_STATE_CLOSED);
    // A cut name would have found the longest one.
    EXPECT_EQ(rman_.restore(longest + "x", 4096), -1);
    EXPECT_EQ(rman_.code(), 7502u);
    rman_.close();
}

TEST_F(DataPath, ChannelsInProcessesOfTheirOwn) {
    // Ended before the fork so that no child inherits an open channel.
    rman_.end();
    const int kChannels = 4;
    std::vector<pid_t> kids;
    for (int i = 0; i < kChannels; ++i) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // The child uses no test macros: a failure recorded in its copy of the process would
            // never reach the parent. The exit status carries the result instead.
            dp::Rman ch;
            bool ok = ch.start();
            auto data = dp::pattern(16 * 8192, 100 + i);
            std::string name = "chan" + std::to_string(i);
            std::vector<unsigned char> back;
            // Once a step fails, the ones after it are skipped, but the channel is still ended
            // below.
            ok = ok && ch.backupData(name, 8192, data) == 0;
            ok = ok && ch.restoreData(name, 8192, &back) == 0 && back == data;
            ch.end();
            // Leaves at once, without returning into the test framework or running exit handlers
            // copied from the parent.
            _exit(ok ? 0 : 1);
        }
        kids.push_back(pid);
    }
    // Waiting starts only after the last fork, so the channels can run side by side. A child
    // killed by a signal fails the check as well as one that reports a failure.
    for (pid_t pid : kids) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    for (int i = 0; i < kChannels; ++i) {
        const auto *o = find("/chan" + std::to_string(i));
        ASSERT_NE(o, nullptr) << i;
        EXPECT_EQ(o->bytes, 16 * 8192) << i;
    }
}

}  // namespace

namespace {

// Before any piece is opened a close has nothing to do and succeeds, while read and write fail
// with 7501 and a message, unlike the end of data, which has no text.
TEST_F(DataPath, DataCallsOutsideAPieceFail) {
    std::vector<unsigned char> buf(4096);
    EXPECT_EQ(rman_.state(), ORC_STATE_READY);
    EXPECT_EQ(rman_.close(), 0) << "nothing to close is no failure";
    EXPECT_EQ(rman_.read(buf.data()), -1);
    EXPECT_EQ(rman_.code(), 7501u);
    EXPECT_NE(rman_.text(), "");
    EXPECT_EQ(rman_.write(buf.data()), -1);
    EXPECT_EQ(rman_.code(), 7501u);
    EXPECT_TRUE(server_.objects().empty());
}

}  // namespace

namespace {

// Ending the channel lets the library run its own clean-up; killing the process does not, so there
// the server has to drop the piece by itself.
enum class Leave { kChannelEnd, kProcessKilled };

struct OpenPiece {
    const char *label;
    Leave how;
};

// A piece never closed is never kept: neither when RMAN ends the channel
// with the piece open nor when the channel's process dies in the middle.
TEST_F(DataPath, PieceLeftOpenIsNeverKept) {
    const OpenPiece cases[] = {{"channel_ended", Leave::kChannelEnd},
                               {"process_killed", Leave::kProcessKilled}};
    auto data = dp::pattern(4 * 4096, 31);
    // Each round expects rman_ to be running and starts it again before it ends, which lets the
    // next round end it in turn.
    for (const auto &c : cases) {
        std::string name = std::string("open_") + c.label;
        if (c.how == Leave::kChannelEnd) {
            ASSERT_EQ(rman_.backup(name, 4096), 0) << rman_.text();
            ASSERT_EQ(rman_.write(data.data()), 0);
            ASSERT_EQ(rman_.write(data.data() + 4096), 0);
            rman_.end();
        } else {
            rman_.end();  // one channel per process: the child opens its own
            // The pipe tells the parent that two of the four blocks are written and the piece is
            // still open, so the kill is sure to land in the middle.
            int ready[2];
            ASSERT_EQ(pipe(ready), 0);
            pid_t pid = fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                close(ready[0]);
                dp::Rman ch;
                char ok = ch.start() && ch.backup(name, 4096) == 0 && ch.write(data.data()) == 0 &&
                                  ch.write(data.data() + 4096) == 0
                              ? 1
                              : 0;
                if (write(ready[1], &ok, 1) != 1) _exit(1);
                // pause returns when a signal has been handled, so it is repeated: the child must
                // neither close the piece nor exit before it is killed.
                for (;;) pause();
            }
            // With the parent's copy of the write end closed, a child that dies early makes the
            // read below return 0 instead of blocking for good.
            close(ready[1]);
            char ok = 0;
            EXPECT_EQ(read(ready[0], &ok, 1), 1) << c.label;
            close(ready[0]);
            EXPECT_EQ(ok, 1) << c.label << ": the child's piece did not open";
            // SIGKILL cannot be caught, so none of the child's own code gets to close or abort the
            // piece.
            kill(pid, SIGKILL);
            int status = 0;
            // Waiting makes sure that the child is gone before the server is asked for the piece.
            ASSERT_EQ(waitpid(pid, &status, 0), pid);
        }
        EXPECT_EQ(find("/" + name), nullptr) << c.label << ": an unclosed piece was kept";
        // The name is free and a new channel writes the piece whole.
        ASSERT_TRUE(rman_.start()) << c.label;
        // All four blocks go in under the same name, so a remnant of the open piece would show as
        // a refused name or as wrong bytes.
        ASSERT_EQ(rman_.backupData(name, 4096, data), 0) << c.label << ": " << rman_.text();
        std::vector<unsigned char> back;
        ASSERT_EQ(rman_.restoreData(name, 4096, &back), 0) << c.label << ": " << rman_.text();
        EXPECT_TRUE(back == data) << c.label;
    }
}

}  // namespace
