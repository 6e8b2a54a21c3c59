// The catalogue side of SYNCdb without the SQL tool: the script written
// for a login, the logins and file names it cannot carry, and spool files
// loaded into the handle tree: what counts as a handle, and the spools
// that are refused because the catalogue did not answer completely.
#include "agents/oracle/utility/qeloSyncCatalog.h"

#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "tests/support/Files.h"
#include "tests/support/InstallLogLease.h"
#include "tests/support/TempDir.h"

namespace {

// Builds a login record from zeroed memory. An empty connect string leaves out the @ part of the
// login line, and noCatalog chooses the view that is read: rc_backup_piece for 0, v$backup_piece
// for 1.
objCatInfo_s login(const char *user, const char *password, const char *connect, int noCatalog) {
    objCatInfo_s l;
    memset(&l, 0, sizeof l);
    snprintf(l.userName, sizeof l.userName, "%s", user);
    snprintf(l.password, sizeof l.password, "%s", password);
    snprintf(l.connString, sizeof l.connString, "%s", connect);
    l.bNoCatalog = noCatalog;
    return l;
}

TEST(CatalogScript, LoginSettingsAndASelectOfEveryPiece) {
    char text[8192];
    objCatInfo_s cat = login("rman", "pw", "RCAT", 0);
    ASSERT_TRUE(utBuildCatalogScript(&cat, "/d/SQLO_1.out", text, sizeof text));
    const std::string s = text;
    EXPECT_EQ(0u, s.find("rman/\"pw\"@RCAT\n"));
    EXPECT_NE(std::string::npos, s.find("\nspool /d/SQLO_1.out\n"));
    EXPECT_NE(std::string::npos, s.find("\nwhenever sqlerror exit failure\n"));
    EXPECT_NE(std::string::npos, s.find("\nset linesize 1024\n"));
    EXPECT_NE(std::string::npos,
              s.find("\nalter session set NLS_DATE_FORMAT='MM/DD/YYYY:hh24:mi:ss';\n"));
    EXPECT_NE(std::string::npos, s.find(std::string("\nprompt ") + qeloSpoolStartMark +
                                        "\nselect handle from rc_backup_piece;\nprompt " +
                                        qeloSpoolEndMark + "\nquit\n"));
    EXPECT_EQ(std::string::npos, s.find("completion_time"));

    objCatInfo_s inst = login("sys", "pw", "", 1);
    ASSERT_TRUE(utBuildCatalogScript(&inst, "/d/SQLO_2.out", text, sizeof text));
    EXPECT_EQ(0u, std::string(text).find("sys/\"pw\"\n"));
    EXPECT_NE(std::string::npos, std::string(text).find("from v$backup_piece;"));

    EXPECT_FALSE(utBuildCatalogScript(&cat, "/d/SQLO_1.out", text, 200));
}

TEST(CatalogScript, WhatTheLoginLineAndTheSpoolCommandCarry) {
    const struct Case {
        const char *user, *password, *spool;
        const char *login;      // the script's first line; null: refused
        const char *spoolLine;  // the spool command
    } cases[] = {
        {"rman", "a/b@c d", "/d/SQLO_1.out", "rman/\"a/b@c d\"@RCAT", "spool /d/SQLO_1.out"},
        {"rman", "pw", "/my tmp/q/SQLO_1.out", "rman/\"pw\"@RCAT",
         "spool \"/my tmp/q/SQLO_1.out\""},
        {"rman", "pw", "/t&x/SQLO_1.out", "rman/\"pw\"@RCAT", "spool \"/t&x/SQLO_1.out\""},
        {"rman", "p\"w", "/d/SQLO_1.out", nullptr, nullptr},
        {"rm/an", "pw", "/d/SQLO_1.out", nullptr, nullptr},
        {"rm@an", "pw", "/d/SQLO_1.out", nullptr, nullptr},
        {"rm an", "pw", "/d/SQLO_1.out", nullptr, nullptr},
        {"rm\"an", "pw", "/d/SQLO_1.out", nullptr, nullptr},
        {"rman", "pw", "/d\"q/SQLO_1.out", nullptr, nullptr},
        {"rman", "pw", "/d\nq/SQLO_1.out", nullptr, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.user) + " " + c.password + " " + c.spool);
        char text[8192];
        objCatInfo_s l = login(c.user, c.password, "RCAT", 0);
        const bool built = utBuildCatalogScript(&l, c.spool, text, sizeof text);
        ASSERT_EQ(c.login != nullptr, built);
        if (!built) continue;
        const std::vector<std::string> lines = qelotest::splitLines(text);
        EXPECT_EQ(c.login, lines[0]);
        EXPECT_EQ(1u, qelotest::count(text, std::string("\n") + c.spoolLine + "\n"));
    }
}

class SpoolLoad : public ::testing::Test {
protected:
    // Loads text as a spool: the load's code; the spool is gone after it.
    short load(const std::string &text, dsBPlusTree *tree) {
        const std::string name = dir_.file("SQLO_1.out");
        qelotest::writeFile(name, text);
        // A refused spool is reported in the error log, here the
        // installation directory's (no options file names another).
        qelotest::InstallLogLease log;
        short rc = utLoadBTree(name.c_str(), &tree);
        // Checked for accepted and refused spools alike: the load removes the file in both cases.
        EXPECT_FALSE(qelotest::fileExists(name)) << "spool left behind";
        return rc;
    }
    qelotest::TempDir dir_{"spoolload"};
};

bool has(dsBPlusTree &t, const std::string &s) {
    return t.SearchItem(s.c_str(), utFindFilename) != nullptr;
}

TEST_F(SpoolLoad, HandlesAreWholeTrimmedLines) {
    const std::string longHandle(300, 'L');
    const std::string start = std::string(qeloSpoolStartMark) + "\n";
    const std::string end = std::string(qeloSpoolEndMark) + "\n";
    const struct Case {
        const char *label;
        std::string spool;
        std::vector<std::string> in, out;
    } cases[] = {
        {"date-format answer and a duplicate",
         "\nSession altered.\n" + start + "\nh1\nh2   \nh1\n" + end,
         {"h1", "h2"},
         {"Session altered.", "Session"}},
        {"blanks and commas inside a handle",
         start + "  db 1, piece 7  \n\tx,y\t\n" + end,
         {"db 1, piece 7", "x,y"},
         {"db", "db 1,", "x"}},
        {"a long handle",
         start + longHandle + "\n" + end,
         {longHandle},
         {longHandle.substr(0, 80)}},
        {"the first handle may read Session altered.",
         start + "Session altered.\nh1\nSession\n" + end,
         {"Session altered.", "h1", "Session"},
         {}},
        {"lines before the start mark are no handles",
         "h0\nSession altered.\n" + start + "h1\n" + end,
         {"h1"},
         {"h0", "Session altered."}},
        {"handles equal to the marks",
         start + start + end + end,
         {qeloSpoolStartMark, qeloSpoolEndMark},
         {}},
        {"nothing selected", "\nSession altered.\n" + start + end, {}, {"Session altered."}},
    };
    for (const Case &c : cases) {
        dsBPlusTree tree(utFreeTree);
        EXPECT_EQ(0, load(c.spool, &tree)) << c.label;
        for (const auto &h : c.in) EXPECT_TRUE(has(tree, h)) << c.label << ": " << h;
        for (const auto &h : c.out) EXPECT_FALSE(has(tree, h)) << c.label << ": " << h;
    }
}

TEST_F(SpoolLoad, AnswersThatAreNotCompleteAreRefused) {
    const std::string start = std::string(qeloSpoolStartMark) + "\n";
    const std::string end = std::string(qeloSpoolEndMark) + "\n";
    const struct Case {
        const char *label;
        std::string spool;
    } cases[] = {
        {"an error of the database",
         start + "h1\nERROR at line 1:\nORA-00942: table or view does not exist\n" + end},
        {"an error of the tool", "SP2-0640: Not connected\n" + start + end},
        {"empty", ""},
        {"no start mark", "\nSession altered.\n\nh1\nh2\n" + end},
        {"no end mark", "\nSession altered.\n" + start + "\nh1\nh2\n"},
        {"the end mark not last", start + end + "h1\n"},
    };
    for (const Case &c : cases) {
        dsBPlusTree tree(utFreeTree);
        EXPECT_EQ(QELO_RC_SYNC_TOOL_FAILED, load(c.spool, &tree)) << c.label;
    }
    dsBPlusTree tree(utFreeTree);
    dsBPlusTree *t = &tree;
    qelotest::InstallLogLease log;
    EXPECT_EQ(QELO_RC_SYNC_SPOOL_OPEN, utLoadBTree(dir_.file("missing.out").c_str(), &t));
}

}  // namespace
