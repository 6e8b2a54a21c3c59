// qeloconf's show commands against the stand-in server: each block line
// for line, and each with its queries made to fail by fault rules (the
// failure is reported and is the exit status); paging in a small window.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/e2e/qeloconf_harness.h"

namespace {

// The output after the banner's two lines.
std::string afterBanner(const std::string &out) {
    // The title is searched for together with its newline, so the inner find below is sure to
    // succeed. Output without a banner is returned whole, which lets a failed comparison show what
    // was printed.
    size_t at = out.find("QEL for Oracle - Vaultrix backup for Oracle RMAN\n");
    if (at == std::string::npos) return out;
    // The inner find gives the end of the title line, the outer one the end of the line after it.
    // With the title at 0 its newline is at 48; if the second line has ten characters, its newline
    // is at 59 and the result starts at 60.
    at = out.find('\n', out.find('\n', at) + 1);
    return at == std::string::npos ? "" : out.substr(at + 1);
}

// Fixture with a working password file, so that a session can be started and a failure comes from
// what the test itself changes or injects.
class ConfShow : public ::testing::Test {
protected:
    // Password file in use, set the way the administrator sets it.
    void SetUp() override {
        if (geteuid() != 0) GTEST_SKIP() << "the password file is the super-user's";
        server_.writeClientOptions(false);
        // A fatal failure here keeps the test body from running, so a password that could not be
        // set shows up once and not as a row of failed show commands.
        ASSERT_EQ(0, server_.setPassword(false, "conf-Pw-1"));
        server_.writeOptions(passwordFileOptions());
    }
    // Returned as a list so that a test can add its own options and write them all again.
    std::vector<std::string> passwordFileOptions() const {
        return {"QELO_NODE DPNODE", "QELO_OWNER dba", "QELO_PSWDPATH " + server_.dir()};
    }
    std::string errorLog() const { return dp::readFile(server_.errorLog()); }

    // The expected SHOWENV block. Without session the lines for server type, server port and node
    // type are left out, and an empty pswdPath leaves out the password directory. The tests
    // compare the block as a whole, so spaces and blank lines count too.
    std::string envBlock(bool session, const std::string &pswdPath) const {
        const std::string d = server_.dir();
        std::string b =
            "\nQEL for Oracle media-management library\n"
            "   Version                 : 7\n   Release                 : 1\n"
            "   Level                   : 3\n   Sublevel                : 0\n"
            "   Description             : 64bit QEL Oracle SUN\n\n"
            "Vaultrix server\n"
            "   Server name             : VAULTRIX\n"
            "   Server address          : " +
            d + "\n";
        if (session)
            b += "   Server type             : Linux/x86_64\n"
                 "   Server port             : 1500\n";
        b += "   Communication method    : SHARED MEMORY\n\n"
             "Client node\n"
             "   Owner                   : dba\n"
             "   Node                    : DPNODE\n";
        if (session) b += "   Node type               : QEL Oracle SUN\n";
        b += "   API directory           : " + dp::buildDir() + "/lib\n" +
             "   API configuration file  : " + d + "/client.opt\n" +
             "   Options file            : " + server_.optFile() + "\n";
        if (!pswdPath.empty()) b += "   Password directory      : " + pswdPath + "\n";
        // Three newlines: the first ends the compression line, the others are two blank lines that
        // close the block.
        b += "   Compression             : FALSE\n\n\n";
        return b;
    }

    dp::Server server_;
};

// The text that goes with code 2019, which the fault rules below inject.
const char kStoreError[] = "VRX2019E The server store could not be read or written.";

TEST_F(ConfShow, EnvironmentBlockOnScreenAndAppendedToTheOutputFile) {
    const std::string list = server_.dir() + "/env.lst";
    conf::Run r = conf::qeloconf({"SHOWENV", "-OUT=" + list});
    ASSERT_EQ(0, r.status) << r.out;
    const std::string block = envBlock(true, server_.dir());
    // The screen has the banner before the block; the file must hold the block alone, so it is
    // compared without afterBanner().
    EXPECT_EQ(block, afterBanner(r.out));
    EXPECT_EQ(block, dp::readFile(list));
    // A second run appends a second block.
    ASSERT_EQ(0, conf::qeloconf({"SHOWENV", "-OUT=" + list}).status);
    EXPECT_EQ(block + block, dp::readFile(list));
}

TEST_F(ConfShow, EnvironmentWithoutAServerEndsWithTheSessionsText) {
    // Generate mode (no password directory shown) and no store to reach.
    dp::writeFile(server_.dir() + "/client.opt", "STOREDIR " + server_.dir() +
                                                     "/gone\nNODENAME DPNODE\n"
                                                     "PASSWORDACCESS generate\n");
    // The owner is set on purpose although this mode ignores it: that is what produces the warning
    // checked below.
    server_.writeOptions({"QELO_OWNER dba"});
    conf::Run r = conf::qeloconf({"showenvironment"});
    EXPECT_EQ(0, r.status) << r.out;
    // The ignored owner option is announced after the banner.
    const std::string warning = "\nKWU2610W The Vaultrix client API generates the password";
    ASSERT_EQ(0u, afterBanner(r.out).find(warning)) << r.out;
    // The warning starts with a newline at position 0, so the search begins at 1 to find the end
    // of its text. What follows that newline is the block.
    std::string rest = afterBanner(r.out).substr(afterBanner(r.out).find('\n', 1) + 1);
    std::string block = envBlock(false, "");
    // Owner is empty: the option was dropped.
    block.replace(block.find("dba"), 3, "");
    // The newline in the search text picks the server address line, where the directory ends the
    // line; the configuration and options file lines continue with a file name. Only the
    // directory's length is replaced, so the newline stays.
    block.replace(block.find(server_.dir() + "\n"), server_.dir().size(), server_.dir() + "/gone");
    EXPECT_EQ(block + "VRX-050E The session could not be started: the server store " +
                  server_.dir() + "/gone cannot be opened (" + server_.dir() +
                  "/gone/server.db: No such file or directory).\n\n",
              rest);
}

// What the guide tells a health check: which commands exit non-zero when
// the server cannot be reached.
TEST_F(ConfShow, OnlyTheSessionCommandsFailForAServerThatCannotBeReached) {
    // The password file is there; the store is not.
    dp::writeFile(server_.dir() + "/client.opt", "STOREDIR " + server_.dir() +
                                                     "/gone\nNODENAME DPNODE\n"
                                                     "PASSWORDACCESS prompt\n");
    // -50 & 0xff is 206, the status a shell would see. The commands that need a session give it;
    // the others end with 0.
    struct Case {
        const char *command;
        int status;
    } cases[] = {{"SHOWENV", 0},
                 {"SHOWCLIOP", 0},
                 {"SHOWSESSOP", -50 & 0xff},
                 {"SHOWSESSINFO", -50 & 0xff},
                 {"SHOWVER", -50 & 0xff},
                 {"HELP", 0}};
    for (const Case &c : cases) {
        conf::Run r = conf::qeloconf({c.command});
        EXPECT_EQ(c.status, r.status) << c.command << "\n" << r.out;
    }
}

TEST_F(ConfShow, EnvironmentShowsAQuotedOptionsFileWithoutItsQuotes) {
    for (const char *q : {"\"", "'"}) {
        // Replaces the value set by writeOptions in this process, and the program started next
        // inherits it. The file itself is unchanged; only the way it is named differs.
        setenv("QELO_OPTFILE", (q + server_.optFile() + q).c_str(), 1);
        conf::Run r = conf::qeloconf({"SHOWENV"});
        EXPECT_EQ(0, r.status) << r.out;
        EXPECT_NE(std::string::npos,
                  r.out.find("   Options file            : " + server_.optFile() + "\n"))
            << r.out;
    }
}

// SHOWENV ends with 0 when just the session is missing, as it falls back to the client options.
// The last case therefore has to make both the session start and that fallback fail.
TEST_F(ConfShow, EnvironmentQueryFailuresEndTheCommandWithTheirCode) {
    struct Case {
        const char *label;
        // The number says which call of that name fails: with 2 the first one still succeeds. All
        // rules of a case share its rc.
        std::vector<std::pair<const char *, int>> faults;  // call, nth; rc below
        int rc;
        int status;
    } cases[] = {
        {"session options", {{"zpmQuerySessOptions", 2}}, 2019, 2019 & 0xff},
        {"session information", {{"zpmQuerySessInfo", 2}}, 2019, 2019 & 0xff},
        // A code whose low eight bits are 0 must not exit 0.
        {"code 2048", {{"zpmQuerySessInfo", 2}}, 2048, 255},
        {"no session, no client options",
         {{"zpmInitEx", 1}, {"zpmQueryCliOptions", 2}},
         2019,
         2019 & 0xff},
    };
    for (const Case &c : cases) {
        for (const auto &f : c.faults) server_.fault(f.first, c.rc, f.second);
        conf::Run r = conf::qeloconf({"SHOWENV"});
        EXPECT_EQ(c.status, r.status) << c.label << "\n" << r.out;
        // No part of the block may appear: the failure has to be known before the first line is
        // printed.
        EXPECT_EQ(std::string::npos, r.out.find("media-management library")) << c.label;
        // Rules left in place would also hit the commands of the next case.
        server_.clearFaults();
    }
    EXPECT_NE(std::string::npos, errorLog().find(kStoreError));
}

TEST_F(ConfShow, ClientAndSessionOptionsInTenLines) {
    const std::string d = server_.dir();
    // Nine option lines, ten with the heading. Both commands must print the same lines and differ
    // in the heading alone.
    const std::string lines = "   zpmiDir        = " + dp::buildDir() +
                              "/lib\n"
                              "   zpmiConfig     = " +
                              d +
                              "/client.opt\n"
                              "   serverName     = VAULTRIX\n"
                              "   commMethod     = 3\n"
                              "   serverAddress  = " +
                              d +
                              "\n"
                              "   nodeName       = DPNODE\n"
                              "   compression    = 0\n"
                              "   compressalways = 0\n"
                              "   passwordAccess = 0\n";
    conf::Run cli = conf::qeloconf({"SHOWCLIOP"});
    EXPECT_EQ(0, cli.status) << cli.out;
    EXPECT_EQ("RVK CLIENT OPTIONS:\n" + lines, afterBanner(cli.out));
    conf::Run sess = conf::qeloconf({"SHOWSESSOP"});
    EXPECT_EQ(0, sess.status) << sess.out;
    EXPECT_EQ("RVK SESSION OPTIONS:\n" + lines, afterBanner(sess.out));
}

TEST_F(ConfShow, OptionQueriesThatFailAreReportedNotShownAsZeros) {
    // The first two cases let one query succeed and fail the second. The third fails the session
    // start, so there are no session options to ask for.
    struct Case {
        const char *command, *call;
        int nth, rc;
        const char *text;
    } cases[] = {
        {"SHOWCLIOPTIONS", "zpmQueryCliOptions", 2, 2019, kStoreError},
        {"SHOWSESSOPTIONS", "zpmQuerySessOptions", 2, 2019, kStoreError},
        {"SHOWSESSOPTIONS", "zpmInitEx", 1, 137, "Authentication failure"},
    };
    for (const Case &c : cases) {
        server_.journalOn();
        server_.fault(c.call, c.rc, c.nth);
        conf::Run r = conf::qeloconf({c.command});
        EXPECT_EQ(c.rc & 0xff, r.status) << c.command << "\n" << r.out;
        // Even the heading must be missing, or the failure could be taken for a list of empty
        // values.
        EXPECT_EQ(std::string::npos, r.out.find("OPTIONS:")) << c.command;
        EXPECT_NE(std::string::npos, r.out.find(c.text)) << c.command << "\n" << r.out;
        EXPECT_NE(std::string::npos, errorLog().find(c.text)) << c.command;
        // A session that was opened is ended.
        int starts = 0, ends = 0;
        // Only session starts that returned 0 are counted, since a failed one leaves nothing to
        // end. The case with the failing start therefore expects 0 and 0.
        for (const auto &call : server_.calls()) {
            if (call.rfind("zpmInitEx", 0) == 0 && call.find("-> 0") != std::string::npos) ++starts;
            if (call.rfind("zpmTerminate", 0) == 0) ++ends;
        }
        EXPECT_EQ(starts, ends) << c.command;
        server_.clearFaults();
    }
}

TEST_F(ConfShow, SessionInformationLines) {
    conf::Run r = conf::qeloconf({"SHOWSESSINFO"});
    ASSERT_EQ(0, r.status) << r.out;
    const std::string out = afterBanner(r.out);
    ASSERT_EQ(0u, out.find("\n   Network Server Host Name:        " + server_.dir() + "\n")) << out;
    // Labels and padding are compared letter for letter. With the host name line above, 14 of the
    // 25 lines are checked by text.
    for (const std::string &line : std::vector<std::string>{
             "   Server Port:                     1500\n",
             "   Server OS Type:                  Linux/x86_64\n",
             "   Server Version:                  7.1.3.0\n",
             "   Client Node Type:                QEL Oracle SUN\n",
             "   File Space Delimeter:            /\n",
             "   Max Objects Per Txn:             256\n",
             "   Sign-in Node Name:               DPNODE\n",
             "   Sign-in Owner Name:              dba\n",
             "   Config File Name:                " + server_.dir() + "/client.opt\n",
             "   Default Managment Class:         STANDARD\n",
             "   Grace Period Archive Retention:  365\n",
             "   RVK Server Name:                 VAULTRIX\n",
             "   Archive Retention Protection:    0\n",
         })
        EXPECT_NE(std::string::npos, out.find(line)) << line;
    // The count covers the lines not listed above: one that is added or dropped changes it.
    EXPECT_EQ(26u, conf::count(out, "\n"));  // a blank line and 25 lines

    server_.fault("zpmQuerySessInfo", 2019, 2);  // the first is the session start's
    conf::Run failed = conf::qeloconf({"SHOWSESSINFO"});
    EXPECT_EQ(2019 & 0xff, failed.status);
    // The error text takes the place of the whole listing, so no line with partial values may come
    // before it.
    EXPECT_EQ("\n" + std::string(kStoreError) + "\n", afterBanner(failed.out));
}

TEST_F(ConfShow, VersionsOfLibraryApiAndServer) {
    const std::string block =
        "   Version                 : 7\n   Release                 : 1\n"
        "   Level                   : 3\n   Sublevel                : 0\n";
    const std::string zeros =
        "   Version                 : 0\n   Release                 : 0\n"
        "   Level                   : 0\n   Sublevel                : 0\n";
    const std::string lib = "\nQEL for Oracle media-management library\n" + block;
    const std::string api = "\nVaultrix client API library\n" + block;
    conf::Run r = conf::qeloconf({"SHOWVER"});
    EXPECT_EQ(0, r.status) << r.out;
    EXPECT_EQ(lib + api + "\nVaultrix server\n" + block, afterBanner(r.out));

    server_.fault("zpmQuerySessInfo", 2019, 2);
    conf::Run noInfo = conf::qeloconf({"SHOWVER"});
    EXPECT_EQ(2019 & 0xff, noInfo.status);
    // When only the server's version is unknown, the two local blocks are still shown, then the
    // error, then the server's block filled with zeros. The exit status, 227, is what tells these
    // zeros from a real version.
    EXPECT_EQ(lib + api + "\n" + kStoreError + "\n\nVaultrix server\n" + zeros,
              afterBanner(noInfo.out));

    server_.fault("zpmInitEx", 137, 1);
    conf::Run noSession = conf::qeloconf({"SHOWVER"});
    EXPECT_EQ(137, noSession.status);
    // The library's block, then the session start's failure alone.
    EXPECT_EQ(0u, afterBanner(noSession.out).find(lib + "\n")) << noSession.out;
    // Unlike a failed query, a failed session start also suppresses the API's block.
    EXPECT_EQ(std::string::npos, noSession.out.find("Vaultrix client API library"));
    EXPECT_NE(std::string::npos, noSession.out.find("Authentication failure"));
}

TEST_F(ConfShow, PasswordFileThatCannotBeReadIsTheSessionsText) {
    server_.writeOptions(
        {"QELO_NODE DPNODE", "QELO_OWNER dba", "QELO_PSWDPATH " + server_.dir() + "/none"});
    conf::Run r = conf::qeloconf({"SHOWSESSINFO"});
    // A show command reports the unreadable file through its session start and ends with 168.
    // PASSWORD checks the directory itself and ends with the low bits of 2521 for the same
    // setting.
    EXPECT_EQ(168, r.status) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("KWU2519E The password file cannot be read")) << r.out;
}

TEST_F(ConfShow, EveryRunEndsTheApiItSetUpAndAFailureIsTraced) {
    const std::string trace = server_.dir() + "/conf.trc";
    std::vector<std::string> opts = passwordFileOptions();
    opts.insert(opts.end(), {"QELO_TRACE_FILE " + trace, "QELO_TRACE_FLAGS ORCLEVEL0"});
    server_.writeOptions(opts);
    // One command that succeeds without a session, one whose query fails and one that ends with 1,
    // so that the clean-up is checked on different ways out of the program.
    struct Case {
        const char *command;
        int status;
    } cases[] = {{"HELP", 0}, {"SHOWSESSINFO", 2019 & 0xff}, {"SYNCDB", 1}};
    for (const Case &c : cases) {
        server_.journalOn();
        // The expected status doubles as the mark of the case that needs the fault: only
        // SHOWSESSINFO expects 227.
        if (c.status == (2019 & 0xff)) server_.fault("zpmQuerySessInfo", 2019, 2);
        conf::Run r = conf::qeloconf({c.command});
        EXPECT_EQ(c.status, r.status) << c.command << "\n" << r.out;
        std::vector<std::string> calls = server_.calls();
        // Fatal, because front() and back() on an empty list are undefined.
        ASSERT_FALSE(calls.empty()) << c.command;
        EXPECT_EQ(0u, calls.front().rfind("zpmSetUp", 0)) << c.command;
        EXPECT_EQ(0u, calls.back().rfind("zpmCleanUp", 0)) << c.command << ": " << calls.back();
        server_.clearFaults();
    }
    // Read after the loop, so the trace holds the output of all three runs. The trace gives the
    // full code 2019, which the exit status cannot.
    EXPECT_NE(std::string::npos,
              dp::readFile(trace).find("main(): Exit - qeloShowEnv() failed. rc = 2019"))
        << dp::readFile(trace);
}

TEST_F(ConfShow, OptionListingPausesInASmallWindowOnly) {
    // 15 rows: the prompt comes before the tenth line; 25 rows: no pause.
    conf::PtyProcess small;
    ASSERT_TRUE(conf::startQeloconf(small, dp::buildDir(), {"SHOWCLIOPTIONS"}, false, server_.dir(),
                                    15, 80));
    ASSERT_TRUE(small.waitFor("Press Enter to continue...")) << small.output();
    ASSERT_TRUE(small.waitEcho(false));
    // compressalways is the ninth line counting the heading and passwordAccess the tenth, so these
    // two checks fix the pause exactly between them.
    EXPECT_NE(std::string::npos, small.output().find("compressalways = 0"));
    EXPECT_EQ(std::string::npos, small.output().find("passwordAccess"));
    small.type("\n");
    conf::PtyProcess::Exit e = small.wait();
    EXPECT_EQ(0, e.code);
    EXPECT_NE(std::string::npos, small.output().find("passwordAccess = 0"));

    conf::PtyProcess large;
    ASSERT_TRUE(conf::startQeloconf(large, dp::buildDir(), {"SHOWCLIOPTIONS"}, false, server_.dir(),
                                    25, 80));
    // Nothing is typed here, so a pause would keep the program from ending on its own.
    EXPECT_EQ(0, large.wait().code);
    EXPECT_EQ(std::string::npos, large.output().find("Press Enter"));
    EXPECT_NE(std::string::npos, large.output().find("passwordAccess = 0"));
    // On a terminal the screen is cleared first, with the terminal's sequence.
    EXPECT_EQ(0u, large.output().find("\033[H\033[2J"));
}

}  // namespace
