// The stand-in SQL tool on catalogue scripts: the spool it writes, the
// logins it refuses, its SQL errors with and without whenever sqlerror, the
// failures it makes on demand, the completion-time bounds and line widths,
// passwords and file names in double quotes, and the site profile.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "tests/support/BuildTree.h"
#include "tests/support/Files.h"
#include "tests/support/Program.h"
#include "tests/support/TempDir.h"

namespace {

using qelotest::readFile;

// Runs the built tool as a separate process and compares its exit status, standard output and
// spool file with what a caller should see. SetUp loads users and pieces into a fixture database
// in a temporary directory, through the tool's own --fixture command. A test then composes a
// script, mostly with script(), and run() writes it to a file, runs it and returns a Result. Some
// tests first add pieces or users of their own, and the last two write shorter scripts that leave
// out settings script() would make.
struct Result {
    int status = -1;
    std::string out, spool;
};

class SqlStandin : public ::testing::Test {
protected:
    void SetUp() override {
        // The pieces sit on the edges of the range 2/1/2009 to 3/15/2009: "before" is one second
        // too early, "first" and "last of range" lie exactly on the bounds, and "after" is two
        // seconds too late. The other view has a single piece under another database, so a mix-up
        // of views or databases shows in the spool.
        fixture({"user", "rman", "rmanpw", "RCAT", "catalog"});
        fixture({"user", "sys", "syspw", "ORCL", "instance"});
        piece("rc_backup_piece", "RCAT", "2009-01-31 23:59:59", "before");
        piece("rc_backup_piece", "RCAT", "2009-02-01 00:00:00", "first");
        piece("rc_backup_piece", "RCAT", "2009-03-15 23:59:59", "last of range");
        piece("rc_backup_piece", "RCAT", "2009-03-16 00:00:01", "after");
        piece("v$backup_piece", "ORCL", "2009-02-02 10:00:00", "controlfile");
    }

    void fixture(const std::vector<std::string> &args) {
        std::vector<std::string> argv = {tool(), "--fixture", dir_.file("cat.db")};
        argv.insert(argv.end(), args.begin(), args.end());
        qelotest::RunResult r = qelotest::runProgram(argv);
        // ASSERT_EQ leaves only this helper, not the test that called it; the failure is recorded
        // and the test runs on.
        ASSERT_EQ(0, r.status) << r.out;
    }
    void piece(const std::string &view, const std::string &connect, const std::string &completed,
               const std::string &handle) {
        // Completion times are given here as year-month-day, unlike the month/day/year literals of
        // the selects.
        fixture({"piece", view, connect, completed, handle});
    }
    static std::string tool() { return qelotest::buildPath("oracle_home/bin/sqlplus"); }

    // The script as qelosync writes it, for login and the select.
    std::string script(const std::string &login, const std::string &select, bool whenever = true,
                       const std::string &settings = "set linesize 1024\nset trimspool on\n") {
        return login + "\n" + (whenever ? "whenever sqlerror exit failure\n" : "") + "spool " +
               dir_.file("out.lst") + "\nset term off \nset pagesize 0\n" + settings +
               "alter session set NLS_DATE_FORMAT='MM/DD/YYYY:hh24:mi:ss';\nset feedback off\n" +
               select + "\nprompt END\nquit\nspool off";
    }
    // Runs text as the script at scriptPath (default s.sql), named to the
    // tool by scriptArg (default "@" and the path); the spool read from
    // spoolPath (default out.lst).
    Result run(const std::string &text, const std::string &mode = "",
               const qelotest::EnvChanges &env = {}, std::string scriptPath = "",
               std::string scriptArg = "", std::string spoolPath = "") {
        if (scriptPath.empty()) scriptPath = dir_.file("s.sql");
        if (scriptArg.empty()) scriptArg = "@" + scriptPath;
        if (spoolPath.empty()) spoolPath = dir_.file("out.lst");
        qelotest::writeFile(scriptPath, text);
        unlink(spoolPath.c_str());
        qelotest::EnvChanges vars = {{"SQLPLUS_STANDIN_CATALOG", dir_.file("cat.db")},
                                     {"SQLPLUS_STANDIN_MODE", mode}};
        vars.insert(env.begin(), env.end());
        qelotest::RunResult run = qelotest::runProgram({tool(), "-L", scriptArg}, vars);
        Result r;
        r.status = run.status;
        r.out = run.out;
        r.spool = readFile(spoolPath);
        return r;
    }
    qelotest::TempDir dir_{"sqlstandin"};
};

// There is no upper bound, so the piece named "after" belongs to the answer as well.
const char kRange[] =
    "select handle from rc_backup_piece where completion_time >='2/1/2009:00:00:00';";

TEST_F(SqlStandin, AnswersAsTheToolSpoolsIt) {
    Result r = run(script("rman/rmanpw@RCAT", kRange));
    EXPECT_EQ(0, r.status) << r.out;
    EXPECT_EQ("\nSession altered.\nfirst\nlast of range\nafter\nEND\n", r.spool);
    EXPECT_EQ("", r.out);  // term off

    r = run(script("RMAN/rmanpw@rcat",
                   "select handle from rc_backup_piece where completion_time >='2/1/2009:00:00:00' "
                   "and completion_time <='3/15/2009:23:59:59';"));
    EXPECT_EQ("\nSession altered.\nfirst\nlast of range\nEND\n", r.spool);

    r = run(
        script("sys/syspw@ORCL",
               "select handle from v$backup_piece where completion_time >='1/1/1990:00:00:00';"));
    EXPECT_EQ("\nSession altered.\ncontrolfile\nEND\n", r.spool);

    r = run(script("rman/rmanpw@RCAT", "select handle from rc_backup_piece;"));
    EXPECT_EQ("\nSession altered.\nbefore\nfirst\nlast of range\nafter\nEND\n", r.spool);
}

TEST_F(SqlStandin, NarrowLinesWrapAndPad) {
    // The long handle gets a database of its own, which keeps the RCAT pieces out of the answer;
    // that database then needs its own user.
    piece("rc_backup_piece", "WIDE", "2009-02-01 00:00:00", std::string(100, 'w'));
    fixture({"user", "rman", "rmanpw", "WIDE", "catalog"});
    // These settings replace the default ones, so trimspool is not set. With 80 columns the 100
    // characters become a full line and a line of 20 padded with 60 blanks.
    Result r = run(script("rman/rmanpw@WIDE", kRange, true, "set linesize 80\n"));
    EXPECT_EQ("\nSession altered.\n" + std::string(80, 'w') + "\n" + std::string(20, 'w') +
                  std::string(60, ' ') + "\nEND\n",
              r.spool);
}

TEST_F(SqlStandin, FailuresOfLoginQueryAndExit) {
    // Login errors come before the spool is opened and are looked for in standard output; errors
    // of the select come after "set term off" and are looked for in the spool. A null pointer
    // skips that search, while the status and the closing prompt are checked in every case. The
    // rows for "errorinspool" and "exitfail" show that neither the exit status nor the closing END
    // is enough to tell a good run from a bad one.
    const struct Case {
        const char *label;
        std::string login, select, mode;
        bool whenever;
        int status;
        const char *inOut;    // in standard output
        const char *inSpool;  // in the spool
        bool end;             // the spool ends with the prompt
    } cases[] = {
        {"wrong password", "rman/bad@RCAT", kRange, "", true, 1, "ORA-01017", nullptr, false},
        {"refused on demand", "rman/rmanpw@RCAT", kRange, "refuse", true, 1, "SP2-0751", nullptr,
         false},
        {"unknown database", "rman/rmanpw@NONE", kRange, "", true, 1, "ORA-12154", nullptr, false},
        {"view of the other kind", "rman/rmanpw@RCAT",
         "select handle from v$backup_piece where completion_time >='2/1/2009:00:00:00';", "", true,
         1, nullptr, "ORA-00942", false},
        {"the same without whenever", "rman/rmanpw@RCAT",
         "select handle from v$backup_piece where completion_time >='2/1/2009:00:00:00';", "",
         false, 0, nullptr, "ORA-00942", true},
        {"query fails on demand", "rman/rmanpw@RCAT", kRange, "queryfail", true, 1, nullptr,
         "ORA-01031", false},
        {"error in the spool, exit 0", "rman/rmanpw@RCAT", kRange, "errorinspool", true, 0, nullptr,
         "ORA-01031", true},
        {"exit status on demand", "rman/rmanpw@RCAT", kRange, "exitfail", true, 1, nullptr,
         "first\n", true},
        {"stops after the select", "rman/rmanpw@RCAT", kRange, "noend", true, 0, nullptr, "first\n",
         false},
    };
    for (const Case &c : cases) {
        Result r = run(script(c.login, c.select, c.whenever), c.mode);
        EXPECT_EQ(c.status, r.status) << c.label << "\n" << r.out;
        if (c.inOut) {
            EXPECT_NE(std::string::npos, r.out.find(c.inOut)) << c.label << "\n" << r.out;
        }
        if (c.inSpool) {
            EXPECT_NE(std::string::npos, r.spool.find(c.inSpool)) << c.label << "\n" << r.spool;
        }
        const bool end =
            r.spool.size() >= 4 && r.spool.compare(r.spool.size() - 4, 4, "END\n") == 0;
        EXPECT_EQ(c.end, end) << c.label << "\n" << r.spool;
    }
}

TEST_F(SqlStandin, DateLiteralsNeedTheSessionFormat) {
    // The script has no alter session, so the literal in kRange does not fit the date format in
    // force and the select answers ORA-01861.
    Result r = run("rman/rmanpw@RCAT\nspool " + dir_.file("out.lst") + "\n" + kRange + "\nquit\n");
    EXPECT_NE(std::string::npos, r.spool.find("ORA-01861")) << r.spool;
}

TEST_F(SqlStandin, FeedbackLinesFollowTheSetting) {
    // Five pieces from 2010 join the three that already lie on or after 2/1/2009, which makes the
    // eight rows counted below. SQL*Plus by default reports a count only from six rows up, so
    // three would not have been enough.
    for (int i = 0; i < 5; ++i)
        piece("rc_backup_piece", "RCAT", "2010-01-01 00:00:0" + std::to_string(i),
              "more" + std::to_string(i));
    // Feedback is left on here, unlike in script(), so the row count reaches the spool.
    const std::string head = "rman/rmanpw@RCAT\nspool " + dir_.path() +
                             "/out.lst\nset pagesize 0\nalter session set "
                             "NLS_DATE_FORMAT='MM/DD/YYYY:hh24:mi:ss';\n";
    // The bound lies after the newest piece, which gives the answer without rows.
    Result r = run(
        head +
        "select handle from rc_backup_piece where completion_time >='1/1/2011:00:00:00';\nquit\n");
    EXPECT_EQ("\nSession altered.\n\nno rows selected\n", r.spool);
    r = run(
        head +
        "select handle from rc_backup_piece where completion_time >='2/1/2009:00:00:00';\nquit\n");
    EXPECT_NE(std::string::npos, r.spool.find("\n\n8 rows selected.\n")) << r.spool;
}

TEST_F(SqlStandin, QuotedPasswordsAndFileNamesAsTheToolReadsThem) {
    fixture({"user", "rmanq", "p/w@x y", "RCAT", "catalog"});
    const std::string all = "select handle from rc_backup_piece;";
    const struct Case {
        const char *label;
        std::string login;
        int status;
    } logins[] = {
        {"a password in double quotes", "rmanq/\"p/w@x y\"@RCAT", 0},
        {"the same bare", "rmanq/p/w@x y@RCAT", 1},
        {"a bare password ends at the first at sign", "rman/rmanpw@x@RCAT", 1},
        {"a quote that does not end", "rmanq/\"p/w@x y@RCAT", 1},
        {"something between the quote and the at sign", "rman/\"rmanpw\"x@RCAT", 1},
        {"a plain password in double quotes", "rman/\"rmanpw\"@RCAT", 0},
    };
    for (const Case &c : logins) {
        Result r = run(script(c.login, all));
        EXPECT_EQ(c.status, r.status) << c.label << "\n" << r.out;
        if (c.status == 0) {
            EXPECT_EQ("\nSession altered.\nbefore\nfirst\nlast of range\nafter\nEND\n", r.spool)
                << c.label;
        }
    }

    // Names with blanks: the spool and the script in double quotes.
    mkdir(dir_.file("a b").c_str(), 0700);
    const std::string spool = dir_.file("a b/out.lst"), path = dir_.file("a b/s.sql");
    const std::string text = "rman/rmanpw@RCAT\nspool \"" + spool + "\"\n" + all + "\nquit\n";
    Result r = run(text, "", {}, path, "@\"" + path + "\"", spool);
    EXPECT_EQ(0, r.status) << r.out;
    EXPECT_NE(std::string::npos, r.spool.find("\nlast of range")) << r.spool;
    r = run(text, "", {}, path, "@" + path, spool);
    EXPECT_EQ(1, r.status);
    EXPECT_NE(std::string::npos, r.out.find("SP2-0310")) << r.out;
    r = run("rman/rmanpw@RCAT\nspool " + spool + "\n" + all + "\nquit\n", "", {}, "", "", spool);
    EXPECT_NE(std::string::npos, r.out.find("SP2-0768")) << r.out;
    EXPECT_EQ("", r.spool);
}

TEST_F(SqlStandin, SiteProfileRunsAfterTheLogin) {
    const std::string home = dir_.file("home");
    for (const char *d : {"", "/sqlplus", "/sqlplus/admin"}) mkdir((home + d).c_str(), 0700);
    qelotest::writeFile(home + "/sqlplus/admin/glogin.sql", "set feedback off\n");
    Result r = run(script("rman/rmanpw@RCAT", kRange), "", {{"ORACLE_HOME", home}});
    EXPECT_EQ(0, r.status) << r.out;
    EXPECT_EQ("first\nlast of range\nafter\nEND\n", r.spool);
}

}  // namespace
