// The agent's class, aggregate and test-flag tables.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "agents/common/QELCTraceTables.h"
#include "common/commonlib/tests/trTableRows.h"

namespace {

// Pins the agent's three trace tables row by row: the classes, the aggregates that name them, and
// the test flags. rowsOf turns a table into a list of row pointers, and the class and test-flag
// tables are also checked for the null flag in the row after the last. Aggregate members are
// looked up among the class names, so a class that is renamed or dropped fails there too. The
// expected lists are matched by index: a new row means changing the count, the end index and the
// list together.
TEST(AgentTraceTables, ClassRowsInOrderWithSharedBaseFlags) {
    auto rows = rowsOf(qelTrcClassTable);
    ASSERT_EQ(rows.size(), 41u);
    EXPECT_EQ(qelTrcClassTable[41].flag, nullptr);
    const std::vector<std::string> expected = {
        "API",       "API_DETAIL",    "BUFFRING", "CMD",       "CONFIG",         "DETAILED",
        "KRLQV6",    "KRLQV6_DETAIL", "ENG",      "ERI",       "ERROR",          "EVENT",
        "EWSDETAIL", "FILEOPS",       "GENERAL",  "GUI",       "LINKEDLIST",     "MAPIDETAIL",
        "MBHISTORY", "MEM",           "MUTEX",    "NLS",       "ORCBUFF",        "ORCLEVEL0",
        "ORCLEVEL1", "ORCLEVEL2",     "PARSE",    "PCM",       "PERFORMANCE",    "PID",
        "PREFIX",    "PROXY0",        "PROXY1",   "PROXY2",    "SORTLINKEDLIST", "SQLAPI",
        "QELAPI",    "THREAD",        "TID",      "TIMESTAMP", "TRACE"};
    std::set<const unsigned char *> flags;
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i]->name, expected[i]) << i;
        EXPECT_EQ(rows[i]->comm, 0) << rows[i]->name;
        EXPECT_TRUE(flags.insert(rows[i]->flag).second) << rows[i]->name;
    }
    // Names the base table also has switch the base flag itself.
    for (auto *r : rows) {
        // The base table ends at a null name. Agent names it lacks match nothing and are passed
        // over.
        for (const TrClass *b = ClassTable; b->name; ++b) {
            if (std::string(b->name) == r->name) {
                EXPECT_EQ(r->flag, b->flag) << r->name;
            }
        }
    }
    // These indexes follow the expected list above and must move with it.
    EXPECT_EQ(rows[23]->flag, &TR_ORCLEVEL0);
    EXPECT_EQ(rows[19]->flag, &TR_MEM);
    EXPECT_EQ(rows[30]->flag, &TR_PREFIX);
}

TEST(AgentTraceTables, AggregateMembersResolveAgainstTheAgentClasses) {
    auto rows = rowsOf(qelAgrClassTable);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_STREQ(rows[0]->name, "ALL");
    EXPECT_STREQ(rows[1]->name, "DETAILED");
    EXPECT_STREQ(rows[1]->members, "ALL ");
    EXPECT_STREQ(rows[2]->name, "SERVICE");
    std::set<std::string> names;
    for (auto *r : rowsOf(qelTrcClassTable)) names.insert(r->name);
    for (auto *a : rows) {
        std::string m = a->members, tok;
        // Runs one step past the last character so that the final name is closed without a space
        // after it. For "ALL " the name closes at index 3, and the end at index 4 finds an empty
        // token and skips it.
        for (size_t i = 0; i <= m.size(); ++i) {
            if (i == m.size() || m[i] == ' ') {
                if (!tok.empty()) {
                    // A leading '-' is not part of the name, so it is cut before the look-up.
                    std::string n = tok[0] == '-' ? tok.substr(1) : tok;
                    // ALL is accepted by itself because it is an aggregate and has no class row.
                    EXPECT_TRUE(n == "ALL" || names.count(n)) << a->name << ": " << n;
                }
                tok.clear();
            } else {
                tok += m[i];
            }
        }
    }
}

TEST(AgentTraceTables, TestFlagRows) {
    auto rows = rowsOf(qelClassTable);
    ASSERT_EQ(rows.size(), 9u);
    EXPECT_EQ(qelClassTable[9].flag, nullptr);
    const std::vector<std::pair<std::string, TestFlag *>> expected = {
        {"BUFFERORACLEDATA", &TEST_BUFFERORACLEDATA},
        {"KRLDISABLEMASTERINIT", &TEST_KRLDISABLEMASTERINIT},
        {"ORACLEDATA", &TEST_ORACLEDATA},
        {"ORACLEDELAY", &TEST_ORACLEDELAY},
        {"ORCPROTECTSIZE", &TEST_ORCPROTECTSIZE},
        {"SYNCDBNORMAN", &TEST_SYNCDBNORMAN},
        {"TEST", &TEST_TEST},
        {"ENABLESCRIPTINPUT", &TEST_ENABLESCRIPTINPUT},
        {"EXCHANGEVEBACKUPNODE", &TEST_EXCHANGEVEBACKUPNODE}};
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i]->name, expected[i].first);
        // Compares addresses: the row must point at the very flag variable that the agent code
        // tests.
        EXPECT_EQ(rows[i]->flag, expected[i].second) << expected[i].first;
    }
}

}  // namespace
