// Null and empty arguments: the fixed results callers rely on instead of
// checking pointers themselves.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "common/string/StrLib.h"

namespace {

// Pins the results for null and empty arguments in one table, followed by tests for side effects.
// Each row holds a callable that makes one library call and reduces its result to a long, with
// pointer results passing through isNull first. The single test body runs the callable and
// compares. The tests after the table check what a return value cannot show: that a destination
// keeps its text, and who owns the first text after a failed append.
struct NullCase {
    const char *label;
    // The call is stored rather than its result, so the library code runs inside the test and not
    // while the table is being built.
    std::function<long()> call;
    long expected;
};
void PrintTo(const NullCase &c, std::ostream *os) {
    *os << c.label;
}

// Typed variables, because a bare nullptr would fit both the char and the wchar_t overloads and
// leave the call ambiguous.
const char *kNullN = nullptr;
const wchar_t *kNullW = nullptr;
// Non-const versions for parameters that the functions may write through.
char *kNullBufN = nullptr;
wchar_t *kNullBufW = nullptr;

// Turns a pointer result into 1 or 0, so that pointer and number results share one column of
// expected values.
long isNull(const void *p) {
    return p == nullptr ? 1 : 0;
}

class StrNullTest : public ::testing::TestWithParam<NullCase> {};

TEST_P(StrNullTest, GivesFixedResult) {
    EXPECT_EQ(GetParam().call(), GetParam().expected) << GetParam().label;
}

// Destinations for the rows with a null source. The rows check the returned pointer and not what
// is in these buffers, so sharing them creates no dependence on order.
char gBuf[16];
wchar_t gWBuf[16];

// In the comparison rows null sorts before a text: null against "a" gives -1, the reverse gives 1,
// and two nulls are equal. The case queries give 1 for an empty text, since it holds no letter of
// the wrong case.
INSTANTIATE_TEST_SUITE_P(
    Table, StrNullTest,
    ::testing::Values(
        NullCase{"StrLen N null", [] { return long(StrLen(kNullN)); }, 0},
        NullCase{"StrLen W null", [] { return long(StrLen(kNullW)); }, 0},
        NullCase{"StrCpy N null source", [] { return isNull(StrCpy(gBuf, kNullN)); }, 1},
        NullCase{"StrCpy N null destination", [] { return isNull(StrCpy(kNullBufN, "x")); }, 1},
        NullCase{"StrCpy W null source", [] { return isNull(StrCpy(gWBuf, kNullW)); }, 1},
        NullCase{"StrCpy WN null source", [] { return isNull(StrCpy(gWBuf, kNullN)); }, 1},
        NullCase{"StrnCpy N null source", [] { return isNull(StrnCpy(gBuf, kNullN, 4)); }, 1},
        NullCase{"StrnCpy W null destination", [] { return isNull(StrnCpy(kNullBufW, L"x", 4)); },
                 1},
        NullCase{"StriCmp null, a", [] { return long(StriCmp(kNullN, "a")); }, -1},
        NullCase{"StriCmp a, null", [] { return long(StriCmp("a", kNullN)); }, 1},
        NullCase{"StriCmp null, null", [] { return long(StriCmp(kNullN, kNullN)); }, 0},
        NullCase{"StriCmp W null, a", [] { return long(StriCmp(kNullW, L"a")); }, -1},
        NullCase{"StriCmp WN a, null", [] { return long(StriCmp(L"a", kNullN)); }, 1},
        NullCase{"StrniCmp null, null", [] { return long(StrniCmp(kNullN, kNullN, 3)); }, 0},
        NullCase{"StrColl null, a", [] { return long(StrColl(kNullN, "a")); }, -1},
        NullCase{"StrColl a, null", [] { return long(StrColl("a", kNullN)); }, 1},
        NullCase{"StrColl W null, null", [] { return long(StrColl(kNullW, kNullW)); }, 0},
        NullCase{"StrStr empty pattern", [] { return isNull(StrStr("abc", "")); }, 1},
        NullCase{"StrStr null text", [] { return isNull(StrStr(kNullN, "a")); }, 1},
        NullCase{"StrStr W empty pattern", [] { return isNull(StrStr(L"abc", L"")); }, 1},
        NullCase{"StrSpn null set", [] { return long(StrSpn("abc", kNullN)); }, 0},
        NullCase{"StrcSpn empty set", [] { return long(StrcSpn("abc", "")); }, 0},
        NullCase{"StrcSpn W empty set", [] { return long(StrcSpn(L"abc", L"")); }, 0},
        NullCase{"StrpBrk empty text", [] { return isNull(StrpBrk("", "a")); }, 1},
        NullCase{"StrpBrk W null set", [] { return isNull(StrpBrk(L"a", kNullW)); }, 1},
        NullCase{"StrChr empty text, NUL", [] { return isNull(StrChr("", 0)); }, 1},
        NullCase{"StrUpper N null", [] { return isNull(StrUpper(kNullBufN)); }, 1},
        NullCase{"StrLower W null", [] { return isNull(StrLower(kNullBufW)); }, 1},
        NullCase{"StrUpper7Bit null", [] { return isNull(StrUpper7Bit(kNullBufN)); }, 1},
        NullCase{"CharAdv null", [] { return isNull(CharAdv(kNullN)); }, 1},
        NullCase{"CharAdv at terminator", [] { return isNull(CharAdv("")); }, 1},
        NullCase{"CharAdv W at terminator", [] { return isNull(CharAdv(L"")); }, 1},
        NullCase{"StrDup null", [] { return isNull(StrDup(kNullN)); }, 1},
        NullCase{"StrDup WN null", [] { return isNull(StrDup(kNullW, kNullN)); }, 1},
        NullCase{"IsSBCSStr null", [] { return long(IsSBCSStr(kNullN)); }, 0},
        NullCase{"IsSBCSStr empty", [] { return long(IsSBCSStr("")); }, 1},
        NullCase{"IsSBCSStr W", [] { return long(IsSBCSStr(L"abc")); }, 0},
        NullCase{"IsStrUpper null", [] { return long(IsStrUpper(kNullN)); }, 1},
        NullCase{"IsStrUpper empty", [] { return long(IsStrUpper("")); }, 1},
        NullCase{"IsStrLower W empty", [] { return long(IsStrLower(L"")); }, 1},
        NullCase{"StrTok empty text",
                 [] {
                     // A writable array, since StrTok takes a non-const text and writes NULs over
                     // delimiters.
                     char e[1] = "";
                     // Passing a text also drops a running narrow sequence, even when that text is
                     // empty, so the later continuation row has nothing to resume.
                     return isNull(StrTok(e, ","));
                 },
                 1},
        NullCase{"StrTok W empty delimiters",
                 [] {
                     wchar_t text[] = L"a,b";
                     // The wide form rejects an empty delimiter set before it looks at the text,
                     // so "a,b" is not returned as one token.
                     return isNull(StrTok(text, L""));
                 },
                 1},
        NullCase{"StrTok continuation without a text",
                 [] { return isNull(StrTok(kNullBufN, ",")); }, 1}),
    [](const ::testing::TestParamInfo<NullCase> &i) { return "case" + std::to_string(i.index); });

TEST(StrNullDestination, NullSourceLeavesDestinationUntouched) {
    char buf[8] = "keep";
    // If a null source were treated as an empty text, a terminator would replace the 'k' and the
    // next check would fail.
    EXPECT_EQ(StrCpy(buf, kNullN), nullptr);
    EXPECT_STREQ(buf, "keep");
    wchar_t wbuf[8] = L"keep";
    EXPECT_EQ(StrCpy(wbuf, kNullW), nullptr);
    EXPECT_STREQ(wbuf, L"keep");
}

TEST(StrNullAppend, NullSecondKeepsTheFirstText) {
    char *first = StrDup("head");
    ASSERT_NE(first, nullptr);
    // Null does not mean the first text was freed here. Writing first = StrApp(first, kNullN)
    // would lose the pointer and leak the text.
    EXPECT_EQ(StrApp(first, kNullN), nullptr);
    EXPECT_STREQ(first, "head");  // still ours and still valid
    free(first);
}

TEST(StrNullAppend, MixedFormWithNullSecondFreesTheFirst) {
    // The mixed forms take ownership even on failure; the sanitizer build
    // reports a leak or double free if that is broken.
    wchar_t *first = StrDup(L"head");
    ASSERT_NE(first, nullptr);
    // A wide first text with a narrow null selects the mixed form. first is gone after this call
    // and must be neither read nor freed.
    EXPECT_EQ(StrApp(first, kNullN), nullptr);
    // The opposite case: a null first text with a valid second one also gives null, and there is
    // nothing to free.
    EXPECT_EQ(StrApp(kNullBufN, L"x"), nullptr);
}

TEST(StrNullReplace, NullTextIsLeftAlone) {
    // ReplaceChar gives no result to compare, so the test passes by getting through both calls
    // without a crash.
    ReplaceChar(kNullBufN, 'a', 'b');
    ReplaceChar(kNullBufW, L'a', L'b');
    SUCCEED();
}

}  // namespace
