// qelosync on a pseudo-terminal: the pick list's page in windows of several
// sizes, a window too small from the start or made too small during the
// run, and the catalogue password read from the terminal with echo off.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/qelosync_harness.h"

namespace {

using qelotest::PtyProcess;
using qsync::dayAt;

const char kChoice[] = "Choice: ";
const char kTooSmall[] = "KWU2530E";

class SyncScreen : public qsync::SyncTest {
protected:
    void SetUp() override {
        qsync::SyncTest::SetUp();
        for (int i = 1; i <= 30; ++i) store("p" + std::to_string(i), dayAt(3, 12, 0));
    }
    // The rows of the last page: items and fillers.
    static size_t pageRows(const std::string &out) {
        // The title as the narrowest window shows it.
        const std::string title = "Backup objects on th";
        const size_t at = out.rfind(title);
        if (at == std::string::npos) return 0;
        size_t rows = 0;
        for (size_t p = out.find(" | ", at); p != std::string::npos; p = out.find(" | ", p + 3))
            ++rows;
        return rows - 1;  // the column header
    }
};

TEST_F(SyncScreen, PageFollowsTheWindow) {
    const struct Case {
        unsigned short rows, columns;
        bool owner;
        size_t page;  // 0: the window is too small
    } cases[] = {
        {24, 80, false, 13}, {40, 132, false, 29}, {11, 21, false, 1},
        {10, 80, false, 0},  {24, 20, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.rows) + "x" + std::to_string(c.columns) +
                     (c.owner ? " with owner" : ""));
        options(c.owner);
        PtyProcess p;
        ASSERT_TRUE(startOnTerminal(p, {"DELETE"}, c.rows, c.columns));
        ASSERT_TRUE(p.waitFor("]: "));
        p.type("\n\n");
        if (c.page == 0) {
            PtyProcess::Exit e = p.wait();
            EXPECT_TRUE(e.exited && e.code == 300 % 256);
            EXPECT_NE(std::string::npos, p.output().find(kTooSmall));
            continue;
        }
        ASSERT_TRUE(p.waitFor(kChoice)) << p.output();
        EXPECT_EQ(c.page, pageRows(p.output()))
            << p.output().substr(p.output().size() > 3000 ? p.output().size() - 3000 : 0);
        p.type("Q\n");
        PtyProcess::Exit e = p.wait();
        EXPECT_TRUE(e.exited && e.code == 300 % 256);
        EXPECT_EQ(std::string::npos, p.output().find(kTooSmall));
    }
}

TEST_F(SyncScreen, WindowMadeTooSmallEndsTheList) {
    PtyProcess p;
    ASSERT_TRUE(startOnTerminal(p, {"DELETE"}, 24, 80));
    ASSERT_TRUE(p.waitFor("]: "));
    p.type("\n\n");
    ASSERT_TRUE(p.waitFor(kChoice)) << p.output();
    p.resize(9, 80);
    p.type("+\n");
    PtyProcess::Exit e = p.wait();
    EXPECT_TRUE(e.exited && e.code == 300 % 256) << p.output();
    EXPECT_NE(std::string::npos, p.output().find(kTooSmall));
    EXPECT_EQ(30u, pieces().size());
}

TEST_F(SyncScreen, CataloguePasswordIsReadWithEchoOff) {
    options(false, "");  // no answers from standard input for passwords
    catalogUser("rman", "secret-pw", "RCAT");
    PtyProcess p;
    ASSERT_TRUE(startOnTerminal(p, {"SYNCdb"}, 24, 80));
    ASSERT_TRUE(p.waitFor("]: "));
    p.type("\n\n");
    ASSERT_TRUE(p.waitFor("recovery catalog 1: "));
    p.type("rman\n");
    ASSERT_TRUE(p.waitFor("Enter the password of RMAN recovery catalog 1: "));
    ASSERT_TRUE(p.waitEcho(false));
    p.type("secret-pw\n");
    ASSERT_TRUE(p.waitFor("(Enter for none): "));
    p.type("RCAT\n");
    ASSERT_TRUE(p.waitFor(kChoice)) << p.output();
    p.type("Q\n");
    PtyProcess::Exit e = p.wait();
    EXPECT_TRUE(e.exited && e.code == 300 % 256) << p.output();
    EXPECT_EQ(std::string::npos, p.output().find("secret-pw"));
    EXPECT_NE(std::string::npos, toolLog().find("login rman@RCAT catalog"));
}

}  // namespace
