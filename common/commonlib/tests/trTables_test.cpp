// The base class, aggregate and test-flag tables: shape, order and
// references between them.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "common/commonlib/tests/trTableRows.h"
#include "common/commonlib/trTables.h"

namespace {

// Checks the static class, aggregate and test-flag tables without running any trace. Each test
// collects the rows up to the one with a null name and compares their number, some fixed positions
// and the uniqueness of names and targets. The aggregate test also splits each member string into
// words at blanks and looks every word up among the classes and aggregates, so a misspelt member
// is found here and not at run time. An intended change to a table needs the matching counts and
// positions changed with it.
std::vector<std::string> tokens(const char *text) {
    std::vector<std::string> out;
    std::string cur;
    for (const char *p = text;; ++p) {
        if (*p == '\0' || *p == ' ') {
            // Empty words are dropped, so several blanks in a row or one at the end add nothing.
            // The last word is stored before the loop ends at the terminator.
            if (!cur.empty()) out.push_back(cur);
            cur.clear();
            if (*p == '\0') break;
        } else {
            cur += *p;
        }
    }
    return out;
}

TEST(TraceTables, ClassTableRowsInOrderAndUnique) {
    auto rows = rowsOf(ClassTable);
    ASSERT_EQ(rows.size(), 231u);
    EXPECT_STREQ(rows.front()->name, "ERROR");
    EXPECT_EQ(rows.front()->flag, &TR_ERROR);
    EXPECT_STREQ(rows[1]->name, "ACTIVEDIR");
    EXPECT_STREQ(rows[46]->name, "PID");
    EXPECT_STREQ(rows.back()->name, "MINITHREADMGR");
    // Index 231 is the terminator row just after the 231 counted ones; its flag must be null as
    // well as its name.
    EXPECT_EQ(ClassTable[231].flag, nullptr);

    std::set<std::string> names;
    std::set<const unsigned char *> flags;
    for (auto *r : rows) {
        EXPECT_TRUE(names.insert(r->name).second) << r->name;
        // insert reports false for a value already present. Checking the flag addresses too means
        // that no two names may switch the same byte.
        EXPECT_TRUE(flags.insert(r->flag).second) << r->name;
    }
}

TEST(TraceTables, CommunicationMarkersAndRenamedFlags) {
    std::set<std::string> comm;
    for (auto *r : rowsOf(ClassTable))
        if (r->comm) comm.insert(r->name);
    // The whole set is compared, so a marker added to another class fails just like a missing one.
    // trIsCommTracingEnabled is expected to follow such classes.
    EXPECT_EQ(comm,
              (std::set<std::string>{"COMM", "COMMDETAIL", "COMMFULL", "DELTA", "DELTASTAT"}));

    struct Renamed {
        const char *name;
        unsigned char *flag;
    };
    const std::vector<Renamed> cases = {
        {"COMPRESS_DETAIL", &TR_COMPRESSDETAIL},
        {"OFSFILENAME", &TR_OFS_FILE_NAME},
        {"LOGREPLACEONREBOOT", &TR_REPLACEONREBOOT},
        {"IC49009", &TR_WARN_FAILED},
        {"IMAGETHREAD", &TR_IMAGE_THREAD},
        {"JBBSERVICE", &TR_JBBSVC},
        {"JBBDAEMON", &TR_JBBD},
        {"NAMEDPIPES", &TR_NPCOMM},
        {"RESTFILECOPY", &TR_REST_FILE_COPY},
        {"STATUSLOG", &TR_STATUS_LOG},
        {"QUERYSTATS", &TR_BAQSTATS},
        {"FMDBNPDB", &TR_FMDB_NPDB},
        {"FMDBFSDB", &TR_FMDB_FSDB},
        {"FMDBOBJDB", &TR_FMDB_OBJDB},
        {"PREFIX", &TR_PREFIX},
        {"TIMESTAMP", &TR_TIMESTAMP},
        {"TID", &TR_TID},
    };
    for (const auto &c : cases) {
        const TrClass *found = nullptr;
        for (auto *r : rowsOf(ClassTable))
            if (std::string(r->name) == c.name) found = r;
        // Stops the test when the name is not in the table, because the next line reads through
        // the pointer.
        ASSERT_NE(found, nullptr) << c.name;
        EXPECT_EQ(found->flag, c.flag) << c.name;
    }
}

TEST(TraceTables, AggregatesInOrderAndEveryMemberResolves) {
    auto rows = rowsOf(AggrTable);
    ASSERT_EQ(rows.size(), 27u);
    EXPECT_STREQ(rows.front()->name, "ALL_API");
    EXPECT_STREQ(rows[17]->name, "DEVELOP");
    EXPECT_STREQ(rows.back()->name, "VM");
    EXPECT_STREQ(rows[22]->name, "SERVICE");

    std::set<std::string> classes, aggregates;
    // Both name sets are complete before any member is looked up, since an aggregate may name
    // another that stands later in the table.
    for (auto *r : rowsOf(ClassTable)) classes.insert(r->name);
    for (auto *r : rows) EXPECT_TRUE(aggregates.insert(r->name).second) << r->name;
    for (auto *r : rows) {
        for (std::string t : tokens(r->members)) {
            // A leading minus only marks negation, so "-PFM" is looked up as "PFM". The loop
            // variable is a copy that can be changed freely.
            if (t[0] == '-') t.erase(0, 1);
            // ALL is accepted by its name alone, without needing a row in either table.
            EXPECT_TRUE(t == "ALL" || classes.count(t) || aggregates.count(t))
                << r->name << " member " << t;
        }
    }
}

TEST(TraceTables, SchedulerAndSmallKeepTheirBlanks) {
    EXPECT_STREQ(AggrTable[23].name, "SCHEDULER");
    // Compared character by character, because splitting into words would hide a change in the run
    // of blanks. The same holds for the blank at the end of SMALL below.
    EXPECT_STREQ(AggrTable[23].members,
                 "SERVICE -THREAD_STATUS -PFM -PFM_DETAIL        INCLEXCL_DETAIL");
    EXPECT_STREQ(AggrTable[25].name, "SMALL");
    EXPECT_EQ(std::string(AggrTable[25].members).back(), ' ');
    EXPECT_STREQ(AggrTable[8].name, "ALL_FMDB");
    EXPECT_STREQ(AggrTable[8].members, "FMDBNPDB FMDBFSDB FMDBOBJDB FMDB");
}

TEST(TraceTables, TestFlagTableRowsInOrderAndUnique) {
    auto rows = rowsOf(TestClassTable);
    ASSERT_EQ(rows.size(), 543u);
    EXPECT_STREQ(rows.front()->name, "ACCEPTDURATIONTIME");
    EXPECT_STREQ(rows.back()->name, "VSSRESTOREFAILOVER");
    EXPECT_EQ(TestClassTable[543].flag, nullptr);
    std::set<std::string> names;
    std::set<const TestFlag *> records;
    for (auto *r : rows) {
        EXPECT_TRUE(names.insert(r->name).second) << r->name;
        // Each name needs a TestFlag record of its own; with a shared record, setting one flag
        // would set the other.
        EXPECT_TRUE(records.insert(r->flag).second) << r->name;
    }
    struct Named {
        const char *name;
        TestFlag *record;
    };
    const std::vector<Named> cases = {
        {"DISABLEDIAGLOGMSGS", &TEST_DISABLE_DIAG_LOGMSGS},
        {"CONTINUEWITHUNKNOWNRC", &TEST_CONTINUEWITHUNKNOWNRC},
        {"INSTRUMENT", &TEST_INSTRUMENT},
        {"DISABLECONSISTENTRC", &TEST_DISABLECONSISTENTRC},
    };
    for (const auto &c : cases) {
        const TestClass *found = nullptr;
        for (auto *r : rows)
            if (std::string(r->name) == c.name) found = r;
        ASSERT_NE(found, nullptr) << c.name;
        EXPECT_EQ(found->flag, c.record) << c.name;
    }
}

}  // namespace
