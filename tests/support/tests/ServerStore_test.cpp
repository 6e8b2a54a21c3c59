// A stand-in server store driven through the build tree's vaultrix-admin:
// each command with its options, the listings as rows, the tool's errors
// apart from its output, and the consistency check at a scenario's end.
#include "tests/support/ServerStore.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/Files.h"
#include "tests/support/TempDir.h"

namespace {

using qelotest::ServerStore;
using qelotest::StoreFault;
using qelotest::StoreListing;
using Rows = std::vector<std::vector<std::string>>;

class ServerStoreTool : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(0, store.init().status) << store.init().err; }
    qelotest::TempDir tmp{"serverstore"};
    ServerStore store{tmp.file("store")};
};

TEST_F(ServerStoreTool, CommandsTakeTheirOptions) {
    const struct {
        const char *label;
        qelotest::RunStreams r;
    } runs[] = {
        {"init again with an iteration count", store.init(3)},
        {"node", store.addNode({"NODE1", "pw1"})},
        {"node with options", store.addNode({"NODE2", "pw2", 0, true})},
        {"expire", store.expireNode("NODE1")},
        {"password", store.setNodePassword("NODE2", "pw3")},
        {"class",
         store.addClass({"GOLD", "goldpool", "gold class", 5, 2, 40, 90, "library", true})},
        {"plain class", store.addClass({"SILVER"})},
        {"journal on", store.setJournal(true)},
        {"journal off", store.setJournal(false)},
    };
    for (const auto &c : runs) {
        EXPECT_EQ(0, c.r.status) << c.label << ": " << c.r.err;
        EXPECT_EQ("", c.r.err) << c.label;
    }
    EXPECT_EQ(Rows{}, store.rows(StoreListing::objects));
    EXPECT_EQ(Rows{}, store.rows(StoreListing::journal));
    EXPECT_EQ(Rows{}, store.rows(StoreListing::filespaces));
}

TEST_F(ServerStoreTool, FaultRulesAreListedWithEveryField) {
    ASSERT_EQ(0, store.addFault({"zpmSendData", 157, 2, 3, 6, 100}).status);
    ASSERT_EQ(0, store.addFault({"zpmInitEx", -50}).status);
    EXPECT_EQ((Rows{{"1", "zpmSendData", "157", "2", "3", "6", "100", "0", "0"},
                    {"2", "zpmInitEx", "-50", "1", "1", "0", "-1", "0", "0"}}),
              store.rows(StoreListing::faults));
    ASSERT_EQ(0, store.clearFaults().status);
    EXPECT_EQ(Rows{}, store.rows(StoreListing::faults));
}

TEST_F(ServerStoreTool, AFailedCommandGivesItsStatusAndTheToolsErrorApart) {
    qelotest::RunStreams r = store.setObjectDates(99, 1000, 2000);
    EXPECT_EQ(1, r.status);
    EXPECT_EQ("", r.out);
    EXPECT_EQ("vaultrix-admin: no object 99\n", r.err);
    r = store.expireNode("nobody");
    EXPECT_EQ(1, r.status);
    EXPECT_EQ("vaultrix-admin: no node NOBODY\n", r.err);

    ServerStore none(tmp.file("none"));
    EXPECT_EQ(1, none.list(StoreListing::actlog).status);
    EXPECT_EQ(Rows{}, none.rows(StoreListing::actlog)) << "no rows from a failing listing";
}

TEST_F(ServerStoreTool, TheCheckPassesAConsistentStoreAndFailsADamagedOne) {
    qelotest::RunStreams r = store.check();
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_EQ("store consistent: 0 objects, 0 data files\n", r.out);
    store.expectConsistent();

    // A directory without a store database is left alone.
    ServerStore(tmp.file("none")).expectConsistent();

    qelotest::writeFile(tmp.file("store/objects/stray.dat"), "s");
    EXPECT_NONFATAL_FAILURE(store.expectConsistent(), "data file stray.dat has no object row");
}

// The tool as another copy, in another directory, with another environment.
TEST_F(ServerStoreTool, TheToolRunsAsItIsTold) {
    qelotest::AdminTool there;
    there.user = qelotest::ChildUser();
    there.user->cwd = tmp.path();
    EXPECT_EQ(0, ServerStore("store", there).check().status) << "a store named from that directory";

    qelotest::AdminTool failing;
    failing.env = {{"VRX_STORE_FAULTS", "fail:1:FROM faults ORDER BY id"}};
    qelotest::RunStreams r = ServerStore(tmp.file("store"), failing).list(StoreListing::faults);
    EXPECT_EQ(1, r.status);
    EXPECT_NE(std::string::npos, r.err.find("cannot read the store")) << r.err;

    qelotest::AdminTool missing;
    missing.path = tmp.file("no-such-tool");
    EXPECT_EQ(-1, ServerStore(tmp.file("store"), missing).check().status);
}

}  // namespace
