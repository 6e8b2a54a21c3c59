// The activity log: stamped lines, repeated texts, numbered messages, and
// pruning by date over logs with undated lines and with a failing rewrite.
#include <gtest/gtest.h>

#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "agents/common/CLog.h"
#include "common/ut/DLogFile.h"
#include "common/ut/tests/logTestSupport.h"
#include "tests/support/DirectoryTree.h"
#include "tests/support/Files.h"

namespace {

using logtest::FileSizeLimit;

// Drives one activity log in a scratch directory and reads the file back to see what was written.
// Each test starts with the log named and a last-pruned date of zeros, so the limit of one pruning
// a day does not hold back its first call. Most texts are compared without their date and time,
// which differ from run to run. The pruning tests write lines of a chosen age in days themselves,
// prune, and then check the return code, the lines left and, where pruning ran, the summary
// appended after them.
class ActivityLog : public logtest::LogScratch {
protected:
    void SetUp() override {
        LogScratch::SetUp();
        name = path("act/activity.log");
        ASSERT_EQ(log.SetLogName(name.c_str()), 0);
        // Pruning has not run yet today.
        ASSERT_EQ(log.SetLastPruned("00/00/0000 00:00:00"), 0);
    }
    // The text of a line after its date and time.
    static std::string body(const std::string &line) {
        // The text begins after the second space, since date and time each end with one; a line
        // with fewer than two spaces gives an empty string.
        size_t first = line.find(' ');
        size_t second = line.find(' ', first + 1);
        return second == std::string::npos ? "" : line.substr(second + 1);
    }
    std::vector<std::string> bodies() {
        std::vector<std::string> out;
        for (const std::string &l : qelotest::splitLines(qelotest::readFile(name)))
            out.push_back(body(l));
        return out;
    }

    CLog log;
    std::string name;
};

TEST_F(ActivityLog, RepeatedTextIsWrittenOnce) {
    EXPECT_EQ(log.LogActivityLog("first"), 0);
    EXPECT_EQ(log.LogActivityLog("first"), 0);
    EXPECT_EQ(log.LogActivityLog("second"), 0);
    EXPECT_EQ(log.LogActivityLog("first"), 0);
    // Only the text written just before counts as a repetition: the second "first" is dropped, but
    // the one after "second" is written again.
    EXPECT_EQ(bodies(), (std::vector<std::string>{"first", "second", "first"}));
    // The borrowed log object is left closed for the message system.
    EXPECT_EQ(errorLogFile.stream, nullptr);
    EXPECT_EQ(errorLogFile.open, 0u);
}

TEST_F(ActivityLog, EachLineOfATextGetsTheSameStamp) {
    ASSERT_EQ(log.LogActivityLog("one\ntwo\n\nthree"), 0);
    std::vector<std::string> got = qelotest::splitLines(qelotest::readFile(name));
    // Four pieces make three lines, because the empty piece between the two line feeds writes
    // nothing.
    ASSERT_EQ(got.size(), 3u);
    // Cuts the three letters of "one" off the first line; what remains is the date and time the
    // other two lines must share.
    std::string stamp = got[0].substr(0, got[0].size() - 3);
    EXPECT_EQ(got[0], stamp + "one");
    EXPECT_EQ(got[1], stamp + "two");
    EXPECT_EQ(got[2], stamp + "three");
}

TEST_F(ActivityLog, NumberedMessagesAndNames) {
    EXPECT_EQ(log.LogActivityLog(286u, "MCLASS"), 0);
    ASSERT_EQ(bodies().size(), 1u);
    EXPECT_EQ(bodies()[0], "KWU0286I Deleting the policy of management class MCLASS.");
    EXPECT_EQ(log.LogActivityLog(9999u), CLOG_RC_NO_MESSAGE);

    CLog unnamed;
    EXPECT_EQ(unnamed.LogActivityLog("x"), CLOG_RC_NO_NAME);
    EXPECT_EQ(unnamed.PruneLogFile(), CLOG_RC_NO_NAME);
    // A symbolic link is refused and the name kept.
    std::string target = path("target"), link = path("link.log");
    qelotest::writeFile(target, "");
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    EXPECT_EQ(log.SetLogName(link.c_str()), CLOG_RC_OPEN_FAILED);
    EXPECT_EQ(std::string(log.GetLogName()), name);
    // So is a file with a second name, and the file it names is untouched.
    std::string second = path("second.log");
    qelotest::writeFile(target, "keep me\n");
    ASSERT_EQ(::link(target.c_str(), second.c_str()), 0);
    EXPECT_EQ(log.SetLogName(second.c_str()), CLOG_RC_OPEN_FAILED);
    EXPECT_EQ(std::string(log.GetLogName()), name);
    EXPECT_EQ(qelotest::readFile(target), "keep me\n");
    EXPECT_EQ(log.SetLogName(std::string(1280, 'n').c_str()), CLOG_RC_OPEN_FAILED);
}

TEST_F(ActivityLog, PruningKeepsYoungAndUndatedLines) {
    // Ages 61 and 59 lie on either side of the 60 days. Removal stops at the first young line, so
    // the line of 200 days after it stays. Before it, the lines of 100 and 61 days and the one
    // dated with dashes go, which makes 3 of 6.
    qelotest::writeFile(name, datedLine(100, "old one") + "\n" + "undated note\n" +
                                  "2001-02-03 written with dashes\n" + datedLine(61, "old two") +
                                  "\n" + datedLine(59, "young") + "\n" +
                                  datedLine(200, "after young") + "\n");
    ASSERT_EQ(log.PruneLogFile(), 0);
    std::vector<std::string> got = qelotest::splitLines(qelotest::readFile(name));
    // Three kept lines and the two that pruning itself appends.
    ASSERT_EQ(got.size(), 5u);
    // Compared whole, as body() would return an empty string for a line with a single space.
    EXPECT_EQ(got[0], "undated note");
    EXPECT_EQ(body(got[1]), "young");
    EXPECT_EQ(body(got[2]), "after young");
    EXPECT_NE(got[3].find("pruning started: entries older than 60 days"), std::string::npos);
    EXPECT_NE(got[4].find("ended: 3 of 6 entries were removed"), std::string::npos);
    // At most once a day.
    EXPECT_EQ(log.PruneLogFile(), CLOG_RC_NOT_PRUNED);
}

// Lines are read 511 characters at a time: a longer one counts as several,
// and its later pieces go with its first, even one that starts like a
// young line.
TEST_F(ActivityLog, LongLinesAreReadInPiecesAndKeptOrDroppedWhole) {
    std::string head = datedLine(100, "");
    std::string oldLong = head + std::string(511 - head.size(), 'o') + datedLine(1, "looks young") +
                          std::string(600, 'o');
    std::string youngLong = datedLine(1, std::string(600, 'y'));
    qelotest::writeFile(name, oldLong + "\n" + youngLong + "\n");
    ASSERT_EQ(log.PruneLogFile(), 0);
    std::vector<std::string> got = qelotest::splitLines(qelotest::readFile(name));
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], youngLong);
    EXPECT_NE(got[2].find("ended: 3 of 5 entries were removed"), std::string::npos) << got[2];
}

TEST_F(ActivityLog, PruningResultsByRetention) {
    struct Case {
        const char *label;
        int days;
        int expectedRc;
        size_t dataLinesLeft;
        const char *summary;
    };
    const Case cases[] = {
        {"young first line keeps all", 60, 0, 2, "no entries were removed"},
        {"a line aged exactly the days stays", 3, 0, 2, "no entries were removed"},
        {"retention 0 drops every dated line", 0, 0, 0, "2 of 2 entries were removed"},
        {"pruning switched off", -1, CLOG_RC_NOT_PRUNED, 2, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        std::string text = datedLine(3, "recent") + "\n" + datedLine(90, "older") + "\n";
        qelotest::writeFile(name, text);
        log.SetLastPruned("00/00/0000 00:00:00");
        log.SetRetentionDays(c.days);
        EXPECT_EQ(log.PruneLogFile(), c.expectedRc);
        std::string after = qelotest::readFile(name);
        if (c.summary == nullptr) {
            EXPECT_EQ(after, text);
            continue;
        }
        EXPECT_EQ(after.compare(0, c.dataLinesLeft ? text.size() : 0, text, 0,
                                c.dataLinesLeft ? text.size() : 0),
                  0);
        EXPECT_NE(after.find(c.summary), std::string::npos) << after;
    }
}

TEST_F(ActivityLog, FailedRewriteLeavesTheOldLogWhole) {
    std::string text = datedLine(300, "old") + "\n";
    for (int i = 0; i < 200; ++i) text += datedLine(1, "entry " + std::to_string(i)) + "\n";
    qelotest::writeFile(name, text);
    int rc;
    {
        FileSizeLimit limit(text.size() / 2);
        rc = log.PruneLogFile();
    }
    EXPECT_NE(rc, 0);
    EXPECT_EQ(qelotest::readFile(name), text);
    std::vector<std::string> inDir;
    for (const std::string &entry : qelotest::listDirectory(path("act")))
        if (entry[0] != '.') inDir.push_back(entry);
    EXPECT_EQ(inDir, std::vector<std::string>{"activity.log"});
}

}  // namespace
