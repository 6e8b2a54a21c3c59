// StoreDb_test.cpp - the store's kept statements: one statement run inside a
// loop over its own rows, and a statement still in scope when its
// connection closes.
#include "standin/api/StoreDb.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/TempDir.h"

namespace vrx_test {
namespace {

class StoreDbTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string err;
        ASSERT_TRUE(db.open(dir.file("store"), true, err)) << err;
    }
    std::vector<std::string> names() {
        std::vector<std::string> out;
        vrx::Stmt s(db, kNames);
        while (s.step() == SQLITE_ROW) out.push_back(s.text(0));
        return out;
    }

    static constexpr const char *kNames = "SELECT name FROM counters ORDER BY name";
    qelotest::TempDir dir{"vrxstore"};
    vrx::StoreDb db;  // closed before the directory goes
};

TEST_F(StoreDbTest, SameStatementInsideItsOwnLoop) {
    const std::vector<std::string> all = {"copy_group", "fs_id", "object_id"};
    std::vector<std::string> outer;
    vrx::Stmt s(db, kNames);
    while (s.step() == SQLITE_ROW) {
        outer.push_back(s.text(0));
        EXPECT_EQ(names(), all) << "inside row " << outer.size();
    }
    EXPECT_EQ(outer, all);
    EXPECT_EQ(names(), all);  // the kept statement is free again
}

TEST_F(StoreDbTest, BindingsDoNotCarryOverToTheNextUse) {
    {
        vrx::Stmt s(db, "SELECT value FROM counters WHERE name = ?1");
        s.bindText(1, "fs_id");
        ASSERT_EQ(s.step(), SQLITE_ROW);
        EXPECT_EQ(s.i64(0), 0);
    }
    vrx::Stmt s(db, "SELECT value FROM counters WHERE name = ?1");
    EXPECT_EQ(s.step(), SQLITE_DONE);  // ?1 is NULL again
}

TEST_F(StoreDbTest, StatementOutlivingItsConnection) {
    {
        vrx::Stmt s(db, kNames);
        ASSERT_EQ(s.step(), SQLITE_ROW);
        db.close();
        std::string err;
        ASSERT_TRUE(db.open(dir.file("store"), false, err)) << err;
    }
    EXPECT_EQ(names().size(), 3u);
}

}  // namespace
}  // namespace vrx_test
