// Sessions and object set-up: copies 2 to 4 and their management classes,
// the password file in prompt mode, the statistics sent to the server's
// activity log, and the database size sent with the filespace update.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "agents/oracle/common/orcObj.h"
#include "tests/e2e/datapath_harness.h"

namespace {

// Adds nothing to the channel fixture but a suite name of its own. A test prepares the server and
// the environment, calls start() with its options, and drives pieces through rman_. It then checks
// three places: the message text rman_ reports, the objects and logs on server_, and the data read
// back. Server-side set-up comes before start(), so the session sees it.
class Session : public dp::ChannelTest {};

// rc decides which of the last two fields is used: 0 needs mc, and a failure needs text. The
// unused one is null and must not be read.
struct CopyCase {
    const char *label;
    // Also seeds the data pattern, so the copies differ in content.
    uint32_t copy;
    int rc;
    const char *mc;    // class of the committed object
    const char *text;  // part of sbterror's text on failure
};

TEST_F(Session, CopiesTwoToFourUseTheirClasses) {
    // GOLD and SILVER exist before the session starts. NOSUCH is never added, copy 1 has no option
    // and falls to STANDARD, and copy 5 has no option to name a class.
    server_.addClass("GOLD", 0x10);
    server_.addClass("SILVER", 0x10);
    start(true, {"QELO_MGMT_CLASS_2 GOLD", "QELO_MGMT_CLASS_3 SILVER", "QELO_MGMT_CLASS_4 NOSUCH"});
    const CopyCase cases[] = {
        {"copy1_default_class", 1, 0, "STANDARD", nullptr},
        {"copy2", 2, 0, "GOLD", nullptr},
        {"copy3", 3, 0, "SILVER", nullptr},
        {"copy4_unknown_class", 4, -1, nullptr, "No object on the server matches"},
        {"copy5", 5, -1, nullptr, "KWU2511"},
    };
    for (const auto &c : cases) {
        std::string name = c.label;
        // Kept so that a failing case can show that the log grew.
        std::string act = server_.actlog();
        int rc = rman_.backupData(name, 4096, dp::pattern(4096, c.copy), c.copy);
        EXPECT_EQ(rc, c.rc) << c.label << ": " << rman_.text();
        const auto *o = find("/" + name);
        if (c.rc == 0) {
            ASSERT_NE(o, nullptr) << c.label;
            // The class the object was bound to, as the piece query reports it.
            sbtItem_t *a = nullptr;
            ASSERT_EQ(rman_.info({name}, &a), 0) << c.label << ": " << rman_.text();
            // The type is checked before the value is read as a string, since the answer's items
            // are told apart only by their type.
            ASSERT_EQ(a[7].type, (uint64_t)SBTBFINFO_MGMTCLASS) << c.label;
            EXPECT_STREQ(static_cast<char *>(a[7].value), c.mc) << c.label;
        } else {
            // Both failing cases give 7501, so the text has to tell an unknown class from a
            // refused copy number.
            EXPECT_EQ(rman_.code(), 7501u) << c.label;
            EXPECT_NE(rman_.text().find(c.text), std::string::npos)
                << c.label << ": " << rman_.text();
            EXPECT_EQ(o, nullptr) << c.label;
            EXPECT_GT(server_.actlog().size(), act.size()) << c.label << ": no activity-log entry";
            // The failed piece is closed before the next case opens one.
            rman_.close();
        }
    }
}

// Copy 2 is asked for without QELO_MGMT_CLASS_2. The backup must be refused at the open, not
// quietly bound to the default class.
TEST_F(Session, CopyWithoutAClassIsRefused) {
    start(true);
    EXPECT_EQ(rman_.backup("noclass", 4096, 0, 2), -1);
    EXPECT_EQ(rman_.code(), 7501u);
    EXPECT_NE(rman_.text().find("management class"), std::string::npos) << rman_.text();
    rman_.close();
    EXPECT_EQ(find("/noclass"), nullptr);
}

// The activity-log line that carries a message identifier.
std::string lineOf(const std::string &log, const std::string &id) {
    // Finds the first line with the identifier, so a test that writes the same message twice sees
    // the earlier one.
    size_t at = log.find(id);
    if (at == std::string::npos) return "";
    size_t from = log.rfind('\n', at);
    size_t to = log.find('\n', at);
    // In "a\nID x\nb" the identifier is at 2, from is 1 and to is 6, so 6 - 1 - 1 = 4 characters
    // from 2 give "ID x". On the first line from is npos; the unsigned subtraction then wraps
    // round to exactly to, which is the right length.
    return log.substr(from == std::string::npos ? 0 : from + 1,
                      to == std::string::npos ? std::string::npos : to - from - 1);
}

// The search resumes one character after each hit, so overlapping matches count too: "aa" occurs
// twice in "aaa".
int count(const std::string &text, const std::string &what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST_F(Session, StatisticsGoToTheActivityLog) {
    start(true);
    // Five blocks make 20480 bytes, the number looked for in the messages below.
    auto data = dp::pattern(5 * 4096, 3);
    ASSERT_EQ(rman_.backupData("stats", 4096, data), 0) << rman_.text();
    std::string act = server_.actlog();
    std::string short1 = lineOf(act, "KWU2535I");
    EXPECT_NE(short1.find("QEL for Oracle: ("), std::string::npos) << short1;
    EXPECT_NE(short1.find("/dpfs//stats"), std::string::npos) << short1;
    EXPECT_EQ(count(short1, "20480"), 1) << short1;
    // An unreduced piece closed at once: sizes all the byte count, ratios
    // 0.00%, neither deduplicated nor compressed nor LAN-free, one second.
    std::string long1 = lineOf(act, "KWU2526I");
    EXPECT_NE(long1.find("/dpfs//stats"), std::string::npos) << long1;
    EXPECT_NE(long1.find("\"DPDB\""), std::string::npos) << long1;
    EXPECT_EQ(count(long1, "20480"), 4) << long1;
    EXPECT_EQ(count(long1, "0.00%"), 3) << long1;
    // "None" contains "No" and is counted with it: four hits less one "None" leave the three real
    // "No" answers.
    EXPECT_EQ(count(long1, "No") - count(long1, "None"), 3) << long1;
    EXPECT_EQ(count(long1, "None"), 1) << long1;
    EXPECT_NE(long1.find("00:00:01"), std::string::npos) << long1;
    // The rate for one second: 20480 / 1024 = 20.00.
    EXPECT_NE(long1.find("20.00"), std::string::npos) << long1;

    std::vector<unsigned char> back;
    ASSERT_EQ(rman_.restoreData("stats", 4096, &back), 0) << rman_.text();
    // The log is fetched again, because the earlier copy was taken before the restore wrote its
    // lines.
    act = server_.actlog();
    std::string short2 = lineOf(act, "KWU2536I");
    EXPECT_NE(short2.find("/dpfs//stats"), std::string::npos) << short2;
    EXPECT_EQ(count(short2, "20480"), 1) << short2;
    std::string long2 = lineOf(act, "KWU2527I");
    EXPECT_NE(long2.find("/dpfs//stats"), std::string::npos) << long2;
    EXPECT_EQ(count(long2, "20480"), 1) << long2;
    EXPECT_NE(long2.find("20.00"), std::string::npos) << long2;
}

TEST_F(Session, DatabaseSizeTravelsWithTheFilespace) {
    setenv("ORACLE_HOME", (dp::buildDir() + "/oracle_home").c_str(), 1);
    setenv("SQLPLUS_STANDIN_SIZE", "77.5", 1);
    setenv("SQLPLUS_STANDIN_MODE", "answer", 1);
    start(true);
    auto data = dp::pattern(3 * 4096, 4);
    ASSERT_EQ(rman_.backupData("sized", 4096, data), 0) << rman_.text();
    // Starting at -1 keeps a value that was never filled in from passing for a real 0.
    long long occupancy = -1, dbSize = -1;
    ASSERT_TRUE(server_.filespace("/dpfs", &occupancy, &dbSize));
    EXPECT_EQ(occupancy, 3 * 4096) << "the piece's bytes, not the filespace total";
    // The half megabyte is dropped: 77.5 becomes 77 * 1048576 = 80740352 bytes.
    EXPECT_EQ(dbSize, 77LL * 1048576);
    // A tool that fails gives a size of 0 and the backup still goes through.
    setenv("SQLPLUS_STANDIN_MODE", "fail", 1);
    ASSERT_EQ(rman_.backupData("unsized", 4096, data), 0) << rman_.text();
    ASSERT_TRUE(server_.filespace("/dpfs", &occupancy, &dbSize));
    // The 0 replaces the 80740352 stored by the first backup.
    EXPECT_EQ(dbSize, 0);
}

TEST_F(Session, PasswordFileInPromptMode) {
    if (geteuid() != 0) GTEST_SKIP() << "the password file is the super-user's";
    server_.writeClientOptions(false);
    // The password is set before start(), because the session needs the file when it opens.
    ASSERT_EQ(0, server_.setPassword(false, "dp-Pw-2"));
    start(false, {"QELO_NODE DPNODE", "QELO_OWNER dba", "QELO_PSWDPATH " + server_.dir()});
    auto data = dp::pattern(4096, 5);
    EXPECT_EQ(rman_.backupData("prompted", 4096, data), 0) << rman_.text();
    EXPECT_NE(find("/prompted"), nullptr);
}

// No password file has to be made, as the directory named does not exist, so this test needs no
// super-user.
TEST_F(Session, MissingPasswordFileIsReported) {
    start(false,
          {"QELO_NODE DPNODE", "QELO_OWNER dba", "QELO_PSWDPATH " + server_.dir() + "/none"});
    EXPECT_EQ(rman_.backup("nopw", 4096), -1);
    EXPECT_EQ(rman_.code(), 7501u);
    EXPECT_NE(rman_.text().find("KWU2519"), std::string::npos) << rman_.text();
    // The log says which file and why, beside the message.
    const std::string log = dp::readFile(server_.errorLog());
    size_t at = log.find("KWU2519");
    ASSERT_NE(at, std::string::npos) << log;
    // The search begins at the message found above, so the detail must come after it in the log.
    EXPECT_NE(log.find(" ==> KWU2655E The file " + server_.dir() +
                           "/none/QELO.DPNODE cannot be "
                           "read: No such file or directory",
                       at),
              std::string::npos)
        << log;
    rman_.close();
}

// The elapsed time's hours went through eight bits (undefined from 256 on)
// and its text holds two digits: a piece open for 300 hours shows the
// longest time the text holds, not a wrapped one.
TEST_F(Session, ElapsedHoursBeyondEightBitsAreClamped) {
    start(true);
    // The order matters: the backup pass creates the piece "long" that the restore pass reads.
    for (bool backup : {true, false}) {
        SCOPED_TRACE(backup ? "backup" : "restore");
        auto data = dp::pattern(4096, 7);
        std::vector<unsigned char> block(4096);
        if (backup) {
            ASSERT_EQ(rman_.backup("long", 4096), 0) << rman_.text();
            ASSERT_EQ(rman_.write(data.data()), 0) << rman_.text();
        } else {
            ASSERT_EQ(rman_.restore("long", 4096), 0) << rman_.text();
            ASSERT_EQ(rman_.read(block.data()), 0) << rman_.text();
        }
        // Moves the start back by 1080061 seconds, which is 300 hours, one minute and one second.
        // This has to happen while the piece is open, since the close works out the elapsed time.
        // Hours cut to eight bits would show as 300 - 256 = 44.
        static_cast<orcObj_t *>(rman_.ctx())->startTime -= 300 * 3600 + 61;
        // Only text added after this point is searched, so the restore pass cannot match the
        // backup's line.
        const size_t before = server_.actlog().size();
        ASSERT_EQ(rman_.close(), 0) << rman_.text();
        const std::string act = server_.actlog().substr(before);
        // The two messages word the time differently, so each pass looks for its own phrase.
        EXPECT_NE(act.find(backup ? "elapsed time 99:59:59;" : "bytes in 99:59:59,"),
                  std::string::npos)
            << act;
    }
}

TEST_F(Session, PasswordFileIsReadThroughALink) {
    if (geteuid() != 0) GTEST_SKIP() << "the password file is the super-user's";
    server_.writeClientOptions(false);
    ASSERT_EQ(0, server_.setPassword(false, "dp-Pw-4"));
    const std::string linked = server_.dir() + "/linked";
    ASSERT_EQ(mkdir(linked.c_str(), 0700), 0);
    // The link has the file name the session looks for and points to the real file. The options
    // name only the linked directory, so the password can be reached through the link alone.
    ASSERT_EQ(symlink((server_.dir() + "/QELO.DPNODE").c_str(), (linked + "/QELO.DPNODE").c_str()),
              0);
    start(false, {"QELO_NODE DPNODE", "QELO_OWNER dba", "QELO_PSWDPATH " + linked});
    auto data = dp::pattern(4096, 6);
    EXPECT_EQ(rman_.backupData("linked", 4096, data), 0) << rman_.text();
    EXPECT_NE(find("/linked"), nullptr);
}

TEST_F(Session, PasswordFileOthersMayWriteIsRefused) {
    if (geteuid() != 0) GTEST_SKIP() << "the password file is the super-user's";
    server_.writeClientOptions(false);
    ASSERT_EQ(0, server_.setPassword(false, "dp-Pw-5"));
    const std::string path = server_.dir() + "/QELO.DPNODE";
    // Mode 0662 gives write permission to the group and to others. It is set after setPassword,
    // which has to create the file first.
    ASSERT_EQ(chmod(path.c_str(), 0662), 0);
    start(false, {"QELO_NODE DPNODE", "QELO_OWNER dba", "QELO_PSWDPATH " + server_.dir()});
    EXPECT_EQ(rman_.backup("loose", 4096), -1);
    EXPECT_NE(rman_.text().find("KWU2519"), std::string::npos) << rman_.text();
    // The log must name the file and its mode, as the caller's message carries only the general
    // identifier.
    EXPECT_NE(dp::readFile(server_.errorLog())
                  .find(" ==> KWU2653E The file " + path +
                        " can be written by users other than its owner (mode 0662)"),
              std::string::npos)
        << dp::readFile(server_.errorLog());
    rman_.close();
}

TEST_F(Session, WrongPasswordIsRefusedByTheServer) {
    if (geteuid() != 0) GTEST_SKIP() << "the password file is the super-user's";
    // The server's password changes behind the password file's back.
    server_.writeClientOptions(false);
    ASSERT_EQ(0, server_.setPassword(false, "dp-Pw-3"));
    ASSERT_EQ(0, server_.store().setNodePassword(dp::Server::node(), "other").status);
    start(false, {"QELO_NODE DPNODE", "QELO_OWNER dba", "QELO_PSWDPATH " + server_.dir()});
    EXPECT_EQ(rman_.backup("badpw", 4096), -1);
    EXPECT_EQ(rman_.code(), 7501u);
    EXPECT_NE(rman_.text().find("Authentication failure"), std::string::npos) << rman_.text();
    rman_.close();
}

}  // namespace

namespace {

struct FlagCase {
    const char *label;
    // Chosen against the buffer of four blocks set in the test's options.
    size_t blocks;
};

// Checks that collecting blocks before sending changes nothing in the piece. The object's size,
// the log copies of what was sent and received, and the restored data must all equal the original.
TEST_F(Session, TestFlagsKeepThePieceWhole) {
    setenv("ORACLE_HOME", (dp::buildDir() + "/oracle_home").c_str(), 1);
    // The tool would answer 5 if asked, which makes the 0 expected at the end proof that it was
    // not used.
    setenv("SQLPLUS_STANDIN_SIZE", "5", 1);
    setenv("SQLPLUS_STANDIN_MODE", "answer", 1);
    start(true, {"QELO_TEST_FLAGS BUFFERORACLEDATA:4 ORACLEDATA ORACLEDELAY:1 ORCPROTECTSIZE"});
    // Six blocks fill the buffer once and leave two for the close, four fill it exactly and leave
    // none, and one never fills it.
    const FlagCase cases[] = {
        {"buffered_full_and_partial", 6},
        {"buffered_exactly_one_buffer", 4},
        {"buffered_less_than_one", 1},
    };
    // A new seed for each case, so data from another case cannot compare equal by chance.
    uint32_t seed = 40;
    for (const auto &c : cases) {
        std::string name = c.label;
        auto data = dp::pattern(c.blocks * 4096, seed++);
        ASSERT_EQ(rman_.backupData(name, 4096, data), 0) << c.label << ": " << rman_.text();
        const auto *o = find("/" + name);
        ASSERT_NE(o, nullptr) << c.label;
        EXPECT_EQ(o->bytes, (long long)data.size()) << c.label;
        // The copy of what was sent.
        std::string sent = dp::readFile(server_.dir() + "/log/" + name + ".SEND");
        EXPECT_TRUE(sent == std::string(data.begin(), data.end()))
            << c.label << ": " << sent.size();
        std::vector<unsigned char> back;
        ASSERT_EQ(rman_.restoreData(name, 4096, &back), 0) << c.label << ": " << rman_.text();
        EXPECT_TRUE(back == data) << c.label;
        std::string got = dp::readFile(server_.dir() + "/log/" + name + ".GET");
        EXPECT_TRUE(got == std::string(data.begin(), data.end())) << c.label << ": " << got.size();
    }
    // With ORCPROTECTSIZE the database is not measured.
    long long occupancy = -1, dbSize = -1;
    ASSERT_TRUE(server_.filespace("/dpfs", &occupancy, &dbSize));
    EXPECT_EQ(dbSize, 0);
}

}  // namespace

namespace {

TEST_F(Session, FailedSendOfCollectedBlocksFailsTheClose) {
    start(true, {"QELO_TEST_FLAGS BUFFERORACLEDATA:4"});
    auto data = dp::pattern(6 * 4096, 50);
    // The second send is the one the close makes with the last two blocks.
    server_.fault("zpmSendData", 2019, 2);
    ASSERT_EQ(rman_.backup("flushed", 4096), 0) << rman_.text();
    // All six writes succeed, as the last two blocks are only collected. The close is therefore
    // the first call that can report the loss.
    for (int b = 0; b < 6; ++b) ASSERT_EQ(rman_.write(data.data() + b * 4096), 0) << b;
    EXPECT_EQ(rman_.close(), -1);
    EXPECT_EQ(rman_.code(), 7501u);
    EXPECT_NE(rman_.text().find("could not be read"), std::string::npos) << rman_.text();
    EXPECT_EQ(find("/flushed"), nullptr);
}

}  // namespace

namespace {

// The object send's set-up makes a class list of its own before it
// registers the filespace, on every road it takes.
TEST_F(Session, SendSetUpKeepsItsClassList) {
    std::string trace = server_.dir() + "/log/prepsend.trc";
    // The trace must include the linked-list calls, because the order checked below is read from
    // its text.
    start(true, {"QELO_TRACE_FILE " + trace, "QELO_TRACE_FLAGS ORCLEVEL1 ORCLEVEL2 LINKEDLIST"});
    ASSERT_EQ(rman_.backupData("listed", 4096, dp::pattern(4096, 51)), 0) << rman_.text();
    // Armed after the first backup, so "listed" takes the successful road and "unlisted" the
    // failing one.
    server_.fault("zpmBeginTxn", 2019, 1);
    EXPECT_EQ(rman_.backup("unlisted", 4096), -1);
    // The channel is ended before the trace file is read.
    rman_.end();
    std::string t = dp::readFile(trace);
    size_t at = 0;
    for (int road = 0; road < 2; ++road) {
        size_t enter = t.find("qeloPrepSend(): Enter", at);
        ASSERT_NE(enter, std::string::npos) << road;
        // If no class list was made, this is npos, the largest value, and the comparison below
        // fails as it should.
        size_t made = t.find("Enter CLinkedList::CLinkedList()", enter);
        EXPECT_LT(made, t.find("qeloRegFS(): filespace", enter)) << road;
        // Steps past this entry so that the next round finds the following call and not the same
        // one.
        at = enter + 1;
    }
}

}  // namespace
