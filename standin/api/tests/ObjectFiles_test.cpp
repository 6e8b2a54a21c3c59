// ObjectFiles_test.cpp - data files never share a name or replace one
// another: across loads of the library in one process, at publication, at
// deletion, and when a commit's outcome is not known.
#include "standin/api/tests/StandinFixture.h"

#include "standin/api/ObjectFiles.h"
#include "standin/api/StoreDb.h"
#include "tests/support/BuildTree.h"
#include "tests/support/CaseName.h"
#include "tests/support/Files.h"

#include <dlfcn.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <set>

namespace vrx_test {
namespace {

// Every object of one size, each of other bytes: only the bytes tell them apart.
std::string pieceData(int i) {
    std::string s(20000, '\0');
    uint32_t x = 977u * static_cast<uint32_t>(i + 1);
    for (char &c : s) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 16);
    }
    return s;
}

class ObjectFilesTest : public StandinTest {
protected:
    // The library unloaded and loaded again, as a channel process that ends
    // its channel and starts the next one.
    void reload() {
        api.zpmCleanUp(1);
        ASSERT_EQ(::dlclose(api.handle), 0);
        std::string path = qelotest::buildPath("lib/libApiQX64.so");
        ASSERT_EQ(::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr) << "still loaded";
        api = Api();
        std::string err;
        ASSERT_TRUE(api.load(err)) << err;
    }
    dsStruct64_t idOf(dsUint32_t h, const std::string &ll) {
        auto found = queryBackup(h, "/fs", "/", ll, "", ZPM_ACTIVE, noPit());
        EXPECT_EQ(found.size(), 1u) << ll;
        return found.empty() ? dsStruct64_t{0, 0} : found[0].objId;
    }
    int removeById(dsUint32_t h, const dsStruct64_t &id) {
        if (int rc = api.zpmBeginTxn(h)) return rc;
        zpmDelInfo del;
        std::memset(&del, 0, sizeof del);
        del.backIDInfo.stVersion = delBackIDVersion;
        del.backIDInfo.objId = id;
        if (int rc = api.zpmDeleteObj(h, dtBackupID, del)) return rc;
        dsUint16_t reason = 0;
        return api.zpmEndTxn(h, ZPM_VOTE_COMMIT, &reason);
    }
    std::string check(int expectRc = 0) { return admin({"--store", storeDir, "check"}, expectRc); }
};

TEST_F(ObjectFilesTest, EveryLoadOfTheLibraryKeepsEveryPiece) {
    const int kPieces = 6;
    for (int i = 0; i < kPieces; ++i) {
        reload();
        ASSERT_EQ(setUp(), 0);
        dsUint32_t h = session();
        if (i == 0) {
            ASSERT_EQ(registerFs(h, "/fs"), 0);
        }
        ASSERT_EQ(store(h, {"/fs", "/", "/piece" + std::to_string(i), pieceData(i)}), 0);
    }
    dsUint32_t h = session();
    for (int i = 0; i < kPieces; ++i) {
        std::string got;
        ASSERT_EQ(restore(h, idOf(h, "/piece" + std::to_string(i)), got), 0);
        EXPECT_TRUE(got == pieceData(i)) << "piece " << i << " restores other bytes";
    }
    EXPECT_EQ(filesIn(storeDir + "/objects").size(), static_cast<size_t>(kPieces));
    ASSERT_EQ(removeById(h, idOf(h, "/piece0")), 0);
    for (int i = 1; i < kPieces; ++i) {
        std::string got;
        EXPECT_EQ(restore(h, idOf(h, "/piece" + std::to_string(i)), got), 0) << i;
        EXPECT_TRUE(got == pieceData(i)) << "piece " << i;
    }
    check();
}

TEST_F(ObjectFilesTest, PublicationNeverReplacesAFile) {
    vrx::TempObjectFile f;
    ASSERT_TRUE(vrx::createTempObject(storeDir, f));
    ASSERT_TRUE(vrx::writeAll(f.fd, "new", 3));
    ASSERT_TRUE(vrx::syncAndClose(f.fd));
    const std::string target = vrx::objectPath(storeDir, f.finalName);
    qelotest::writeFile(target, "old");
    EXPECT_FALSE(vrx::publishObject(storeDir, f));
    EXPECT_EQ(qelotest::readFile(target), "old");
    EXPECT_EQ(qelotest::readFile(f.tempPath), "new");
    vrx::discardTemp(f);
}

TEST_F(ObjectFilesTest, DeletionKeepsTheFileOfAnotherRow) {
    ASSERT_EQ(setUp(), 0);
    dsUint32_t h = session();
    ASSERT_EQ(registerFs(h, "/fs"), 0);
    ASSERT_EQ(store(h, {"/fs", "/", "/a", "AAAA"}), 0);
    ASSERT_EQ(store(h, {"/fs", "/", "/b", "BBBB"}), 0);
    dsStruct64_t a = idOf(h, "/a"), b = idOf(h, "/b");
    {
        // A store that an older library left with one file under two rows.
        vrx::StoreDb db;
        std::string err;
        ASSERT_TRUE(db.open(storeDir, false, err)) << err;
        vrx::Stmt u(db,
                    "UPDATE objects SET data_file = (SELECT data_file FROM objects WHERE id = ?1) "
                    "WHERE id = ?2");
        auto id = [](const dsStruct64_t &v) {
            return static_cast<int64_t>((static_cast<uint64_t>(v.hi) << 32) | v.lo);
        };
        u.bind(1, id(b)).bind(2, id(a));
        ASSERT_TRUE(u.run());
    }
    EXPECT_NE(check(1).find(" is named by 2 objects: "), std::string::npos);
    ASSERT_EQ(removeById(h, a), 0);
    std::string got;
    ASSERT_EQ(restore(h, b, got), 0);
    EXPECT_EQ(got, "BBBB");
    check(1);  // the file of /a, which no row names any more, stays for the check to show
}

struct OutcomeCase {
    const char *label;
    const char *fault;  // VRX_STORE_FAULTS for the commit
    bool stored;        // the commit is on disk after all
};
void PrintTo(const OutcomeCase &c, std::ostream *os) {
    *os << c.label;
}

class UnknownOutcomeTest : public ObjectFilesTest,
                           public ::testing::WithParamInterface<OutcomeCase> {};

// The commit answers an error and the process is killed at once; the next
// set-up settles the files by the rows that the store holds.
TEST_P(UnknownOutcomeTest, FilesFollowTheRowsAfterAKill) {
    const OutcomeCase &c = GetParam();
    ASSERT_EQ(setUp(), 0);
    dsUint32_t h = session();
    ASSERT_EQ(registerFs(h, "/fs"), 0);
    api.zpmCleanUp(1);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::setenv("VRX_STORE_FAULTS", c.fault, 1);
        dsUint32_t ch = 0;
        dsUint16_t reason = 0;
        bool answered = setUp() == 0 && open(ch, node.c_str(), password.c_str()) == 0 &&
                        store(ch, {"/fs", "/", "/piece", pieceData(1)}, ZPM_VOTE_COMMIT, &reason) ==
                            ZPM_RC_CHECK_REASON_CODE &&
                        reason == ZPM_RS_ABORT_STORE_ERROR;
        if (!answered) ::_exit(1);
        ::raise(SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child's commit did not fail as asked";
    ASSERT_EQ(setUp(), 0);
    EXPECT_TRUE(filesIn(storeDir + "/tmp").empty());
    h = session();
    auto found = queryBackup(h, "/fs", "/", "/piece", "", ZPM_ACTIVE, noPit());
    ASSERT_EQ(found.size(), c.stored ? 1u : 0u);
    EXPECT_EQ(filesIn(storeDir + "/objects").size(), c.stored ? 1u : 0u);
    if (c.stored) {
        std::string got;
        ASSERT_EQ(restore(h, found[0].objId, got), 0);
        EXPECT_TRUE(got == pieceData(1));
    }
    check();
}

INSTANTIATE_TEST_SUITE_P(Commits, UnknownOutcomeTest,
                         ::testing::Values(OutcomeCase{"RecordedThoughItFailed", "lost:1:COMMIT",
                                                       true},
                                           OutcomeCase{"NotRecorded", "fail:1:COMMIT", false}),
                         qelotest::CaseName());

}  // namespace
}  // namespace vrx_test
