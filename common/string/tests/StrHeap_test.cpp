// Heap texts: appends, duplicates and conversions that allocate.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "common/string/StrLib.h"
#include "common/string/tests/StrTestLocale.h"

namespace {

// Covers appends and duplicates that allocate, and then the smaller helpers for hex output,
// character replacement, stepping, single-character conversion and number parsing. A heap result
// belongs to the test, which releases it with free. StrApp consumes its first argument, so the
// tests carry on with the returned pointer and, where a mixed append fails, free nothing. The
// UTF-8 fixture serves the tests whose expectations depend on multibyte text.
TEST(StrAppend, JoinsAndFreesTheFirst) {
    char *t = StrDup("ab");
    // The old t is freed by the append, so the result has to replace it; using the earlier pointer
    // again would touch freed memory.
    t = StrApp(t, "cd");
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t, "abcd");
    free(t);
    wchar_t *w = StrDup(L"ab");
    w = StrApp(w, L"");
    ASSERT_NE(w, nullptr);
    EXPECT_STREQ(w, L"ab");
    free(w);
}

TEST_F(Utf8Locale, MixedAppendConverts) {
    char *t = StrDup("x");
    t = StrApp(t, L"\u00E4");
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t, "x\xC3\xA4");
    free(t);
    wchar_t *w = StrDup(L"x");
    w = StrApp(w, "\xC3\xA4");
    ASSERT_NE(w, nullptr);
    EXPECT_STREQ(w, L"x\u00E4");
    free(w);
}

TEST_F(Utf8Locale, MixedAppendOfUnconvertibleTextFreesTheFirst) {
    // The sanitizer build reports the first text as leaked if it is kept.
    char *t = StrDup("x");
    // The null result does not hand t back: the append has already freed it, so a free here would
    // be a second one.
    EXPECT_EQ(StrApp(t, L"\xD800"), nullptr);
    wchar_t *w = StrDup(L"x");
    EXPECT_EQ(StrApp(w, "\xFF"), nullptr);
}

TEST_F(Utf8Locale, ConvertingDuplicates) {
    // The cast gives the null a type, and that type selects the overload returning wide text.
    wchar_t *w = StrDup(static_cast<const wchar_t *>(nullptr), "a\xC3\xA4");
    ASSERT_NE(w, nullptr);
    EXPECT_STREQ(w, L"a\u00E4");
    free(w);
    char *n = StrDup(static_cast<const char *>(nullptr), L"a\u00E4\u20AC");
    ASSERT_NE(n, nullptr);
    EXPECT_STREQ(n, "a\xC3\xA4\xE2\x82\xAC");
    free(n);
    EXPECT_EQ(StrDup(static_cast<const wchar_t *>(nullptr), "\xFF"), nullptr);
}

TEST(StrHex, UpperCaseDigitsPerByte) {
    const unsigned char bytes[] = {0x00, 0xAB, 0x7F};
    char out[8] = "#######";
    EXPECT_STREQ(hex2String(bytes, 2, out), "00AB");
    wchar_t wout[8];
    // Two digits per byte and a terminator: three bytes fill 7 of the 8 characters.
    EXPECT_STREQ(hex2String(bytes, 3, wout), L"00AB7F");
    char untouched[4] = "##";
    // With a count of 0 not even a terminator is written.
    hex2String(bytes, 0, untouched);
    EXPECT_STREQ(untouched, "##");
}

TEST(StrReplace, ReplacesOrCutsLongText) {
    char t[] = "a.b.c";
    ReplaceChar(t, '.', '/');
    EXPECT_STREQ(t, "a/b/c");
    std::string longText(1300, '.');
    ReplaceChar(&longText[0], '.', '/');
    EXPECT_EQ(strlen(longText.c_str()), STR_REPLACE_MAX);
    EXPECT_EQ(longText[0], '.');  // cut, not replaced
    std::wstring wide(1300, L'.');
    ReplaceChar(&wide[0], L'.', L'/');
    EXPECT_EQ(wcslen(wide.c_str()), STR_REPLACE_MAX);
    wchar_t w[] = L"x.y";
    ReplaceChar(w, L'.', L'-');
    EXPECT_STREQ(w, L"x-y");
}

TEST_F(Utf8Locale, LongMultibyteTextIsCutBetweenCharacters) {
    std::string text;
    for (int i = 0; i < 700; ++i) text += "\xC3\xA4";
    // 700 letters take 1400 bytes. A cut at byte 1279 would halve a letter, so it falls back to
    // 1278 bytes, which is 639 letters.
    ReplaceChar(&text[0], '.', '/');
    std::string kept(text.c_str());
    EXPECT_EQ(kept.size(), 1278u) << "byte 1279 is inside a character";
    EXPECT_EQ(StrLenInChar(kept.c_str()), 639u);
}

TEST_F(Utf8Locale, ReplaceNeverTouchesBytesOfMultibyteCharacters) {
    // 0xA4 is the second byte of 'ä'; as a character of its own it does not exist.
    char t[] = "\xC3\xA4-";
    ReplaceChar(t, static_cast<char>(0xA4), 'X');
    EXPECT_STREQ(t, "\xC3\xA4-");
}

TEST_F(Utf8Locale, CharacterSteppingAndLengths) {
    // Byte offsets: 'a' at 0, a two-byte letter at 1, a three-byte one at 3, the invalid byte at 6
    // and 'b' at 7. That makes 5 characters in 8 bytes, the invalid byte counting as one.
    const char t[] =
        "a\xC3\xA4\xE2\x82\xAC\xFF"
        "b";
    EXPECT_EQ(CharAdv(t) - t, 1);
    EXPECT_EQ(CharAdv(t + 1) - t, 3);
    EXPECT_EQ(CharAdv(t + 3) - t, 6);
    EXPECT_EQ(CharAdv(t + 6) - t, 7);  // invalid byte: one byte
    EXPECT_EQ(StrLenInChar(t), 5u);
    EXPECT_EQ(StrLenInByte(t), 8u);
    // Two characters in 8 bytes: the expected value relies on a wchar_t of four bytes.
    EXPECT_EQ(StrLenInByte(L"ab"), 8u);
    EXPECT_EQ(CharSize(t + 3), 3);
    EXPECT_EQ(IsSBCSStr("abc"), 1);
    EXPECT_EQ(IsSBCSStr(t), 0);
}

TEST_F(Utf8Locale, OneCharacterConversions) {
    char out[MB_LEN_MAX + 1];
    EXPECT_EQ(CharConv(out, L'\u00E4'), 2);
    EXPECT_STREQ(out, "\xC3\xA4");
    // Failure returns 0 and also empties the output, so no earlier character remains in it.
    EXPECT_EQ(CharConv(out, static_cast<wchar_t>(0xD800)), 0);
    EXPECT_STREQ(out, "");
    wchar_t w = L'#';
    // The result is the number of bytes read, 3, although one wide character is written.
    EXPECT_EQ(CharConv(&w, "\xE2\x82\xAC"), 3);
    EXPECT_EQ(w, L'\u20AC');
    EXPECT_EQ(CharConv(&w, "\xFF"), 0);
    EXPECT_EQ(w, L'\0');
    EXPECT_EQ(CharConv(out, "\xC3\xA4z"), 2);
    EXPECT_STREQ(out, "\xC3\xA4");
}

TEST(StrNumbers, WideFormsSetEndByConsumedCharacters) {
    wchar_t *end = nullptr;
    const wchar_t *t = L"  0x1Fz";
    EXPECT_EQ(psStrToUl(t, &end, 16), 0x1Ful);
    // Two spaces, "0x" and "1F" make 6 consumed characters; 'z' is no hex digit and stops the
    // parse.
    EXPECT_EQ(end - t, 6);
    EXPECT_EQ(StrToLL(L"-42 rest", &end, 10), -42LL);
    EXPECT_STREQ(end, L" rest");
    // 2^64 - 1, the largest value of a 64-bit unsigned type, parses without overflow and up to the
    // terminator.
    EXPECT_EQ(StrToUll(L"18446744073709551615", &end, 10), 18446744073709551615ULL);
    EXPECT_EQ(*end, L'\0');
    char *nend = nullptr;
    EXPECT_EQ(StrToL("12ab", &nend, 10), 12);
    EXPECT_STREQ(nend, "ab");
    EXPECT_DOUBLE_EQ(StrToD(L"2.5", nullptr), 2.5);
}

}  // namespace
