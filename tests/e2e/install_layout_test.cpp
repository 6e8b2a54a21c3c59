// The install layout: what cmake --install puts where (with --prefix and
// with DESTDIR), the stand-ins only as their own component, and a backup and
// a restore run from the installed files alone.
#include <gtest/gtest.h>
#include <sched.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <random>
#include <set>
#include <string>

#include "qelo_build_config.h"
#include "tests/e2e/qeloconf_password.h"
#include "tests/support/BuildTree.h"
#include "tests/support/DirectoryTree.h"
#include "tests/support/Files.h"
#include "tests/support/Program.h"
#include "tests/support/ServerStore.h"
#include "tests/support/TempDir.h"

using namespace qelotest;

namespace {

// The installation directory below a prefix, as the build installs it.
const std::string kProductDir = "oracle/bin64";

// cmake --install of this build tree; env may set DESTDIR.
RunResult install(const std::vector<std::string> &args, const EnvChanges &env = {}) {
    // Without --prefix in args, cmake installs to the prefix the build tree was configured with,
    // which is what the DESTDIR test relies on.
    std::vector<std::string> argv{QELO_CMAKE_COMMAND, "--install", buildDir()};
    argv.insert(argv.end(), args.begin(), args.end());
    return runProgram(argv, env);
}

// Every file below dir (not directories), relative to root, with its mode.
void collectFiles(const std::string &root, const std::string &rel,
                  std::map<std::string, mode_t> &out) {
    // Walks depth first. rel starts empty and gains a leading slash at each level, so below root
    // "/t/prefix" the entry "oracle" becomes "/oracle", then "/oracle/bin64"; substr(1) drops that
    // slash and the key reads "oracle/bin64/qeloconf".
    for (const std::string &name : listDirectory(root + rel)) {
        struct stat st;
        const std::string path = rel + "/" + name;
        // lstat does not follow links, so a symbolic link to a directory is listed as an entry of
        // its own and not descended into.
        if (lstat((root + path).c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode))
            collectFiles(root, path, out);
        else
            out[path.substr(1)] = st.st_mode & 07777;
    }
}
std::map<std::string, mode_t> filesBelow(const std::string &root) {
    std::map<std::string, mode_t> out;
    collectFiles(root, "", out);
    return out;
}

// Dropping the modes lets a test compare the whole set of paths, so an extra file fails it just as
// a missing one does.
std::set<std::string> names(const std::map<std::string, mode_t> &files) {
    std::set<std::string> out;
    for (const auto &kv : files) out.insert(kv.first);
    return out;
}

// Compared for equality by both product tests: a file added to or dropped from the install must be
// added or dropped here too. kProductDir has to stay defined above, since it is used while this
// set is initialised.
const std::set<std::string> kProductFiles = {
    kProductDir + "/libvel.so",      kProductDir + "/qeloconf",        kProductDir + "/qelosync",
    kProductDir + "/EN_US/qelo.cat", kProductDir + "/qelo.opt.sample",
};

TEST(InstallLayout, ThePrefixGetsTheProductAloneInItsInstallationDirectory) {
    TempDir t("install.");
    const std::string prefix = t.file("prefix");
    RunResult r = install({"--prefix", prefix});
    ASSERT_EQ(0, r.status) << r.out;
    std::map<std::string, mode_t> files = filesBelow(prefix);
    EXPECT_EQ(kProductFiles, names(files)) << r.out;
    // operator[] gives mode 0 for a path that is not there, so a missing file fails these checks
    // instead of throwing.
    EXPECT_EQ(0755u, files[kProductDir + "/qeloconf"]);
    EXPECT_EQ(0755u, files[kProductDir + "/qelosync"]);
    EXPECT_EQ(0644u, files[kProductDir + "/EN_US/qelo.cat"]);
    EXPECT_EQ(0644u, files[kProductDir + "/qelo.opt.sample"]);
    EXPECT_EQ(readFile(buildPath("catalogue/EN_US/qelo.cat")),
              readFile(prefix + "/" + kProductDir + "/EN_US/qelo.cat"));
    EXPECT_EQ(readFile(buildPath("generated/qelo.opt.sample")),
              readFile(prefix + "/" + kProductDir + "/qelo.opt.sample"));
}

TEST(InstallLayout, DestdirStagesTheConfiguredInstallationDirectory) {
    TempDir t("install.");
    const std::string stage = t.file("stage");
    RunResult r = install({}, {{"DESTDIR", stage}});
    ASSERT_EQ(0, r.status) << r.out;
    std::set<std::string> expected;
    // The stage repeats the absolute installation directory below itself. substr(1) removes its
    // leading slash, as collected names are relative, and f.substr(12), the length of
    // "oracle/bin64", keeps "/qeloconf" to append to it.
    for (const std::string &f : kProductFiles)
        expected.insert(std::string(QELO_INSTALL_DIR).substr(1) + f.substr(kProductDir.size()));
    EXPECT_EQ(expected, names(filesBelow(stage))) << r.out;
}

TEST(InstallLayout, StandinsAndTheDriverOnlyAsTheirOwnComponent) {
    TempDir t("install.");
    const std::string prefix = t.file("prefix");
    RunResult r = install({"--prefix", prefix, "--component", "standin"});
    ASSERT_EQ(0, r.status) << r.out;
    // No product file may come along with the component; the first test shows the reverse, that a
    // plain install leaves these four out.
    const std::set<std::string> expected = {"api/bin64/libApiQX64.so", "standin/bin/sbtdrive",
                                            "standin/bin/vaultrix-admin",
                                            "standin/oracle_home/bin/sqlplus"};
    EXPECT_EQ(expected, names(filesBelow(prefix))) << r.out;
}

// The installed files are put where the product looks for them (the
// installation directory compiled into it), in a mount namespace of this
// test's own, and the build tree's programs, libraries and catalogues are
// hidden there: whatever the run needs must come from the install.
class InstalledSite : public ::testing::Test {
protected:
    void SetUp() override {
        if (geteuid() != 0) GTEST_SKIP() << "needs a mount namespace (super-user)";
        // Both installs must come before the mounts below, because cmake copies from the build
        // directories that are then hidden.
        ASSERT_EQ(0, install({"--prefix", prefix}).status);
        ASSERT_EQ(0, install({"--prefix", prefix, "--component", "standin"}).status);
        // The namespace belongs to the whole process and is inherited by the programs it starts.
        // Nothing unmounts again, so a test that needs the build tree's programs has to run before
        // this one when they share a process.
        ASSERT_EQ(0, unshare(CLONE_NEWNS)) << strerror(errno);
        // A new namespace can still share mount events with the one it was copied from; making
        // every mount private keeps the binds below from showing up in the rest of the system.
        ASSERT_EQ(0, mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr));
        bind(prefix + "/" + kProductDir, QELO_INSTALL_DIR);
        const std::string empty = t.file("empty");
        ASSERT_EQ(0, mkdir(empty.c_str(), 0755));
        for (const char *hidden : {"lib", "bin", "catalogue"}) bind(empty, buildPath(hidden));
    }
    // A failed ASSERT here returns from bind only, and SetUp carries on with its next line; gtest
    // still skips the test body after a fatal failure in SetUp.
    void bind(const std::string &from, const std::string &onto) {
        ASSERT_EQ(0, mount(from.c_str(), onto.c_str(), nullptr, MS_BIND, nullptr))
            << onto << ": " << strerror(errno);
    }
    RunResult sbtdrive(const std::vector<std::string> &args) {
        std::vector<std::string> argv{prefix + "/standin/bin/sbtdrive", "--lib",
                                      std::string(QELO_INSTALL_DIR) + "/libvel.so"};
        argv.insert(argv.end(), args.begin(), args.end());
        return runProgram(argv, {{"LD_LIBRARY_PATH", apiDir()}, {"QELO_OPTFILE", ""}});
    }
    std::string apiDir() const { return prefix + "/api/bin64"; }

    // Members are initialised in this order and the later ones take their paths from t, so t must
    // stay first. It is also destroyed last.
    TempDir t{"install."};
    const std::string prefix = t.file("prefix");
    // The store, through the installed admin tool.
    const ServerStore server{t.file("store"), AdminTool{prefix + "/standin/bin/vaultrix-admin"}};
};

TEST_F(InstalledSite, BackupAndRestoreFromTheInstalledFilesAlone) {
    ASSERT_EQ(0, server.init().status);
    ASSERT_EQ(0, server.addNode({"INSTNODE", "first-1"}).status);
    writeFile(t.file("client.opt"),
              "STOREDIR " + t.file("store") + "\nNODENAME INSTNODE\nPASSWORDACCESS prompt\n");
    mkdir(t.file("log").c_str(), 0700);
    // The options file where the product looks by default: the sample, with
    // the site's lines added.
    const std::string inst = QELO_INSTALL_DIR;
    // The installation directory is bound to the one below prefix, so this file lands in the
    // temporary directory, not in a real installation.
    writeFile(inst + "/qelo.opt", readFile(inst + "/qelo.opt.sample") + "ZPMI_LOG " +
                                      t.file("log") + "\nZPMI_ORC_CONFIG " + t.file("client.opt") +
                                      "\nQELO_NODE INSTNODE\nQELO_OWNER oracle\nQELO_PSWDPATH " +
                                      t.path() + "\nQELO_FS installed\n");
    std::string out;
    // The old password must be the one given to addNode above. The sbtdrive runs below pass no
    // password, so they depend on this step.
    ASSERT_EQ(
        0, conf::qeloconfPassword(conf::Installed{inst + "/qeloconf", apiDir()}, inst + "/qelo.opt",
                                  "first-1", "second-2", false, t.path(), &out))
        << out;
    ASSERT_TRUE(fileExists(t.file("QELO.INSTNODE"))) << out;

    // The fixed seed gives the same bytes on every run. 300000 bytes fill four blocks of 65536 and
    // 37856 bytes of a fifth, so a partly filled last block is covered.
    std::mt19937 gen(11);
    std::string bytes(300000, '\0');
    for (char &c : bytes) c = static_cast<char>(gen());
    writeFile(t.file("data"), bytes);
    RunResult r = sbtdrive({"backup", "piece", t.file("data")});
    ASSERT_EQ(0, r.status) << r.out;
    r = sbtdrive({"restore", "piece", t.file("back")});
    ASSERT_EQ(0, r.status) << r.out;
    std::string back = readFile(t.file("back"));
    // The restored file may be longer than the data, since whole blocks come back: five blocks
    // make 327680 bytes, 27680 more than were backed up. Checking the size first keeps the
    // comparison to the data's own length.
    ASSERT_GE(back.size(), bytes.size());
    EXPECT_EQ(bytes, back.substr(0, bytes.size()));
    r = sbtdrive({"remove", "piece"});
    EXPECT_EQ(0, r.status) << r.out;
    // Run after the removal, so it also covers what removing the piece left in the store.
    RunStreams check = server.check();
    EXPECT_EQ(0, check.status) << check.out << check.err;

    // The other utility starts from the installed files too.
    r = runProgram({inst + "/qelosync", "HELP"}, {{"LD_LIBRARY_PATH", apiDir()}, {"TERM", "dumb"}});
    EXPECT_EQ(0, r.status) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("SYNCdb")) << r.out;

    // Read last, so that the logs cover every program run above, qelosync included.
    EXPECT_EQ("", readFile(t.file("log/qeloerror.log")));
    EXPECT_FALSE(fileExists(inst + "/qeloerror.log")) << readFile(inst + "/qeloerror.log");
}

}  // namespace
