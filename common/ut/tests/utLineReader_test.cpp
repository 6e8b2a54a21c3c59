// The significant-line reader (bad lines included) and utFileOpen.
#include <gtest/gtest.h>

#include <stdio.h>

#include <string>
#include <vector>

#include "common/ut/utLineReader.h"

namespace {

// Feeds text through a temporary file to utGetNextLine and checks the lines returned, the line
// count and the reason code. A null result ends reading for several reasons, and the optional last
// argument is what tells them apart. open may be called again within a test and closes the stream
// before it; TearDown closes the last one.
class LineReader : public ::testing::Test {
protected:
    FILE *fp = nullptr;
    void open(const std::string &content) {
        if (fp) fclose(fp);
        fp = tmpfile();
        ASSERT_NE(nullptr, fp);
        fwrite(content.data(), 1, content.size(), fp);
        rewind(fp);
    }
    void TearDown() override {
        if (fp) fclose(fp);
    }
    // Stops at the first null result without telling why, so it suits input that is expected to be
    // good. The counter is carried on from the caller's value and not reset.
    std::vector<std::string> readAll(unsigned long size, int *counter) {
        std::vector<std::string> lines;
        std::vector<char> buf(size);
        while (utGetNextLine(buf.data(), size, fp, counter, 0, 0)) lines.push_back(buf.data());
        return lines;
    }
};

TEST_F(LineReader, SkipsBlankAndCommentLinesButCountsThem) {
    // Eight lines, of which three are returned. A star makes a comment only as the first nonblank
    // character, so "A*B" is kept, and the lone carriage return at the end of the file is removed
    // as its line end.
    open("\n   \n* comment\n   * indented comment\nKEY value\n\t\n  lead blanks kept\nA*B\r");
    int counter = 0;
    std::vector<std::string> lines = readAll(512, &counter);
    std::vector<std::string> expect = {"KEY value", "  lead blanks kept", "A*B"};
    EXPECT_EQ(expect, lines);
    EXPECT_EQ(8, counter);
}

TEST_F(LineReader, RemovesOneLineEndOnly) {
    // "b\r\n" loses just the line feed and comes back as "b\r".
    open("a\n\nb\r\nc");
    int counter = 0;
    std::vector<std::string> lines = readAll(512, &counter);
    std::vector<std::string> expect = {"a", "b\r", "c"};  // a line feed, else a carriage return
    EXPECT_EQ(expect, lines);
}

struct BadLineCase {
    const char *label;
    std::string content;
    unsigned long size;
    utLineRc_t why;
    std::string head;  // what the buffer holds of the bad line
    int counter;       // lines counted up to and including the bad one
};

TEST_F(LineReader, BadLinesAreNeverSplitOrCut) {
    // The tail of a line that does not fit must never come back as a line
    // of its own, and a NUL byte must not cut a value short.
    const BadLineCase cases[] = {
        {"one character too long", "abcde\nX\n", 5, utLineTooLong, "abcd", 1},
        {"comment too long", "* comment QELO_FS /elsewhere\nX\n", 12, utLineTooLong, "* comment Q",
         1},
        {"too long after good lines", "ok\n\nabcdefghij QELO_FS /x\n", 8, utLineTooLong, "abcdefg",
         3},
        {"too long without a line feed", "abcdefgh", 5, utLineTooLong, "abcd", 1},
        {"NUL inside a line", std::string("QELO_FS /a\0b\nX\n", 15), 512, utLineHasNul,
         std::string("QELO_FS /a\0b", 12), 1},
        {"NUL in a comment", std::string("* x\0y\n", 7), 512, utLineHasNul,
         std::string("* x\0y", 5), 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        open(c.content);
        std::vector<char> buf(c.size);
        int counter = 0;
        utLineRc_t why = utLineOk;
        char *got = nullptr;
        while ((got = utGetNextLine(buf.data(), c.size, fp, &counter, 0, 0, &why)) != nullptr)
            EXPECT_EQ(std::string::npos, std::string(got).find("QELO_FS"));
        EXPECT_EQ(c.why, why);
        // Compared by length, because the expected head may itself contain a NUL; the next check
        // finds the terminator behind it.
        EXPECT_EQ(c.head, std::string(buf.data(), c.head.size()));
        EXPECT_EQ('\0', buf[c.head.size()]);
        EXPECT_EQ(c.counter, counter);
    }
}

TEST_F(LineReader, LinesThatJustFit) {
    // size - 1 characters fit, with a line feed, or a carriage return at the end of the file.
    open("abcd\nefgh\r\nijkl\r");
    int counter = 0;
    utLineRc_t why = utLineOk;
    std::vector<std::string> lines;
    char buf[5];
    while (utGetNextLine(buf, sizeof buf, fp, &counter, 0, 0, &why)) lines.push_back(buf);
    std::vector<std::string> expect = {"abcd"};  // "efgh\r" is five characters
    EXPECT_EQ(expect, lines);
    EXPECT_EQ(utLineTooLong, why);
    // The line that did not fit is counted as well, so the counter gives its number for a message.
    EXPECT_EQ(2, counter);

    // At the end of the file the carriage return counts as the line end, so "ijkl\r" needs four
    // characters and fits where "efgh\r\n" did not.
    open("abcd\nijkl\r");
    lines = readAll(5, &counter);
    expect = {"abcd", "ijkl"};
    EXPECT_EQ(expect, lines);
}

TEST_F(LineReader, EndOfFileAndReadErrorAreTold) {
    open("a\n");
    char buf[8];
    // Starts with a wrong value to show that a good line sets the reason too. The counter may be
    // null.
    utLineRc_t why = utLineTooLong;
    ASSERT_NE(nullptr, utGetNextLine(buf, sizeof buf, fp, nullptr, 0, 0, &why));
    EXPECT_EQ(utLineOk, why);
    EXPECT_EQ(nullptr, utGetNextLine(buf, sizeof buf, fp, nullptr, 0, 0, &why));
    EXPECT_EQ(utLineEnd, why);
    FILE *dir = fopen("/", "r");  // opens, but reading fails
    ASSERT_NE(nullptr, dir);
    EXPECT_EQ(nullptr, utGetNextLine(buf, sizeof buf, dir, nullptr, 0, 0, &why));
    EXPECT_EQ(utLineReadError, why);
    fclose(dir);
}

TEST_F(LineReader, TooSmallBufferOrNoStreamEndsAtOnce) {
    open("abc\n");
    char buf[1];
    int counter = 0;
    // One byte has room for the terminator alone, so nothing is read and the counter stays 0.
    EXPECT_EQ(nullptr, utGetNextLine(buf, 1, fp, &counter, 0, 0));
    EXPECT_EQ(nullptr, utGetNextLine(buf, 1, nullptr, &counter, 0, 0));
    EXPECT_EQ(0, counter);
}

TEST(UtFileOpen, ResultCodeSetOnlyOnSuccess) {
    // 77 must survive the failed open, so callers have to test the pointer and cannot rely on the
    // code alone.
    int rc = 77;
    EXPECT_EQ(nullptr, utFileOpen("/nonexistent-dir/none.opt", "r", &rc, nullptr));
    EXPECT_EQ(77, rc);
    FILE *fp = utFileOpen("/dev/null", "r", &rc, nullptr);
    ASSERT_NE(nullptr, fp);
    EXPECT_EQ(0, rc);
    fclose(fp);
}

}  // namespace
