// Byte dumps in each rendering.
#include <gtest/gtest.h>

#include <locale.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "common/ut/utPrintStr.h"

namespace {

// Renders short byte strings in each form and compares the text, both in a buffer and on a stream.
// PrintStrToBuf appends to what the buffer holds, so a buffer must be a terminated string before
// the first call. bytesTo supplies the bytes 0 to n - 1 for the grouping cases.
std::string bytesTo(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += (char)i;
    return s;
}

struct DumpCase {
    const char *label;
    std::string bytes;
    int form;
    std::string text;
};

TEST(PrintStrToBuf, Renderings) {
    // CF_HEX4 puts a blank between groups of four bytes and a line feed after 32, so byte 33 (hex
    // 20) starts a new line behind the blank.
    const DumpCase cases[] = {
        {"chars", "AB\x01~", CF_CHAR, "AB.~"},
        {"hex", "AB\x01", CF_HEX, "414201"},
        {"hexGroupsOfFour", bytesTo(9), CF_HEX4, "00010203 04050607 08"},
        {"hexLineFeedAt32", bytesTo(33), CF_HEX4,
         "00010203 04050607 08090A0B 0C0D0E0F 10111213 14151617 18191A1B 1C1D1E1F \n20"},
        {"ebcdic", std::string("\xC1\x81\x40\xF0\x00", 5), CF_EBCDIC, "Aa 0."},
        {"mixedSingleByte", "abc\x02", CF_MIXED, "abc."},
        {"unknownFormIsChars", "A\x7f", 9, "A."},
    };
    for (const DumpCase &c : cases) {
        // Three characters per byte leave room for separators: 33 bytes get 107 characters for a
        // text of 75. The x filling exposes a missing terminator.
        std::string buf(c.bytes.size() * 3 + 8, 'x');
        buf[0] = '\0';
        PrintStrToBuf(&buf[0], (const unsigned char *)c.bytes.data(), (int)c.bytes.size(),
                      (CharForm)c.form);
        EXPECT_EQ(c.text, buf.c_str()) << c.label;
    }
}

TEST(PrintStrToBuf, MultibyteTextShownInHex) {
    // The two bytes C3 A4 form one character only in a UTF-8 locale. The locale is process-wide,
    // so it is set back at the end.
    ASSERT_NE(nullptr, setlocale(LC_ALL, "C.UTF-8"));
    const unsigned char text[] = {'a', 0xC3, 0xA4};
    char buf[16] = "";
    PrintStrToBuf(buf, text, 3, CF_MIXED);
    EXPECT_STREQ("61C3A4", buf);
    setlocale(LC_ALL, "C");
}

TEST(PrintStrToBuf, AppendsAndIgnoresEmptyInput) {
    char buf[32] = "X:";
    PrintStrToBuf(buf, (const unsigned char *)"hi", 2, CF_CHAR);
    PrintStrToBuf(buf, (const unsigned char *)"zz", 0, CF_HEX);
    EXPECT_STREQ("X:hi", buf);
}

TEST(PrintStr, WritesTheSameRenderingToAStream) {
    FILE *fp = tmpfile();
    ASSERT_NE(nullptr, fp);
    PrintStr(fp, (const unsigned char *)"\x0A\xFF", 2, CF_HEX);
    rewind(fp);
    char line[16] = "";
    ASSERT_NE(nullptr, fgets(line, sizeof line, fp));
    EXPECT_STREQ("0AFF", line);
    fclose(fp);
    PrintStr(nullptr, (const unsigned char *)"a", 1, CF_CHAR);  // no stream: nothing
}

}  // namespace
