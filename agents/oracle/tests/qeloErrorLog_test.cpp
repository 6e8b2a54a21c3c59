// Error log: line formats of both writers, the directory rule, the fallback
// to the working directory, names planted for the log, the mode of a new
// log, the utilities' notice of a moved or lost line, and appends of many
// processes at once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <optional>
#include <regex>
#include <set>

#include "agents/oracle/common/qeloErrorLog.h"
#include "agents/oracle/tests/channelProcess.h"
#include "tests/support/CaseName.h"
#include "tests/support/Files.h"
#include "tests/support/InstallLogLease.h"
#include "tests/support/TempDir.h"

using namespace channeltest;
using namespace qelotest;

namespace {

// Sends lines through the two writers and reads the logs back. qeloErrorMsg takes its directory
// from the options file, so a test calls useOptions before it writes; psNonNlsErrorMsg goes to the
// installation directory. Both fall back to qeloerror.log in the working directory, which SetUp
// places inside the temporary directory so that each test can inspect it. The installation log
// outlives a test, so its lines are picked by process number and by the offset noted when the
// lease was taken. Later tests plant links, change masks and owners, and let many processes write
// at once.
class ErrorLog : public ::testing::Test {
protected:
    // The message system comes first because the writers may report through it. The chdir decides
    // where the relative fallback name leads, so without it the fallback lines of one test would
    // be found by another.
    void SetUp() override {
        ASSERT_EQ(0, startMessages());
        logDir = dir.file("logs");
        ASSERT_EQ(0, mkdir(logDir.c_str(), 0700));
        work = dir.file("work");
        ASSERT_EQ(0, mkdir(work.c_str(), 0700));
        ASSERT_EQ(0, chdir(work.c_str()));
    }
    TempDir dir;
    std::string logDir, work;
};

TEST_F(ErrorLog, LineIsTimeTidArrowText) {
    useOptions(dir, "ZPMI_LOG " + logDir + "\n");
    char before[64], after[64];
    // The time is taken on both sides of the call, since the clock may tick in between; the stamp
    // in the line has to equal one of them. The percent sign in the text must survive, so the text
    // is not used as a format.
    qeloGetCurTime(before, sizeof before);
    char text[] = "disk 100% full";
    qeloErrorMsg(text);
    qeloGetCurTime(after, sizeof after);
    std::string log = readFile(logDir + "/qeloerror.log");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(
        log, m, std::regex("(.+) TID<" + std::to_string(getpid()) + "> ==> disk 100% full\n")))
        << log;
    EXPECT_TRUE(m[1] == before || m[1] == after) << m[1];
}

TEST_F(ErrorLog, FixedTextWriterHasTwoBlanksAroundTheArrow) {
    InstallLogLease log;
    char text[] = "fixed %s text";
    psNonNlsErrorMsg(text);
    std::vector<std::string> lines = linesOf(log.path(), getpid(), log.mark());
    ASSERT_EQ(1u, lines.size());
    EXPECT_TRUE(std::regex_match(
        lines[0], std::regex(".+ TID<" + std::to_string(getpid()) + ">  ==>  fixed %s text")))
        << lines[0];
}

// The text is 20004 characters long, far past the 1024 bytes at which qeloErrorMsg cuts a line.
// Only the end is compared because the time stamp varies, and the size check before it keeps the
// subtraction from wrapping below zero.
TEST_F(ErrorLog, FixedTextWriterKeepsALongTextWhole) {
    InstallLogLease log;
    std::string text(20000, 'x');
    text += " end";
    psNonNlsErrorMsg(&text[0]);
    std::vector<std::string> lines = linesOf(log.path(), getpid(), log.mark());
    ASSERT_EQ(1u, lines.size());
    const std::string tail = "  ==>  " + text;
    ASSERT_GE(lines[0].size(), tail.size());
    EXPECT_EQ(tail, lines[0].substr(lines[0].size() - tail.size()));
}

struct DirCase {
    const char *label;
    std::string zpmiLog;  // LOG: the log directory, WORK: working dir; empty: keyword absent
    std::string where;    // LOG, WORK or INSTALL
};

void PrintTo(const DirCase &c, std::ostream *os) {
    *os << c.label;
}

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one from ErrorLog.
class ErrorLogDirectory : public ErrorLog, public ::testing::WithParamInterface<DirCase> {};

TEST_P(ErrorLogDirectory, LineGoesTo) {
    const DirCase &c = GetParam();
    // Puts the real directory in place of the word LOG, so "LOG/none" becomes a path below logDir
    // that does not exist.
    std::string value = std::regex_replace(c.zpmiLog, std::regex("LOG"), logDir);
    useOptions(dir, value.empty() ? "QELO_NODE n\n" : "ZPMI_LOG " + value + "\n");
    // The lease is taken only when the line is due in the installation directory. The expected
    // path below dereferences it in that same case only, so an empty optional is never read.
    std::optional<InstallLogLease> installLog;
    if (c.where == "INSTALL") installLog.emplace();
    char path[1025];
    getErrorLog(path);
    std::string expected = c.where == "LOG"    ? logDir + "/qeloerror.log"
                           : c.where == "WORK" ? "qeloerror.log"
                                               : installLog->path();
    EXPECT_EQ(expected, path);
    // For the fallback getErrorLog answers a bare relative name, so the size is taken through the
    // full path in work. Taking it before the write keeps older lines of a shared log out of the
    // count.
    const long mark = fileSize(c.where == "WORK" ? work + "/qeloerror.log" : expected);
    char text[] = "where am I";
    qeloErrorMsg(text);
    std::string file = c.where == "WORK" ? work + "/qeloerror.log" : expected;
    EXPECT_EQ(1u, linesOf(file, getpid(), mark).size()) << file;
}

// An absent keyword and an empty value differ: without ZPMI_LOG the line goes to the installation
// directory, while ZPMI_LOG with a pair of quotes and nothing between them leads to the working
// directory.
const DirCase kDirCases[] = {
    {"directory without slash", "LOG", "LOG"}, {"directory with slash", "LOG/", "LOG"},
    {"missing directory", "LOG/none", "WORK"}, {"keyword absent", "", "INSTALL"},
    {"empty value", "\"\"", "WORK"},
};

INSTANTIATE_TEST_SUITE_P(ErrorLog, ErrorLogDirectory, ::testing::ValuesIn(kDirCases),
                         qelotest::CaseName());

TEST_F(ErrorLog, NotWritableDirectoryFallsBackToWorkingDirectory) {
    if (geteuid() == 0) GTEST_SKIP() << "root may write anywhere";
    // Mode 0500 lets the owner list and enter the directory but not create a file in it, so the
    // log cannot be made there.
    ASSERT_EQ(0, chmod(logDir.c_str(), 0500));
    useOptions(dir, "ZPMI_LOG " + logDir + "\n");
    char text[] = "read-only";
    qeloErrorMsg(text);
    chmod(logDir.c_str(), 0700);
    EXPECT_EQ(1u, linesOf(work + "/qeloerror.log", getpid()).size());
}

// Only the options file changes between the two calls. The second line moves, so a writer that
// kept the directory from its first call would fail here.
TEST_F(ErrorLog, ChangedOptionMovesTheNextLine) {
    std::string second = dir.file("second");
    ASSERT_EQ(0, mkdir(second.c_str(), 0700));
    useOptions(dir, "ZPMI_LOG " + logDir + "\n");
    char one[] = "one";
    qeloErrorMsg(one);
    useOptions(dir, "ZPMI_LOG " + second + "\n");
    char two[] = "two";
    qeloErrorMsg(two);
    std::vector<std::string> a = linesOf(logDir + "/qeloerror.log", getpid());
    std::vector<std::string> b = linesOf(second + "/qeloerror.log", getpid());
    ASSERT_EQ(1u, a.size());
    ASSERT_EQ(1u, b.size());
    EXPECT_NE(std::string::npos, a[0].find("==> one"));
    EXPECT_NE(std::string::npos, b[0].find("==> two"));
}

TEST_F(ErrorLog, MissingOptionsFileReports2615AndUsesTheInstallationDirectory) {
    setenv("QELO_OPTFILE", dir.file("none.opt").c_str(), 1);
    InstallLogLease log;
    char text[] = "after a missing options file";
    qeloErrorMsg(text);
    std::vector<std::string> lines = linesOf(log.path(), getpid(), log.mark());
    // One call leaves three lines: two messages about the options file, which startMessages routes
    // to the fixed-text writer and which therefore have two blanks around the arrow, and then the
    // text itself with one blank.
    ASSERT_EQ(3u, lines.size());
    EXPECT_NE(std::string::npos, lines[0].find("  ==>  KWU2615E")) << lines[0];
    EXPECT_NE(std::string::npos, lines[1].find("  ==>  KWU2655E")) << lines[1];
    EXPECT_NE(std::string::npos, lines[2].find(" ==> after a missing options file")) << lines[2];
}

// A new log is its owner's alone whatever the umask; an existing log keeps
// the mode its owner gave it.
TEST_F(ErrorLog, NewLogIsPrivateExistingKeepsItsMode) {
    struct Case {
        const char *label;
        mode_t before;  // 0: no file yet
        mode_t after;
    } cases[] = {{"new file", 0, 0600}, {"existing shared file", 0664, 0664}};
    for (const auto &c : cases) {
        std::string p = logDir + "/" + c.label;
        if (c.before != 0) {
            int fd = open(p.c_str(), O_WRONLY | O_CREAT, c.before);
            ASSERT_LE(0, fd);
            // The mode given to open is cut by the umask, for example 0664 under 022 gives 0644,
            // so fchmod sets the exact mode the case starts from.
            fchmod(fd, c.before);
            close(fd);
        }
        mode_t old = umask(077);
        EXPECT_TRUE(psWriteError(p.c_str(), "x\n")) << c.label;
        umask(old);
        struct stat st;
        ASSERT_EQ(0, stat(p.c_str(), &st)) << c.label;
        EXPECT_EQ(c.after, st.st_mode & 0777) << c.label;
        EXPECT_EQ("x\n", readFile(p)) << c.label;
    }
}

// The channels run as the owner of the log directory: a log the super-user
// makes there is handed to that owner, or every later channel line would go
// elsewhere. A log already in use and a directory of the super-user's keep
// their owners.
TEST_F(ErrorLog, NewLogOfTheSuperUserGoesToTheDirectorysOwner) {
    if (geteuid() != 0) GTEST_SKIP() << "only the super-user makes logs for another user";
    const std::string other = dir.file("other");
    ASSERT_EQ(0, mkdir(other.c_str(), 0700));
    // chown takes plain numbers, so no such account has to exist. User and group differ so that a
    // mix-up of the two would show.
    ASSERT_EQ(0, chown(other.c_str(), 4321, 4322));
    // Made by the super-user after the directory was handed over, so this file belongs to 0:0
    // inside another user's directory. That is the case in which an existing log must not change
    // hands.
    writeFile(other + "/used.log", "old line\n");
    struct Case {
        const char *label;
        std::string path;
        uid_t uid;
        gid_t gid;
    } cases[] = {{"new log in another user's directory", other + "/qeloerror.log", 4321, 4322},
                 {"log already in use", other + "/used.log", 0, 0},
                 {"new log in the super-user's directory", logDir + "/qeloerror.log", 0, 0}};
    for (const Case &c : cases) {
        EXPECT_TRUE(psWriteError(c.path.c_str(), "x\n")) << c.label;
        struct stat st;
        ASSERT_EQ(0, stat(c.path.c_str(), &st)) << c.label;
        EXPECT_EQ(c.uid, st.st_uid) << c.label;
        EXPECT_EQ(c.gid, st.st_gid) << c.label;
    }
}

// A log that cannot take the line hands it to the working directory's log.
TEST_F(ErrorLog, UnwritableLogFallsBackToWorkingDirectory) {
    // Unlike the missing directory, the directory here is good and only the log's own name refuses
    // the append, so the fallback has to come from the failed write and not from the choice of
    // directory.
    ASSERT_EQ(0, mkdir((logDir + "/qeloerror.log").c_str(), 0700));  // even root cannot append
    useOptions(dir, "ZPMI_LOG " + logDir + "\n");
    char text[] = "kept elsewhere";
    qeloErrorMsg(text);
    std::vector<std::string> lines = linesOf(work + "/qeloerror.log", getpid());
    ASSERT_EQ(1u, lines.size());
    EXPECT_NE(std::string::npos, lines[0].find("kept elsewhere")) << lines[0];
}

// The installation directory's log set aside for one test, so that the
// test may put another file or name there; put back afterwards. Lives
// inside an InstallLogLease.
class InstallLogAside {
public:
    // log_ is declared before aside_ and so is initialised first; aside_ is built from it, and
    // that order must stay. The rename fails when there is no log yet, and moved_ then stays false
    // so that the destructor has nothing to put back.
    InstallLogAside()
        : log_(std::string(QELO_INSTALL_DIR) + "/qeloerror.log"), aside_(log_ + ".aside") {
        moved_ = rename(log_.c_str(), aside_.c_str()) == 0;
    }
    // Whatever the test left under the log's name goes first, since it may be a directory, and a
    // file cannot be renamed onto a directory.
    ~InstallLogAside() {
        removeTree(log_);
        if (moved_) rename(aside_.c_str(), log_.c_str());
    }
    const std::string &path() const { return log_; }

private:
    std::string log_, aside_;
    bool moved_ = false;
};

enum class Planted { Symlink, Hardlink };

// Puts a name at path that leads to victim.
void plant(Planted how, const std::string &victim, const std::string &path) {
    // A hard link cannot cross file systems, so that kind needs the victim and the planted name on
    // the same one.
    int rc = how == Planted::Symlink ? symlink(victim.c_str(), path.c_str())
                                     : link(victim.c_str(), path.c_str());
    // A failed ASSERT leaves only this helper; the calling test runs on with the failure recorded.
    ASSERT_EQ(0, rc) << path << ": " << strerror(errno);
}

// A name that another user of the log's directory planted never takes a
// line: the file it leads to stays as it was, and the line goes to the
// working directory's log.
TEST_F(ErrorLog, PlantedLogNameIsNeverWrittenThrough) {
    const std::string victim = dir.file("victim"), kept = "precious\n";
    useOptions(dir, "ZPMI_LOG " + logDir + "\n");
    for (Planted how : {Planted::Symlink, Planted::Hardlink}) {
        const char *kind = how == Planted::Symlink ? "symbolic link" : "hard link";
        writeFile(victim, kept);
        for (bool fixedText : {false, true}) {
            SCOPED_TRACE(std::string(kind) + (fixedText ? ", fixed-text writer" : ", error log"));
            // The lease is declared before the set-aside object, so it is destroyed after it: the
            // real log is back in place before the lease ends.
            InstallLogLease lease;
            InstallLogAside aside;
            // The fixed-text writer does not follow ZPMI_LOG, so its link is planted in the
            // installation directory, the other writer's in logDir.
            const std::string at = fixedText ? aside.path() : logDir + "/qeloerror.log";
            plant(how, victim, at);
            char text[] = "aimed elsewhere";
            if (fixedText)
                psNonNlsErrorMsg(text);
            else
                qeloErrorMsg(text);
            EXPECT_EQ(kept, readFile(victim));
            std::vector<std::string> lines = linesOf(work + "/qeloerror.log", getpid());
            ASSERT_EQ(1u, lines.size());
            EXPECT_NE(std::string::npos, lines[0].find("aimed elsewhere")) << lines[0];
            // Both names are cleared so that the next round can plant its link again and can
            // expect exactly one line in the fallback log.
            removeTree(at);
            removeTree(work + "/qeloerror.log");
        }
    }
    // The working directory's log itself planted: the line is lost, not
    // written through the name.
    useOptions(dir, "ZPMI_LOG " + logDir + "/none\n");
    plant(Planted::Symlink, victim, work + "/qeloerror.log");
    char text[] = "nowhere";
    qeloErrorMsg(text);
    EXPECT_EQ(kept, readFile(victim));
}

// Every error log a writer creates is private, whatever the umask: in the
// options' directory, in the installation directory and in the working
// directory.
TEST_F(ErrorLog, EveryNewLogIsPrivateWhateverTheUmask) {
    enum Where { kLogDir, kInstallDir, kWorkDir };
    struct Case {
        const char *label;
        bool fixedText;
        std::string zpmiLog;  // empty: the keyword is absent
        Where where;
    };
    const Case cases[] = {
        {"options' directory", false, logDir, kLogDir},
        {"working directory for the options' directory", false, logDir + "/none", kWorkDir},
        {"installation directory", true, "", kInstallDir},
        {"working directory for the installation directory", true, "", kWorkDir},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        useOptions(dir, c.zpmiLog.empty() ? "QELO_NODE n\n" : "ZPMI_LOG " + c.zpmiLog + "\n");
        InstallLogLease lease;
        InstallLogAside aside;
        // The installation directory's log cannot be written when it is a
        // directory.
        if (c.fixedText && c.where == kWorkDir) {
            ASSERT_EQ(0, mkdir(aside.path().c_str(), 0700));
        }
        // The fixed-text cases leave out ZPMI_LOG, and the last one blocks the installation log
        // with a directory, which pushes the line on to work.
        const std::string expected = c.where == kLogDir       ? logDir + "/qeloerror.log"
                                     : c.where == kInstallDir ? aside.path()
                                                              : work + "/qeloerror.log";
        // Mask 0 shows the mode the writer itself asks for. Under 077 a log created with 0666
        // would also end as 0600 and hide the difference.
        mode_t old = umask(0);
        char text[] = "mode";
        if (c.fixedText)
            psNonNlsErrorMsg(text);
        else
            qeloErrorMsg(text);
        umask(old);
        struct stat st;
        ASSERT_EQ(0, stat(expected.c_str(), &st)) << expected;
        EXPECT_EQ(0600u, st.st_mode & 07777) << expected;
        EXPECT_EQ(1u, linesOf(expected, getpid()).size()) << expected;
        // Two cases expect the log in the working directory. Without the removal the later one
        // would find an existing file, whose mode is kept, and would prove nothing about a new
        // one.
        removeTree(expected);
    }
}

// The message system of a utility: its messages on standard output.
void startScreenMessages() {
    // SetUp has already built the channel kind of message system, so it is taken down before the
    // new one is made. This one has no output routines of its own, where startMessages fills each
    // severity with the fixed-text writer.
    nlterm();
    destroyNlsGlobalObject();
    nlsOutRoutine_t routines[NLS_NUM_SEVERITIES] = {};
    newNlsGlobalObject(routines, 1);
    nlsReturnInfo_t info;
    memset(&info, 0, sizeof info);
    ASSERT_EQ(0, nlinit("qelo.cat", 10, QELO_INSTALL_DIR, ctCLUtlAppl, 1, 1, 1, &info, "qelo.cat"));
}

// Takes a plain function pointer, which only a lambda without captures converts to; that is why
// the callers define their texts inside the lambda. The flush brings out text still held in the
// stdio buffer before the capture is read.
std::string screenOf(void (*lines)()) {
    testing::internal::CaptureStdout();
    lines();
    fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

// A utility tells on its screen, once for each directory and outcome, that
// a line went to the working directory's log or was lost.
TEST_F(ErrorLog, UtilityTellsOnceWhereAMovedLineWentOrThatItIsLost) {
    startScreenMessages();
    static std::string missing, workLog;
    missing = logDir + "/none";
    workLog = work + "/qeloerror.log";
    qeloTellErrorLogDetours(true);

    useOptions(dir, "ZPMI_LOG " + logDir + "\n");
    EXPECT_EQ("", screenOf([] {
                  char text[] = "in place";
                  qeloErrorMsg(text);
              }));

    useOptions(dir, "ZPMI_LOG " + missing + "\n");
    // Two lines are written but one notice is expected, and both lines must still reach the
    // fallback log.
    EXPECT_EQ("\nKWU2670W The error log cannot be written in the directory " + missing +
                  "; its lines are written to " + workLog + ".\n",
              screenOf([] {
                  char one[] = "moved one", two[] = "moved two";
                  qeloErrorMsg(one);
                  qeloErrorMsg(two);
              }));
    EXPECT_EQ(2u, linesOf(workLog, getpid()).size());

    ASSERT_EQ(0, unlink(workLog.c_str()));
    // A directory now stands where the fallback log was, so neither place takes the line. The
    // options' directory is the same as before, but the outcome is new, so one more notice is due.
    ASSERT_EQ(0, mkdir(workLog.c_str(), 0700));
    EXPECT_EQ("\nKWU2671E The error log can be written neither in the directory " + missing +
                  " nor to " + workLog + "; its lines are lost.\n",
              screenOf([] {
                  char one[] = "lost one", two[] = "lost two";
                  qeloErrorMsg(one);
                  qeloErrorMsg(two);
              }));

    {
        InstallLogLease lease;
        InstallLogAside aside;
        ASSERT_EQ(0, mkdir(aside.path().c_str(), 0700));
        // The outcome is the same as just before but the directory is another one, so the notice
        // appears again, this time from the fixed-text writer.
        EXPECT_EQ("\nKWU2671E The error log can be written neither in the directory " +
                      std::string(QELO_INSTALL_DIR) + " nor to " + workLog +
                      "; its lines are lost.\n",
                  screenOf([] {
                      char text[] = "fixed text lost";
                      psNonNlsErrorMsg(text);
                  }));
    }

    qeloTellErrorLogDetours(false);
    // This directory has not been reported yet, so the silence comes from switching the notices
    // off and not from the rule of telling once.
    useOptions(dir, "ZPMI_LOG " + logDir + "/other\n");
    EXPECT_EQ("", screenOf([] {
                  char text[] = "not told";
                  qeloErrorMsg(text);
              }));
}

TEST_F(ErrorLog, OverlongTextIsCutButTheLineEnds) {
    useOptions(dir, "ZPMI_LOG " + logDir + "\n");
    std::string big(3000, 'y');
    qeloErrorMsg(&big[0]);
    std::string log = readFile(logDir + "/qeloerror.log");
    // The limit covers the whole line, with time, process number, arrow and line break, so fewer
    // than 1024 of the 3000 characters are kept and the break still comes last.
    EXPECT_EQ(1024u, log.size());
    EXPECT_EQ('\n', log.back());
}

TEST_F(ErrorLog, ManyProcessesAppendWholeLines) {
    useOptions(dir, "ZPMI_LOG " + logDir + "\n");
    InstallLogLease installLog;  // the fixed-text writer's lines
    const int kProcs = 8, kLines = 150;
    std::vector<pid_t> kids;
    for (int p = 0; p < kProcs; ++p) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            for (int i = 0; i < kLines; ++i) {
                std::string text = "proc " + std::to_string(p) + " line " + std::to_string(i) +
                                   " " + std::string(400, static_cast<char>('a' + p));
                qeloErrorMsg(&text[0]);
                char fixed[64];
                snprintf(fixed, sizeof fixed, "fixed %d %d", p, i);
                psNonNlsErrorMsg(fixed);
            }
            // _exit skips the destructors and the test framework's own ending; with a normal exit
            // a child could run clean-up that belongs to the parent.
            _exit(0);
        }
        kids.push_back(pid);
    }
    // All children have to be finished before the logs are read, or lines still to come would
    // count as lost.
    for (pid_t k : kids) {
        int st = 0;
        waitpid(k, &st, 0);
        EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
    }
    std::set<std::string> seen;
    // Group 4 takes one letter and the back reference 399 more, the 400 that each child wrote. A
    // line mixed from two processes breaks the run of equal letters and does not match.
    std::regex shape(R"(.+ TID<(\d+)> ==> proc (\d) line (\d+) ([a-h])\4{399})");
    for (const std::string &line : splitLines(readFile(logDir + "/qeloerror.log"))) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, shape)) << "torn line: " << line.substr(0, 80);
        // The letter follows from the process number: process 2 writes 'c'. A header joined to
        // another process's text would fail here.
        EXPECT_EQ(m[4].str()[0], 'a' + std::stoi(m[2]));
        // insert answers false for a pair already seen, so a line written twice is caught here;
        // the loops below look for each of the 8 x 150 = 1200 pairs and so catch a lost one.
        EXPECT_TRUE(seen.insert(m[2].str() + "/" + m[3].str()).second) << line.substr(0, 80);
    }
    for (int p = 0; p < kProcs; ++p)
        for (int i = 0; i < kLines; ++i)
            EXPECT_TRUE(seen.count(std::to_string(p) + "/" + std::to_string(i)))
                << "lost " << p << "/" << i;
    // The fixed-text writer's lines (installation directory) are whole too.
    for (pid_t k : kids)
        for (const std::string &l : linesOf(installLog.path(), k, installLog.mark()))
            EXPECT_TRUE(std::regex_match(l, std::regex(R"(.+ TID<\d+>  ==>  fixed \d \d+)"))) << l;
}

}  // namespace
