// sbtdrive plays RMAN: a whole round trip per channel, several channel
// processes at once, failures shown with sbterror's code and text on
// standard error, pieces that do not exist, restores that leave no file when
// they fail, files that are refused before a channel starts, progress on a
// terminal only, signals that reach every channel process and a driver that
// goes away, and its own command line.
#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <sched.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <regex>
#include <set>

#include "tests/e2e/channel_site.h"
#include "tests/support/CaseName.h"
#include "tests/support/DirectoryTree.h"
#include "tests/support/PtyProcess.h"

using namespace ch;
using namespace qelotest;

namespace {

class Drive : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(0, site.initStatus());
        ASSERT_EQ(0, site.addNode());
        data = site.path("data.bin");
        std::mt19937 gen(7);
        std::string bytes(200000 + 123, '\0');  // not a multiple of the block size
        for (char &c : bytes) c = static_cast<char>(gen());
        writeFile(data, bytes);
    }
    Site site;
    std::string data;
};

TEST_F(Drive, TestBacksUpRestoresComparesAndRemoves) {
    RunResult r = site.sbtdrive({"--block-size", "16384", "test", data});
    EXPECT_EQ(0, r.status) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("bytes in 13 blocks\n")) << r.out;
    EXPECT_NE(std::string::npos, r.out.find(": 13 blocks\n")) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("test " + data + ": restored data are identical\n"))
        << r.out;
    RunStreams objs = site.server().list(StoreListing::objects);
    EXPECT_EQ(std::string::npos, objs.out.find("\tACTIVE\t")) << objs.out;  // removed again
}

TEST_F(Drive, ChannelsRunAsProcessesAtOnce) {
    RunResult r = site.sbtdrive({"--channels", "4", "backup", "piece", data});
    ASSERT_EQ(0, r.status) << r.out;
    for (int i = 1; i <= 4; ++i)
        EXPECT_NE(std::string::npos, r.out.find("channel " + std::to_string(i) + ": backup piece." +
                                                std::to_string(i) + ": 200123 bytes in 4 blocks\n"))
            << r.out;
    r = site.sbtdrive({"--channels", "4", "restore", "piece", site.path("back")});
    ASSERT_EQ(0, r.status) << r.out;
    const std::string original = readFile(data);
    for (int i = 1; i <= 4; ++i) {
        std::string back = readFile(site.path("back." + std::to_string(i)));
        ASSERT_EQ(4u * 65536u, back.size());
        EXPECT_EQ(original, back.substr(0, original.size()));
        EXPECT_EQ(std::string(back.size() - original.size(), '\0'), back.substr(original.size()));
    }
}

// Dates as dates, codes with their meaning; a piece that is not there is
// named on standard error and fails the command, for info and remove alike.
TEST_F(Drive, InfoAndRemoveSayWhichPieceIsMissing) {
    ASSERT_EQ(0, site.sbtdrive({"backup", "here", data}).status);
    Site::Streams r = site.sbtdriveStreams({"info", "here", "gone"});
    EXPECT_EQ(1, r.status);
    const std::regex line(
        "info here: method 1 \\(stream\\), share 2 \\(several readers at once\\), order 2 "
        "\\(random access\\), created 20[0-9][0-9]-[01][0-9]-[0-3][0-9] [0-2][0-9]:[0-5][0-9]:"
        "[0-5][0-9], expires none, label [0-9]+, class STANDARD\n");
    EXPECT_TRUE(std::regex_match(r.out, line)) << r.out;
    EXPECT_EQ("sbtdrive: info gone: no such piece\n", r.err);

    r = site.sbtdriveStreams({"remove", "gone", "here"});
    EXPECT_EQ(1, r.status);
    EXPECT_EQ("remove here: done\n", r.out);
    EXPECT_EQ("sbtdrive: remove gone: no such piece\n", r.err);
    EXPECT_EQ(1, site.sbtdrive({"info", "here"}).status) << "removed";

    for (const char *verb : {"info", "remove"}) {
        r = site.sbtdriveStreams({"--sbt11", verb, "gone"});
        EXPECT_EQ(1, r.status) << verb;
        EXPECT_EQ("", r.out) << verb;
        EXPECT_EQ(std::string("sbtdrive: ") + verb + " gone: no such piece\n", r.err);
    }
}

// Results on standard output, failures on standard error.
TEST_F(Drive, FailureShowsSbterrorCodeAndText) {
    Site::Streams r = site.sbtdriveStreams({"backup", "twice", data});
    ASSERT_EQ(0, r.status) << r.err;
    EXPECT_EQ("backup twice: 200123 bytes in 4 blocks\n", r.out);
    EXPECT_EQ("", r.err);
    r = site.sbtdriveStreams({"backup", "twice", data});
    EXPECT_EQ(1, r.status);
    EXPECT_EQ("", r.out);
    EXPECT_EQ(0u, r.err.find("sbtdrive: sbtbackup failed: code 7503: ")) << r.err;
}

// One of a thing is counted in the singular, through either interface.
TEST_F(Drive, OneByteInOneBlockIsSaidInTheSingular) {
    const std::string one = site.path("one.bin");
    writeFile(one, "x");
    for (const char *sbt11 : {"", "--sbt11"}) {
        std::vector<std::string> args;
        if (sbt11[0]) args.push_back(sbt11);
        const std::string piece = std::string("one") + sbt11;
        std::vector<std::string> backup = args, restore = args;
        backup.insert(backup.end(), {"backup", piece, one});
        restore.insert(restore.end(), {"restore", piece, site.path(piece + ".back")});
        Site::Streams r = site.sbtdriveStreams(backup);
        EXPECT_EQ(0, r.status) << r.err;
        EXPECT_EQ("backup " + piece + ": 1 byte in 1 block\n", r.out);
        r = site.sbtdriveStreams(restore);
        EXPECT_EQ(0, r.status) << r.err;
        EXPECT_EQ("restore " + piece + ": 1 block\n", r.out);
    }
}

// A restore goes to a file beside the target and takes the target's name
// only when the whole piece has come: a failed one leaves neither, and an
// existing file keeps what it held.
TEST_F(Drive, FailedRestoreLeavesNoFile) {
    Site::Streams r = site.sbtdriveStreams({"restore", "missing", site.path("out")});
    EXPECT_EQ(1, r.status);
    EXPECT_EQ(0u, r.err.find("sbtdrive: sbtrestore failed: code 7502: ")) << r.err;
    writeFile(site.path("kept"), "old");
    EXPECT_EQ(1, site.sbtdrive({"--sbt11", "restore", "missing", site.path("kept")}).status);
    EXPECT_FALSE(fileExists(site.path("out")));
    EXPECT_EQ("old", readFile(site.path("kept")));
    std::string left;
    for (const std::string &name : listDirectory(site.dir()))
        if (name.compare(0, 3, "out") == 0 || name.compare(0, 5, "kept.") == 0) left += name + " ";
    EXPECT_EQ("", left);
}

// A store that cannot take new data (its file system full or read-only)
// still serves restores, queries and the reading part of every session;
// only what must write fails. The store is made so inside a mount
// namespace of its own (as the super-user), or read-only by its modes.
struct StoreMode {
    const char *label;
    // Makes store unable to take new data, with mnt free for a file system
    // of its own; false when that cannot be made here.
    bool (*make)(const std::string &store, const std::string &mnt);
    bool needsRoot;
};

void PrintTo(const StoreMode &m, std::ostream *os) {
    *os << m.label;
}

// This process's mounts become its own, so that nothing it mounts is seen
// elsewhere and all of it goes when the process does.
bool ownMounts() {
    if (unshare(CLONE_NEWNS) == 0 &&
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0)
        return true;
    printf("own mount namespace: %s\n", strerror(errno));
    return false;
}

// Writes blocks of zeros to a new file until the file system takes no more.
void fillUp(const std::string &path, size_t block) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) return;
    const std::string zeros(block, '\0');
    while (write(fd, zeros.data(), block) == static_cast<ssize_t>(block)) {
    }
    close(fd);
}

bool readOnlyMount(const std::string &store, const std::string &) {
    return mount(store.c_str(), store.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
           mount(nullptr, store.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
}

// The store copied onto a small file system of its own, which is then
// filled.
bool fullFileSystem(const std::string &store, const std::string &mnt) {
    const std::string cp = findProgram("cp");
    if (cp.empty() || mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=16m") != 0 ||
        runProgram({cp, "-a", store + "/.", mnt + "/"}).status != 0 ||
        mount(mnt.c_str(), store.c_str(), nullptr, MS_BIND, nullptr) != 0)
        return false;
    fillUp(mnt + "/fill", 65536);
    fillUp(mnt + "/fill2", 1);
    return true;
}

// The super-user writes whatever the modes say.
bool readOnlyModes(const std::string &store, const std::string &) {
    if (geteuid() == 0) return false;
    changeModes(store, 0, 0222);
    return true;
}

class StoreThatCannotWrite : public Drive, public ::testing::WithParamInterface<StoreMode> {};

TEST_P(StoreThatCannotWrite, ServesWhatItHoldsAndFailsOnlyWrites) {
    const StoreMode &m = GetParam();
    if (m.needsRoot && geteuid() != 0) GTEST_SKIP() << "needs a mount namespace";
    RunResult r = site.sbtdrive({"backup", "kept", data});
    ASSERT_EQ(0, r.status) << r.out;
    const std::string sbt = buildDir() + "/bin/sbtdrive";
    const EnvChanges env = site.env();
    mkdir(site.path("mnt").c_str(), 0700);
    // Each step's output, then "step=status".
    const struct {
        const char *label;
        std::vector<std::string> argv;
    } steps[] = {
        {"restore", {sbt, "restore", "kept", site.path("out")}},
        {"info", {sbt, "info", "kept"}},
        {"backup", {sbt, "backup", "fresh", data}},
        {"remove", {sbt, "remove", "kept"}},
    };
    r = runInChild([&] {
        if (m.needsRoot && !ownMounts()) return 1;
        if (!m.make(site.store(), site.path("mnt"))) {
            printf("cannot be made\n");
            return 77;
        }
        for (const auto &step : steps) {
            RunResult s = runProgram(step.argv, env);
            printf("%s%s=%d\n", s.out.c_str(), step.label, s.status);
        }
        return 0;
    });
    changeModes(site.store(), S_IWUSR, 0);
    if (r.out.find("cannot be made") != std::string::npos) GTEST_SKIP() << r.out;
    EXPECT_NE(std::string::npos, r.out.find("restore=0")) << r.out;
    EXPECT_EQ(readFile(data), readFile(site.path("out")).substr(0, readFile(data).size()));
    EXPECT_NE(std::string::npos, r.out.find("info kept: method 1 (stream)")) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("info=0")) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("backup=1")) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("remove=1")) << r.out;
    // Nothing of the refused writes is left, and the kept piece is whole.
    RunStreams objs = site.server().list(StoreListing::objects);
    EXPECT_NE(std::string::npos, objs.out.find("kept\t")) << objs.out;
    EXPECT_EQ(std::string::npos, objs.out.find("fresh\t")) << objs.out;
}

INSTANTIATE_TEST_SUITE_P(Drive, StoreThatCannotWrite,
                         ::testing::Values(StoreMode{"read_only_mount", readOnlyMount, true},
                                           StoreMode{"full_file_system", fullFileSystem, true},
                                           StoreMode{"read_only_modes", readOnlyModes, false}),
                         [](const ::testing::TestParamInfo<StoreMode> &i) {
                             return std::string(i.param.label);
                         });

struct UsageCase {
    const char *label;
    std::vector<std::string> args;
    int status;
};

void PrintTo(const UsageCase &c, std::ostream *os) {
    *os << c.label;
}

class DriveUsage : public ::testing::TestWithParam<UsageCase> {};

// Every refusal goes to standard error, before a channel starts: nothing is
// stored and the library writes no line.
TEST_P(DriveUsage, ExitStatus) {
    Site site;
    ASSERT_EQ(0, site.initStatus());
    mkdir(site.path("dir").c_str(), 0700);
    std::vector<std::string> args;
    for (std::string a : GetParam().args) {
        if (a.compare(0, 5, "SITE/") == 0) a = site.path(a.substr(5));
        args.push_back(a);
    }
    Site::Streams r = site.sbtdriveStreams(args);
    EXPECT_EQ(GetParam().status, r.status) << r.err;
    EXPECT_EQ("", r.out);
    EXPECT_EQ(0u, r.err.find("sbtdrive: ")) << r.err;
    RunStreams objs = site.server().list(StoreListing::filespaces);
    EXPECT_EQ("", objs.out) << "a channel ran";
    EXPECT_FALSE(fileExists(site.errorLog())) << readFile(site.errorLog());
}

INSTANTIATE_TEST_SUITE_P(
    Channel, DriveUsage,
    ::testing::Values(UsageCase{"no command", {}, 2}, UsageCase{"unknown command", {"copy"}, 2},
                      UsageCase{"missing argument", {"backup", "p"}, 2},
                      UsageCase{"bad number", {"--copy", "x", "init"}, 2},
                      UsageCase{"zero channels", {"--channels", "0", "init"}, 2},
                      UsageCase{"backup of a directory", {"backup", "p", "SITE/dir"}, 2},
                      UsageCase{"backup of a missing file", {"backup", "p", "SITE/none"}, 2},
                      UsageCase{"test of a directory", {"--channels", "2", "test", "SITE/dir"}, 2},
                      UsageCase{"restore onto a directory", {"restore", "p", "SITE/dir"}, 2},
                      UsageCase{
                          "restore into a missing directory", {"restore", "p", "SITE/no/f"}, 2},
                      UsageCase{"library missing", {"--lib", "/nonexistent/libvel.so", "init"}, 3}),
    qelotest::CaseName());

TEST(DriveHelp, NamesTheEnvironmentAndEndsWithZero) {
    Site site;
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"--help"}, {"-h"}, {"backup", "--help"}}) {
        Site::Streams r = site.sbtdriveStreams(args);
        EXPECT_EQ(0, r.status) << args[0];
        EXPECT_EQ("", r.err);
        EXPECT_EQ(0u, r.out.find("usage: sbtdrive [options] COMMAND ARGS\n")) << r.out;
        EXPECT_NE(std::string::npos, r.out.find("QELO_OPTFILE")) << r.out;
        EXPECT_NE(std::string::npos, r.out.find("LD_LIBRARY_PATH")) << r.out;
    }
}

// A transfer shows its bytes, rate and time while standard error is a
// terminal, and nothing of it otherwise.
TEST_F(Drive, ProgressOnATerminalOnly) {
    site.slowBlocks(150);
    PtyProcess p;
    EnvChanges env = site.env();
    ASSERT_TRUE(
        p.exec({buildPath("bin/sbtdrive"), "--block-size", "16384", "backup", "shown", data}, env));
    PtyProcess::Exit e = p.wait(60000);
    EXPECT_TRUE(e.exited && e.code == 0) << p.output();
    EXPECT_TRUE(std::regex_search(p.output(), std::regex("\rbackup shown: [0-9.]+ KiB, [0-9.]+ "
                                                         "KiB/s, 00:00:0[0-9]")))
        << p.output();
    Site::Streams r =
        site.sbtdriveStreams({"--block-size", "16384", "restore", "shown", site.path("o")});
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_EQ("", r.err);
}

// The driver of several channel processes, started apart, so that a signal
// can be sent to it alone; the channels it starts become this test's
// children when it goes.
class DriveSignals : public Drive {
protected:
    void SetUp() override {
        Drive::SetUp();
        ASSERT_EQ(0, prctl(PR_SET_CHILD_SUBREAPER, 1));
        site.slowBlocks(400);
    }
    void TearDown() override {
        if (driver > 0) kill(driver, SIGKILL);
        for (pid_t k : channels) kill(k, SIGKILL);
        while (waitpid(-1, nullptr, 0) > 0) {
        }
    }
    // Starts a backup of data in two channels, and returns once both are
    // sending blocks (the SBT trace shows their writes).
    void startTwoChannels() {
        const std::string trace = site.path("sbt.trc");
        EnvChanges env = site.env();
        std::vector<std::string> argv{buildPath("bin/sbtdrive"),
                                      "--channels",
                                      "2",
                                      "--block-size",
                                      "16384",
                                      "--trace",
                                      trace,
                                      "--trace-level",
                                      "1",
                                      "backup",
                                      "sig",
                                      data};
        driver = fork();
        ASSERT_GE(driver, 0);
        if (driver == 0) {
            for (const auto &kv : env) {
                if (kv.second.empty())
                    unsetenv(kv.first.c_str());
                else
                    setenv(kv.first.c_str(), kv.second.c_str(), 1);
            }
            int fd = open(site.path("driver.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(fd, 1);
            dup2(fd, 2);
            std::vector<char *> av;
            for (std::string &a : argv) av.push_back(&a[0]);
            av.push_back(nullptr);
            execv(av[0], av.data());
            _exit(127);
        }
        for (int i = 0; i < 600 && writers(trace) < 2; ++i) usleep(50000);
        ASSERT_EQ(2u, writers(trace)) << readFile(trace);
        std::string kids = readFile("/proc/" + std::to_string(driver) + "/task/" +
                                    std::to_string(driver) + "/children");
        for (const std::string &f : splitFields(kids, ' '))
            if (!f.empty()) channels.push_back(static_cast<pid_t>(std::stol(f)));
        ASSERT_EQ(2u, channels.size()) << kids;
    }
    // The channel processes that have sent a block.
    static size_t writers(const std::string &trace) {
        std::set<std::string> pids;
        for (const std::string &l : splitLines(readFile(trace)))
            if (l.find("sbtwrite2(): Enter") != std::string::npos)
                pids.insert(l.substr(0, l.find(' ')));
        return pids.size();
    }
    // Waits for a process of this test and gives its wait status.
    static int reap(pid_t pid) {
        int status = -1;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        return status;
    }
    // Nothing of the aborted pieces is on the server.
    void nothingStored() {
        RunStreams objs = site.server().list(StoreListing::objects);
        EXPECT_EQ(std::string::npos, objs.out.find("sig.")) << objs.out;
    }
    pid_t driver = -1;
    std::vector<pid_t> channels;
};

TEST_F(DriveSignals, ASignalToTheDriverReachesEveryChannel) {
    ASSERT_NO_FATAL_FAILURE(startTwoChannels());
    ASSERT_EQ(0, kill(driver, SIGTERM));
    int status = reap(driver);
    driver = -1;
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    const std::string out = readFile(site.path("driver.out"));
    for (int i = 1; i <= 2; ++i) {
        const std::string n = std::to_string(i);
        EXPECT_NE(std::string::npos, out.find("sbtdrive: channel " + n + ": backup sig." + n +
                                              " aborted: stopped by signal 15"))
            << out;
    }
    channels.clear();  // the driver waited for them
    nothingStored();
}

TEST_F(DriveSignals, AChannelWhoseDriverHasGoneAbortsItsPiece) {
    ASSERT_NO_FATAL_FAILURE(startTwoChannels());
    ASSERT_EQ(0, kill(driver, SIGKILL));
    reap(driver);
    driver = -1;
    for (pid_t k : channels) {
        int status = reap(k);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    }
    channels.clear();
    const std::string out = readFile(site.path("driver.out"));
    EXPECT_EQ(2u, std::count(out.begin(), out.end(), '\n')) << out;
    EXPECT_NE(std::string::npos, out.find("aborted: the driver has gone")) << out;
    nothingStored();
}

}  // namespace
