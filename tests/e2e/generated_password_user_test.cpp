// The generated-password mode as the database's user runs it: not the
// super-user, whom qeloconf PASSWORD refuses in this mode, but an
// unprivileged user, to whom the site hands the directories it must write:
// the server store, the client API's password directory (PASSWORDDIR), the
// error log's directory (ZPMI_LOG) and the working directory. The options
// files stay the super-user's. As that user the store is set up, the
// password set with qeloconf PASSWORD on a pseudo-terminal, and a piece
// backed up, restored, shown and removed with sbtdrive, all with the build
// tree's programs.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/e2e/qeloconf_password.h"
#include "tests/support/BuildTree.h"
#include "tests/support/Files.h"
#include "tests/support/Program.h"
#include "tests/support/ServerStore.h"
#include "tests/support/TempDir.h"

namespace {

using qelotest::buildPath;
using qelotest::ChildUser;
using qelotest::fileExists;
using qelotest::readFile;
using qelotest::RunResult;
using qelotest::RunStreams;
using qelotest::StoreListing;
using qelotest::writeFile;

const char kNode[] = "GENNODE";
const char kFirst[] = "gen-First-1";
const char kSecond[] = "gen-Second-2";
const char kChanged[] = "KWU0260I The password was changed.";

// One site: a directory of the super-user's, readable by all, holding the
// options files, and the user's directories below it.
class Site {
public:
    // passwordDir: the client options name PASSWORDDIR (else the API keeps
    // its password file beside them, in the super-user's directory).
    explicit Site(bool passwordDir = true) {
        user_.uid = conf::unprivilegedUid();
        user_.gid = conf::unprivilegedGid();
        user_.cwd = path("work");
        chmod(tmp_.path().c_str(), 0755);
        for (const char *d : {"store", "pw", "log", "work"}) {
            mkdir(path(d).c_str(), 0700);
            handOver(d, true);
        }
        writeReadable(clientOptions(), "STOREDIR " + path("store") + "\nNODENAME " + kNode +
                                           "\nPASSWORDACCESS generate\n" +
                                           (passwordDir ? "PASSWORDDIR " + path("pw") + "\n" : ""));
        writeReadable(options(), "ZPMI_DIR " + buildPath("lib") + "\nZPMI_LOG " + path("log") +
                                     "\nZPMI_ORC_DIR " + buildPath("catalogue") +
                                     "\nZPMI_ORC_CONFIG " + clientOptions() + "\nQELO_FS genfs\n");
    }
    // Whatever the scenario did, the store must still hold every piece whole.
    ~Site() { server().expectConsistent(); }
    Site(const Site &) = delete;
    Site &operator=(const Site &) = delete;

    std::string path(const std::string &name) const { return tmp_.file(name); }
    std::string clientOptions() const { return path("client.opt"); }
    std::string options() const { return path("qelo.opt"); }
    uid_t uid() const { return user_.uid; }

    // A file of the super-user's that the user reads, whatever the umask.
    void writeReadable(const std::string &file, const std::string &text) const {
        writeFile(file, text);
        chmod(file.c_str(), 0644);
    }

    // Gives the directory name, and everything in it, to the user, or back
    // to the super-user.
    void handOver(const std::string &name, bool toUser) const {
        const std::string owner =
            toUser ? std::to_string(user_.uid) + ":" + std::to_string(user_.gid) : "0:0";
        RunResult r = qelotest::runProgram({"/bin/chown", "-R", owner, path(name)});
        EXPECT_EQ(0, r.status) << r.out;
    }

    // A program of the build tree, run as the user in the working directory.
    RunResult asUser(const std::string &program, const std::vector<std::string> &args) const {
        std::vector<std::string> argv{buildPath(program)};
        argv.insert(argv.end(), args.begin(), args.end());
        return qelotest::runProgramAs(
            argv, user_, {{"LD_LIBRARY_PATH", buildPath("lib")}, {"QELO_OPTFILE", options()}});
    }
    // The store, its admin tool run as the user.
    qelotest::ServerStore server() const {
        qelotest::AdminTool tool;
        tool.user = user_;
        tool.env = {{"LD_LIBRARY_PATH", buildPath("lib")}, {"QELO_OPTFILE", options()}};
        return qelotest::ServerStore(path("store"), tool);
    }
    RunResult sbtdrive(const std::vector<std::string> &args) const {
        std::vector<std::string> a{"--lib", buildPath("lib/libvel.so")};
        a.insert(a.end(), args.begin(), args.end());
        return asUser("bin/sbtdrive", a);
    }
    // The store with the node, set up by the user.
    void setUpStore() const {
        RunStreams r = server().init();
        ASSERT_EQ(0, r.status) << "the user must be able to run the build tree's programs\n"
                               << r.out << r.err;
        r = server().addNode({kNode, kFirst});
        ASSERT_EQ(0, r.status) << r.out << r.err;
    }

    // qeloconf PASSWORD as the user, from oldPw to newPw typed at its
    // prompts: its exit status, -1 when a prompt did not come or it did not
    // end; what it wrote into out.
    int changePassword(const std::string &oldPw, const std::string &newPw, std::string *out) const {
        conf::PtyProcess p;
        int status = -1;
        if (p.exec({buildPath("bin/qeloconf"), "PASSWORD", "-QELO_OPTFILE=" + options()},
                   {{"LD_LIBRARY_PATH", buildPath("lib")}, {"TERM", "xterm"}}, 24, 80, user_.uid,
                   user_.gid, user_.cwd) &&
            conf::answer(p, {{conf::oldPrompt(), oldPw},
                             {conf::newPrompt(), newPw},
                             {conf::againPrompt(), newPw}})) {
            conf::PtyProcess::Exit e = p.wait();
            if (e.exited) status = e.code;
        }
        *out = p.output();
        return status;
    }

private:
    qelotest::TempDir tmp_{"genuser"};
    ChildUser user_;
};

uid_t ownerOf(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_uid : static_cast<uid_t>(-1);
}

mode_t modeOf(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 07777;
}

class GeneratedPasswordUser : public ::testing::Test {
protected:
    void SetUp() override {
        if (geteuid() != 0)
            GTEST_SKIP() << "running the programs as another user needs the super-user";
    }
};

TEST_F(GeneratedPasswordUser, SetsThePasswordThenBacksUpRestoresAndRemovesAPiece) {
    Site site;
    site.setUpStore();
    EXPECT_EQ(site.uid(), ownerOf(site.path("store/server.db")));
    // It holds the password hashes: the user's alone.
    EXPECT_EQ(0600u, modeOf(site.path("store/server.db")));

    std::string out;
    ASSERT_EQ(0, site.changePassword(kFirst, kSecond, &out)) << out;
    EXPECT_NE(std::string::npos, out.find(kChanged)) << out;
    // The API keeps the password, in its directory and the user's file; the
    // product writes no password file of its own in this mode.
    const std::string kept = site.path("pw/vaultrix." + std::string(kNode) + ".pwd");
    struct stat st;
    ASSERT_EQ(0, stat(kept.c_str(), &st)) << out;
    EXPECT_EQ(site.uid(), st.st_uid);
    EXPECT_EQ(0600u, st.st_mode & 0777);
    EXPECT_EQ(std::string::npos, readFile(kept).find(kSecond));
    for (const char *dir : {"", "pw/", "work/"})
        EXPECT_FALSE(fileExists(site.path(dir + std::string("QELO.") + kNode))) << dir;

    // Three whole blocks of sbtdrive's 65536 bytes and part of a fourth.
    std::string data(3 * 65536 + 3392, '\0');
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>((i * 7919 + i / 251) & 0xff);
    site.writeReadable(site.path("data"), data);
    RunResult r = site.sbtdrive({"backup", "piece-1", site.path("data")});
    ASSERT_EQ(0, r.status) << r.out;
    RunStreams objs = site.server().list(StoreListing::objects);
    EXPECT_NE(std::string::npos, objs.out.find("\t/piece-1\t")) << objs.out;

    r = site.sbtdrive({"restore", "piece-1", site.path("work/back")});
    ASSERT_EQ(0, r.status) << r.out;
    const std::string back = readFile(site.path("work/back"));
    ASSERT_EQ(4u * 65536, back.size());
    EXPECT_TRUE(back.compare(0, data.size(), data) == 0);
    EXPECT_EQ(std::string(back.size() - data.size(), '\0'), back.substr(data.size()));
    EXPECT_EQ(site.uid(), ownerOf(site.path("work/back")));

    r = site.sbtdrive({"info", "piece-1"});
    EXPECT_EQ(0, r.status) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("piece-1")) << r.out;
    r = site.sbtdrive({"remove", "piece-1"});
    EXPECT_EQ(0, r.status) << r.out;
    objs = site.server().list(StoreListing::objects);
    EXPECT_EQ(std::string::npos, objs.out.find("/piece-1")) << objs.out;
    EXPECT_EQ(1, site.sbtdrive({"info", "piece-1"}).status);

    // Nothing went wrong, so no log holds a line: neither ZPMI_LOG's nor
    // the working directory's, where a log the user cannot write would go.
    EXPECT_EQ("", readFile(site.path("log/qeloerror.log")));
    EXPECT_FALSE(fileExists(site.path("work/qeloerror.log")))
        << readFile(site.path("work/qeloerror.log"));
}

// What the user must be able to write before qeloconf PASSWORD can work:
// without it the change fails, and the server keeps the password it had.
TEST_F(GeneratedPasswordUser, WithoutADirectoryItMustWriteThePasswordIsNotChanged) {
    struct Case {
        const char *label;
        bool passwordDir;      // the client options name PASSWORDDIR
        const char *withheld;  // the site's directory left to the super-user
    } cases[] = {
        {"the store is the super-user's", true, "store"},
        {"no PASSWORDDIR: the API's password file beside the client options", false, nullptr},
    };
    for (const Case &c : cases) {
        Site site(c.passwordDir);
        site.setUpStore();
        if (c.withheld) site.handOver(c.withheld, false);
        std::string out;
        EXPECT_NE(0, site.changePassword(kFirst, kSecond, &out)) << c.label << "\n" << out;
        EXPECT_EQ(std::string::npos, out.find(kChanged)) << c.label << "\n" << out;

        // Handed the directory, the user changes the password from the one
        // the server still has.
        if (c.withheld) site.handOver(c.withheld, true);
        if (!c.passwordDir)
            site.writeReadable(site.clientOptions(), readFile(site.clientOptions()) +
                                                         "PASSWORDDIR " + site.path("pw") + "\n");
        EXPECT_EQ(0, site.changePassword(kFirst, kSecond, &out)) << c.label << "\n" << out;
        site.writeReadable(site.path("data"), std::string(1000, 'd'));
        RunResult r = site.sbtdrive({"backup", "piece-1", site.path("data")});
        EXPECT_EQ(0, r.status) << c.label << "\n" << r.out;
    }
}

// A kept password file that the user cannot read (here the super-user's) is
// named with its cause, not taken for a wrong password; given back, it
// signs in again.
TEST_F(GeneratedPasswordUser, KeptPasswordFileTheUserCannotReadIsNamedWithItsCause) {
    Site site;
    site.setUpStore();
    std::string out;
    ASSERT_EQ(0, site.changePassword(kFirst, kSecond, &out)) << out;
    const std::string keptName = "pw/vaultrix." + std::string(kNode) + ".pwd";
    site.handOver(keptName, false);
    site.writeReadable(site.path("data"), std::string(1000, 'd'));
    RunResult r = site.sbtdrive({"backup", "piece-1", site.path("data")});
    EXPECT_EQ(1, r.status) << r.out;
    const std::string text = "VRX0137E The client password file " + site.path(keptName) +
                             " could not be read: Permission denied.";
    EXPECT_NE(std::string::npos, r.out.find(text)) << r.out;
    EXPECT_NE(std::string::npos, readFile(site.path("log/qeloerror.log")).find(text));

    site.handOver(keptName, true);
    r = site.sbtdrive({"backup", "piece-1", site.path("data")});
    EXPECT_EQ(0, r.status) << r.out;
}

}  // namespace
