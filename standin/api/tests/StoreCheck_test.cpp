// StoreCheck_test.cpp - vaultrix-admin check: a consistent store passes, and
// each way of losing a piece is reported with a non-zero exit.
#include "standin/api/tests/StandinFixture.h"

#include "standin/api/StoreDb.h"
#include "tests/support/Files.h"

#include <unistd.h>

#include <functional>

namespace vrx_test {
namespace {

class StoreCheckTest : public FsSessionTest {
protected:
    void SetUp() override {
        FsSessionTest::SetUp();
        ASSERT_EQ(store(h, {"/fs", "/", "/a", "AAAA"}), 0);
        ASSERT_EQ(store(h, {"/fs", "/", "/b", "BBBB"}), 0);
    }
    std::string fileOf(const std::string &ll) {
        for (const auto &row : objectRows())
            if (row[3] == ll) {
                vrx::StoreDb db;
                std::string err;
                EXPECT_TRUE(db.open(storeDir, false, err)) << err;
                vrx::Stmt s(db, "SELECT data_file FROM objects WHERE id = ?1");
                s.bind(1, static_cast<int64_t>(std::stoll(row[0])));
                EXPECT_EQ(s.step(), SQLITE_ROW);
                return storeDir + "/objects/" + s.text(0);
            }
        return "";
    }
    void sql(const std::string &statement) {
        vrx::StoreDb db;
        std::string err;
        ASSERT_TRUE(db.open(storeDir, false, err)) << err;
        ASSERT_TRUE(db.exec(statement.c_str())) << db.lastError();
    }
};

TEST_F(StoreCheckTest, ConsistentStorePasses) {
    EXPECT_EQ(admin({"--store", storeDir, "check"}), "store consistent: 2 objects, 2 data files\n");
    // A publication that the sweep has yet to settle is no fault.
    qelotest::writeFile(storeDir + "/tmp/p999999-0f.part", "x");
    qelotest::writeFile(storeDir + "/objects/o999999-0f.dat", "x");
    EXPECT_EQ(admin({"--store", storeDir, "check"}), "store consistent: 2 objects, 3 data files\n");
}

// Each damage adds to the ones before; the newest fault is always reported.
TEST_F(StoreCheckTest, EachLossIsReported) {
    struct Damage {
        const char *label;
        std::function<void()> make;
        std::string report;
    };
    const std::string a = fileOf("/a");
    const std::string b = fileOf("/b");
    const std::string aName = a.substr(a.rfind('/') + 1), bName = b.substr(b.rfind('/') + 1);
    const Damage damages[] = {
        {"FileWithoutRow", [&] { qelotest::writeFile(storeDir + "/objects/stray.dat", "s"); },
         "data file stray.dat has no object row\n"},
        {"WrongSize", [&] { qelotest::writeFile(a, "AAAAA"); },
         "data file " + aName + " holds 5 bytes, the row 4\n"},
        {"NamedTwice",
         [&] { sql("UPDATE objects SET data_file = '" + bName + "' WHERE ll = '/a'"); },
         "data file " + bName + " is named by 2 objects: "},
        {"MissingFile", [&] { ::unlink(b.c_str()); },
         "data file " + bName + " is missing (No such file or directory)\n"},
    };
    for (const Damage &r : damages) {
        r.make();
        std::string out = admin({"--store", storeDir, "check"}, 1);
        EXPECT_NE(out.find(r.report), std::string::npos) << r.label << ":\n" << out;
        EXPECT_NE(out.find("store not consistent: "), std::string::npos) << r.label;
    }
}

}  // namespace
}  // namespace vrx_test
