// A catalogue is outside input: its directory is ZPMI_ORC_DIR of the options
// file. The channel and qeloconf with a product catalogue whose texts take
// other inserts than the code passes (nls-testdata/mismatched: its 2503 asks
// for eight texts, its 2566 for six), and qeloconf with catalogue files
// whose tables are damaged: the built-in texts serve, a damaged file is not
// opened, and no process dies of either.
#include <gtest/gtest.h>
#include <stdint.h>
#include <string.h>
#include <sys/stat.h>

#include <string>

#include "tests/e2e/datapath_harness.h"
#include "tests/e2e/qeloconf_harness.h"

namespace {

std::string mismatchedCatalogues() {
    return dp::buildDir() + "/nls-testdata/mismatched";
}

class MismatchedCatalogueChannel : public dp::ChannelTest {
protected:
    void SetUp() override { start(true, {"ZPMI_ORC_DIR " + mismatchedCatalogues()}); }
};

TEST_F(MismatchedCatalogueChannel, ExistingPieceIsReportedInTheBuiltInText) {
    ASSERT_EQ(rman_.backupData("twice", 4096, dp::pattern(8192, 5)), 0) << rman_.text();
    EXPECT_EQ(rman_.backup("twice", 4096), -1);
    EXPECT_EQ(rman_.code(), 7503u);
    EXPECT_EQ(rman_.text().rfind("KWU2503E The backup object /dpfs//twice ", 0), 0u)
        << rman_.text();
    EXPECT_NE(dp::readFile(server_.errorLog()).find(rman_.text()), std::string::npos);
}

class CatalogueOfTheOptions : public ::testing::Test {
protected:
    void SetUp() override { server_.writeClientOptions(true); }
    dp::Server server_;
};

TEST_F(CatalogueOfTheOptions, TextsThatTakeOtherInsertsAreShownBuiltIn) {
    server_.writeOptions({"ZPMI_ORC_DIR " + mismatchedCatalogues()});
    conf::Run r = conf::qeloconf({"SHOWVERSIONS"});
    EXPECT_EQ(0, r.status) << r.out;
    EXPECT_NE(r.out.find("QEL for Oracle media-management library\n"
                         "   Version                 : 7\n"),
              std::string::npos)
        << r.out;
}

TEST_F(CatalogueOfTheOptions, DamagedCatalogueFilesAreNotOpened) {
    struct Case {
        const char *label;
        size_t at;  // header word changed
        uint32_t value;
    };
    const Case cases[] = {
        {"plane size 0", 4, 0},
        {"tables larger than the file", 4, 0xffffffffu},
        {"another magic", 0, 0x12345678u},
    };
    const std::string dir = server_.dir() + "/cat";
    mkdir(dir.c_str(), 0700);
    mkdir((dir + "/EN_US").c_str(), 0700);
    server_.writeOptions({"ZPMI_ORC_DIR " + dir});
    for (const Case &c : cases) {
        std::string bytes = dp::readFile(dp::buildDir() + "/catalogue/EN_US/qelo.cat");
        ASSERT_GT(bytes.size(), 12u);
        memcpy(&bytes[c.at], &c.value, sizeof c.value);
        dp::writeFile(dir + "/EN_US/qelo.cat", bytes);
        conf::Run r = conf::qeloconf({"SHOWVERSIONS"});
        EXPECT_EQ(610 % 256, r.status) << c.label << "\n" << r.out;
        EXPECT_NE(r.out.find("KWS0102W Unable to open the message repository " + dir +
                             "/EN_US/qelo.cat."),
                  std::string::npos)
            << c.label << "\n"
            << r.out;
    }
}

}  // namespace
