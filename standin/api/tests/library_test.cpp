// library_test.cpp - the exported names, return-code texts, the password
// cipher, the event log and the data boundaries of zpmGetData.
#include "standin/api/tests/StandinFixture.h"

#include "standin/api/FaultRules.h"
#include "tests/support/BuildTree.h"
#include "tests/support/Files.h"
#include "tests/support/Program.h"

#include <cstring>
#include <set>

// Tests the built library from outside: its exported symbols, message texts, password cipher,
// event log, data reads, fault rules and call journal, along with the struct sizes seen from C.
// Most tests use the fixture, which loads the library against a fresh store. They steer it through
// admin commands that write fault rules or the journal switch into that store, make API calls, and
// compare return codes, bytes and listings. Fault rules persist in the store, so tests that loop
// over several rules clear them before each row.
extern "C" size_t vrxCSizeOf(int which);

namespace vrx_test {
namespace {

TEST(ContractHeader, SameLayoutInC) {
    EXPECT_EQ(vrxCSizeOf(0), sizeof(S_qryRespBackupData));
    EXPECT_EQ(vrxCSizeOf(1), sizeof(ApiSessInfo));
    EXPECT_EQ(vrxCSizeOf(2), sizeof(zpmInitExIn_t));
    EXPECT_EQ(vrxCSizeOf(3), sizeof(S_zpmFSUpd));
}

TEST(Exports, ExactlyTheApiFunctions) {
    const std::string nm = qelotest::findProgram("nm");
    ASSERT_NE(nm, "");
    qelotest::RunStreams r = qelotest::runProgramApart(
        {nm, "-D", "--defined-only", qelotest::buildPath("lib/libApiQX64.so")});
    std::set<std::string> got;
    for (const std::string &l : qelotest::splitLines(r.out))
        got.insert(l.substr(l.find_last_of(' ') + 1));
    ASSERT_EQ(r.status, 0) << r.err;
    std::set<std::string> want = {
#define ZPM_API_FN(name, ret, params, args) #name,
#include "agents/common/zpmApiFunctions.def"
#undef ZPM_API_FN
    };
    EXPECT_EQ(got, want);
}

class LibraryTest : public StandinTest {};

struct TextCase {
    int code;
    const char *text;
};

TEST_F(LibraryTest, ReturnCodeTexts) {
    // The code fills at least four places, sign included, so 2 appears as 0002 and -50 as -050. A
    // code without a text of its own, such as 31000, gets a general message with the number at its
    // end.
    const TextCase cases[] = {
        {0, "VRX0000I The operation completed successfully."},
        {2, "VRX0002W No object on the server matches the query."},
        {121, "VRX0121I No more data: the query or the object has ended."},
        {124, "VRX0124W The filespace is not known to the server."},
        {157,
         "VRX0157E The server will abort the current transaction; end it and look at the reason "
         "code."},
        {2302, "VRX2302E The transaction was not committed; see the reason code."},
        {-50, "VRX-050E The session could not be started: the server is not reachable."},
        {31000,
         "VRX31000E The server reported a return code that this library level does not describe. "
         "(31000)"},
    };
    for (const TextCase &c : cases) {
        char msg[ZPM_MAX_RC_MSG_LENGTH + 1];
        // The handle is 0 and setUp() has not been called: texts are available without a session.
        // Both forms of the call have to give the same string.
        ASSERT_EQ(api.zpmRCMsg(0, static_cast<dsInt16_t>(c.code), msg), 0);
        EXPECT_STREQ(msg, c.text);
        zpmRCMsgIn_t in{zpmRCMsgInVersion, 0, static_cast<dsInt16_t>(c.code), ZPM_MSGFORM_PLAIN};
        zpmRCMsgOut_t out;
        std::memset(&out, 0, sizeof out);
        ASSERT_EQ(api.zpmRCMsgEx(&in, &out), 0);
        EXPECT_STREQ(out.msg, c.text);
    }
    EXPECT_EQ(api.zpmRCMsg(0, 0, nullptr), ZPM_RC_NULL_BUFFER);
}

struct CryptCase {
    const char *node;
    // Eight bytes of data plus the literal's closing null. The test copies eight bytes with
    // memcpy, so nulls inside a block count as data.
    const char block[9];
};

TEST_F(LibraryTest, CipherRoundTripDependsOnTheNode) {
    const CryptCase cases[] = {{"NODE1", "abcdefgh"},
                               {"NODE1", "1\0\0\0\0\0\0\0"},
                               {"ORAPROD", "abcdefgh"},
                               {"", "\xff\xfe\xfd\xfc\0\0\0\0"}};
    std::set<std::string> ciphers;
    for (const CryptCase &c : cases) {
        unsigned int key[ZPM_DES_KEY_WORDS];
        api.zpmCreateDesKeyEx(key, const_cast<char *>(c.node));
        unsigned char in[8], enc[8], dec[8];
        std::memcpy(in, c.block, 8);
        api.zpmEncryptEx(key, in, enc);
        EXPECT_NE(std::memcmp(in, enc, 8), 0) << c.node;
        api.zpmDecryptEx(key, enc, dec);
        EXPECT_EQ(std::memcmp(in, dec, 8), 0) << c.node;
        ciphers.insert(std::string(reinterpret_cast<char *>(enc), 8));
    }
    EXPECT_EQ(ciphers.size(), 4u);  // same block, other node: other cipher text
    // These key words do not come from zpmCreateDesKeyEx. Encrypting with them has to give eight
    // zero bytes, and out starts filled with ones so that an untouched buffer would fail the
    // comparison.
    unsigned int forged[ZPM_DES_KEY_WORDS] = {1, 2, 3, 4, 5, 6, 7, 8};
    unsigned char in[8] = {'a'}, out[8] = {1, 1, 1, 1, 1, 1, 1, 1}, zero[8] = {};
    api.zpmEncryptEx(forged, in, out);
    EXPECT_EQ(std::memcmp(out, zero, 8), 0);
}

TEST_F(LibraryTest, EventLogGoesToTheActivityLogAndTheLocalLog) {
    ASSERT_EQ(setUp(), 0);
    dsUint32_t h = session();
    // The rule hits the third zpmLogEventEx call, the "refused" row. It has no --count and fires
    // once, so the last row, again with logBoth, goes through.
    admin({"--store", storeDir, "fault", "add", "zpmLogEventEx", "--rc", "2041", "--nth", "3"});
    struct LogCase {
        dsUint32_t handle;
        dsUint32_t logType;
        const char *text;
        int rc;
    } cases[] = {
        {h, logServer, "to the server", 0},
        {0, logLocal, "local without a session", 0},
        {h, logBoth, "refused", ZPM_RC_LOG_REFUSED},
        {0, logServer, "no session", ZPM_RC_INVALID_HANDLE},
        {h, logBoth, "to both", 0},
    };
    for (const LogCase &c : cases) {
        zpmLogExIn_t in;
        std::memset(&in, 0, sizeof in);
        in.stVersion = zpmLogExInVersion;
        in.severity = logSevere;
        std::strcpy(in.appMsgID, "KWU0599");
        in.logType = c.logType;
        in.message = const_cast<char *>(c.text);
        std::strcpy(in.appName, "QEL Oracle SUN");
        zpmLogExOut_t out;
        std::memset(&out, 0, sizeof out);
        EXPECT_EQ(api.zpmLogEventEx(c.handle, &in, &out), c.rc) << c.text;
    }
    // The exact listing proves that the local message, the refused one and the one without a
    // session never reached the server's log.
    EXPECT_EQ(admin({"--store", storeDir, "actlog"}),
              "3\tKWU0599\tQEL Oracle SUN\tto the server\n3\tKWU0599\tQEL Oracle SUN\tto both\n");
    const std::string local = qelotest::readFile(dir + "/api.log");
    EXPECT_NE(local.find("KWU0599 local without a session\n"), std::string::npos);
    EXPECT_NE(local.find("KWU0599 to both\n"), std::string::npos);
    // A refused logBoth call must leave no trace in the local log either, so the refusal covers
    // both targets.
    EXPECT_EQ(local.find("refused"), std::string::npos);
}

struct GetCase {
    const char *label;
    size_t size;
    std::vector<std::pair<int, size_t>> answers;  // rc and bytes of each zpmGetData
};

TEST_F(LibraryTest, GetDataAnswersAtTheEndOfTheObject) {
    ASSERT_EQ(setUp(), 0);
    dsUint32_t h = session();
    ASSERT_EQ(registerFs(h, "/fs"), 0);
    // The block that delivers the last byte already answers ZPM_RC_FINISHED; no extra empty read
    // follows. So 8192 bytes take two calls, and 10000 bytes take three, the last with 10000 -
    // 8192 = 1808.
    const GetCase cases[] = {
        {"Empty", 0, {{ZPM_RC_FINISHED, 0}}},
        {"OneByte", 1, {{ZPM_RC_FINISHED, 1}}},
        {"ExactBlock", 4096, {{ZPM_RC_FINISHED, 4096}}},
        {"TwoBlocks", 8192, {{ZPM_RC_MORE_DATA, 4096}, {ZPM_RC_FINISHED, 4096}}},
        {"Partial",
         10000,
         {{ZPM_RC_MORE_DATA, 4096}, {ZPM_RC_MORE_DATA, 4096}, {ZPM_RC_FINISHED, 1808}}},
    };
    for (const GetCase &c : cases) {
        std::string data(c.size, 'q');
        ASSERT_EQ(store(h, {"/fs", "/", std::string("/") + c.label, data}), 0);
        auto r = queryBackup(h, "/fs", "/", std::string("/") + c.label, "", ZPM_ACTIVE, noPit());
        ASSERT_EQ(r.size(), 1u);
        // The list only points at the id inside r, so r has to outlive the get.
        zpmGetList list{zpmGetListVersion, 1, &r[0].objId, nullptr};
        ASSERT_EQ(api.zpmBeginGetData(h, 1, gtBackup, &list), 0);
        ASSERT_EQ(api.zpmGetObj(h, &r[0].objId, nullptr), ZPM_RC_MORE_DATA) << c.label;
        std::vector<char> buf(4096);
        for (const auto &a : c.answers) {
            DataBlk blk{DataBlkVersion, 4096, 0, buf.data()};
            EXPECT_EQ(api.zpmGetData(h, &blk), a.first) << c.label;
            EXPECT_EQ(blk.numBytes, a.second) << c.label;
        }
        // numBytes starts at 7 to show that a read past the end sets it to 0 and does not just
        // leave it alone.
        DataBlk after{DataBlkVersion, 4096, 7, buf.data()};
        EXPECT_EQ(api.zpmGetData(h, &after), ZPM_RC_FINISHED) << c.label;
        EXPECT_EQ(after.numBytes, 0u) << c.label;
        EXPECT_EQ(api.zpmEndGetObj(h), 0);
        EXPECT_EQ(api.zpmEndGetData(h), 0);
    }
}

struct AfterBytesCase {
    const char *label;
    std::vector<std::string> extra;
    int rc;            // what the restore ends with
    size_t delivered;  // bytes received before it ended
};

TEST_F(LibraryTest, GetDataRuleWaitsForTheDeliveredBytes) {
    ASSERT_EQ(setUp(), 0);
    dsUint32_t h = session();
    ASSERT_EQ(registerFs(h, "/fs"), 0);
    const std::string data(20000, 'g');
    ASSERT_EQ(store(h, {"/fs", "/", "/get", data}), 0);
    auto r = queryBackup(h, "/fs", "/", "/get", "", ZPM_ACTIVE, noPit());
    ASSERT_EQ(r.size(), 1u);
    // The 20000 bytes arrive in blocks of 4096. In the third row the first call finds 0 bytes
    // delivered and is not counted, the second finds 4096 and counts as one, and the third finds
    // 8192, counts as two and fails, so 8192 bytes have arrived. The last threshold lies beyond
    // the object, and the restore ends normally.
    const AfterBytesCase cases[] = {
        {"FromTheStart", {"--after-bytes", "0"}, 2019, 0},
        {"OnceTheObjectPassedTheBytes", {"--after-bytes", "8192"}, 2019, 8192},
        {"NthCountsOnlyCallsPastTheBytes", {"--after-bytes", "4096", "--nth", "2"}, 2019, 8192},
        {"NeverReached", {"--after-bytes", "30000"}, 0, 20000},
    };
    for (const AfterBytesCase &c : cases) {
        // Without this the rule of the previous row would still be in force and could fire first.
        admin({"--store", storeDir, "fault", "clear"});
        std::vector<std::string> args = {"--store",    storeDir, "fault", "add",
                                         "zpmGetData", "--rc",   "2019"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        admin(args);
        std::string got;
        EXPECT_EQ(restore(h, r[0].objId, got, 4096), c.rc) << c.label;
        EXPECT_EQ(got.size(), c.delivered) << c.label;
        // The bytes that came before the fault have to be the true start of the object, not just
        // the right number.
        EXPECT_EQ(got, data.substr(0, c.delivered)) << c.label;
    }
}

struct EndRuleCase {
    const char *label;
    const char *call;
};

// A rule on an end call changes its answer; the query or get is ended all
// the same, so that the session can go on.
TEST_F(LibraryTest, FailedEndCallsStillEnd) {
    ASSERT_EQ(setUp(), 0);
    dsUint32_t h = session();
    ASSERT_EQ(registerFs(h, "/fs"), 0);
    ASSERT_EQ(store(h, {"/fs", "/", "/e", "end calls"}), 0);
    auto r = queryBackup(h, "/fs", "/", "/e", "", ZPM_ACTIVE, noPit());
    ASSERT_EQ(r.size(), 1u);
    const EndRuleCase cases[] = {
        {"EndQuery", "zpmEndQuery"},
        {"EndGetObj", "zpmEndGetObj"},
        {"EndGetData", "zpmEndGetData"},
        {"EndGetDataEx", "zpmEndGetDataEx"},
    };
    // Each row faults one end call and runs a whole query and a whole get around it. Only the
    // named call may answer 2019; the others have to return 0, which they could not do if the
    // faulted call had left its query or get open.
    for (const EndRuleCase &c : cases) {
        admin({"--store", storeDir, "fault", "clear"});
        admin({"--store", storeDir, "fault", "add", c.call, "--rc", "2019"});
        S_zpmObjName name = r[0].objName;
        qryBackupData q;
        std::memset(&q, 0, sizeof q);
        q.stVersion = qryBackupDataVersion;
        q.objName = &name;
        q.objState = ZPM_ACTIVE;
        ASSERT_EQ(api.zpmBeginQuery(h, qtBackup, &q), 0) << c.label;
        S_qryRespBackupData resp;
        DataBlk qblk{DataBlkVersion, sizeof resp, 0, reinterpret_cast<char *>(&resp)};
        EXPECT_EQ(api.zpmGetNextQObj(h, &qblk), ZPM_RC_MORE_DATA) << c.label;
        EXPECT_EQ(api.zpmEndQuery(h), std::string(c.call) == "zpmEndQuery" ? 2019 : 0) << c.label;

        zpmGetList list{zpmGetListVersion, 1, &r[0].objId, nullptr};
        ASSERT_EQ(api.zpmBeginGetData(h, 1, gtBackup, &list), 0) << c.label;
        ASSERT_EQ(api.zpmGetObj(h, &r[0].objId, nullptr), ZPM_RC_MORE_DATA) << c.label;
        // 64 bytes hold the whole 9-byte object, so the first read already finishes it.
        char buf[64];
        DataBlk blk{DataBlkVersion, sizeof buf, 0, buf};
        EXPECT_EQ(api.zpmGetData(h, &blk), ZPM_RC_FINISHED) << c.label;
        EXPECT_EQ(api.zpmEndGetObj(h), std::string(c.call) == "zpmEndGetObj" ? 2019 : 0) << c.label;
        // A get is ended by one of the two calls, not both, so the Ex form replaces zpmEndGetData
        // in its own row.
        if (std::string(c.call) == "zpmEndGetDataEx") {
            zpmEndGetDataExIn_t in{zpmEndGetDataExInVersion, h};
            zpmEndGetDataExOut_t out{zpmEndGetDataExOutVersion, 0, {0, 0}};
            EXPECT_EQ(api.zpmEndGetDataEx(&in, &out), 2019) << c.label;
        } else {
            EXPECT_EQ(api.zpmEndGetData(h), std::string(c.call) == "zpmEndGetData" ? 2019 : 0)
                << c.label;
        }
        // Nothing is left open: the session takes a transaction.
        EXPECT_EQ(api.zpmBeginTxn(h), 0) << c.label;
        dsUint16_t reason = 0;
        EXPECT_EQ(api.zpmEndTxn(h, ZPM_VOTE_ABORT, &reason), 0) << c.label;
    }
}

struct RuleCase {
    const char *label;
    std::vector<std::string> args;
    const char *err;  // null: valid
};

// The parser is called directly, without the library or a store, so this test needs no fixture.
TEST(FaultRuleParser, Table) {
    const RuleCase cases[] = {
        {"Minimal", {"zpmBeginTxn", "--rc", "2019"}, nullptr},
        {"Everything",
         {"zpmSendData", "--rc", "157", "--nth", "3", "--count", "2", "--reason", "6",
          "--after-bytes", "100"},
         nullptr},
        {"Negative", {"zpmInitEx", "--rc", "-50"}, nullptr},
        {"NoCall", {}, "fault add: the API function name is missing"},
        {"UnknownCall", {"zpmFrob", "--rc", "1"}, "fault add: zpmFrob is not an API function"},
        {"MissingRc", {"zpmBeginTxn"}, "fault add: --rc is required"},
        {"RcTooBig",
         {"zpmBeginTxn", "--rc", "40000"},
         "fault add: --rc must be a 16-bit signed number"},
        {"RcNotNumber",
         {"zpmBeginTxn", "--rc", "12x"},
         "fault add: --rc must be a 16-bit signed number"},
        {"NthZero",
         {"zpmBeginTxn", "--rc", "1", "--nth", "0"},
         "fault add: --nth must be 1 or more"},
        {"CountZero",
         {"zpmBeginTxn", "--rc", "1", "--count", "0"},
         "fault add: --count must be 1 or more"},
        {"ReasonNegative",
         {"zpmEndTxn", "--rc", "2302", "--reason", "-1"},
         "fault add: --reason must be a 16-bit unsigned number"},
        {"AfterBytesOnOtherCall",
         {"zpmEndTxn", "--rc", "1", "--after-bytes", "5"},
         "fault add: --after-bytes applies to zpmSendData and zpmGetData only"},
        {"ValueMissing", {"zpmBeginTxn", "--rc"}, "fault add: --rc needs a value"},
        {"UnknownOption",
         {"zpmBeginTxn", "--rc", "1", "--when", "now"},
         "fault add: unknown option --when"},
    };
    for (const RuleCase &c : cases) {
        vrx::FaultRule r;
        std::string err;
        bool ok = vrx::parseFaultRule(c.args, r, err);
        EXPECT_EQ(ok, c.err == nullptr) << c.label;
        // The message is compared for rejected rows only; for a valid rule the return value is
        // what counts.
        if (c.err) {
            EXPECT_EQ(err, c.err) << c.label;
        }
    }
    vrx::FaultRule r;
    std::string err;
    // Index 1 is the "Everything" row, which sets all options. A row inserted before it would make
    // the checks below look at another rule.
    ASSERT_TRUE(vrx::parseFaultRule(cases[1].args, r, err));
    EXPECT_EQ(r.func, "zpmSendData");
    EXPECT_EQ(r.rc, 157);
    EXPECT_EQ(r.nth, 3);
    EXPECT_EQ(r.count, 2);
    EXPECT_EQ(r.reason, 6);
    EXPECT_EQ(r.afterBytes, 100);
}

TEST_F(LibraryTest, RulesFireOnTheirCallsOnlyAndJournalKeepsNoPassword) {
    ASSERT_EQ(setUp(), 0);
    // The journal is switched on before the session opens, because the check below looks for the
    // zpmInitEx entry.
    admin({"--store", storeDir, "journal", "on"});
    // With --nth 2 and --count 2 the rule covers the second and third zpmBeginTxn, so the four
    // calls below answer 0, 2019, 2019 and 0. The zpmEndTxn in between is another function and
    // does not count.
    admin({"--store", storeDir, "fault", "add", "zpmBeginTxn", "--rc", "2019", "--nth", "2",
           "--count", "2"});
    dsUint32_t h = session();
    EXPECT_EQ(api.zpmBeginTxn(h), 0);
    dsUint16_t reason = 0;
    EXPECT_EQ(api.zpmEndTxn(h, ZPM_VOTE_ABORT, &reason), 0);
    EXPECT_EQ(api.zpmBeginTxn(h), 2019);
    EXPECT_EQ(api.zpmBeginTxn(h), 2019);
    EXPECT_EQ(api.zpmBeginTxn(h), 0);
    std::string journal = admin({"--store", storeDir, "journal"});
    // The entry says that a password was given, not which one; the last check makes sure the text
    // itself appears nowhere in the journal.
    EXPECT_NE(
        journal.find("zpmInitEx\tinVersion=5 outVersion=3 flags=3 node=NODE1 owner= password=set"),
        std::string::npos);
    EXPECT_NE(journal.find("zpmEndTxn\tvote=2 reason=0\t0"), std::string::npos);
    // A faulted call is journalled too, with the fault in its detail field and the same code as
    // its result.
    EXPECT_NE(journal.find("zpmBeginTxn\tfault=2019\t2019"), std::string::npos);
    EXPECT_EQ(journal.find(password), std::string::npos);
}

// The library reads the journal switch again only when the store changed:
// a switch made by another connection counts from the very next call.
TEST_F(LibraryTest, JournalSwitchCountsFromTheNextCall) {
    ASSERT_EQ(setUp(), 0);
    dsUint32_t h = session();
    optStruct o;
    // Made while the journal is still off, so this call must not show up later, although the
    // session is the same.
    EXPECT_EQ(api.zpmQuerySessOptions(h, &o), 0);
    admin({"--store", storeDir, "journal", "on"});
    EXPECT_EQ(api.zpmBeginTxn(h), 0);
    dsUint16_t reason = 0;
    EXPECT_EQ(api.zpmEndTxn(h, ZPM_VOTE_ABORT, &reason), 0);
    // Switching off stops new entries but keeps the old ones, so the listing below still shows the
    // transaction calls.
    admin({"--store", storeDir, "journal", "off"});
    ApiSessInfo info;
    std::memset(&info, 0, sizeof info);
    info.stVersion = ApiSessInfoVersion;
    EXPECT_EQ(api.zpmQuerySessInfo(h, &info), 0);
    std::string journal = admin({"--store", storeDir, "journal"});
    // The tabs on both sides match the function name as a whole field. The two absent names are
    // searched without tabs, so they may not occur in any form.
    EXPECT_NE(journal.find("\tzpmBeginTxn\t"), std::string::npos) << journal;
    EXPECT_NE(journal.find("\tzpmEndTxn\t"), std::string::npos) << journal;
    EXPECT_EQ(journal.find("zpmQuerySessOptions"), std::string::npos) << journal;
    EXPECT_EQ(journal.find("zpmQuerySessInfo"), std::string::npos) << journal;
}

}  // namespace
}  // namespace vrx_test
