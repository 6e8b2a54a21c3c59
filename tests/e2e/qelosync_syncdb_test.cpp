// qelosync SYNCdb against the stand-in SQL tool, answers piped in: the
// server objects that no catalogue (or control file) knows are offered and
// nothing else, for one and three logins and in control-file mode, also a
// piece named like the tool's own answers and a piece the server dates a
// day later than the database; every way a catalogue can fail to answer
// offers nothing and the error log says why; logins and temporary paths
// are quoted for the tool or refused; the script and spool files stay
// private and go away, also when a signal ends the run while the tool
// runs; the session ends once.
#include <gtest/gtest.h>
#include <signal.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/e2e/qelosync_harness.h"
#include "tests/support/BuildTree.h"
#include "tests/support/DirectoryTree.h"
#include "tests/support/Files.h"

namespace {

using qsync::dateText;
using qsync::dayAt;

const char kTitle[] = "Backup objects on the Vaultrix server - mark the objects to delete";
// 205 characters, well past the 80 of SQL*Plus's default line. If the spool broke the handle over
// several lines, it would match no object and a known piece would be offered for deletion.
const std::string kLong = "long-" + std::string(200, 'L');

// SetUp stores eleven objects. RCAT1 knows five of them, RCAT2 and RCAT3 one each, and the control
// file of ORCL two, one of which RCAT1 knows too. "old" lies outside the range, and the two
// orphans are known nowhere. The expected lists follow from this, so a change to the objects or
// catalogues must be carried into them and into all().
class SyncDb : public qsync::SyncTest {
protected:
    void SetUp() override {
        qsync::SyncTest::SetUp();
        const time_t stored = dayAt(3, 12, 0), completed = dayAt(3, 12, 5);
        for (const char *p : {"cat1 a", "cat1 b", "cat2 c", "cat3 d", "cf e", "orphan 1",
                              "orphan 2", "piece, with blanks", "old"})
            store(p, std::string(p) == "old" ? dayAt(20, 12, 0) : stored);
        store(kLong, stored);
        // Stored late on the range's last day, completed after midnight.
        store("late", dayAt(2, 23, 50));

        catalogUser("rman1", "pw1", "RCAT1");
        catalogUser("rman2", "pw2", "RCAT2");
        catalogUser("rman3", "pw3", "RCAT3");
        catalogUser("sys", "syspw", "ORCL", true);
        for (const char *p : {"cat1 a", "cat1 b", "piece, with blanks"})
            catalogPiece("RCAT1", p, completed);
        catalogPiece("RCAT1", kLong, completed);
        // Completed on the day after the range ends, though stored on its last day. A catalogue
        // query that stopped at the end date would miss it, and a known piece would be offered.
        catalogPiece("RCAT1", "late", dayAt(1, 0, 10));
        catalogPiece("RCAT2", "cat2 c", completed);
        catalogPiece("RCAT3", "cat3 d", completed);
        catalogPiece("ORCL", "cf e", completed, true);
        catalogPiece("ORCL", "cat1 a", completed, true);
    }
    // The date range: five days ago to two days ago.
    static std::string range() {
        // Answers the two date prompts. Both days count in full, so "late", stored at 23:50 two
        // days ago, is inside, while "old", at twenty days ago, is outside.
        return dateText(dayAt(5, 12, 0)) + "\n" + dateText(dayAt(2, 12, 0)) + "\n";
    }
    static std::string login(const std::string &user, const std::string &pw,
                             const std::string &connect) {
        return user + "\n" + pw + "\n" + connect + "\n";
    }
    // The handles on the first page of the pick list, sorted.
    static std::vector<std::string> offered(const std::string &out) {
        // Later pages show marks or what is left after a deletion, so the output is cut before the
        // second heading and lastPage then finds the first. Just one page is read: a list that ran
        // over it would come back short. Names lose the seven characters of "/dpfs//".
        std::vector<std::string> v;
        const size_t first = out.find(kTitle);
        if (first == std::string::npos) return v;
        const size_t second = out.find(kTitle, first + 1);
        for (const auto &e :
             qsync::lastPage(out.substr(0, second == std::string::npos ? out.size() : second)))
            v.push_back(e.name.substr(std::string("/dpfs//").size()));
        std::sort(v.begin(), v.end());
        return v;
    }
    static std::vector<std::string> sorted(std::vector<std::string> v) {
        std::sort(v.begin(), v.end());
        return v;
    }
    std::vector<std::string> all() const {
        return sorted({"cat1 a", "cat1 b", "cat2 c", "cat3 d", "cf e", "orphan 1", "orphan 2",
                       "piece, with blanks", "old", kLong, "late"});
    }
    std::vector<std::string> without(const std::vector<std::string> &gone) const {
        std::vector<std::string> v;
        for (const auto &p : all())
            if (std::find(gone.begin(), gone.end(), p) == gone.end()) v.push_back(p);
        return v;
    }
};

TEST_F(SyncDb, OneCatalogue) {
    // "+" marks the objects, O asks for the deletion, Y confirms it and Q leaves the list. The
    // command's 300 shows as 44 (300 - 256), as an exit status keeps eight bits.
    qsync::Outcome r =
        qelosync({"SYNCdb"}, range() + login("rman1", "pw1", "RCAT1") + "+\nO\nY\nQ\n");
    EXPECT_EQ(44, r.status) << r.out;
    // Eleven objects less "old" and the five that RCAT1 knows leave five.
    const std::vector<std::string> expected =
        sorted({"cat2 c", "cat3 d", "cf e", "orphan 1", "orphan 2"});
    EXPECT_EQ(expected, offered(r.out)) << r.out;
    EXPECT_EQ(without(expected), pieces());
    EXPECT_EQ(1u, qsync::count(r.out, "Enter the user name of RMAN recovery catalog 1: "));
}

TEST_F(SyncDb, ThreeCataloguesTogether) {
    qsync::Outcome r =
        qelosync({"SYNC", "-NUMCAT=3"}, range() + login("rman1", "pw1", "RCAT1") +
                                            login("rman2", "pw2", "RCAT2") +
                                            login("rman3", "pw3", "RCAT3") + "+\nO\nY\nQ\n");
    EXPECT_EQ(44, r.status) << r.out;
    const std::vector<std::string> expected = sorted({"cf e", "orphan 1", "orphan 2"});
    EXPECT_EQ(expected, offered(r.out)) << r.out;
    EXPECT_EQ(without(expected), pieces());
    for (const char *prompt : {"catalog 1: ", "catalog 2: ", "catalog 3: "})
        EXPECT_EQ(
            1u, qsync::count(r.out, std::string("Enter the user name of RMAN recovery ") + prompt));
    // One script name for every login, one spool each, all gone afterwards.
    const std::string log = toolLog();
    EXPECT_EQ(3u, qsync::count(log, "arg=-L\n"));
    for (const char *spool : {"/SQLO_1.out\n", "/SQLO_2.out\n", "/SQLO_3.out\n"})
        EXPECT_EQ(1u, qsync::count(log, spool)) << log;
    EXPECT_EQ(3u, qsync::count(log, "script=0600 dir=0700\n")) << log;
    EXPECT_EQ(0u, qsync::count(log, "<=")) << "the catalogue is not bounded above";
    EXPECT_EQ(3u, qsync::count(log, "set linesize 1024\n"));
    EXPECT_TRUE(qelotest::listDirectory(tmpDir()).empty());
}

TEST_F(SyncDb, ControlFiles) {
    qsync::Outcome r = qelosync({"SYNC", "-NOCAT", "-NUMORCINST=1"},
                                range() + login("sys", "syspw", "ORCL") + "+\nO\nY\nQ\n");
    EXPECT_EQ(44, r.status) << r.out;
    // The control file knows "cat1 a" and "cf e" alone, so eight of the ten objects in the range
    // are offered, also those that RCAT1 has on record.
    const std::vector<std::string> expected =
        sorted({"cat1 b", "cat2 c", "cat3 d", "orphan 1", "orphan 2", "piece, with blanks", kLong,
                "late"});
    EXPECT_EQ(expected, offered(r.out)) << r.out;
    EXPECT_EQ(without(expected), pieces());
    EXPECT_EQ(1u, qsync::count(r.out, "Enter the user name of database instance 1: "));
    EXPECT_EQ(1u, qsync::count(toolLog(), "from v$backup_piece;"));
}

// A catalogue that gives no full answer must not look like one that knows no pieces, or the whole
// range would be offered. The cases include a failing status, an error behind status 0 and an
// answer without its end; with three logins, one failure discards the answers of the others as
// well.
TEST_F(SyncDb, CatalogueThatDoesNotAnswerOffersNothing) {
    const struct Case {
        const char *label;
        std::vector<std::string> args;
        std::string logins;
        std::map<std::string, std::string> env;
    } cases[] = {
        {"login refused",
         {"SYNC"},
         login("rman1", "pw1", "RCAT1"),
         {{"SQLPLUS_STANDIN_MODE", "refuse"}}},
        {"wrong password", {"SYNC"}, login("rman1", "nope", "RCAT1"), {}},
        {"query fails",
         {"SYNC"},
         login("rman1", "pw1", "RCAT1"),
         {{"SQLPLUS_STANDIN_MODE", "queryfail"}}},
        {"error in the spool, status 0",
         {"SYNC"},
         login("rman1", "pw1", "RCAT1"),
         {{"SQLPLUS_STANDIN_MODE", "errorinspool"}}},
        {"failure status",
         {"SYNC"},
         login("rman1", "pw1", "RCAT1"),
         {{"SQLPLUS_STANDIN_MODE", "exitfail"}}},
        {"answer cut short",
         {"SYNC"},
         login("rman1", "pw1", "RCAT1"),
         {{"SQLPLUS_STANDIN_MODE", "noend"}}},
        {"a catalogue owner has no control file",
         {"SYNC", "-NOCAT"},
         login("rman1", "pw1", "RCAT1"),
         {}},
        {"the second of three logins fails",
         {"SYNC", "-NUMCAT=3"},
         login("rman1", "pw1", "RCAT1") + login("rman2", "nope", "RCAT2") +
             login("rman3", "pw3", "RCAT3"),
         {}},
        {"no tool in ORACLE_HOME",
         {"SYNC"},
         login("rman1", "pw1", "RCAT1"),
         {{"ORACLE_HOME", "/nonexistent"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // The answers go on to mark, delete and confirm, so a pick list shown by mistake would
        // cost objects, and the comparison with all() would notice.
        qsync::Outcome r = qelosync(c.args, range() + c.logins + "+\nO\nY\nQ\n", c.env);
        EXPECT_EQ(255, r.status) << r.out;
        EXPECT_EQ(0u, qsync::count(r.out, kTitle)) << r.out;
        EXPECT_EQ(1u, qsync::count(r.out, "KWU2533E")) << r.out;
        EXPECT_EQ(all(), pieces());
        EXPECT_TRUE(qelotest::listDirectory(tmpDir()).empty());
    }
}

TEST_F(SyncDb, TheErrorLogNamesTheToolThatRanOrWhyNoneDid) {
    const std::string tool = dp::buildDir() + "/oracle_home/bin/sqlplus";
    // The second case needs a machine without sqlplus in /usr/bin and /bin; an empty ORACLE_HOME
    // counts as not set. The third case reaches the tool, so its message names the path and the
    // exit status.
    const struct Case {
        const char *label;
        std::string password;
        std::map<std::string, std::string> env;
        std::string logged;
    } cases[] = {
        {"no tool in ORACLE_HOME",
         "pw1",
         {{"ORACLE_HOME", "/nonexistent"}},
         "KWU2683E SQL*Plus was not found: ORACLE_HOME is /nonexistent,"},
        {"none on the search path",
         "pw1",
         {{"ORACLE_HOME", ""}, {"PATH", "/usr/bin:/bin"}},
         "KWU2684E SQL*Plus was not found: ORACLE_HOME is not set"},
        {"login refused",
         "nope",
         {},
         "KWU2685E The catalog query ran " + tool + ", which ended with exit status 1."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const long from = qelotest::fileSize(server_.errorLog());
        qsync::Outcome r = qelosync({"SYNC"}, range() + login("rman1", c.password, "RCAT1"), c.env);
        EXPECT_EQ(255, r.status) << r.out;
        EXPECT_EQ(1u, qsync::count(r.out, "KWU2533E")) << r.out;
        const std::string log =
            qelotest::joinLines(qelotest::readLinesFrom(server_.errorLog(), from));
        EXPECT_EQ(1u, qsync::count(log, c.logged)) << log;
    }
}

TEST_F(SyncDb, APieceNamedLikeTheToolsAnswerIsNotOffered) {
    // A site profile turns feedback off: the tool then writes no answer to
    // the date-format statement, and the first handle reads like one.
    store("Session altered.", dayAt(3, 12, 0));
    catalogUser("rman4", "pw4", "RCAT4");
    catalogPiece("RCAT4", "Session altered.", dayAt(3, 12, 5));
    catalogPiece("RCAT4", "orphan 1", dayAt(3, 12, 5));
    qsync::Outcome r = qelosync({"SYNC"}, range() + login("rman4", "pw4", "RCAT4") + "Q\n",
                                {{"ORACLE_HOME", oracleHome("set feedback off\n")}});
    EXPECT_EQ(44, r.status) << r.out;
    // RCAT4 knows two pieces. Had the first line been skipped as an answer of the tool, "Session
    // altered." would appear among the offered names, and all() does not contain it. That "orphan
    // 1" is absent shows that the second handle is read too.
    EXPECT_EQ(without({"old", "orphan 1"}), offered(r.out)) << r.out;
    // Shows that the profile was really read; otherwise the test could pass with feedback still
    // on.
    EXPECT_EQ(1u, qsync::count(toolLog(), "site profile\n"));
}

TEST_F(SyncDb, PieceTheServerDatesADayLaterIsNotOffered) {
    // Completed at 22:30 the day before the range by the database's clock,
    // stored at 02:30 on the range's first day by the server's, four hours
    // ahead.
    store("ahead", dayAt(5, 2, 30));
    // The range starts five days ago, and this completion lies 90 minutes before that day begins.
    // A catalogue query that started at the range's first day would miss it, so the query has to
    // reach back further than the range.
    catalogPiece("RCAT1", "ahead", dayAt(6, 22, 30));
    qsync::Outcome r = qelosync({"SYNC"}, range() + login("rman1", "pw1", "RCAT1") + "Q\n");
    EXPECT_EQ(44, r.status) << r.out;
    EXPECT_EQ(sorted({"cat2 c", "cat3 d", "cf e", "orphan 1", "orphan 2"}), offered(r.out));
}

TEST_F(SyncDb, LoginsAndTemporaryPathsAreQuotedForTheToolOrRefused) {
    catalogUser("rmanq", "p/w@x y", "RCAT1");
    // The accepted cases must offer the same five objects as a plain login, since rmanq opens
    // RCAT1 too; the refused ones must stop before the tool runs. 2531 & 0xff is 227.
    const struct Case {
        const char *label;
        std::string user, password;
        std::string tmpdir;  // below the test's temporary directory; empty: that one
        int status;
        const char *message;  // on the screen; null: the pick list shows
    } cases[] = {
        {"a password with a slash, an at sign and a blank", "rmanq", "p/w@x y", "", 44, nullptr},
        {"a temporary directory with a blank", "rman1", "pw1", "with blank", 44, nullptr},
        {"a temporary directory with an ampersand", "rman1", "pw1", "a&b", 44, nullptr},
        {"a password with a double quote", "rman1", "p\"w", "", 255, "KWU2680E"},
        {"a user name with a slash", "rman1/pw1", "pw1", "", 255, "KWU2681E"},
        {"a user name with a blank", "rman 1", "pw1", "", 255, "KWU2681E"},
        {"a temporary directory with a double quote", "rman1", "pw1", "q\"uote", 2531 & 0xff,
         "KWU2682E"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const std::string tmp = c.tmpdir.empty() ? tmpDir() : tmpDir() + "/" + c.tmpdir;
        mkdir(tmp.c_str(), 0700);
        // The journal grows from case to case, so a refusal is shown by a count of runs that stays
        // the same.
        const size_t runs = qsync::count(toolLog(), "argc=");
        qsync::Outcome r = qelosync({"SYNC"}, range() + login(c.user, c.password, "RCAT1") + "Q\n",
                                    {{"TMPDIR", tmp}});
        EXPECT_EQ(c.status, r.status) << r.out;
        if (c.message) {
            EXPECT_EQ(1u, qsync::count(r.out, c.message)) << r.out;
            EXPECT_EQ(runs, qsync::count(toolLog(), "argc=")) << "no catalogue is asked";
        } else {
            EXPECT_EQ(sorted({"cat2 c", "cat3 d", "cf e", "orphan 1", "orphan 2"}), offered(r.out))
                << r.out;
        }
        EXPECT_TRUE(qelotest::listDirectory(tmp).empty());
        // rmdir needs an empty directory, and removing it leaves tmpDir() empty again for later
        // cases that list it.
        if (!c.tmpdir.empty()) rmdir(tmp.c_str());
    }
    EXPECT_EQ(1u, qsync::count(toolLog(), "spool \"" + tmpDir() + "/with blank/qelosync."))
        << toolLog();
    EXPECT_EQ(all(), pieces());
}

// Each signal gets its own run, stopped while the tool hangs and the script is on disk. qelosync
// must remove its files and end the server session, yet still die of the signal instead of exiting
// with a status.
TEST_F(SyncDb, SignalWhileTheToolRunsLeavesNoLoginBehind) {
    server_.journalOn();
    size_t runs = 0;
    for (int sig : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(sig));
        qelotest::PtyProcess p;
        ASSERT_TRUE(startOnTerminal(p, {"SYNC"}, 24, 80, {{"SQLPLUS_STANDIN_MODE", "hang"}}));
        p.type(range() + login("rman1", "pw1", "RCAT1"));
        ++runs;
        // Polls in steps of 20 ms for about 10 seconds until the journal shows this run hanging; a
        // signal sent sooner could arrive before the script exists and prove nothing. The "hang"
        // lines add up over the loop, hence runs and not 1.
        for (int waited = 0; qsync::count(toolLog(), "hang\n") < runs && waited < 10000;
             waited += 20)
            usleep(20 * 1000);
        ASSERT_EQ(runs, qsync::count(toolLog(), "hang\n")) << p.output();
        // Without this check, an empty directory after the signal could also mean that no file was
        // ever written.
        ASSERT_FALSE(qelotest::listDirectory(tmpDir()).empty())
            << "the script is there while the tool runs";
        ASSERT_TRUE(p.sendSignal(sig));
        const qelotest::PtyProcess::Exit e = p.wait();
        EXPECT_EQ(sig, e.signal) << p.output();
        EXPECT_TRUE(qelotest::listDirectory(tmpDir()).empty());
        // The calls of both runs are in one journal: one termination is expected after SIGTERM,
        // two after SIGHUP.
        size_t terminations = 0;
        for (const std::string &call : server_.calls())
            if (call.rfind("zpmTerminate", 0) == 0) ++terminations;
        EXPECT_EQ(runs, terminations);
    }
    EXPECT_EQ(all(), pieces());
}

TEST_F(SyncDb, ToolFoundOnTheSearchPathWithoutOracleHome) {
    // The relative entry comes first in PATH and must not keep the search from reaching the tool
    // in the absolute entry after it. The empty ORACLE_HOME overrides the one the harness sets.
    qsync::Outcome r = qelosync(
        {"SYNC"}, range() + login("rman1", "pw1", "RCAT1") + "Q\n",
        {{"ORACLE_HOME", ""},
         {"PATH", "relative/bin:" + qelotest::buildPath("oracle_home/bin") + ":/usr/bin:/bin"}});
    EXPECT_EQ(44, r.status) << r.out;
    EXPECT_EQ(sorted({"cat2 c", "cat3 d", "cf e", "orphan 1", "orphan 2"}), offered(r.out));
}

TEST_F(SyncDb, ThreeEmptyUserNamesEndTheCommandAndTheSessionOnce) {
    server_.journalOn();
    // Three empty lines answer the user name prompt three times; each brings a warning, and after
    // the third the command ends without starting the tool.
    qsync::Outcome r = qelosync({"SYNC"}, range() + "\n\n\n");
    EXPECT_EQ(255, r.status) << r.out;
    EXPECT_EQ(3u, qsync::count(r.out, "KWU2623W")) << r.out;
    size_t terminations = 0;
    for (const std::string &call : server_.calls())
        if (call.rfind("zpmTerminate", 0) == 0) ++terminations;
    EXPECT_EQ(1u, terminations);
    EXPECT_TRUE(toolLog().empty()) << "no catalogue is asked";
}

TEST_F(SyncDb, WithoutTheToolEveryObjectOfTheRangeIsOffered) {
    // These flags take the place of those from SetUp, so ENABLESCRIPTINPUT is repeated; the
    // password is piped in here too.
    options(false, "ENABLESCRIPTINPUT SYNCDBNORMAN");
    qsync::Outcome r = qelosync({"SYNC"}, range() + login("rman1", "pw1", "RCAT1") + "Q\n");
    EXPECT_EQ(44, r.status) << r.out;
    std::vector<std::string> inRange = all();
    // "old" must be in the list, as erasing end() is undefined. Erasing keeps the order, so the
    // ten names left still compare with the sorted offer.
    inRange.erase(std::find(inRange.begin(), inRange.end(), "old"));
    EXPECT_EQ(inRange, offered(r.out));
    EXPECT_TRUE(toolLog().empty());
}

}  // namespace
