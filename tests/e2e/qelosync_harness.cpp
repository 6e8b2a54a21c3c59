// Harness of the qelosync tests (see qelosync_harness.h).
#include "tests/e2e/qelosync_harness.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <regex>
#include <sstream>

#include "tests/support/Program.h"

namespace qsync {

namespace {

// lastPage looks for this heading in the output, so it must equal the program's text to the
// character; a difference would make lastPage return no entries.
const char kTitle[] = "Backup objects on the Vaultrix server - mark the objects to delete";

std::string sqlTool() {
    return dp::buildDir() + "/oracle_home/bin/sqlplus";
}

}  // namespace

// mktime puts an out-of-range day right: on the 3rd, five days ago gives day -2, which becomes the
// 28th when the month before has 30 days. tm_isdst is -1 so that mktime works out summer time for
// that day; today's flag could shift the hour when the clocks changed in between.
time_t dayAt(int daysAgo, int hour, int minute) {
    time_t now = time(nullptr);
    struct tm tm;
    localtime_r(&now, &tm);
    tm.tm_mday -= daysAgo;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = 0;
    tm.tm_isdst = -1;
    return mktime(&tm);
}

namespace {

std::string localText(time_t t, const char *format) {
    struct tm tm;
    localtime_r(&t, &tm);
    char buf[32];
    strftime(buf, sizeof buf, format, &tm);
    return buf;
}

}  // namespace

std::string dateText(time_t t) {
    return localText(t, "%m/%d/%Y");
}

std::string isoText(time_t t) {
    return localText(t, "%Y-%m-%d %H:%M:%S");
}

// Reads the rows after the last heading; output without one gives an empty page. The pattern has
// to fit the whole line, so lines without an item number drop out. It skips 32 characters after
// the bar and keeps the rest as the name, less a carriage return as a pseudo-terminal adds.
std::vector<Entry> lastPage(const std::string &out) {
    std::vector<Entry> page;
    const size_t at = out.rfind(kTitle);
    if (at == std::string::npos) return page;
    static const std::regex row(R"(^ ([x ]) +([0-9]+) \| .{32}(.*?)\r?$)");
    std::istringstream in(out.substr(at));
    std::string line;
    while (std::getline(in, line)) {
        std::smatch m;
        if (!std::regex_match(line, m, row)) continue;
        Entry e;
        e.marked = m[1] == "x";
        e.number = atoi(m[2].str().c_str());
        e.name = m[3];
        page.push_back(e);
    }
    return page;
}

SyncTest::SyncTest(int maxObjectsPerTxn) : server_(maxObjectsPerTxn) {}

void SyncTest::SetUp() {
    fixture_ = server_.dir() + "/catalog.db";
    tmp_ = server_.dir() + "/tmp";
    mkdir(tmp_.c_str(), 0700);
    server_.writeClientOptions(true);
    options(false);
    // A fatal failure here keeps the test body from running, but TearDown still runs, so
    // rman_.end() may follow a failed start.
    ASSERT_TRUE(rman_.start());
}

void SyncTest::TearDown() {
    rman_.end();
}

// The lines are gathered afresh at each call, so the owner, flags and extra lines of an earlier
// call must be passed again to stay in force.
void SyncTest::options(bool owner, const std::string &testFlags,
                       const std::vector<std::string> &extra) {
    std::vector<std::string> lines;
    if (!testFlags.empty()) lines.push_back("QELO_TEST_FLAGS " + testFlags);
    if (owner) lines.push_back("QELO_OWNER dba");
    lines.insert(lines.end(), extra.begin(), extra.end());
    server_.writeOptions(lines);
}

// Stores first and dates afterwards, by finding the object named "/" plus the piece. The first
// match is dated, so use a name once per test. A failed assertion returns from store() only; the
// calling test goes on.
void SyncTest::store(const std::string &piece, time_t inserted) {
    ASSERT_EQ(0, rman_.backupData(piece, 512, dp::pattern(512, 7)))
        << piece << ": " << rman_.text();
    for (const auto &o : server_.objects()) {
        if (o.ll != "/" + piece) continue;
        ASSERT_EQ(0, server_.store().setObjectDates(o.id, inserted).status);
        return;
    }
    ADD_FAILURE() << "not stored: " << piece;
}

std::vector<std::string> SyncTest::pieces() const {
    std::vector<std::string> v;
    for (const auto &o : server_.objects()) v.push_back(o.ll.substr(1));
    std::sort(v.begin(), v.end());
    return v;
}

void SyncTest::catalogUser(const std::string &name, const std::string &password,
                           const std::string &connect, bool instance) {
    std::string out;
    ASSERT_EQ(0, dp::run({sqlTool(), "--fixture", fixture_, "user", name, password, connect,
                          instance ? "instance" : "catalog"},
                         &out))
        << out;
}

void SyncTest::catalogPiece(const std::string &connect, const std::string &handle, time_t completed,
                            bool controlFile) {
    std::string out;
    ASSERT_EQ(0, dp::run({sqlTool(), "--fixture", fixture_, "piece",
                          controlFile ? "v$backup_piece" : "rc_backup_piece", connect,
                          isoText(completed), handle},
                         &out))
        << out;
}

std::map<std::string, std::string> SyncTest::environment(
    const std::map<std::string, std::string> &extra) const {
    std::map<std::string, std::string> env = {
        {"LD_LIBRARY_PATH", dp::buildDir() + "/lib"},
        {"ORACLE_HOME", dp::buildDir() + "/oracle_home"},
        {"SQLPLUS_STANDIN_CATALOG", fixture_},
        {"SQLPLUS_STANDIN_LOG", server_.dir() + "/sqlplus.log"},
        {"TMPDIR", tmp_},
        {"TERM", "xterm"},
    };
    // Values in extra replace the defaults of the same name, so a test can point ORACLE_HOME or
    // TMPDIR elsewhere.
    for (const auto &kv : extra) env[kv.first] = kv.second;
    return env;
}

Outcome SyncTest::qelosync(const std::vector<std::string> &args, const std::string &input,
                           const std::map<std::string, std::string> &env) {
    std::vector<std::string> argv = {dp::buildDir() + "/bin/qelosync"};
    argv.insert(argv.end(), args.begin(), args.end());
    return qelotest::runProgramWithInput(argv, input, environment(env));
}

bool SyncTest::startOnTerminal(qelotest::PtyProcess &p, const std::vector<std::string> &args,
                               unsigned short rows, unsigned short columns,
                               const std::map<std::string, std::string> &env) {
    std::vector<std::string> argv = {dp::buildDir() + "/bin/qelosync"};
    argv.insert(argv.end(), args.begin(), args.end());
    return p.exec(argv, environment(env), rows, columns);
}

// Parents come before children, since mkdir makes one level at a time. The home lies beside tmp_,
// not in it, so checks that tmp_ is empty stay valid. Call it once per test: a second symlink at
// the same path fails.
std::string SyncTest::oracleHome(const std::string &siteProfile) {
    const std::string home = server_.dir() + "/oracle_home";
    for (const char *d : {"", "/bin", "/sqlplus", "/sqlplus/admin"})
        mkdir((home + d).c_str(), 0700);
    EXPECT_EQ(0, symlink(sqlTool().c_str(), (home + "/bin/sqlplus").c_str()));
    dp::writeFile(home + "/sqlplus/admin/glogin.sql", siteProfile);
    return home;
}

std::string SyncTest::toolLog() const {
    return dp::readFile(server_.dir() + "/sqlplus.log");
}

}  // namespace qsync
