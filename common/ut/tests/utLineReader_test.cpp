// The significant-line reader and utFileOpen.
#include <gtest/gtest.h>

#include <stdio.h>

#include <string>
#include <vector>

#include "common/ut/utLineReader.h"

namespace {

class LineReader : public ::testing::Test {
protected:
    FILE *fp = nullptr;
    void open(const std::string &content) {
        fp = tmpfile();
        ASSERT_NE(nullptr, fp);
        fputs(content.c_str(), fp);
        rewind(fp);
    }
    void TearDown() override {
        if (fp) fclose(fp);
    }
    std::vector<std::string> readAll(unsigned long size, int *counter) {
        std::vector<std::string> lines;
        std::vector<char> buf(size);
        while (utGetNextLine(buf.data(), size, fp, counter, 0, 0)) lines.push_back(buf.data());
        return lines;
    }
};

TEST_F(LineReader, SkipsBlankAndCommentLinesButCountsThem) {
    open("\n   \n* comment\n   * indented comment\nKEY value\n\t\n  lead blanks kept\nA*B\r");
    int counter = 0;
    std::vector<std::string> lines = readAll(512, &counter);
    std::vector<std::string> expect = {"KEY value", "  lead blanks kept", "A*B"};
    EXPECT_EQ(expect, lines);
    EXPECT_EQ(8, counter);
}

TEST_F(LineReader, RemovesOneLineEndOnly) {
    open("a\n\nb\r\nc");
    int counter = 0;
    std::vector<std::string> lines = readAll(512, &counter);
    std::vector<std::string> expect = {"a", "b\r", "c"};  // a line feed, else a carriage return
    EXPECT_EQ(expect, lines);
}

TEST_F(LineReader, LongLineArrivesInPieces) {
    open("abcdefghij\nX\n");
    int counter = 0;
    std::vector<std::string> lines = readAll(5, &counter);
    std::vector<std::string> expect = {"abcd", "efgh", "ij", "X"};
    EXPECT_EQ(expect, lines);
    EXPECT_EQ(4, counter);
}

TEST_F(LineReader, TooSmallBufferOrNoStreamEndsAtOnce) {
    open("abc\n");
    char buf[1];
    int counter = 0;
    EXPECT_EQ(nullptr, utGetNextLine(buf, 1, fp, &counter, 0, 0));
    EXPECT_EQ(nullptr, utGetNextLine(buf, 1, nullptr, &counter, 0, 0));
    EXPECT_EQ(0, counter);
}

TEST(UtFileOpen, ResultCodeSetOnlyOnSuccess) {
    int rc = 77;
    EXPECT_EQ(nullptr, utFileOpen("/nonexistent-dir/none.opt", "r", &rc, nullptr));
    EXPECT_EQ(77, rc);
    FILE *fp = utFileOpen("/dev/null", "r", &rc, nullptr);
    ASSERT_NE(nullptr, fp);
    EXPECT_EQ(0, rc);
    fclose(fp);
}

}  // namespace
