// The benchmark's direct path: apidrive sends and reads a piece through the
// client API alone, and its objects are the ones libvel makes, so each path
// reads back what the other stored; it also makes qelosync's query and
// deletions straight. The objects that benchfill stores in bulk are pieces
// libvel knows as its own.
#include <gtest/gtest.h>

#include <random>

#include "tests/e2e/channel_site.h"

using namespace ch;
using namespace qelotest;

namespace {

const char kFs[] = "/zevodir";  // libvel's filespace when the options name none

class DirectPath : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(0, site.initStatus());
        ASSERT_EQ(0, site.addNode());
        writeFile(site.path("pw"), "pw1\n");
        std::mt19937 gen(11);
        original.assign(50000 + 17, '\0');  // not a multiple of the block size
        for (char &c : original) c = static_cast<char>(gen());
        writeFile(site.path("data"), original);
    }
    RunResult apidrive(const std::vector<std::string> &args) { return direct("apidrive", args); }
    RunResult direct(const std::string &program, const std::vector<std::string> &args) {
        std::vector<std::string> argv{buildDir() + "/bin/" + program,
                                      "--config",
                                      site.clientOpt(),
                                      "--node",
                                      "CHNODE",
                                      "--password-file",
                                      site.path("pw"),
                                      "--fs",
                                      kFs};
        if (program == "apidrive") argv.insert(argv.end(), {"--block-size", "16384"});
        argv.insert(argv.end(), args.begin(), args.end());
        return runProgram(argv, site.env());
    }
    // The original padded with zeros to whole blocks, as a piece holds it.
    std::string padded() const {
        std::string p = original;
        p.resize(4 * 16384, '\0');
        return p;
    }
    Site site;
    std::string original;
};

TEST_F(DirectPath, EachPathReadsWhatTheOtherStored) {
    RunResult r = apidrive({"backup", "direct", site.path("data")});
    ASSERT_EQ(0, r.status) << r.out;
    EXPECT_EQ("backup direct: 50017 bytes in 4 blocks\n", r.out);
    r = site.sbtdrive({"--block-size", "16384", "restore", "direct", site.path("back1")});
    ASSERT_EQ(0, r.status) << r.out;
    EXPECT_TRUE(readFile(site.path("back1")) == padded());

    r = site.sbtdrive({"--block-size", "16384", "backup", "vel", site.path("data")});
    ASSERT_EQ(0, r.status) << r.out;
    r = apidrive({"restore", "vel", site.path("back2")});
    ASSERT_EQ(0, r.status) << r.out;
    EXPECT_EQ("restore vel: 4 blocks\n", r.out);
    EXPECT_TRUE(readFile(site.path("back2")) == padded());
}

TEST_F(DirectPath, FilledObjectsAreLibvelPiecesThatTheDirectQueryAndDeletionsFind) {
    RunResult r = direct("benchfill", {"objects", "fill.", "0", "3", "2"});
    ASSERT_EQ(0, r.status) << r.out;
    EXPECT_EQ("objects: 3 stored\n", r.out);
    r = site.sbtdrive({"info", "fill.0000002"});
    EXPECT_EQ(0, r.status) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("info fill.0000002: method 1 (stream)")) << r.out;

    r = apidrive({"query"});
    EXPECT_EQ("query: 3 objects\n", r.out);
    writeFile(site.path("known"), "fill.0000002\n");
    r = apidrive({"delete-unknown", site.path("known")});
    ASSERT_EQ(0, r.status) << r.out;
    EXPECT_EQ("delete-unknown: 2 of 3 objects deleted\n", r.out);
    EXPECT_EQ("query: 1 objects\n", apidrive({"query"}).out);
    EXPECT_EQ(0, site.sbtdrive({"info", "fill.0000002"}).status);
    EXPECT_EQ(1, site.sbtdrive({"info", "fill.0000004"}).status);
}

TEST_F(DirectPath, FailuresAndUsage) {
    RunResult r = apidrive({"restore", "missing", site.path("out")});
    EXPECT_EQ(1, r.status);
    EXPECT_EQ("zpmBeginQuery failed: rc 124\n", r.out);  // no filespace yet
    ASSERT_EQ(0, apidrive({"backup", "p", site.path("data")}).status);
    r = apidrive({"restore", "missing", site.path("out")});
    EXPECT_EQ(1, r.status);
    EXPECT_EQ("missing: 0 active objects\n", r.out);
    writeFile(site.path("pw"), "wrong\n");
    r = apidrive({"backup", "q", site.path("data")});
    EXPECT_EQ(1, r.status);
    EXPECT_EQ(0u, r.out.find("zpmInitEx failed: rc ")) << r.out;
    r = runProgram(
        {buildDir() + "/bin/apidrive", "--config", site.clientOpt(), "backup", "p", "f"});
    EXPECT_EQ(2, r.status) << r.out;
    EXPECT_EQ(2, apidrive({"query", "extra"}).status);
    EXPECT_EQ(2, direct("benchfill", {"objects", "fill.", "0", "3", "0"}).status);
}

}  // namespace
