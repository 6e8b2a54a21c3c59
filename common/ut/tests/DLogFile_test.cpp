// Log files in both layouts: opening, pruning by age, planted links and
// the mode of a new log, conversion between the plain and the wrapped layout, and the wrapped log
// written through the message system's error-log copy.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "common/nls/nlsMessage.h"
#include "common/ut/DLogFile.h"
#include "common/ut/tests/logTestSupport.h"
#include "tests/support/Files.h"

namespace {

using logtest::FileSizeLimit;

// Drives DLogFile through real files in a scratch directory and judges the result by rereading the
// bytes from disk. Each test follows the same path: InitializeLogFile sets the wrap size, save
// name, retention days and prune mode, then utOpenOutputFile prunes or converts an existing file
// before it hands back a stream. A wrap size of 0 asks for the plain layout, any other size for
// the wrapped one. The helpers build wrapped logs and decode their header, whose fixed positions
// the wrapped-log tests rely on. The numbered "entry N" lines let a test see both loss and
// disorder.
class LogFileTest : public logtest::LogScratch {
protected:
    // Writes one entry the way the message system's copy does.
    static void writeEntry(DLogFile &log, const std::string &text) {
        // The line feed is part of the length given to utCheckWrap, because it takes up room in
        // the file too.
        std::string line = datedLine(0, text) + "\n";
        // The order matters: room is checked before the text goes out, and the next-write position
        // is set after the flush, when the entry has left the stdio buffer.
        log.utCheckWrap(line.size());
        fputs(line.c_str(), log.stream);
        fflush(log.stream);
        log.utSetNextWrite();
    }
    static unsigned long headerOffset(const std::string &text) {
        // The number starts right behind the 13 characters of "LOGHEADERREC "; strtoul stops at
        // the first character that is no digit, so the padding after it does no harm.
        return strtoul(text.c_str() + 13, nullptr, 10);
    }
    // The header ends with an empty line, so its length is the position of the first double line
    // feed plus the two line feeds themselves.
    static size_t headerEnd(const std::string &text) { return text.find("\n\n") + 2; }
    // The numbers of the "entry N" lines, in file order.
    static std::vector<int> entryNumbers(const std::string &text) {
        std::vector<int> out;
        for (const std::string &l : qelotest::splitLines(text)) {
            size_t at = l.find("entry ");
            // Skips the 6 characters of "entry ", so a line ending in "entry 12" yields 12. Header
            // lines, the mark and other text without that word add nothing.
            if (at != std::string::npos) out.push_back(atoi(l.c_str() + at + 6));
        }
        return out;
    }
    // A wrapped log of the given size that has wrapped round at least once.
    std::string wrappedLog(unsigned size, int entries) {
        std::string name = path("wrapped.log");
        DLogFile log;
        log.InitializeLogFile(size, nullptr, DLOG_NEVER_PRUNE, 'D', 0, 0);
        // An EXPECT, since the fatal ASSERT macros need a function returning void and this one
        // returns the name.
        EXPECT_NE(log.utOpenOutputFile(name.c_str()), nullptr);
        for (int i = 1; i <= entries; ++i) writeEntry(log, "entry " + std::to_string(i));
        fclose(log.stream);
        return name;
    }
};

TEST_F(LogFileTest, PlainLogDropsOldEntriesAndKeepsUndatedOnes) {
    std::string name = path("plain.log");
    // With 30 days kept, the lines aged 40 and 35 days go. The 50-day line stays because it
    // follows the recent one, so four of the six lines survive and the appended one makes five.
    qelotest::writeFile(name, datedLine(40, "old a") + "\n" + "undated continuation\n" +
                                  datedLine(35, "old b") + "\n" + datedLine(1, "recent c") + "\n" +
                                  datedLine(50, "late old d") + "\n" + "tail\n");
    // A mode other than the 0644 of a new log, so the check below shows that pruning carries the
    // old file's mode over.
    chmod(name.c_str(), 0640);
    DLogFile log;
    log.InitializeLogFile(0, nullptr, 30, 'D', 0, 0);
    FILE *f = log.utOpenOutputFile(name.c_str());
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(log.open, 1u);
    EXPECT_EQ(log.wrapMode, 0u);
    EXPECT_EQ(log.pruneFailed, 0u);
    fputs("appended\n", f);
    fclose(f);

    // From the first recent entry on everything stays; before it only the
    // lines that carry an old date go.
    std::vector<std::string> got = qelotest::splitLines(qelotest::readFile(name));
    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(got[0], "undated continuation");
    EXPECT_NE(got[1].find("recent c"), std::string::npos);
    EXPECT_NE(got[2].find("late old d"), std::string::npos);
    EXPECT_EQ(got[3], "tail");
    EXPECT_EQ(got[4], "appended");
    struct stat st;
    ASSERT_EQ(stat(name.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // No name with this prefix may be left once the open is done; the failed-pruning test asks for
    // the same.
    EXPECT_TRUE(entriesStartingWith("zpmprune").empty());
}

TEST_F(LogFileTest, SaveModeKeepsThePrunedEntries) {
    std::string name = path("plain.log");
    // At 31 days the second entry is just past the 30 kept, so both old entries must reach the
    // save file, in their original order.
    std::string oldA = datedLine(40, "old a"), oldB = datedLine(31, "old b");
    qelotest::writeFile(name, oldA + "\n" + oldB + "\n" + datedLine(0, "today") + "\n");
    DLogFile log;
    // The directory "sub" does not exist here; the save file is expected beside the log. The array
    // is writable because the name is passed as a plain char pointer.
    char save[] = "sub/pruned.log";  // only the last component counts
    log.InitializeLogFile(0, save, 30, 'S', 0, 0);
    FILE *f = log.utOpenOutputFile(name.c_str());
    ASSERT_NE(f, nullptr);
    fclose(f);
    EXPECT_EQ(qelotest::readFile(path("pruned.log")), oldA + "\n" + oldB + "\n");
    ASSERT_EQ(qelotest::splitLines(qelotest::readFile(name)).size(), 1u);
}

// Entries longer than the 511 characters read at a time are saved or kept
// whole.
TEST_F(LogFileTest, LongEntriesArePrunedAndKeptWhole) {
    std::string name = path("plain.log");
    // This entry needs at least three reads and the recent one at least two. Only the first piece
    // carries a date, so the later pieces must share its fate; taken as undated lines of their
    // own, they would stay behind in the log.
    std::string oldLong = datedLine(40, std::string(1200, 'o')) + "\n";
    std::string recentLong = datedLine(1, std::string(600, 'r')) + "\n";
    qelotest::writeFile(name, oldLong + recentLong);
    DLogFile log;
    char save[] = "pruned.log";
    log.InitializeLogFile(0, save, 30, 'S', 0, 0);
    FILE *f = log.utOpenOutputFile(name.c_str());
    ASSERT_NE(f, nullptr);
    fclose(f);
    EXPECT_EQ(qelotest::readFile(path("pruned.log")), oldLong);
    EXPECT_EQ(qelotest::readFile(name), recentLong);
}

TEST_F(LogFileTest, LogsThatNeedNoPruningAreNotRewritten) {
    struct Case {
        const char *label;
        unsigned days;
        int firstAge;
    };
    // The first case has an entry far older than any usual limit but pruning switched off; the
    // second has pruning on with nothing old enough to drop.
    const Case cases[] = {{"never pruned", DLOG_NEVER_PRUNE, 400}, {"all recent", 30, 2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        std::string name = path(std::string(c.label) + ".log");
        std::string text = datedLine(c.firstAge, "first") + "\n" + datedLine(1, "second") + "\n";
        qelotest::writeFile(name, text);
        struct stat before, after;
        ASSERT_EQ(stat(name.c_str(), &before), 0);
        DLogFile log;
        log.InitializeLogFile(0, nullptr, c.days, 'D', 0, 0);
        FILE *f = log.utOpenOutputFile(name.c_str());
        ASSERT_NE(f, nullptr);
        fclose(f);
        ASSERT_EQ(stat(name.c_str(), &after), 0);
        EXPECT_EQ(qelotest::readFile(name), text);
        // Equal text alone would not show a rewrite that produced the same bytes. An unchanged
        // inode shows that no new file took the log's place.
        EXPECT_EQ(before.st_ino, after.st_ino);
    }
}

// An entry is recent while it is younger than the retention days: one
// exactly that old is pruned.
TEST_F(LogFileTest, EntryAgedExactlyTheDaysIsPruned) {
    struct Case {
        const char *label;
        int firstAge;
        bool firstStays;
    };
    const Case cases[] = {{"a day younger", 29, true}, {"exactly the days", 30, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        std::string name = path(std::string(c.label) + ".log");
        std::string first = datedLine(c.firstAge, "first") + "\n";
        // Recent in both cases, so the log never becomes empty and the outcome depends on the
        // first entry alone.
        std::string second = datedLine(1, "second") + "\n";
        qelotest::writeFile(name, first + second);
        DLogFile log;
        log.InitializeLogFile(0, nullptr, 30, 'D', 0, 0);
        FILE *f = log.utOpenOutputFile(name.c_str());
        ASSERT_NE(f, nullptr);
        fclose(f);
        EXPECT_EQ(qelotest::readFile(name), c.firstStays ? first + second : second);
    }
}

TEST_F(LogFileTest, FailedPruningLeavesTheLogWhole) {
    std::string name = path("plain.log");
    // One old entry is enough to make pruning start; the 40 recent ones make the pruned copy
    // nearly as long as the log, well past the half-size limit set below.
    std::string text = datedLine(90, "old") + "\n";
    for (int i = 0; i < 40; ++i) text += datedLine(0, "recent entry " + std::to_string(i)) + "\n";
    qelotest::writeFile(name, text);
    DLogFile log;
    log.InitializeLogFile(0, nullptr, 30, 'D', 0, 0);
    FILE *f = nullptr;
    {
        // The limit holds for the whole process, so it lives just long enough to cover the open.
        // The log itself is already longer than the limit, which stops writes past that point but
        // not reading.
        FileSizeLimit limit(text.size() / 2);  // the new copy cannot be completed
        f = log.utOpenOutputFile(name.c_str());
    }
    ASSERT_NE(f, nullptr);  // the log is usable as it was
    fclose(f);
    // The failure is reported through this flag while the open itself still succeeds, so a caller
    // that looks at the stream alone would not notice it.
    EXPECT_EQ(log.pruneFailed, 1u);
    EXPECT_EQ(qelotest::readFile(name), text);
    EXPECT_TRUE(entriesStartingWith("zpmprune").empty());
}

TEST_F(LogFileTest, SymbolicLinkIsRemovedAndRefused) {
    std::string target = path("target.txt"), name = path("link.log");
    qelotest::writeFile(target, "keep me\n");
    ASSERT_EQ(symlink(target.c_str(), name.c_str()), 0);
    DLogFile log;
    log.InitializeLogFile(0, nullptr, DLOG_NEVER_PRUNE, 'D', 0, 0);
    EXPECT_EQ(log.utOpenOutputFile(name.c_str()), nullptr);
    EXPECT_EQ(log.lastError, 9u);
    EXPECT_EQ(log.open, 0u);
    // The target still exists, so a link left in place would be found here; false means the link
    // itself has been removed.
    EXPECT_FALSE(qelotest::fileExists(name));
    EXPECT_EQ(qelotest::readFile(target), "keep me\n");
}

// A log or save file with a second name (a hard link another user made in
// the log's directory) is never written, and neither is a save file that
// is a symbolic link: the file they lead to stays as it was.
TEST_F(LogFileTest, PlantedNamesAreNeverWrittenThrough) {
    std::string victim = path("victim.txt");
    qelotest::writeFile(victim, "keep me\n");
    std::string second = path("second.log");
    // The victim now has two names for one inode. Unlike a symbolic link, the second name looks
    // like an ordinary file, and the link count is what tells them apart.
    ASSERT_EQ(link(victim.c_str(), second.c_str()), 0);
    // Whatever the refused opens print is collected here and dropped below, which keeps it out of
    // the test's own output.
    testing::internal::CaptureStdout();
    DLogFile log;
    log.InitializeLogFile(0, nullptr, DLOG_NEVER_PRUNE, 'D', 0, 0);
    EXPECT_EQ(log.utOpenOutputFile(second.c_str()), nullptr);
    EXPECT_EQ(log.open, 0u);

    for (bool hard : {false, true}) {
        std::string name = path(hard ? "hard.log" : "soft.log");
        std::string save = hard ? "hard.sav" : "soft.sav";
        qelotest::writeFile(name, datedLine(3, "plain entry") + "\n");
        ASSERT_EQ(hard ? link(victim.c_str(), path(save).c_str())
                       : symlink(victim.c_str(), path(save).c_str()),
                  0);
        DLogFile wrapping;
        // Asking for a wrap size on a plain log forces a conversion, which first saves the old
        // content under the save name. That name leads to the victim, so the save must be refused
        // and the open with it.
        wrapping.InitializeLogFile(4000, &save[0], DLOG_NEVER_PRUNE, 'D', 0, 0);
        EXPECT_EQ(wrapping.utOpenOutputFile(name.c_str()), nullptr) << save;
    }
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(qelotest::readFile(victim), "keep me\n");
}

TEST_F(LogFileTest, NewLogGetsItsModeWhateverTheUmask) {
    std::string name = path("new.log");
    DLogFile log;
    log.InitializeLogFile(0, nullptr, DLOG_NEVER_PRUNE, 'D', 0, 0);
    // This mask would cut a plain creation with 0644 down to 0600, so the expected mode is reached
    // only if it is set apart from the creation.
    mode_t old = umask(077);
    FILE *f = log.utOpenOutputFile(name.c_str());
    // Restored before the first ASSERT, so that a failing check cannot leave the mask in force for
    // later tests in the process.
    umask(old);
    ASSERT_NE(f, nullptr);
    fclose(f);
    struct stat st;
    ASSERT_EQ(stat(name.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
}

TEST_F(LogFileTest, MissingDirectoriesAreCreatedAndBadNamesRefused) {
    // None of the three directories exists yet, so the open has to create the whole chain and not
    // just the last one.
    std::string name = path("a/b/c/new.log");
    DLogFile log;
    log.InitializeLogFile(0, nullptr, DLOG_NEVER_PRUNE, 'D', 0, 0);
    FILE *f = log.utOpenOutputFile(name.c_str());
    ASSERT_NE(f, nullptr);
    fclose(f);
    EXPECT_TRUE(qelotest::fileExists(name));

    EXPECT_EQ(log.utOpenOutputFile(""), nullptr);
    // At 1025 characters the name must be refused with a null stream, as the empty name is.
    std::string tooLong(1025, 'x');
    EXPECT_EQ(log.utOpenOutputFile(tooLong.c_str()), nullptr);
}

TEST_F(LogFileTest, PlainLogBecomesWrappedAfterSavingItsContent) {
    std::string name = path("errors.log");
    std::string old = datedLine(3, "plain entry") + "\n";
    qelotest::writeFile(name, old);
    DLogFile log;
    char save[] = "errors.sav";
    log.InitializeLogFile(4000, save, DLOG_NEVER_PRUNE, 'D', 0, 0);
    FILE *f = log.utOpenOutputFile(name.c_str());
    ASSERT_NE(f, nullptr);
    fclose(f);
    EXPECT_EQ(qelotest::readFile(path("errors.sav")), old);

    std::string text = qelotest::readFile(name);
    ASSERT_EQ(text.compare(0, 13, "LOGHEADERREC "), 0);
    EXPECT_NE(text.find(" ZEQ Vaultrix 7.1.3.0 DEVBUILD"), std::string::npos);
    // The size stands at positions 25 to 34, left-aligned and padded with blanks: "4000" and six
    // blanks. The fixed width lets a later open replace it without moving what follows.
    EXPECT_EQ(text.substr(25, 10), "4000      ");
    // Next-write 0 is at once replaced by the offset behind the header,
    // where the end-of-data mark stands.
    EXPECT_EQ(headerOffset(text), headerEnd(text));
    EXPECT_EQ(log.headerLineLen, headerEnd(text));
    // The old entry now lives in the save file alone; behind the header there is nothing but the
    // mark and its line feed.
    EXPECT_EQ(text.substr(headerEnd(text)), std::string(endOfDataText) + "\n");
}

TEST_F(LogFileTest, ErrorLogCopyWrapsWithinItsSize) {
    std::string name = path("qeloerror.log");
    // This is the global log that the message system copies into, so the entries arrive through
    // LogMsg and not through writeEntry.
    errorLogFile.InitializeLogFile(1500, nullptr, DLOG_NEVER_PRUNE, 'D', 0, 0);
    ASSERT_NE(errorLogFile.utOpenOutputFile(name.c_str()), nullptr);
    SetMsgLoggingMode(1);
    for (int i = 1; i <= 60; ++i) LogMsg(("entry " + std::to_string(i)).c_str());
    // Copying is switched off before the stream is closed, or a later message could be written to
    // a closed stream. The pointer is cleared for the same reason, as the object outlives this
    // test.
    SetMsgLoggingMode(0);
    fclose(errorLogFile.stream);
    errorLogFile.stream = nullptr;

    std::string text = qelotest::readFile(name);
    EXPECT_LE(text.size(), 1500u);
    EXPECT_NE(text.find(continuedText), std::string::npos);
    unsigned long next = headerOffset(text);
    // Fatal, because compare throws when its start lies beyond the end of the text.
    ASSERT_LT(next, text.size());
    EXPECT_EQ(text.compare(next, strlen(endOfDataText), endOfDataText), 0);
    // The newest entry ends where the mark begins.
    std::string before = text.substr(0, next);
    // "entry 60" and its line feed make 9 characters.
    EXPECT_EQ(before.substr(before.size() - 9), "entry 60\n");
}

TEST_F(LogFileTest, LargerWrapSizeOnlyRewritesTheSize) {
    std::string name = wrappedLog(2000, 50);
    std::string before = qelotest::readFile(name);
    DLogFile log;
    log.InitializeLogFile(4000, nullptr, DLOG_NEVER_PRUNE, 'D', 0, 0);
    FILE *f = log.utOpenOutputFile(name.c_str());
    ASSERT_NE(f, nullptr);
    fclose(f);
    std::string after = qelotest::readFile(name);
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(after.substr(25, 10), "4000      ");
    EXPECT_EQ(after.substr(0, 25), before.substr(0, 25));
    // With positions 25 to 34 set aside, everything before and after must match byte for byte.
    // Growing needs no entry moved, since the old content fits the larger size as it stands.
    EXPECT_EQ(after.substr(35), before.substr(35));
    // The open log must continue from the offset stored in the file, or the next entry would land
    // in the wrong place.
    EXPECT_EQ(log.nextWrite, headerOffset(before));
}

TEST_F(LogFileTest, SmallerWrapSizeKeepsTheNewestEntries) {
    std::string name = wrappedLog(3000, 120);
    std::vector<int> all = entryNumbers(qelotest::readFile(name));
    DLogFile log;
    log.InitializeLogFile(1000, nullptr, DLOG_NEVER_PRUNE, 'D', 0, 0);
    FILE *f = log.utOpenOutputFile(name.c_str());
    ASSERT_NE(f, nullptr);
    // Read while the stream is still open, so the shrunken content must already have reached the
    // file by the time the open returns.
    std::string text = qelotest::readFile(name);
    EXPECT_LE(text.size(), 1000u);
    EXPECT_EQ(text.substr(25, 10), "1000      ");
    std::vector<int> kept = entryNumbers(text);
    ASSERT_GE(kept.size(), 3u);
    EXPECT_LT(kept.size(), all.size());
    // Steps of exactly 1 show that the kept entries form one unbroken run, oldest first. Together
    // with the last number, 120, this means that only the oldest were dropped.
    for (size_t i = 1; i < kept.size(); ++i) EXPECT_EQ(kept[i], kept[i - 1] + 1);
    EXPECT_EQ(kept.back(), 120);

    // One more entry proves that the offsets held in memory match the rewritten file: it must
    // follow entry 120 and still keep the log within 1000 bytes.
    writeEntry(log, "entry 121");
    fclose(f);
    text = qelotest::readFile(name);
    EXPECT_LE(text.size(), 1000u);
    std::string newest = text.substr(0, headerOffset(text));
    EXPECT_EQ(newest.substr(newest.size() - 10), "entry 121\n");
}

TEST_F(LogFileTest, UnwrappingGivesTheEntriesInOrder) {
    // In a log that has wrapped, the newest entries stand before the mark and older ones behind
    // it, so copying the file from front to back would give the wrong order.
    std::string name = wrappedLog(1200, 80);
    DLogFile log;
    log.InitializeLogFile(0, nullptr, DLOG_NEVER_PRUNE, 'D', 0, 0);
    FILE *f = log.utOpenOutputFile(name.c_str());
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(log.wrapMode, 0u);
    // Appended as to any plain log; the number continues the series, so the check below also
    // covers the seam between converted and new text.
    fputs((datedLine(0, "entry 81") + "\n").c_str(), f);
    fclose(f);
    std::string text = qelotest::readFile(name);
    EXPECT_EQ(text.find("LOGHEADERREC"), std::string::npos);
    EXPECT_EQ(text.find(continuedText), std::string::npos);
    std::vector<int> got = entryNumbers(text);
    ASSERT_GE(got.size(), 5u);
    for (size_t i = 1; i < got.size(); ++i) EXPECT_EQ(got[i], got[i - 1] + 1);
    EXPECT_EQ(got.back(), 81);
}

}  // namespace
