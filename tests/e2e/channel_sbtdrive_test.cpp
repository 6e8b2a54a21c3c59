/*
 * sbtdrive plays RMAN: a whole round trip per channel, several channel
 * processes at once, failures shown with sbterror's code and text, and its
 * own command-line errors.
 */
#include <gtest/gtest.h>

#include <random>

#include "tests/e2e/channel_support.h"

using namespace ch;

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
        run({buildDir() + "/bin/vaultrix-admin", "--store", site.store(), "objects"}, {});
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
    [](const auto &row) {
        std::string n = row.param.label;
        for (char &c : n)
            if (!isalnum(static_cast<unsigned char>(c))) c = '_';
        return n;
    });

}  // namespace
