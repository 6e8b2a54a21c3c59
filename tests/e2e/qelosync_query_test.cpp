// qelosync's command line, and Query and DELETE with answers piped in (the
// window is then 23 by 1024): the objects of a date range by the day they
// were stored, dates with characters after them, the item lines, empty
// ranges, a session that does not start, session information and a
// listing that break off, deletions in transactions of the server's size,
// and the end of input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/qelosync_harness.h"
#include "tests/support/InstallLogLease.h"

namespace {

using qsync::dateText;
using qsync::dayAt;

const char kBanner[] = "QEL for Oracle - Vaultrix backup for Oracle RMAN";
const char kHelp[] = "Commands (capital letters: the shortest form accepted):";
const char kTitle[] = "Backup objects on the Vaultrix server - mark the objects to delete";
const char kNoObjects[] = "KWU2599I There are no backup objects to show.";

class SyncCommandLine : public qsync::SyncTest {};

TEST_F(SyncCommandLine, EachLineGivesItsStatusAndMessages) {
    qelotest::InstallLogLease log;  // where a missing options file is reported
    const struct Case {
        std::vector<std::string> args;
        int status;
        const char *message;  // in the output; null: none expected
        int banners;          // the banner alone or inside the help text
        bool help;
    } cases[] = {
        {{"HELP"}, 0, nullptr, 1, true},
        {{}, 12, "KWU0100E", 1, true},
        {{"SHOWENV"}, 1, "KWU0102E", 2, true},
        {{"PASSW"}, 1, "KWU0102E", 2, true},
        {{"SYNC", "-OUT=x"}, 4, "KWU0103E", 1, true},
        {{"Q", "-NUMCAT=2"}, 4, "KWU0103E", 1, true},
        {{"DELETE", "-QELO_OPT=/nonexistent/qelo.opt"}, 2534 & 0xff, "KWU2534E", 1, false},
    };
    for (const Case &c : cases) {
        std::string label;
        for (const auto &a : c.args) label += a + " ";
        qsync::Outcome r = qelosync(c.args, "");
        EXPECT_EQ(c.status, r.status) << label << "\n" << r.out;
        if (c.message) {
            EXPECT_EQ(1u, qsync::count(r.out, c.message)) << label << "\n" << r.out;
        }
        EXPECT_EQ(static_cast<size_t>(c.banners), qsync::count(r.out, kBanner)) << label;
        EXPECT_EQ(c.help, r.out.find(kHelp) != std::string::npos) << label;
    }
}

class SyncQuery : public qsync::SyncTest {
protected:
    static std::string range(int fromDaysAgo, int toDaysAgo) {
        return dateText(dayAt(fromDaysAgo, 12, 0)) + "\n" + dateText(dayAt(toDaysAgo, 12, 0)) +
               "\n";
    }
};

TEST_F(SyncQuery, RangeSelectsByTheDayStored) {
    store("p-ten-days", dayAt(10, 12, 0));
    store("p-five-days-early", dayAt(5, 0, 1));
    store("p-five-days-late", dayAt(5, 23, 59));
    store("p-four-days", dayAt(4, 8, 0));
    store("p-two-days", dayAt(2, 8, 0));
    qsync::Outcome r = qelosync({"Query"}, range(5, 4));
    ASSERT_EQ(0, r.status) << r.out;
    for (const char *p : {"p-five-days-early", "p-five-days-late", "p-four-days"})
        EXPECT_EQ(1u, qsync::count(r.out, std::string("   Name         : /dpfs//") + p + "\n"))
            << p;
    EXPECT_EQ(0u, qsync::count(r.out, "p-ten-days"));
    EXPECT_EQ(0u, qsync::count(r.out, "p-two-days"));
    EXPECT_EQ(3u, qsync::count(r.out, "Backup object\n"));
    EXPECT_NE(std::string::npos, r.out.find("   Size         : 52,428,800\n   Compressed   : No\n"
                                            "   Encryption   : None\n   Deduplicated : No\n"))
        << r.out;

    // Enter twice: from 1 January 1990 to today.
    r = qelosync({"Q"}, "\n\n");
    ASSERT_EQ(0, r.status) << r.out;
    EXPECT_EQ(5u, qsync::count(r.out, "Backup object\n"));
    EXPECT_EQ(1u, qsync::count(r.out, "[01/01/1990]: "));
}

TEST_F(SyncQuery, CharactersAfterADateMakeItABadDate) {
    store("p-three-days", dayAt(3, 12, 0));
    qsync::Outcome r = qelosync({"Query"}, dateText(dayAt(5, 12, 0)) + "x\n" + range(5, 0) + "\n");
    ASSERT_EQ(0, r.status) << r.out;
    EXPECT_EQ(1u, qsync::count(r.out, "KWU2525E")) << r.out;
    EXPECT_EQ(2u, qsync::count(r.out, "Enter the start date"));
    EXPECT_EQ(1u, qsync::count(r.out, "   Name         : /dpfs//p-three-days\n")) << r.out;
}

TEST_F(SyncQuery, SessionThatDoesNotStartShowsItsTextThenEndsTheBlock) {
    server_.fault("zpmInitEx", 137);
    qsync::Outcome r = qelosync({"Query"}, "\n\n");
    EXPECT_EQ(137, r.status) << r.out;
    const std::string text =
        "VRX0137E Authentication failure: the node name or the password is not valid.\n";
    const size_t at = r.out.find(text);
    ASSERT_NE(std::string::npos, at) << r.out;
    ASSERT_GE(at, 2u);
    EXPECT_NE("\n\n", r.out.substr(at - 2, 2)) << "no blank line before the text:\n" << r.out;
    EXPECT_EQ(text + "\n", r.out.substr(at)) << "one blank line after it, then nothing";
}

TEST_F(SyncQuery, SessionInformationThatFailsIsOnlyLogged) {
    store("p1", dayAt(3, 12, 0));
    // The session's start asks for it first, the listing next.
    server_.fault("zpmQuerySessInfo", 2019, 2);
    const long from = qelotest::fileSize(server_.errorLog());
    qsync::Outcome r = qelosync({"Query"}, "\n\n");
    EXPECT_EQ(2019 & 0xff, r.status) << r.out;
    EXPECT_EQ(0u, qsync::count(r.out, "VRX2019E")) << r.out;
    EXPECT_EQ(0u, qsync::count(r.out, "Backup object\n"));
    const std::string log = qelotest::joinLines(qelotest::readLinesFrom(server_.errorLog(), from));
    EXPECT_EQ(1u, qsync::count(log, "VRX2019E The server store could not be read or written."))
        << log;
}

TEST_F(SyncQuery, EmptyRangesSucceed) {
    // Before the first backup the node has no filespace: the query cannot
    // begin, and that is the result.
    qsync::Outcome r = qelosync({"Query"}, "\n\n");
    EXPECT_EQ(124, r.status) << r.out;
    EXPECT_EQ(0u, qsync::count(r.out, kNoObjects)) << r.out;

    store("p-three-days", dayAt(3, 12, 0));
    // Nothing stored by the range's end: the server answers 2.
    r = qelosync({"Query"}, range(10, 5));
    EXPECT_EQ(0, r.status) << r.out;
    EXPECT_EQ(1u, qsync::count(r.out, kNoObjects)) << r.out;
    // Stored before the range's first day.
    r = qelosync({"Query"}, range(0, 0));
    EXPECT_EQ(0, r.status) << r.out;
    EXPECT_EQ(1u, qsync::count(r.out, kNoObjects)) << r.out;
    EXPECT_EQ(0u, qsync::count(r.out, "Backup object\n"));
}

TEST_F(SyncQuery, ListingThatBreaksOffOffersNothing) {
    for (const char *p : {"p1", "p2", "p3"}) store(p, dayAt(3, 12, 0));
    const int rc = 2041;  // the server could not be reached
    for (const char *command : {"Query", "DELETE"}) {
        server_.fault("zpmGetNextQObj", rc, 2);
        qsync::Outcome r = qelosync({command}, "\n\n+\nO\nY\nQ\n");
        EXPECT_EQ(rc & 0xff, r.status) << command << "\n" << r.out;
        // Query prints each object as it is read: the one read before the break.
        EXPECT_EQ(std::string(command) == "Query" ? 1u : 0u, qsync::count(r.out, "Backup object\n"))
            << command;
        EXPECT_EQ(0u, qsync::count(r.out, kTitle)) << command;
        EXPECT_EQ(0u, qsync::count(r.out, kNoObjects)) << command;
        EXPECT_EQ(3u, pieces().size()) << command;
        server_.clearFaults();
    }
}

TEST_F(SyncQuery, DeleteRemovesTheMarkedAndShowsTheRest) {
    for (const char *p : {"p1", "p2", "p3", "p4", "p5"}) store(p, dayAt(3, 12, 0));
    // No, then yes.
    qsync::Outcome r = qelosync({"DELETE"}, "\n\n2:4+\nO\nN\n2:4+\nO\nY\nQ\n");
    EXPECT_EQ(300 & 0xff, r.status) << r.out;
    EXPECT_EQ(std::vector<std::string>({"p1", "p5"}), pieces());
    const std::vector<qsync::Entry> page = qsync::lastPage(r.out);
    ASSERT_EQ(2u, page.size()) << r.out;
    EXPECT_EQ("/dpfs//p1", page[0].name);
    EXPECT_EQ("/dpfs//p5", page[1].name);
    EXPECT_FALSE(page[0].marked);

    // All of the rest: the list is empty and the command ends.
    r = qelosync({"DELETE"}, "\n\n+\nO\nY\n");
    EXPECT_EQ(300 & 0xff, r.status) << r.out;
    EXPECT_TRUE(pieces().empty());
    EXPECT_EQ(1u, qsync::count(r.out, kNoObjects)) << r.out;
}

TEST_F(SyncQuery, EndOfInputLeavesThePickListAndDeletesNothing) {
    for (const char *p : {"p1", "p2"}) store(p, dayAt(3, 12, 0));
    qsync::Outcome r = qelosync({"DELETE"}, "\n\n+\n");
    EXPECT_EQ(300 & 0xff, r.status) << r.out;
    EXPECT_EQ(2u, qsync::count(r.out, kTitle));
    EXPECT_EQ(2u, pieces().size());
}

class SyncSmallTransactions : public qsync::SyncTest {
protected:
    SyncSmallTransactions() : qsync::SyncTest(3) {}
};

TEST_F(SyncSmallTransactions, DeletionsGoInTransactionsOfTheServersSize) {
    for (int i = 1; i <= 8; ++i) store("p" + std::to_string(i), dayAt(3, 12, 0));
    server_.journalOn();
    qsync::Outcome r = qelosync({"DELETE"}, "\n\n1:7+\nO\nY\nQ\n");
    EXPECT_EQ(300 & 0xff, r.status) << r.out;
    std::string txns;
    for (const std::string &call : server_.calls()) {
        if (call.rfind("zpmBeginTxn", 0) == 0) txns += "B";
        if (call.rfind("zpmDeleteObj", 0) == 0) txns += "D";
        if (call.rfind("zpmEndTxn vote=1", 0) == 0) txns += "C";
    }
    EXPECT_EQ("BDDDCBDDDCBDC", txns);
    EXPECT_EQ(std::vector<std::string>({"p8"}), pieces());
}

}  // namespace
