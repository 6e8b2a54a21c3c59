// sbtdrive plays RMAN: a whole round trip per channel, several channel
// processes at once, failures shown with sbterror's code and text, and its
// own command-line errors.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <random>

#include "tests/e2e/channel_site.h"
#include "tests/support/CaseName.h"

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
    RunResult objs =
        runProgram({buildDir() + "/bin/vaultrix-admin", "--store", site.store(), "objects"}, {});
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
    r = site.sbtdrive({"info", "piece.1", "piece.9"});
    EXPECT_EQ(0, r.status) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("info piece.1: method=1")) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("info piece.9: not-found\n")) << r.out;
}

TEST_F(Drive, FailureShowsSbterrorCodeAndText) {
    RunResult r = site.sbtdrive({"restore", "missing", site.path("out")});
    EXPECT_EQ(1, r.status);
    EXPECT_EQ(0u, r.out.find("sbtrestore failed: code 7502: ")) << r.out;
    r = site.sbtdrive({"backup", "twice", data});
    ASSERT_EQ(0, r.status) << r.out;
    r = site.sbtdrive({"backup", "twice", data});
    EXPECT_EQ(1, r.status);
    EXPECT_EQ(0u, r.out.find("sbtbackup failed: code 7503: ")) << r.out;
}

// A store that cannot take new data (its file system full or read-only)
// still serves restores, queries and the reading part of every session;
// only what must write fails. The store is made so inside a mount
// namespace of its own (as the super-user), or read-only by its modes.
struct StoreMode {
    const char *label;
    const char *script;  // run by sh with STORE and MNT set; exit 77: cannot be made
    bool needsRoot;
};

void PrintTo(const StoreMode &m, std::ostream *os) {
    *os << m.label;
}

class StoreThatCannotWrite : public Drive, public ::testing::WithParamInterface<StoreMode> {};

TEST_P(StoreThatCannotWrite, ServesWhatItHoldsAndFailsOnlyWrites) {
    const StoreMode &m = GetParam();
    if (m.needsRoot && geteuid() != 0) GTEST_SKIP() << "needs a mount namespace";
    RunResult r = site.sbtdrive({"backup", "kept", data});
    ASSERT_EQ(0, r.status) << r.out;
    const std::string sbt = buildDir() + "/bin/sbtdrive";
    const std::string steps =
        "\"$SBT\" restore kept \"$OUT\"; echo \"restore=$?\"\n"
        "\"$SBT\" info kept; echo \"info=$?\"\n"
        "\"$SBT\" backup fresh \"$DATA\"; echo \"backup=$?\"\n"
        "\"$SBT\" remove kept; echo \"remove=$?\"\n";
    EnvChanges env = site.env();
    env["STORE"] = site.store();
    env["MNT"] = site.path("mnt");
    env["SBT"] = sbt;
    env["OUT"] = site.path("out");
    env["DATA"] = data;
    mkdir(site.path("mnt").c_str(), 0700);
    std::vector<std::string> argv = {"/bin/sh", "-c", std::string(m.script) + "\n" + steps};
    if (m.needsRoot) argv.insert(argv.begin(), {"/usr/bin/unshare", "-m"});
    r = runProgram(argv, env);
    (void)!system(("chmod -R u+w '" + site.store() + "'").c_str());
    if (r.out.find("cannot be made") != std::string::npos) GTEST_SKIP() << r.out;
    EXPECT_NE(std::string::npos, r.out.find("restore=0")) << r.out;
    EXPECT_EQ(readFile(data), readFile(site.path("out")).substr(0, readFile(data).size()));
    EXPECT_NE(std::string::npos, r.out.find("info kept: method=1")) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("info=0")) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("backup=1")) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("remove=1")) << r.out;
    // Nothing of the refused writes is left, and the kept piece is whole.
    RunResult objs =
        runProgram({buildDir() + "/bin/vaultrix-admin", "--store", site.store(), "objects"}, {});
    EXPECT_NE(std::string::npos, objs.out.find("kept\t")) << objs.out;
    EXPECT_EQ(std::string::npos, objs.out.find("fresh\t")) << objs.out;
}

INSTANTIATE_TEST_SUITE_P(
    Drive, StoreThatCannotWrite,
    ::testing::Values(
        StoreMode{"read_only_mount",
                  "mount --bind \"$STORE\" \"$STORE\" && "
                  "mount -o remount,bind,ro \"$STORE\" || { echo cannot be made; exit 77; }",
                  true},
        StoreMode{"full_file_system",
                  "mount -t tmpfs -o size=16m tmpfs \"$MNT\" && cp -a \"$STORE\"/. \"$MNT\"/ && "
                  "mount --bind \"$MNT\" \"$STORE\" || { echo cannot be made; exit 77; }\n"
                  "dd if=/dev/zero of=\"$MNT/fill\" bs=65536 2>/dev/null\n"
                  "dd if=/dev/zero of=\"$MNT/fill2\" bs=1 2>/dev/null",
                  true},
        StoreMode{"read_only_modes",
                  "[ \"$(id -u)\" != 0 ] || { echo cannot be made; exit 77; }\n"
                  "chmod -R a-w \"$STORE\"",
                  false}),
    [](const ::testing::TestParamInfo<StoreMode> &i) { return std::string(i.param.label); });

struct UsageCase {
    const char *label;
    std::vector<std::string> args;
    int status;
};

void PrintTo(const UsageCase &c, std::ostream *os) {
    *os << c.label;
}

class DriveUsage : public ::testing::TestWithParam<UsageCase> {};

TEST_P(DriveUsage, ExitStatus) {
    Site site;
    RunResult r = site.sbtdrive(GetParam().args);
    EXPECT_EQ(GetParam().status, r.status) << r.out;
}

INSTANTIATE_TEST_SUITE_P(
    Channel, DriveUsage,
    ::testing::Values(UsageCase{"no command", {}, 2}, UsageCase{"unknown command", {"copy"}, 2},
                      UsageCase{"missing argument", {"backup", "p"}, 2},
                      UsageCase{"bad number", {"--copy", "x", "init"}, 2},
                      UsageCase{"zero channels", {"--channels", "0", "init"}, 2},
                      UsageCase{"library missing", {"--lib", "/nonexistent/libvel.so", "init"}, 3}),
    qelotest::CaseName());

}  // namespace
