// ApiSession_test.cpp - session start with node and password checks, expired
// passwords in prompt and generate mode, the password change, -50 starts.
#include "standin/api/tests/StandinFixture.h"

#include "standin/api/ClientOptions.h"
#include "standin/api/PasswordStore.h"
#include "standin/api/ServerModel.h"
#include "standin/api/StoreDb.h"
#include "tests/support/Files.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace vrx_test {
namespace {

// Checks how a session starts, how passwords are verified, changed and renewed, and how the
// options file steers the library. A test prepares the store with admin and the options with
// writeOptions, then calls setUp, and only then opens sessions; options written after setUp would
// come too late for it. Results are read through the API's return codes and handles. Where those
// don't tell enough, storedHash looks into the server's store and readClientPassword into the
// password kept on the client side.
class SessionTest : public StandinTest {};

struct StartCase {
    const char *label;
    const char *node;
    const char *password;
    int rc;
};

TEST_F(SessionTest, PromptModeStart) {
    ASSERT_EQ(setUp(), 0);
    // An unknown node gets the same code as a wrong password, so the answer does not reveal which
    // nodes exist. An empty node name falls back to the one in the options file. The last password
    // has 65 characters and is refused for its length, with a code of its own.
    const StartCase cases[] = {
        {"RightPassword", "NODE1", "secret1", 0},
        {"NodeNameAnyCase", "node1", "secret1", 0},
        {"NodeFromOptionsFile", "", "secret1", 0},
        {"WrongPassword", "NODE1", "secret2", ZPM_RC_AUTH_FAILURE},
        {"EmptyPassword", "NODE1", "", ZPM_RC_AUTH_FAILURE},
        {"UnknownNode", "NOBODY", "secret1", ZPM_RC_AUTH_FAILURE},
        {"PasswordTooLong", "NODE1",
         "12345678901234567890123456789012345678901234567890123456789012345", ZPM_RC_NAME_TOO_LONG},
    };
    for (const StartCase &c : cases) {
        // Starts with a value other than 0, so the check below shows that a refused start really
        // clears the handle.
        dsUint32_t h = 77;
        EXPECT_EQ(open(h, c.node, c.password), c.rc) << c.label;
        EXPECT_EQ(h != 0, c.rc == 0) << c.label;
        if (h) {
            EXPECT_EQ(api.zpmTerminate(h), 0);
        }
    }
}

// The password hash of the node as the store keeps it.
vrx::PasswordHash storedHash(const std::string &storeDir, const char *node) {
    vrx::StoreDb db;
    std::string err;
    vrx::NodeRow row;
    EXPECT_TRUE(db.open(storeDir, false, err)) << err;
    EXPECT_EQ(vrx::loadNode(db, node, row), vrx::Found::yes) << node;
    return row.password;
}

TEST_F(SessionTest, StoreMadeWithAnIterationCount) {
    // NODE1 was added before: its hash keeps the default count.
    admin({"--store", storeDir, "init", "--kdf-iterations", "3"});
    // Has to come after the init with 3 iterations, since a node's hash takes the count that the
    // store has when the password is set.
    admin({"--store", storeDir, "node", "add", "FAST", "--password", "quick1"});
    ASSERT_EQ(setUp(), 0);
    // Nodes with different counts live in one store, so each check must use the count kept with
    // that node's hash. The last row also shows that the password of FAST does not open NODE1.
    const StartCase cases[] = {
        {"RightPassword", "FAST", "quick1", 0},
        {"WrongPassword", "FAST", "quick2", ZPM_RC_AUTH_FAILURE},
        {"OlderNodeRightPassword", "NODE1", "secret1", 0},
        {"OlderNodeWrongPassword", "NODE1", "quick1", ZPM_RC_AUTH_FAILURE},
    };
    for (const StartCase &c : cases) {
        dsUint32_t h = 0;
        EXPECT_EQ(open(h, c.node, c.password), c.rc) << c.label;
        if (h) {
            EXPECT_EQ(api.zpmTerminate(h), 0);
        }
    }
    // A copy, because its count is altered below to prove a point; the store is not touched.
    vrx::PasswordHash fast = storedHash(storeDir, "FAST");
    EXPECT_EQ(fast.iterations, 3);
    EXPECT_EQ(storedHash(storeDir, "NODE1").iterations, 10000);
    // The hash is really of that count, not only labelled with it.
    fast.iterations = 10000;
    // The right password, hashed 10000 times, must not match a hash made with 3 rounds.
    EXPECT_FALSE(vrx::checkPassword("quick1", fast));

    // A changed password is hashed with the store's count too; init without
    // the option keeps it.
    admin({"--store", storeDir, "init"});
    dsUint32_t h = 0;
    ASSERT_EQ(open(h, "FAST", "quick1"), 0);
    EXPECT_EQ(api.zpmChangePW(h, const_cast<char *>("quick1"), const_cast<char *>("quick3")), 0);
    EXPECT_EQ(api.zpmTerminate(h), 0);
    EXPECT_EQ(storedHash(storeDir, "FAST").iterations, 3);
    // Both directions are checked: the new password opens a session, and the old one no longer
    // does.
    EXPECT_EQ(open(h, "FAST", "quick3"), 0);
    EXPECT_EQ(api.zpmTerminate(h), 0);
    EXPECT_EQ(open(h, "FAST", "quick1"), ZPM_RC_AUTH_FAILURE);
}

TEST_F(SessionTest, StoreOlderThanIterationCountsKeepsWorking) {
    // A store as made before the hashes kept their count.
    sqlite3 *db = nullptr;
    // Goes to the database file directly, because the API offers no way to bring back the older
    // table layout.
    ASSERT_EQ(sqlite3_open((storeDir + "/server.db").c_str(), &db), SQLITE_OK);
    ASSERT_EQ(
        sqlite3_exec(db, "ALTER TABLE nodes DROP COLUMN pw_iterations", nullptr, nullptr, nullptr),
        SQLITE_OK)
        << sqlite3_errmsg(db);
    // Closed before setUp, so that the library meets the changed table with no other connection
    // open.
    sqlite3_close(db);
    ASSERT_EQ(setUp(), 0);
    dsUint32_t h = 0;
    // The wrong password is tried as well, so a check that let everything pass without the count
    // would be noticed.
    EXPECT_EQ(open(h, "NODE1", "secret2"), ZPM_RC_AUTH_FAILURE);
    ASSERT_EQ(open(h, "NODE1", "secret1"), 0);
    EXPECT_EQ(api.zpmTerminate(h), 0);
    // Without the column the count must be read as 10000, the default with which the hash of NODE1
    // was made; another value would make the right password fail.
    EXPECT_EQ(storedHash(storeDir, "NODE1").iterations, 10000);
}

TEST_F(SessionTest, ExpiredPasswordAllowsOnlyTheChange) {
    admin({"--store", storeDir, "node", "add", "OLDPW", "--password", "old", "--expired"});
    ASSERT_EQ(setUp(), 0);
    dsUint32_t h = 0;
    // This is the one start that returns an error code and still hands out a handle, because the
    // change of the password needs a session.
    ASSERT_EQ(open(h, "OLDPW", "old"), ZPM_RC_PASSWORD_EXPIRED);
    ASSERT_NE(h, 0u);
    ApiSessInfo info;
    std::memset(&info, 0, sizeof info);
    info.stVersion = ApiSessInfoVersion;
    // Until the password is changed, other calls on this handle answer with the expired code
    // again.
    EXPECT_EQ(api.zpmQuerySessInfo(h, &info), ZPM_RC_PASSWORD_EXPIRED);
    EXPECT_EQ(api.zpmBeginTxn(h), ZPM_RC_PASSWORD_EXPIRED);
    // Neither a wrong old password nor an empty new one uses up the chance: the correct change two
    // calls later still succeeds on the same handle.
    EXPECT_EQ(api.zpmChangePW(h, const_cast<char *>("wrong"), const_cast<char *>("new")),
              ZPM_RC_AUTH_FAILURE);
    EXPECT_EQ(api.zpmChangePW(h, const_cast<char *>("old"), const_cast<char *>("")),
              ZPM_RC_NEWPW_INVALID);
    EXPECT_EQ(api.zpmChangePW(h, const_cast<char *>("old"), const_cast<char *>("new")), 0);
    // The same handle is fully usable right after the change, without a new start.
    EXPECT_EQ(api.zpmQuerySessInfo(h, &info), 0);
    EXPECT_STREQ(info.id, "OLDPW");
    // The limit of a node added without --max-objects-per-txn.
    EXPECT_EQ(info.maxObjPerTxn, 256);
    EXPECT_STREQ(info.dfltMCName, "STANDARD");
    EXPECT_STREQ(info.adsmServerName, "VRXTEST");
    EXPECT_EQ(api.zpmTerminate(h), 0);
    dsUint32_t again = 0;
    // The change must have reached the store and not just this session, so it is checked with
    // fresh starts.
    EXPECT_EQ(open(again, "OLDPW", "old"), ZPM_RC_AUTH_FAILURE);
    EXPECT_EQ(open(again, "OLDPW", "new"), 0);
}

TEST_F(SessionTest, ChangeOnAnOpenSessionChecksTheOldPassword) {
    ASSERT_EQ(setUp(), 0);
    dsUint32_t h = session();
    // Being logged in is not enough to change the password; the old one has to be given again.
    EXPECT_EQ(api.zpmChangePW(h, const_cast<char *>("nope"), const_cast<char *>("fresh")),
              ZPM_RC_AUTH_FAILURE);
    EXPECT_EQ(api.zpmChangePW(h, const_cast<char *>("secret1"), const_cast<char *>("fresh")), 0);
    dsUint32_t other = 0;
    EXPECT_EQ(open(other, "NODE1", "fresh"), 0);
    // The old password is right here, so the refusal comes from the handle 0 alone.
    EXPECT_EQ(api.zpmChangePW(0, const_cast<char *>("fresh"), const_cast<char *>("x")),
              ZPM_RC_INVALID_HANDLE);
}

TEST_F(SessionTest, GenerateModeKeepsAndRenewsThePassword) {
    // Written before setUp, which reads the options. The kept password goes into the test's own
    // directory.
    writeOptions("PASSWORDACCESS generate\nPASSWORDDIR " + dir + "\n");
    ASSERT_EQ(setUp(), 0);
    dsUint32_t h = 0;
    EXPECT_EQ(open(h, nullptr, nullptr), ZPM_RC_AUTH_FAILURE);  // nothing kept yet
    ASSERT_EQ(open(h, nullptr, "secret1"), 0);                  // the first start keeps it
    api.zpmTerminate(h);
    std::string path = vrx::clientPasswordPath(dir, "NODE1");
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // Only the owner may read and write the file, and the next check makes sure that the password
    // is not in it as plain text.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(qelotest::readFile(path).find("secret1"), std::string::npos);
    // No password is given now, so this start works only with the one kept by the start before.
    ASSERT_EQ(open(h, nullptr, nullptr), 0);
    api.zpmTerminate(h);

    admin({"--store", storeDir, "node", "expire", "NODE1"});
    ASSERT_EQ(open(h, nullptr, nullptr), 0);  // renewed by the library, no 52
    api.zpmTerminate(h);
    std::string kept;
    // Read from the client's file to learn the generated password, which no call returns.
    ASSERT_TRUE(vrx::readClientPassword(dir, "NODE1", kept));
    EXPECT_NE(kept, "secret1");
    EXPECT_EQ(kept.size(), 16u);
    // These two starts show that the server and the kept file changed together: the first password
    // is refused and the generated one of 16 characters is accepted.
    EXPECT_EQ(open(h, nullptr, "secret1"), ZPM_RC_AUTH_FAILURE);
    EXPECT_EQ(open(h, nullptr, kept.c_str()), 0);
}

TEST_F(SessionTest, GenerateModeKeptPasswordGoesStaleWhenTheServerChangesIt) {
    writeOptions("PASSWORDACCESS generate\nPASSWORDDIR " + dir + "/pw\n");
    // The directory named in the options must exist before a start tries to keep a password in it.
    ASSERT_EQ(::mkdir((dir + "/pw").c_str(), 0700), 0);
    ASSERT_EQ(setUp(), 0);
    dsUint32_t h = 0;
    ASSERT_EQ(open(h, nullptr, "secret1"), 0);  // kept from here on
    api.zpmTerminate(h);
    // In generate mode an empty password counts as none given, like a null pointer, and the kept
    // one is used. In prompt mode the same empty string is refused.
    EXPECT_EQ(open(h, nullptr, ""), 0);
    api.zpmTerminate(h);
    admin({"--store", storeDir, "node", "password", "NODE1", "--password", "other"});
    // The administrator's change reaches the server but not the client's file, so the kept
    // password no longer fits. Unlike an expired password, this is not repaired by the library.
    EXPECT_EQ(open(h, nullptr, ""), ZPM_RC_AUTH_FAILURE);
}

TEST_F(SessionTest, JournalShowsPasswordsOnlyAsSetOrUnset) {
    // Unusual strings, so that a hit in the journal can only come from a password that was written
    // there.
    const char *kFirst = "Pw0first-x1", *kChanged = "Pw9changed-y2", *kRenewed = "Pw7renewed-z3";
    admin({"--store", storeDir, "node", "add", "EXPNODE", "--password", kFirst, "--expired"});
    // Switched on before setUp, so that every call on the session below is recorded.
    admin({"--store", storeDir, "journal", "on"});
    ASSERT_EQ(setUp(), 0);
    dsUint32_t h = 0;
    ASSERT_EQ(open(h, "EXPNODE", kFirst), ZPM_RC_PASSWORD_EXPIRED);
    ASSERT_EQ(api.zpmChangePW(h, const_cast<char *>(kFirst), const_cast<char *>(kChanged)), 0);
    // Called with a null old password to get an entry with old=unset; it must fail and leave
    // kChanged valid for the start further down.
    EXPECT_EQ(api.zpmChangePW(h, nullptr, const_cast<char *>(kRenewed)), ZPM_RC_AUTH_FAILURE);
    api.zpmTerminate(h);
    admin({"--store", storeDir, "node", "expire", "EXPNODE"});
    // A start that brings the new password along renews the expired one.
    ASSERT_EQ(open(h, "EXPNODE", kChanged, "", kRenewed), 0);
    api.zpmTerminate(h);
    EXPECT_EQ(open(h, "EXPNODE", nullptr), ZPM_RC_AUTH_FAILURE);
    EXPECT_EQ(open(h, "EXPNODE", kRenewed), 0);

    std::string journal = admin({"--store", storeDir, "journal"});
    for (const char *secret : {kFirst, kChanged, kRenewed})
        EXPECT_EQ(journal.find(secret), std::string::npos) << secret;
    // The entries are separated by tabs, with the result code last: 0 for the successful change,
    // 52 for the start with the expired password. Patterns that end in a tab leave the code open.
    for (const char *shown :
         {"zpmChangePW\told=set new=set\t0", "zpmChangePW\told=unset new=set\t",
          "node=EXPNODE owner= password=set\t52", "node=EXPNODE owner= password=unset\t"})
        EXPECT_NE(journal.find(shown), std::string::npos) << shown << "\n" << journal;
}

TEST_F(SessionTest, FaultOnInitOpensNoSession) {
    ASSERT_EQ(setUp(), 0);
    // With a count of 2 the fault hits the first two starts, and the third goes through to the
    // real check.
    admin({"--store", storeDir, "fault", "add", "zpmInitEx", "--rc", "-50", "--count", "2"});
    // Not 0, to show that the failing start resets it.
    dsUint32_t h = 5;
    EXPECT_EQ(open(h, "NODE1", "secret1"), ZPM_RC_SERVER_DOWN);
    EXPECT_EQ(h, 0u);
    EXPECT_EQ(open(h, "NODE1", "secret1"), ZPM_RC_SERVER_DOWN);
    EXPECT_EQ(open(h, "NODE1", "secret1"), 0);
    EXPECT_NE(h, 0u);
}

TEST_F(SessionTest, FaultOnSetUpLeavesTheEnvironmentDown) {
    // Here no count is given, and the fault hits once: the second setUp at the end of the test
    // succeeds. The code 2030 is the one that a bad options file causes.
    admin({"--store", storeDir, "fault", "add", "zpmSetUp", "--rc", "2030"});
    EXPECT_EQ(setUp(), ZPM_RC_OPTIONS_FILE_ERROR);
    optStruct o;
    EXPECT_EQ(api.zpmQueryCliOptions(&o), ZPM_RC_NOT_SET_UP);
    EXPECT_EQ(setUp(), 0);
}

TEST_F(SessionTest, UnreachableStoreAnswersServerDown) {
    storeDir = dir + "/missing";
    // The options are written again after storeDir changes, so that the library looks in the
    // missing directory. setUp still succeeds, since the store is first needed when a session
    // starts.
    writeOptions("");
    ASSERT_EQ(setUp(), 0);
    dsUint32_t h = 0;
    EXPECT_EQ(open(h, "NODE1", "secret1"), ZPM_RC_SERVER_DOWN);
    optStruct o;
    ASSERT_EQ(api.zpmQueryCliOptions(&o), 0);  // the options need no server
    EXPECT_STREQ(o.serverName, "VRXTEST");
}

struct OptionsCase {
    const char *label;
    // A std::string and not a char pointer, because the NulByte row holds a zero byte that would
    // end a C string early.
    std::string extra;
    int rc;
};

TEST_F(SessionTest, OptionsFile) {
    // A level needs three or four numeric parts from 0 to 65535, with nothing after them, so 65536
    // is the first value refused. The NulByte text is built with its length of 18, which counts
    // the zero byte and the line end. LongLine comes to 5014 characters, above the limit of 4096.
    const OptionsCase cases[] = {
        {"Plain", "", 0},
        {"AllKeywords",
         "PASSWORDACCESS prompt\nCOMMMETHOD TCPIP\nSERVERADDRESS vrx.example\nSERVERPORT 1600\n"
         "COMPRESSION yes\nCOMPRESSALWAYS no\nAPILEVEL 7.1.3.0\nSERVERLEVEL 8.1.0.0\n",
         0},
        {"UnknownKeyword", "FROBNICATE yes\n", ZPM_RC_OPTIONS_FILE_ERROR},
        {"BadPasswordAccess", "PASSWORDACCESS sometimes\n", ZPM_RC_OPTIONS_FILE_ERROR},
        {"BadPort", "SERVERPORT 70000\n", ZPM_RC_OPTIONS_FILE_ERROR},
        {"LevelWithJunk", "APILEVEL 7.1.3junk\n", ZPM_RC_OPTIONS_FILE_ERROR},
        {"LevelEndingInAPoint", "APILEVEL 7.1.3.\n", ZPM_RC_OPTIONS_FILE_ERROR},
        {"LevelWithASecondWord", "APILEVEL 7.1.3 8\n", ZPM_RC_OPTIONS_FILE_ERROR},
        {"LevelOfFiveParts", "APILEVEL 7.1.3.0.1\n", ZPM_RC_OPTIONS_FILE_ERROR},
        {"LevelOfFourPartsAndAPoint", "APILEVEL 3.7.1.3.\n", ZPM_RC_OPTIONS_FILE_ERROR},
        {"LevelWithASign", "APILEVEL 7.-1.3\n", ZPM_RC_OPTIONS_FILE_ERROR},
        {"LevelWithAnEmptyPart", "SERVERLEVEL 7..3\n", ZPM_RC_OPTIONS_FILE_ERROR},
        {"LevelOfTwoParts", "SERVERLEVEL 7.1\n", ZPM_RC_OPTIONS_FILE_ERROR},
        {"LevelPartTooLarge", "SERVERLEVEL 7.65536.3\n", ZPM_RC_OPTIONS_FILE_ERROR},
        {"LongLine", "SERVERADDRESS " + std::string(5000, 'a') + "\n", ZPM_RC_OPTIONS_FILE_ERROR},
        {"NulByte", std::string("SERVERADDRESS a\0b\n", 18), ZPM_RC_OPTIONS_FILE_ERROR},
    };
    for (const OptionsCase &c : cases) {
        writeOptions(c.extra);
        EXPECT_EQ(setUp(), c.rc) << c.label;
        // Also called after a failed setUp, so each row starts from an environment that is down.
        api.zpmCleanUp(1);
    }
    writeOptions("COMMMETHOD TCPIP\nSERVERADDRESS vrx.example\nCOMPRESSION yes\n");
    ASSERT_EQ(setUp(), 0);
    optStruct o;
    ASSERT_EQ(api.zpmQueryCliOptions(&o), 0);
    EXPECT_EQ(o.commMethod, ZPM_COMM_TCPIP);
    EXPECT_STREQ(o.serverAddress, "vrx.example");
    EXPECT_STREQ(o.nodeName, "NODE1");
    EXPECT_EQ(o.compression, 1);
    // None of the lines added above names PASSWORDACCESS, so prompt is what applies without it.
    EXPECT_EQ(o.passwordAccess, ZPM_PASSWD_PROMPT);
    EXPECT_EQ(api.zpmCleanUp(1), 0);
    EXPECT_EQ(api.zpmQueryCliOptions(&o), ZPM_RC_NOT_SET_UP);
}

// A file without line ends (a device) is refused after one line's worth of
// bytes, not read until memory runs out; a long line is refused as such.
TEST(ClientOptionsReader, ReadsNoMoreThanOneBoundedLine) {
    vrx::ClientOptions o;
    std::string err;
    // If the reader never stopped, the signal would end the process after 20 seconds instead of
    // letting the test hang. alarm(0) cancels it once the call is back.
    alarm(20);
    EXPECT_FALSE(vrx::readClientOptions("/dev/zero", o, err));
    alarm(0);
    EXPECT_NE(err.find("line 1: longer than 4096 characters"), std::string::npos) << err;
    // Must be a writable array, because mkstemp puts the real name in place of the X characters.
    char name[] = "/tmp/clientopt_XXXXXX";
    int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    const std::string text =
        "STOREDIR /s\n* " + std::string(4094, 'c') + "\nSTOREDIR " + std::string(4100, 'd') + "\n";
    ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(fd);
    EXPECT_FALSE(vrx::readClientOptions(name, o, err));
    EXPECT_NE(err.find("line 3: longer than 4096 characters"), std::string::npos) << err;
    unlink(name);
}

struct LevelCase {
    const char *label;
    const char *extra;
    zpmApiVersionEx expect;
};

TEST_F(SessionTest, LibraryLevel) {
    // A level of three parts gets 0 as its fourth. The last row uses 65535, the largest value that
    // a part may have.
    const LevelCase cases[] = {
        {"Default", "", {zpmApiVersionExVersion, 7, 1, 3, 0}},
        {"FromOptions", "APILEVEL 7.1.2.9\n", {zpmApiVersionExVersion, 7, 1, 2, 9}},
        {"ThreeParts", "APILEVEL 8.2.0\n", {zpmApiVersionExVersion, 8, 2, 0, 0}},
        {"LargestParts",
         "APILEVEL 65535.0.65535.1\n",
         {zpmApiVersionExVersion, 65535, 0, 65535, 1}},
    };
    for (const LevelCase &c : cases) {
        writeOptions(c.extra);
        ASSERT_EQ(setUp(), 0);
        zpmApiVersionEx v;
        // Cleared so that a field the call leaves unset compares as 0 and not as leftover memory.
        // The structure version is also 0 here, and the comparison expects the call to fill it in.
        std::memset(&v, 0, sizeof v);
        api.zpmQueryApiVersionEx(&v);
        EXPECT_EQ(std::memcmp(&v, &c.expect, sizeof v), 0)
            << c.label << " " << v.version << "." << v.release << "." << v.level << "."
            << v.subLevel;
        zpmApiVersion old;
        api.zpmQueryApiVersion(&old);
        // The older call must agree with the newer one on the level, for example 2 for 7.1.2.9.
        EXPECT_EQ(old.level, c.expect.level) << c.label;
        api.zpmCleanUp(1);
    }
}

// Two changes from the same old password at once: the one that checked
// first and set last must not succeed as well. The first process is held
// between its check and its set while the second changes the password.
TEST_F(SessionTest, OnlyOneOfTwoConcurrentPasswordChangesSucceeds) {
    ASSERT_EQ(setUp(), 0);
    const std::string gate = dir + "/gate";
    ASSERT_EQ(::mkdir(gate.c_str(), 0700), 0);
    api.zpmCleanUp(1);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::setenv("VRX_STORE_FAULTS", ("pause=" + gate + ":1:UPDATE nodes SET pw_salt").c_str(), 1);
        dsUint32_t h = 0;
        if (setUp() != 0 || open(h, node.c_str(), password.c_str()) != 0) ::_exit(100);
        int rc = api.zpmChangePW(h, const_cast<char *>("secret1"), const_cast<char *>("first"));
        ::_exit(rc == 0 ? 0 : rc == ZPM_RC_AUTH_FAILURE ? 1 : 101);
    }
    for (int i = 0; i < 3000 && !qelotest::fileExists(gate + "/paused"); ++i) ::usleep(10000);
    ASSERT_TRUE(qelotest::fileExists(gate + "/paused"));
    ASSERT_EQ(setUp(), 0);
    dsUint32_t h = session();
    EXPECT_EQ(api.zpmChangePW(h, const_cast<char *>("secret1"), const_cast<char *>("second")), 0);
    qelotest::writeFile(gate + "/go", "");
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << "the held change must find the old password gone";
    dsUint32_t other = 0;
    EXPECT_EQ(open(other, node.c_str(), "second"), 0);
    EXPECT_EQ(open(other, node.c_str(), "first"), ZPM_RC_AUTH_FAILURE);
}

// The text of a failed start names what could not be opened or written and
// why, instead of a server that is not reachable or a store error.
TEST_F(SessionTest, FailureTextsNameThePathAndTheCause) {
    struct CauseCase {
        const char *label;
        std::string options;  // extra client options
        int rc;
        std::string text;
    };
    const std::string file = dir + "/plain";
    qelotest::writeFile(file, "");
    const CauseCase cases[] = {
        {"StoreMissing", "STOREDIR " + dir + "/none\n", ZPM_RC_SERVER_DOWN,
         "VRX-050E The session could not be started: the server store " + dir +
             "/none cannot be opened (" + dir + "/none/server.db: No such file or directory)."},
        {"PasswordFileUnwritable", "PASSWORDACCESS generate\nPASSWORDDIR " + file + "\n",
         ZPM_RC_STORE_ERROR,
         "VRX2019E The client password file " + file +
             "/vaultrix.NODE1.pwd could not be written: "
             "Not a directory."},
    };
    for (const CauseCase &c : cases) {
        writeOptions(c.options);
        ASSERT_EQ(setUp(), 0) << c.label;
        dsUint32_t h = 0;
        EXPECT_EQ(open(h, nullptr, "secret1"), c.rc) << c.label;
        char msg[ZPM_MAX_RC_MSG_LENGTH + 1];
        ASSERT_EQ(api.zpmRCMsg(0, static_cast<dsInt16_t>(c.rc), msg), 0);
        EXPECT_EQ(std::string(msg), c.text) << c.label;
        // The next call's answer has its own text again.
        optStruct o;
        api.zpmQueryCliOptions(&o);
        ASSERT_EQ(api.zpmRCMsg(0, static_cast<dsInt16_t>(c.rc), msg), 0);
        EXPECT_EQ(std::string(msg).find(dir), std::string::npos) << c.label;
    }
}

// The library keeps the password itself (generate mode) in dir/pw, and the
// kept file already holds the node's password.
class KeptPasswordTest : public StandinTest {
protected:
    void SetUp() override {
        StandinTest::SetUp();
        pwDir = dir + "/pw";
        ASSERT_EQ(::mkdir(pwDir.c_str(), 0700), 0);
        writeOptions("PASSWORDACCESS generate\nPASSWORDDIR " + pwDir + "\n");
        ASSERT_EQ(setUp(), 0);
        dsUint32_t h = 0;
        ASSERT_EQ(open(h, nullptr, "secret1"), 0);
        api.zpmTerminate(h);
    }
    // The password directory gives way to a plain file, so that nothing can
    // be written there, even by the super-user; and comes back.
    void withdrawDir() {
        ASSERT_EQ(::rename(pwDir.c_str(), (pwDir + ".away").c_str()), 0);
        qelotest::writeFile(pwDir, "");
    }
    void restoreDir() {
        ASSERT_EQ(::unlink(pwDir.c_str()), 0);
        ASSERT_EQ(::rename((pwDir + ".away").c_str(), pwDir.c_str()), 0);
    }
    std::string rcMsg(int rc) {
        char msg[ZPM_MAX_RC_MSG_LENGTH + 1] = "";
        api.zpmRCMsg(0, static_cast<dsInt16_t>(rc), msg);
        return msg;
    }
    // A session start from the kept password: its code.
    int startFromKept() {
        dsUint32_t h = 0;
        int rc = open(h, nullptr, nullptr);
        if (h) api.zpmTerminate(h);
        return rc;
    }
    // The change of a session (or the renewal at its start) from the kept
    // password: its code, and the text of that code.
    int changeFromKept(bool renewal, std::string &text) {
        dsUint32_t h = 0;
        int rc = open(h, nullptr, nullptr);
        if (!renewal && rc == 0)
            rc = api.zpmChangePW(h, const_cast<char *>("secret1"), const_cast<char *>("fresh1"));
        text = rcMsg(rc);
        if (h) api.zpmTerminate(h);
        return rc;
    }
    std::string keptFileUnwritable() const {
        return "VRX2019E The client password file " + pwDir +
               "/vaultrix.NODE1.pwd could not be written: Not a directory.";
    }

    std::string pwDir;
};

// A change whose new password cannot be kept does not reach the server, so
// the kept password still signs in.
TEST_F(KeptPasswordTest, ChangeThatCannotWriteTheFileLeavesTheServersPassword) {
    dsUint32_t h = 0;
    ASSERT_EQ(open(h, nullptr, nullptr), 0);
    withdrawDir();
    EXPECT_EQ(api.zpmChangePW(h, const_cast<char *>("secret1"), const_cast<char *>("fresh1")),
              ZPM_RC_STORE_ERROR);
    EXPECT_EQ(rcMsg(ZPM_RC_STORE_ERROR), keptFileUnwritable());
    api.zpmTerminate(h);
    restoreDir();
    EXPECT_EQ(startFromKept(), 0);
    EXPECT_EQ(open(h, nullptr, "secret1"), 0);
}

struct ChangeCase {
    const char *label;
    bool renewal;  // an expired password renewed at the session start, else zpmChangePW
};

const ChangeCase kChangeCases[] = {{"Change", false}, {"RenewalAtStart", true}};
// The server took the new password, then its file could not be made the
// kept one: the server's change is undone. The changing process is held
// while the server takes the password, and the directory withdrawn then.
TEST_F(KeptPasswordTest, ChangeWhoseFileCannotBeMadeCurrentIsUndoneOnTheServer) {
    for (const ChangeCase &c : kChangeCases) {
        SCOPED_TRACE(c.label);
        if (c.renewal) admin({"--store", storeDir, "node", "expire", node});
        const std::string gate = dir + "/gate-" + c.label;
        ASSERT_EQ(::mkdir(gate.c_str(), 0700), 0);
        api.zpmCleanUp(1);
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::setenv("VRX_STORE_FAULTS", ("pause=" + gate + ":1:UPDATE nodes SET pw_salt").c_str(),
                     1);
            std::string text;
            int rc = setUp() == 0 ? changeFromKept(c.renewal, text) : -1;
            qelotest::writeFile(gate + "/text", text);
            ::_exit(rc == ZPM_RC_STORE_ERROR ? 0 : 1);
        }
        for (int i = 0; i < 3000 && !qelotest::fileExists(gate + "/paused"); ++i) ::usleep(10000);
        ASSERT_TRUE(qelotest::fileExists(gate + "/paused"));
        withdrawDir();
        qelotest::writeFile(gate + "/go", "");
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        restoreDir();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_EQ(qelotest::readFile(gate + "/text"), keptFileUnwritable());
        ASSERT_EQ(setUp(), 0);
        // The server has the kept password again (an expired one is renewed
        // now, with the directory back).
        EXPECT_EQ(startFromKept(), 0);
    }
}

// The server took the new password but answered an error, as after a kill
// between the two steps: the next session start signs in with the pending
// password and keeps it. A pending file of a process that is gone, which
// the server refuses, goes then too.
TEST_F(KeptPasswordTest, PasswordTheServerTookWithoutAnAnswerIsKeptAtTheNextStart) {
    for (const ChangeCase &c : kChangeCases) {
        SCOPED_TRACE(c.label);
        if (c.renewal) admin({"--store", storeDir, "node", "expire", node});
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            vrx::PendingClientPassword stale;
            ::_exit(stale.write(pwDir, node, "stale-1") ? 0 : 1);  // left, as by a kill
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_EQ(filesIn(pwDir).size(), 2u);

        api.zpmCleanUp(1);
        ::setenv("VRX_STORE_FAULTS", "lost:1:UPDATE nodes SET pw_salt", 1);
        ASSERT_EQ(setUp(), 0);
        ::unsetenv("VRX_STORE_FAULTS");
        std::string text;
        EXPECT_EQ(changeFromKept(c.renewal, text), ZPM_RC_STORE_ERROR);
        api.zpmCleanUp(1);
        ASSERT_EQ(setUp(), 0);
        EXPECT_EQ(startFromKept(), 0);
        std::string kept;
        ASSERT_TRUE(vrx::readClientPassword(pwDir, node, kept));
        if (c.renewal)
            EXPECT_EQ(kept.size(), 16u);
        else
            EXPECT_EQ(kept, "fresh1");
        EXPECT_EQ(filesIn(pwDir), std::vector<std::string>{"vaultrix.NODE1.pwd"});
        EXPECT_EQ(startFromKept(), 0);
        // Back to the first password for the next case.
        admin({"--store", storeDir, "node", "password", node, "--password", "secret1"});
        dsUint32_t h = 0;
        ASSERT_EQ(open(h, nullptr, "secret1"), 0);
        api.zpmTerminate(h);
    }
}

// A kept file that cannot be read is named with its cause, not taken for a
// wrong password; no file at all is nothing kept yet.
TEST_F(KeptPasswordTest, KeptFileThatCannotBeReadIsNamedWithItsCause) {
    const std::string kept = pwDir + "/vaultrix.NODE1.pwd";
    struct ReadCase {
        const char *label;
        void (*make)(const std::string &kept);
        std::string text;
        bool asUserOnly;  // the super-user reads every file
    } cases[] = {
        {"Directory", [](const std::string &k) { ASSERT_EQ(::mkdir(k.c_str(), 0700), 0); },
         "VRX0137E The client password file " + kept + " could not be read: Is a directory.",
         false},
        {"NoReadPermission",
         [](const std::string &k) {
             qelotest::writeFile(k, "VRXPW1 0 0000000000000000\n");
             ASSERT_EQ(::chmod(k.c_str(), 0), 0);
         },
         "VRX0137E The client password file " + kept + " could not be read: Permission denied.",
         true},
        {"Missing", [](const std::string &) {},
         "VRX0137E Authentication failure: the node name or the password is not valid.", false},
    };
    for (const ReadCase &c : cases) {
        SCOPED_TRACE(c.label);
        if (c.asUserOnly && ::geteuid() == 0) continue;
        qelotest::removeTree(kept);
        c.make(kept);
        EXPECT_EQ(startFromKept(), ZPM_RC_AUTH_FAILURE);
        EXPECT_EQ(rcMsg(ZPM_RC_AUTH_FAILURE), c.text);
    }
}

}  // namespace
}  // namespace vrx_test
