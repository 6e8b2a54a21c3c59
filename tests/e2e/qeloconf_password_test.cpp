// qeloconf PASSWORD on a pseudo-terminal against the stand-in server: the
// entries are not echoed, their lengths and mismatches, an expired
// password, who may change it in which mode, a password directory that is
// missing or a file that cannot be written, Ctrl-C and the other ending
// signals at the prompt, and the password file then used by a backup
// through libvel.
#include <gtest/gtest.h>
#include <signal.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/qeloconf_harness.h"

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// Printed on full success only: the tests expect it after each change that ends with 0, and its
// absence when the server took the new password but the file could not be written.
const char kChanged[] = "KWU0260I The password was changed.";

// Fixture for PASSWORD in password-file mode. run() replaces pty_, so out() and pty_->echo() speak
// of the latest run only, and neither may be used before the first run, while pty_ is still null.
class ConfPassword : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp keeps the test body from running, so no test here has to ask again
        // whether it is the super-user.
        if (geteuid() != 0) GTEST_SKIP() << "the password file is the super-user's";
        server_.writeClientOptions(false);
        server_.writeOptions(fileOptions());
    }
    // The password directory is the server's own directory, which is also the one run() hands to
    // startQeloconf as the working directory.
    std::vector<std::string> fileOptions() const {
        return {"QELO_NODE DPNODE", "QELO_OWNER dba", "QELO_PSWDPATH " + server_.dir()};
    }
    // The name is "QELO." followed by the value of QELO_NODE, so it has to change together with
    // the node in fileOptions().
    std::string pswdFile() const { return server_.dir() + "/QELO.DPNODE"; }

    // PASSWORD with these entries; its exit (code, or the signal).
    conf::PtyProcess::Exit run(const Entries &entries, bool unprivileged = false) {
        // Each run gets a fresh terminal, so output and echo state of the run before cannot
        // satisfy a check on this one.
        pty_.reset(new conf::PtyProcess);
        // EXPECT and not ASSERT, because gtest's fatal assertions return without a value and
        // cannot be used in a function that returns an Exit.
        EXPECT_TRUE(
            conf::startQeloconf(*pty_, dp::buildDir(), {"PASSWORD"}, unprivileged, server_.dir()));
        // With no entries answer() returns true at once. Tests of a refusal pass {} and then check
        // themselves that no prompt was shown.
        EXPECT_TRUE(conf::answer(*pty_, entries)) << pty_->output();
        return pty_->wait();
    }
    // The two entries of the new password are separate arguments so that a test can make them
    // differ.
    Entries change(const std::string &oldPw, const std::string &newPw,
                   const std::string &again) const {
        return {
            {conf::oldPrompt(), oldPw}, {conf::newPrompt(), newPw}, {conf::againPrompt(), again}};
    }
    const std::string &out() const { return pty_->output(); }

    // A backup of one piece through libvel with the options file as it is.
    int backup(const std::string &piece) {
        dp::Rman rman;
        if (!rman.start()) return -2;
        return rman.backupData(piece, 4096, dp::pattern(4096, 9));
    }

    dp::Server server_;
    std::unique_ptr<conf::PtyProcess> pty_;
};

TEST_F(ConfPassword, ChangesTheServerWritesTheFileAndABackupUsesIt) {
    conf::PtyProcess::Exit e = run(change(dp::Server::password(), "Conf-New-9", "Conf-New-9"));
    ASSERT_TRUE(e.exited) << out();
    EXPECT_EQ(0, e.code) << out();
    EXPECT_NE(std::string::npos, out().find(kChanged)) << out();
    // The terminal's output would contain whatever was echoed, so finding neither password shows
    // that echo was off during every entry.
    for (const char *secret : {dp::Server::password(), "Conf-New-9"})
        EXPECT_EQ(std::string::npos, out().find(secret)) << "echoed: " << secret;
    EXPECT_TRUE(pty_->echo());
    struct stat st;
    ASSERT_EQ(0, stat(pswdFile().c_str(), &st));
    // The mask drops the file type bits. What remains must be read and write for the owner and
    // nothing for anyone else.
    EXPECT_EQ(0600u, st.st_mode & 0777);
    EXPECT_EQ(std::string::npos, dp::readFile(pswdFile()).find("Conf-New-9"));

    EXPECT_EQ(0, backup("after-change"));
    bool found = false;
    // The piece name is stored with a leading slash: "after-change" is found as "/after-change".
    for (const auto &o : server_.objects()) found = found || o.ll == "/after-change";
    EXPECT_TRUE(found);

    // The old password is gone on the server.
    e = run(change(dp::Server::password(), "x", "x"));
    // 137 is below 256 and so reaches the exit status unchanged. The refusal comes after all three
    // entries, since run() also expects each of the prompts to appear.
    EXPECT_EQ(137, e.code) << out();
    EXPECT_NE(std::string::npos, out().find("Authentication failure")) << out();
    EXPECT_NE(std::string::npos, dp::readFile(server_.errorLog()).find("Authentication failure"));
}

// The cases depend on their order: the first one really changes the password to pw64, and the
// later ones give pw64 as the old password. Their entry lists stop where the program is expected
// to end, as answer() would otherwise wait for a prompt that does not come.
TEST_F(ConfPassword, EntriesOfSixtyFourCharactersAtMost) {
    const std::string pw64(64, 'p'), pw65(65, 'q');
    struct Case {
        const char *label;
        Entries entries;
        int code;
        const char *message;
    } cases[] = {
        {"new of 64", change(dp::Server::password(), pw64, pw64), 0, kChanged},
        {"new of 65", {{conf::oldPrompt(), pw64}, {conf::newPrompt(), pw65}}, 255, "KWU0161E"},
        {"old of 65", {{conf::oldPrompt(), pw65}}, 255, "KWU0161E"},
        {"empty old", {{conf::oldPrompt(), ""}}, 255, "KWU0258E"},
        {"empty again",
         {{conf::oldPrompt(), pw64}, {conf::newPrompt(), "n"}, {conf::againPrompt(), ""}},
         255,
         "KWU0258E"},
    };
    for (const Case &c : cases) {
        conf::PtyProcess::Exit e = run(c.entries);
        EXPECT_EQ(c.code, e.code) << c.label << "\n" << out();
        // Exactly one: a message printed twice fails as well as a missing one.
        EXPECT_EQ(1u, conf::count(out(), c.message)) << c.label << "\n" << out();
    }
    // The server has the 64 characters now.
    EXPECT_EQ(0, run(change(pw64, "short", "short")).code) << out();
}

TEST_F(ConfPassword, ThreeTriesToTypeTheNewPasswordTwice) {
    const std::string old = dp::Server::password();
    // The old password is asked for once; a mismatch repeats only the two prompts for the new one.
    Entries three = change(old, "a1", "b1");
    three.insert(three.end(), {{conf::newPrompt(), "a2"},
                               {conf::againPrompt(), "b2"},
                               {conf::newPrompt(), "a3"},
                               {conf::againPrompt(), "b3"}});
    server_.journalOn();
    conf::PtyProcess::Exit e = run(three);
    EXPECT_EQ(255, e.code) << out();
    // Three mismatches give two warnings and then one error: the first two tries are followed by
    // another, the third ends the program.
    EXPECT_EQ(2u, conf::count(out(), "KWU0162W")) << out();
    EXPECT_EQ(1u, conf::count(out(), "KWU0161E")) << out();
    EXPECT_EQ(3u, conf::count(out(), conf::againPrompt()));
    // rfind(x, 0) tests for a prefix. No password change may have reached the server, and the next
    // run relies on that by using the same old password.
    for (const auto &call : server_.calls()) EXPECT_NE(0u, call.rfind("zpmChangePW", 0)) << call;

    // "A2" against "a2" is the second mismatch, so the comparison has to respect case. The third
    // try must still be able to succeed.
    Entries twoThenMatch = change(old, "a1", "b1");
    twoThenMatch.insert(twoThenMatch.end(), {{conf::newPrompt(), "A2"},
                                             {conf::againPrompt(), "a2"},
                                             {conf::newPrompt(), "Same-3"},
                                             {conf::againPrompt(), "Same-3"}});
    e = run(twoThenMatch);
    EXPECT_EQ(0, e.code) << out();
    EXPECT_EQ(2u, conf::count(out(), "KWU0162W")) << out();
    EXPECT_NE(std::string::npos, out().find(kChanged));
    EXPECT_EQ(0, backup("after-retries"));
}

TEST_F(ConfPassword, AnExpiredPasswordIsChangedAllTheSame) {
    ASSERT_EQ(0, server_.store().expireNode(dp::Server::node()).status);
    server_.journalOn();
    conf::PtyProcess::Exit e = run(change(dp::Server::password(), "Renewed-1", "Renewed-1"));
    EXPECT_EQ(0, e.code) << out();
    bool expiredStart = false;
    // Makes sure the test met the expiry at all: a session start must have returned 52. Without
    // this check the test would also pass if the node had not expired.
    for (const auto &call : server_.calls())
        expiredStart = expiredStart ||
                       (call.rfind("zpmInitEx", 0) == 0 && call.find("-> 52") != std::string::npos);
    EXPECT_TRUE(expiredStart);
    EXPECT_EQ(0, backup("after-expiry"));
}

TEST_F(ConfPassword, WhoMayChangeItInWhichMode) {
    // Password file: the super-user only.
    conf::PtyProcess::Exit e = run({}, true);
    // An exit status keeps eight bits: 2620 is 10 * 256 + 60, so 60 is expected here and 61 for
    // 2621 below. The full number is checked in the message.
    EXPECT_EQ(2620 & 0xff, e.code) << out();
    EXPECT_NE(std::string::npos, out().find("KWU2620E")) << out();
    EXPECT_EQ(std::string::npos, out().find(conf::oldPrompt()));

    // Generated by the API: never the super-user.
    server_.writeClientOptions(true);  // sets the password once, unprivileged
    // No QELO_ options at all, so no password directory is named and the client options decide the
    // mode.
    server_.writeOptions({});
    e = run({});
    EXPECT_EQ(2621 & 0xff, e.code) << out();
    EXPECT_NE(std::string::npos, out().find("KWU2621E")) << out();
    EXPECT_EQ(std::string::npos, out().find(conf::oldPrompt()));

    // An unprivileged user changes it; no password file is written, and the
    // API's kept password serves the next backup.
    unlink(pswdFile().c_str());
    // The file was removed just before, so the stat below can only find one that this run wrote.
    // As the super-user runs the test, startQeloconf first gives the server's directory to the
    // unprivileged user.
    e = run(change(dp::Server::password(), "Gen-Pw-2", "Gen-Pw-2"), true);
    EXPECT_EQ(0, e.code) << out();
    struct stat st;
    EXPECT_NE(0, stat(pswdFile().c_str(), &st));
    EXPECT_EQ(0, backup("generated"));
}

TEST_F(ConfPassword, PasswordDirectoryMustOpen) {
    // One round leaves QELO_PSWDPATH out, the other names a directory that does not exist. Both
    // exit with 217, the low eight bits of 2521; without the option the name in the message is
    // simply empty.
    for (const std::string &dir : {std::string(), server_.dir() + "/none"}) {
        std::vector<std::string> opts = {"QELO_NODE DPNODE", "QELO_OWNER dba"};
        if (!dir.empty()) opts.push_back("QELO_PSWDPATH " + dir);
        server_.writeOptions(opts);
        conf::PtyProcess::Exit e = run({});
        EXPECT_EQ(2521 & 0xff, e.code) << out();
        EXPECT_NE(std::string::npos,
                  out().find("KWU2521E The password directory " + dir + " cannot be opened"))
            << out();
    }
}

TEST_F(ConfPassword, WithoutANodeEveryUserOfThePasswordFileNamesTheMissingOption) {
    server_.writeOptions({"QELO_OWNER dba", "QELO_PSWDPATH " + server_.dir()});
    const std::string noNode =
        "KWU2663E The option QELO_NODE is not set, but the password is "
        "kept in the password file";
    // The change is refused before anything is asked or changed.
    conf::PtyProcess::Exit e = run({});
    // 2663 is 10 * 256 + 103, so the status is 103.
    EXPECT_EQ(2663 & 0xff, e.code) << out();
    EXPECT_NE(std::string::npos, out().find(noNode)) << out();
    EXPECT_EQ(std::string::npos, out().find(conf::oldPrompt()));

    conf::Run info = conf::qeloconf({"SHOWSESSINFO"});
    EXPECT_EQ(168, info.status) << info.out;
    EXPECT_NE(std::string::npos, info.out.find(noNode)) << info.out;
    // SHOWENV carries the text in its output and still ends with 0, unlike SHOWSESSINFO above.
    conf::Run env = conf::qeloconf({"SHOWENV"});
    EXPECT_EQ(0, env.status) << env.out;
    EXPECT_NE(std::string::npos, env.out.find(noNode)) << env.out;

    dp::Rman rman;
    ASSERT_TRUE(rman.start());
    EXPECT_EQ(-1, rman.backupData("no-node", 4096, dp::pattern(4096, 9)));
    // Position 0: the text must open what RMAN is shown, with nothing before it.
    EXPECT_EQ(0u, rman.text().find(noNode)) << rman.text();
    const std::string log = dp::readFile(server_.errorLog());
    EXPECT_EQ(3u, conf::count(log, noNode)) << log;
    // With an empty node the file name would shrink to "QELO.". Neither an attempt to read such a
    // file nor the file itself may be left behind.
    EXPECT_EQ(std::string::npos, log.find("QELO. cannot be read")) << log;
    struct stat st;
    EXPECT_NE(0, stat((server_.dir() + "/QELO.").c_str(), &st));
}

TEST_F(ConfPassword, AFileThatCannotBeWrittenAfterTheServerChangedIsAFailure) {
    // Taking away write permission would not stop the super-user; a directory in the file's place
    // does.
    ASSERT_EQ(0, mkdir(pswdFile().c_str(), 0700));  // a directory where the file belongs
    conf::PtyProcess::Exit e = run(change(dp::Server::password(), "Half-1", "Half-1"));
    EXPECT_NE(0, e.code) << out();
    EXPECT_NE(std::string::npos, out().find("KWU0160W The password was changed on the Vaultrix "
                                            "server, but the password file could not be updated"))
        << out();
    EXPECT_EQ(std::string::npos, out().find(kChanged));
    // The error log keeps it too, on a line of its own.
    EXPECT_NE(std::string::npos,
              dp::readFile(server_.errorLog())
                  .find("==> KWU0160W The password was changed on the Vaultrix server, but the "
                        "password file could not be updated. Check the QELO_PSWDPATH directory "
                        "and change the password again.\n"))
        << dp::readFile(server_.errorLog());
    // The server has the new one: it is the old password of the next change.
    rmdir(pswdFile().c_str());
    // Succeeds only if the server did take "Half-1" although the run before reported a failure.
    // With the directory gone the file can be written again, which the backup then confirms.
    e = run(change("Half-1", "Whole-2", "Whole-2"));
    EXPECT_EQ(0, e.code) << out();
    EXPECT_EQ(0, backup("after-repair"));
}

TEST_F(ConfPassword, CtrlCAtThePromptRestoresEchoAndEnds) {
    // Once with nothing typed and once in the middle of an entry. run() is not used because
    // answer() would add Enter and complete the entry.
    for (const char *typed : {"", "half-typ"}) {
        conf::PtyProcess p;
        ASSERT_TRUE(conf::startQeloconf(p, dp::buildDir(), {"PASSWORD"}, false, server_.dir()));
        ASSERT_TRUE(p.waitFor(conf::oldPrompt()));
        // Waiting for echo to go off makes sure that the program is reading the password when the
        // key arrives.
        ASSERT_TRUE(p.waitEcho(false));
        p.type(std::string(typed) + "\x03");
        conf::PtyProcess::Exit e = p.wait();
        // e.signal shows a death by SIGINT, not an ordinary exit with some code, so a calling
        // shell sees the interruption.
        EXPECT_EQ(SIGINT, e.signal) << typed << "\n" << p.output();
        EXPECT_TRUE(p.echo()) << typed;
        EXPECT_EQ(std::string::npos, p.output().find(conf::newPrompt()));
    }
    struct stat st;
    EXPECT_NE(0, stat(pswdFile().c_str(), &st));
}

TEST_F(ConfPassword, EndingSignalsAtThePromptRestoreEchoAndEndAsTheSignalWould) {
    // SIGQUIT dumps no core here.
    struct rlimit core;
    ASSERT_EQ(0, getrlimit(RLIMIT_CORE, &core));
    // Only the soft limit is lowered. The hard limit stays, so the old value can be put back
    // afterwards, and the child inherits the limit when it is started.
    struct rlimit noCore = {0, core.rlim_max};
    ASSERT_EQ(0, setrlimit(RLIMIT_CORE, &noCore));
    for (int sig : {SIGTERM, SIGHUP, SIGQUIT, SIGINT}) {
        conf::PtyProcess p;
        ASSERT_TRUE(conf::startQeloconf(p, dp::buildDir(), {"PASSWORD"}, false, server_.dir()));
        ASSERT_TRUE(p.waitFor(conf::oldPrompt()));
        ASSERT_TRUE(p.waitEcho(false));
        p.type("half-typ");
        // Sent to the process directly, whereas the test above lets the terminal turn a typed
        // character into the signal.
        ASSERT_TRUE(p.sendSignal(sig));
        conf::PtyProcess::Exit e = p.wait();
        EXPECT_EQ(sig, e.signal) << strsignal(sig) << "\n" << p.output();
        EXPECT_TRUE(p.echo()) << strsignal(sig);
        EXPECT_EQ(std::string::npos, p.output().find(conf::newPrompt())) << strsignal(sig);
    }
    setrlimit(RLIMIT_CORE, &core);
    struct stat st;
    EXPECT_NE(0, stat(pswdFile().c_str(), &st));
}

}  // namespace
