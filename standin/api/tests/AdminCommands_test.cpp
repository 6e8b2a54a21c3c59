// AdminCommands_test.cpp - the admin tool's command line: refused commands with their
// exit codes and texts, and the effects that the library then shows.
#include "standin/api/tests/StandinFixture.h"

#include "standin/api/PasswordStore.h"
#include "standin/api/StoreDb.h"

#include <sys/stat.h>

#include <cstring>

namespace vrx_test {
namespace {

class AdminTest : public StandinTest {};

// One command line that must fail. noStore comes last with a default, so rows that need the store
// prefix can leave it out.
struct RefusedCase {
    const char *label;
    std::vector<std::string> args;  // after "--store STORE" unless noStore
    int rc;
    const char *firstLine;
    bool noStore = false;
};

TEST_F(AdminTest, RefusedCommands) {
    // Code 2 marks command lines that are incomplete, unknown or out of range; code 1 marks
    // well-formed commands refused for their content, such as a duplicate node or an unknown
    // object. The limits are probed from outside: 0 iterations where 1 is the least, 70000 objects
    // against 65535, a name of 31 characters against 30. Node names are typed in lower case and
    // reported in upper case.
    const RefusedCase cases[] = {
        {"NoStore", {"init"}, 2, "vaultrix-admin: --store DIR and a command are required", true},
        {"UnknownCommand", {"frob"}, 2, "vaultrix-admin: unknown command frob"},
        {"InitIterationsZero",
         {"init", "--kdf-iterations", "0"},
         2,
         "vaultrix-admin: init: --kdf-iterations must be 1 to 10000000"},
        {"InitIterationsWithoutCount",
         {"init", "--kdf-iterations"},
         2,
         "vaultrix-admin: init: --kdf-iterations must be 1 to 10000000"},
        {"NodeWithoutPassword",
         {"node", "add", "N2"},
         2,
         "vaultrix-admin: node: --password is required"},
        {"NodeTwice",
         {"node", "add", "node1", "--password", "x"},
         1,
         "vaultrix-admin: cannot add node NODE1: UNIQUE constraint failed: nodes.name"},
        {"NodeLimitOutOfRange",
         {"node", "add", "N3", "--password", "x", "--max-objects-per-txn", "70000"},
         2,
         "vaultrix-admin: --max-objects-per-txn must be 0 to 65535"},
        {"ExpireUnknownNode", {"node", "expire", "nobody"}, 1, "vaultrix-admin: no node NOBODY"},
        {"PasswordOfUnknownNode",
         {"node", "password", "nobody", "--password", "x"},
         1,
         "vaultrix-admin: no node NOBODY"},
        {"ClassMediaUnknown",
         {"mc", "add", "X", "--media-class", "tape"},
         2,
         "vaultrix-admin: --media-class must be fixed or library"},
        {"ClassNameTooLong",
         {"mc", "add", std::string(31, 'M')},
         1,
         "vaultrix-admin: management class name must have 1 to 30 characters"},
        {"FaultBadCode",
         {"fault", "add", "zpmBeginTxn", "--rc", "x"},
         2,
         "vaultrix-admin: fault add: --rc must be a 16-bit signed number"},
        {"FaultUnknownVerb", {"fault", "frob"}, 2, "vaultrix-admin: fault add|clear|list expected"},
        {"ObjectDatesWithoutTime",
         {"object", "dates", "1"},
         2,
         "vaultrix-admin: object dates: --inserted is required"},
        {"ObjectDatesUnknownObject",
         {"object", "dates", "99", "--inserted", "1000"},
         1,
         "vaultrix-admin: no object 99"},
        {"JournalBadSwitch", {"journal", "maybe"}, 2, "vaultrix-admin: journal [on|off]"},
    };
    for (const RefusedCase &c : cases) {
        std::vector<std::string> args;
        // The row without a store runs its bare command, so the missing option itself is what gets
        // refused.
        if (!c.noStore) args = {"--store", storeDir};
        args.insert(args.end(), c.args.begin(), c.args.end());
        std::string out = admin(args, c.rc);
        // Just the first line is compared, so further output does not matter. Without a newline,
        // find gives npos and substr takes the whole text.
        EXPECT_EQ(out.substr(0, out.find('\n')), c.firstLine) << c.label;
    }
    // Nothing of the refused commands reached the store.
    EXPECT_EQ(admin({"--store", storeDir, "fault", "list"}), "");
    dsUint32_t h = 0;
    ASSERT_EQ(setUp(), 0);
    // N2 and N3 were named in refused add commands. Had either been stored, its logon with
    // password x would show it.
    EXPECT_EQ(open(h, "N2", "x"), ZPM_RC_AUTH_FAILURE);
    EXPECT_EQ(open(h, "N3", "x"), ZPM_RC_AUTH_FAILURE);
}

// Reading commands must not create a store: the directory does not exist, and the tool has to exit
// with 1 and point to init.
TEST_F(AdminTest, MissingStoreAsksForInit) {
    std::string out = admin({"--store", dir + "/none", "objects"}, 1);
    EXPECT_NE(out.find("(run init first)"), std::string::npos) << out;
}

// Follows settings from the command line through the store to an API session. Names are given in
// lower case and expected back in upper case: limited, gold and tapepool become LIMITED, GOLD and
// TAPEPOOL.
TEST_F(AdminTest, NodeAndClassSettingsReachTheSession) {
    admin({"--store", storeDir, "node", "add", "limited", "--password", "pw",
           "--max-objects-per-txn", "3"});
    admin({"--store", storeDir, "mc", "add", "gold", "--dest", "tapepool", "--default"});
    // Replaces the password given at node add, so the logons below must refuse pw and accept pw2.
    admin({"--store", storeDir, "node", "password", "limited", "--password", "pw2"});
    ASSERT_EQ(setUp(), 0);
    dsUint32_t h = 0;
    EXPECT_EQ(open(h, "LIMITED", "pw"), ZPM_RC_AUTH_FAILURE);
    ASSERT_EQ(open(h, "LIMITED", "pw2"), 0);
    ApiSessInfo info;
    std::memset(&info, 0, sizeof info);
    info.stVersion = ApiSessInfoVersion;
    ASSERT_EQ(api.zpmQuerySessInfo(h, &info), 0);
    // The value 3 comes from the add command; a node row otherwise defaults to 256.
    EXPECT_EQ(info.maxObjPerTxn, 3);
    EXPECT_STREQ(info.dfltMCName, "GOLD");
    ASSERT_EQ(registerFs(h, "/fs"), 0);
    S_zpmObjName name;
    std::memset(&name, 0, sizeof name);
    std::strcpy(name.fs, "/fs");
    std::strcpy(name.hl, "/");
    std::strcpy(name.ll, "/x");
    mcBindKey key;
    std::memset(&key, 0, sizeof key);
    key.stVersion = mcBindKeyVersion;
    // Neither the name nor the zeroed key mentions a class, so GOLD in the answer shows that
    // --default took effect for binding too.
    ASSERT_EQ(api.zpmBindMC(h, &name, stBackup, &key), 0);
    EXPECT_STREQ(key.mcName, "GOLD");
    EXPECT_STREQ(key.backup_copy_dest, "TAPEPOOL");
}

// One rule sets all its options and the other just the return code, so the listing shows both
// given values and defaults.
TEST_F(AdminTest, FaultRulesAreListedAndCleared) {
    admin({"--store", storeDir, "fault", "add", "zpmSendData", "--rc", "157", "--nth", "2",
           "--count", "3", "--reason", "9", "--after-bytes", "10"});
    admin({"--store", storeDir, "fault", "add", "zpmInitEx", "--rc", "-50"});
    std::string list = admin({"--store", storeDir, "fault", "list"});
    // The fields after the function are rc, nth, count, reason, after_bytes, seen and fired; the
    // last two are 0 because no call has met the rule yet. The search starts at a tab, so the text
    // before the function name is not fixed.
    EXPECT_NE(list.find("\tzpmSendData\t157\t2\t3\t9\t10\t0\t0\n"), std::string::npos) << list;
    // Options left out become nth 1, count 1, reason 0 and after_bytes -1. The negative code must
    // survive storing and listing.
    EXPECT_NE(list.find("\tzpmInitEx\t-50\t1\t1\t0\t-1\t0\t0\n"), std::string::npos) << list;
    // Clearing comes before the session below, which must open normally with the zpmInitEx rule
    // gone.
    admin({"--store", storeDir, "fault", "clear"});
    EXPECT_EQ(admin({"--store", storeDir, "fault", "list"}), "");
    ASSERT_EQ(setUp(), 0);
    dsUint32_t h = 0;
    EXPECT_EQ(open(h, node.c_str(), password.c_str()), 0);
}

// The process's umask for one scope.
class Umask {
public:
    explicit Umask(mode_t m) : old_(::umask(m)) {}
    ~Umask() { ::umask(old_); }
    Umask(const Umask &) = delete;
    Umask &operator=(const Umask &) = delete;

private:
    mode_t old_;
};

mode_t modeOf(const std::string &path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 07777;
}

// The store keeps the nodes' password hashes and the client file the
// password: both are their owner's alone, whatever the umask, and a store
// directory that was there before init is made private too.
TEST_F(AdminTest, StoreAndKeptPasswordArePrivateWhateverTheUmask) {
    for (mode_t mask : {mode_t(0), mode_t(0277)}) {
        const std::string label = mask ? "0277" : "0";
        SCOPED_TRACE("umask " + label);
        const std::string there = dir + "/there" + label;
        ASSERT_EQ(::mkdir(there.c_str(), 0777), 0);
        ASSERT_EQ(::chmod(there.c_str(), 0777), 0);
        ASSERT_EQ(::mkdir((there + "/objects").c_str(), 0777), 0);
        ASSERT_EQ(::chmod((there + "/objects").c_str(), 0777), 0);
        Umask scope(mask);
        for (const std::string &store : {dir + "/new" + label, there}) {
            SCOPED_TRACE(store);
            admin({"--store", store, "init"});
            admin({"--store", store, "node", "add", node, "--password", password});
            // Its log and shared-memory files exist while a connection is open.
            vrx::StoreDb db;
            std::string err;
            ASSERT_TRUE(db.open(store, false, err)) << err;
            ASSERT_TRUE(db.setSetting("probe", "1"));
            for (const char *d : {"", "/objects", "/tmp"}) EXPECT_EQ(modeOf(store + d), 0700u) << d;
            for (const char *f : {"/server.db", "/server.db-wal", "/server.db-shm"})
                EXPECT_EQ(modeOf(store + f), 0600u) << f;
        }
        storeDir = there;
        const std::string pwDir = there + "-pw";
        ASSERT_EQ(::mkdir(pwDir.c_str(), 0700), 0);
        ASSERT_EQ(::chmod(pwDir.c_str(), 0700), 0);  // past the umask
        writeOptions("PASSWORDACCESS generate\nPASSWORDDIR " + pwDir + "\n");
        ASSERT_EQ(setUp(), 0);
        dsUint32_t h = 0;
        ASSERT_EQ(open(h, nullptr, password.c_str()), 0);
        EXPECT_EQ(
            api.zpmChangePW(h, const_cast<char *>(password.c_str()), const_cast<char *>("fresh1")),
            0);
        api.zpmTerminate(h);
        EXPECT_EQ(modeOf(vrx::clientPasswordPath(pwDir, node)), 0600u);
        api.zpmCleanUp(1);
    }
}

}  // namespace
}  // namespace vrx_test
