// multiprocess_test.cpp - several processes store through the library at
// once; every committed object is there and whole, nothing of the aborted
// ones; a process killed in a transaction leaves nothing behind.
#include "standin/api/tests/StandinFixture.h"
#include "tests/support/CaseName.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <map>

namespace vrx_test {
namespace {

// Checks that several processes can share one store through the library. The tests fork children
// that set up, open sessions and store on their own, then report through their exit status, in two
// tests also through a pipe. The parent waits for them before it inspects the store's rows and
// files, so it judges a settled state. Contents come from a deterministic generator, which lets
// the parent recompute what a child must have stored instead of receiving it. The later tests
// leave debris of dead processes behind and check what the next setUp removes and what it keeps.
const int kProcs = 4;
const int kObjects = 6;

// Builds the same bytes for the same pair in any process. Seeds differ as long as i stays below
// 131, because proc * 131 + i is then unique; the aborted objects use i + 100, at most 105.
// Example: proc 1, i 2 gives 1000 + 7919 + 40022 = 48941 bytes.
std::string payload(int proc, int i) {
    // Sizes cross block boundaries differently for every object.
    size_t n = 1000 + static_cast<size_t>(proc) * 7919 + static_cast<size_t>(i) * 20011;
    std::string s(n, '\0');
    uint32_t x = 2166136261u ^ static_cast<uint32_t>(proc * 131 + i);
    for (char &c : s) {
        // Unsigned arithmetic wraps by definition, so the sequence is the same everywhere. The top
        // byte is taken because the low bits of such a generator repeat after short periods.
        x = x * 1664525u + 1013904223u;
        c = static_cast<char>(x >> 24);
    }
    return s;
}

std::string keepName(int proc, int i) {
    return "/keep-" + std::to_string(proc) + "-" + std::to_string(i);
}
std::string abortName(int proc, int i) {
    return "/abort-" + std::to_string(proc) + "-" + std::to_string(i);
}

class MultiProcessTest : public StandinTest {
protected:
    // The child's work; its exit status is the first failing step (0: all well).
    int childWork(int proc) {
        // The child does its own setUp after the fork. Each step has its own exit status: 1 to 4
        // for the single steps, 10 to 15 for a failed keep, 30 to 35 for a failed abort.
        if (setUp() != 0) return 1;
        dsUint32_t h = 0;
        if (open(h, node.c_str(), password.c_str()) != 0) return 2;
        int reg = registerFs(h, "/mp");
        // All children register the same file space at about the same time, so whoever comes
        // second is told that it exists, which is no failure here.
        if (reg != 0 && reg != ZPM_RC_FS_ALREADY_REGED) return 3;
        for (int i = 0; i < kObjects; ++i) {
            if (store(h, {"/mp", "/", keepName(proc, i), payload(proc, i)}) != 0) return 10 + i;
            // Every committed object is followed by an aborted one, so the processes mix both
            // outcomes. With i + 100 the aborted data is over 2 million bytes and never equals a
            // kept payload.
            if (store(h, {"/mp", "/", abortName(proc, i), payload(proc, i + 100)},
                      ZPM_VOTE_ABORT) != 0)
                return 30 + i;
        }
        if (api.zpmTerminate(h) != 0) return 4;
        return 0;
    }
};

TEST_F(MultiProcessTest, ConcurrentWritersKeepEveryCommittedObjectWhole) {
    std::vector<pid_t> kids;
    for (int p = 0; p < kProcs; ++p) {
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        // With _exit the child leaves at once, without running the parent's remaining test code,
        // exit handlers or a second flush of inherited output buffers.
        if (pid == 0) ::_exit(childWork(p));
        kids.push_back(pid);
    }
    for (pid_t pid : kids) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "child " << pid;
    }
    std::map<std::string, std::vector<std::string>> byName;
    // Rows are keyed by object name in column 3. The checks below read the state from column 5,
    // the size from 6 and the SHA-256 from 7.
    for (const auto &row : objectRows()) byName[row[3]] = row;
    EXPECT_EQ(byName.size(), static_cast<size_t>(kProcs * kObjects));
    for (int p = 0; p < kProcs; ++p) {
        for (int i = 0; i < kObjects; ++i) {
            auto it = byName.find(keepName(p, i));
            ASSERT_NE(it, byName.end()) << keepName(p, i);
            const std::string data = payload(p, i);
            EXPECT_EQ(it->second[5], "ACTIVE");
            EXPECT_EQ(it->second[6], std::to_string(data.size()));
            EXPECT_EQ(it->second[7], sha256Hex(data)) << keepName(p, i);
            EXPECT_EQ(byName.count(abortName(p, i)), 0u);
        }
    }
    EXPECT_TRUE(filesIn(storeDir + "/tmp").empty());
    // 4 * 6 = 24 files, one for each committed object, so the 24 aborted ones must have left no
    // data file either.
    EXPECT_EQ(filesIn(storeDir + "/objects").size(), static_cast<size_t>(kProcs * kObjects));
}

TEST_F(MultiProcessTest, ObjectOfAnEndedProcessReadsBackWhole) {
    const std::string data = payload(7, 1);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The writer ends without terminating its session or cleaning up.
        dsUint32_t h = 0;
        // The chain stops at the first failing step. Unlike in childWork, registerFs has to return
        // 0 here, as this child is the only one to register the file space.
        bool ok = setUp() == 0 && open(h, node.c_str(), password.c_str()) == 0 &&
                  registerFs(h, "/mp") == 0 && store(h, {"/mp", "/", "/moved", data}) == 0;
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The parent sets up only after the writer has ended, so what it reads can only come from the
    // store and not from memory it shares with the writer.
    ASSERT_EQ(setUp(), 0);
    dsUint32_t h = session();
    auto found = queryBackup(h, "/mp", "/", "/moved", "", ZPM_ACTIVE, noPit());
    ASSERT_EQ(found.size(), 1u);
    std::string got;
    ASSERT_EQ(restore(h, found[0].objId, got, 1000), 0);
    EXPECT_EQ(got.size(), data.size());
    // A plain comparison inside EXPECT_TRUE keeps a mismatch from printing both 76444-byte binary
    // strings.
    EXPECT_TRUE(got == data);
}

TEST_F(MultiProcessTest, EachFiringOfARuleIsTakenOnce) {
    // The rule is added before the fork, so all children meet the same one. They make 4 * 10 = 40
    // calls in total, well beyond the 5 failures it may cause.
    admin({"--store", storeDir, "fault", "add", "zpmBeginTxn", "--rc", "2019", "--nth", "2",
           "--count", "5"});
    const int calls = 10;
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    std::vector<pid_t> kids;
    for (int p = 0; p < kProcs; ++p) {
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(fds[0]);
            dsUint32_t h = 0;
            if (setUp() != 0 || open(h, node.c_str(), password.c_str()) != 0) ::_exit(1);
            // One byte is enough, since a child can count at most 10 failures.
            char failed = 0;
            for (int i = 0; i < calls; ++i) {
                int rc = api.zpmBeginTxn(h);
                // A refused begin opens no transaction, so there is nothing to end. Any code other
                // than 0 or 2019 ends the child with status 2.
                if (rc == 2019) {
                    ++failed;
                    continue;
                }
                dsUint16_t reason = 0;
                if (rc != 0 || api.zpmEndTxn(h, ZPM_VOTE_ABORT, &reason) != 0) ::_exit(2);
            }
            ::_exit(::write(fds[1], &failed, 1) == 1 ? 0 : 3);
        }
        kids.push_back(pid);
    }
    ::close(fds[1]);
    for (pid_t pid : kids) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // The loop reads up to end of file, which comes only because the parent closed its own write
    // end and the children have exited. Their few bytes fit in the pipe, so waiting for them first
    // can't block them.
    int failedInAll = 0;
    char c;
    while (::read(fds[0], &c, 1) == 1) failedInAll += c;
    ::close(fds[0]);
    EXPECT_EQ(failedInAll, 5);  // the rule's count, whichever processes met it
    std::string list = admin({"--store", storeDir, "fault", "list"});
    EXPECT_NE(list.find("\tzpmBeginTxn\t2019\t2\t5\t0\t-1\t6\t5\n"), std::string::npos) << list;
}

// A child of fork has none of its parent's sessions or store connection:
// it sets up on its own, and the parent's session goes on untouched.
TEST_F(MultiProcessTest, ChildOfASetUpProcessSetsUpItself) {
    ASSERT_EQ(setUp(), 0);
    dsUint32_t h = session();
    ASSERT_EQ(registerFs(h, "/mp"), 0);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        optStruct o;
        // Both checks must come before the child's own setUp: they show that the inherited handle
        // is invalid and that the library counts as not set up in this process.
        if (api.zpmBeginTxn(h) != ZPM_RC_INVALID_HANDLE) ::_exit(1);
        if (api.zpmQueryCliOptions(&o) != ZPM_RC_NOT_SET_UP) ::_exit(2);
        dsUint32_t mine = 0;
        if (setUp() != 0 || open(mine, node.c_str(), password.c_str()) != 0) ::_exit(3);
        if (store(mine, {"/mp", "/", "/child", payload(1, 1)}) != 0) ::_exit(4);
        ::_exit(api.zpmTerminate(mine) == 0 ? 0 : 5);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The parent uses the handle it had before the fork, after the child has terminated its own
    // session, which shows that the child's end did not reach it.
    EXPECT_EQ(store(h, {"/mp", "/", "/parent", payload(2, 2)}), 0);
    std::map<std::string, std::vector<std::string>> byName;
    for (const auto &row : objectRows()) byName[row[3]] = row;
    ASSERT_EQ(byName.size(), 2u);
    EXPECT_EQ(byName["/child"][7], sha256Hex(payload(1, 1)));
    EXPECT_EQ(byName["/parent"][7], sha256Hex(payload(2, 2)));
}

TEST_F(MultiProcessTest, SweepRemovesOnlyWhatDeadProcessesLeft) {
    pid_t dead = ::fork();
    ASSERT_GE(dead, 0);
    if (dead == 0) {
        // A committed object of a process that is gone must stay.
        dsUint32_t h = 0;
        if (setUp() != 0 || open(h, node.c_str(), password.c_str()) != 0 ||
            registerFs(h, "/mp") != 0 || store(h, {"/mp", "/", "/committed", "still here"}) != 0)
            ::_exit(1);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(dead, &status, 0), dead);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const std::string d = std::to_string(dead), me = std::to_string(::getpid());
    struct Leftover {
        std::string path;
        bool survives;
    } files[] = {
        {storeDir + "/tmp/p" + d + "-1-1.part", false},     // a dead sender's data
        {storeDir + "/objects/o" + d + "-1-2.dat", true},   // no temporary twin: not the sweep's
        {storeDir + "/objects/o" + me + "-1-3.dat", true},  // a live process may still commit it
        {storeDir + "/tmp/p" + me + "-1-4.part", true},
        {storeDir + "/objects/foreign.dat", true},  // not a name the library makes
    };
    for (const Leftover &f : files) {
        FILE *fp = std::fopen(f.path.c_str(), "w");
        ASSERT_NE(fp, nullptr) << f.path;
        std::fclose(fp);
    }
    ASSERT_EQ(setUp(), 0);
    for (const Leftover &f : files)
        EXPECT_EQ(::access(f.path.c_str(), F_OK) == 0, f.survives) << f.path;
    auto rows = objectRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][7], sha256Hex("still here"));
}

struct KillCase {
    const char *label;
    bool endObject;  // killed after the object ended, before the commit
};
// GoogleTest finds this overload by argument-dependent lookup and shows the label instead of the
// raw bytes of the struct.
void PrintTo(const KillCase &c, std::ostream *os) {
    *os << c.label;
}

class KilledWriterTest : public MultiProcessTest, public ::testing::WithParamInterface<KillCase> {};

TEST_P(KilledWriterTest, LeavesNothingAfterTheNextSetUp) {
    ASSERT_EQ(setUp(), 0);
    dsUint32_t h = session();
    ASSERT_EQ(registerFs(h, "/mp"), 0);
    ASSERT_EQ(store(h, {"/mp", "/", "/before", "kept"}), 0);
    // The parent gives up its own set-up before the fork, so the setUp after the kill starts anew.
    api.zpmCleanUp(1);
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::close(fds[0]);
        dsUint32_t ch = 0;
        if (setUp() != 0 || open(ch, node.c_str(), password.c_str()) != 0 ||
            api.zpmBeginTxn(ch) != 0)
            ::_exit(1);
        std::string data(300000, 'k');
        if (openObject(ch, "/mp", "/", "/killed") != 0) ::_exit(2);
        DataBlk blk{DataBlkVersion, static_cast<dsUint32_t>(data.size()), 0, &data[0]};
        if (api.zpmSendData(ch, &blk) != 0) ::_exit(3);
        if (GetParam().endObject && api.zpmEndSendObj(ch) != 0) ::_exit(4);
        // The byte is written only once the data is sent, and in the second case the object ended,
        // so the parent kills at a known point. The child then pauses with its transaction open.
        char c = 'r';
        if (::write(fds[1], &c, 1) != 1) ::_exit(5);
        for (;;) ::pause();
    }
    ::close(fds[1]);
    char c = 0;
    // If the child fails early, its end of the pipe closes and read returns 0, so the test fails
    // here instead of waiting forever.
    ASSERT_EQ(::read(fds[0], &c, 1), 1);
    ::close(fds[0]);
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    int status = 0;
    // Reaping matters before the next setUp: until then the killed child is a zombie and its
    // process number still exists.
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // This holds for both cases, so even an ended object's data stays in tmp until the commit.
    EXPECT_EQ(filesIn(storeDir + "/tmp").size(), 1u);  // the dead writer's data, not yet swept

    ASSERT_EQ(setUp(), 0);
    EXPECT_TRUE(filesIn(storeDir + "/tmp").empty());
    h = session();
    // Any state is matched, so a leftover would show up whether active or not.
    EXPECT_TRUE(queryBackup(h, "/mp", "/", "/killed", "", ZPM_ANY_MATCH, noPit()).empty());
    auto rows = objectRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][3], "/before");
    EXPECT_EQ(rows[0][7], sha256Hex("kept"));
}

INSTANTIATE_TEST_SUITE_P(Kills, KilledWriterTest,
                         ::testing::Values(KillCase{"WhileSending", false},
                                           KillCase{"BeforeCommit", true}),
                         qelotest::CaseName());

}  // namespace
}  // namespace vrx_test
