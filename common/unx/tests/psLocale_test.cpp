// Process language and code set from LANG and the locale, the converters
// opened for the catalogue reader, and UTF-8 to local conversion.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>

#include "common/unx/psLocale.h"
#include "common/unx/tests/psLocaleTestLocales.h"

namespace {

// Sets LANG, runs the process language setup and checks the globals it fills, then covers opening
// converters, UTF-8 to local text, code-set name comparison and conversion between multibyte and
// wide text. Tests that need LANG clear the environment first, set LANG, call psEnvInit and, where
// converters are wanted, psNlsInit after it. The results live in process-wide globals, so the
// environment fixtures call psNlsTerm and restore the C locale at tear-down.
enum class Slot4 { NotNeeded, Open };

struct EnvCase {
    const char *label;
    const char *lang;  // null: unset
    dsNLSCode_t rc;
    const char *language;
    const char *zpm;
    const char *codeSet;  // compared as a code set
    // Compared after psNlsInit. The UTF-8 rows expect PS_CP_ASCII just as the plain ASCII ones do,
    // so this id alone does not tell the two apart.
    int32_t codePageId;
    Slot4 slot4;
};
void PrintTo(const EnvCase &c, std::ostream *os) {
    *os << c.label;
}

class PsEnvInitTest : public ::testing::TestWithParam<EnvCase> {
protected:
    void SetUp() override {
        // A skip or failed assertion here returns from SetUp and the test body is not run, but
        // TearDown still is, so psNlsTerm must cope with converters that were not opened.
        QELO_REQUIRE_TEST_LOCALES();
        // LC_ALL and the category variables take precedence over LANG in setlocale, so a value
        // from the host would decide the result instead of the row.
        for (const char *v :
             {"LC_ALL", "LC_CTYPE", "LC_MESSAGES", "LC_NUMERIC", "LANGUAGE", "LANG"})
            unsetenv(v);
        // Emptied so that a value left by an earlier row cannot satisfy this one; the overlong row
        // expects an empty Language and zpmLocale.
        Locale[0] = Language[0] = zpmLocale[0] = CodePage[0] = '\0';
    }
    void TearDown() override {
        psNlsTerm();
        setlocale(LC_ALL, "C");
    }
};

TEST_P(PsEnvInitTest, SetsLanguageCodeSetAndConverters) {
    const EnvCase &c = GetParam();
    if (c.lang) setenv("LANG", c.lang, 1);
    EXPECT_EQ(psEnvInit(1), c.rc);
    EXPECT_STREQ(Language, c.language);
    EXPECT_STREQ(zpmLocale, c.zpm);
    // Compared as a code set because the spelling may differ, as between ISO8859-1 and ISO-8859-1.
    EXPECT_TRUE(psCodeSetEqual(CodePage, c.codeSet)) << "CodePage " << CodePage;
    ASSERT_EQ(psNlsInit(), 0);
    EXPECT_EQ(CodePageId, c.codePageId);
    ASSERT_NE(psNlsInfo, nullptr);
    // Unused slots hold iconv_open's failure value, while a slot 4 that is not needed holds null.
    // Code that reads the array has to tell both from an open converter.
    EXPECT_EQ(psNlsInfo->cd[PS_NLS_UNUSED2], reinterpret_cast<iconv_t>(-1));
    EXPECT_EQ(psNlsInfo->cd[PS_NLS_UNUSED3], reinterpret_cast<iconv_t>(-1));
    iconv_t slot4 = psNlsInfo->cd[PS_NLS_FROM_UTF8];
    if (c.slot4 == Slot4::NotNeeded) {
        EXPECT_EQ(slot4, nullptr);
    } else {
        EXPECT_NE(slot4, nullptr);
        EXPECT_NE(slot4, reinterpret_cast<iconv_t>(-1));
    }
}

// 126 characters in all. At namespace scope the string outlives the tests, which matters because
// EnvCase keeps only the c_str pointer.
const std::string kLongLang = "en_US." + std::string(120, 'x');

// Slot 4 is open in the rows whose code set is not UTF-8, even for English. An unsupported
// language still fills Language: sv_SE is kept there while zpmLocale stays empty. The tests are
// named by index because the labels contain spaces, which gtest names do not allow.
INSTANTIATE_TEST_SUITE_P(
    Table, PsEnvInitTest,
    ::testing::Values(EnvCase{"LANG unset, messages locale C", nullptr, DS_NLS_SUPPORTED, "EN_US",
                              "EN_US", "UTF-8", PS_CP_ASCII, Slot4::NotNeeded},
                      EnvCase{"Solaris code-set name", "de_DE.ISO8859-1", DS_NLS_SUPPORTED, "de_DE",
                              "DE_DE", "ISO8859-1", PS_CP_ISO8859_1, Slot4::Open},
                      EnvCase{"C library code-set name", "de_DE.ISO-8859-1", DS_NLS_SUPPORTED,
                              "de_DE", "DE_DE", "ISO-8859-1", PS_CP_ISO8859_1, Slot4::Open},
                      EnvCase{"short name japanese", "japanese", DS_NLS_SUPPORTED, "JA_JP", "JA_JP",
                              "UTF-8", PS_CP_ASCII, Slot4::NotNeeded},
                      EnvCase{"short name tchinese", "tchinese", DS_NLS_SUPPORTED, "ZH_TW", "ZH_TW",
                              "UTF-8", PS_CP_ASCII, Slot4::NotNeeded},
                      EnvCase{"unsupported language", "sv_SE", DS_NLS_UNSUPPORTED, "sv_SE", "",
                              "ANSI_X3.4-1968", PS_CP_ASCII, Slot4::Open},
                      EnvCase{"English in ISO8859-1 is converted too", "en_US.ISO8859-1",
                              DS_NLS_SUPPORTED, "en_US", "EN_US", "ISO8859-1", PS_CP_ISO8859_1,
                              Slot4::Open},
                      EnvCase{"UTF-8 locale", "de_DE.UTF-8", DS_NLS_SUPPORTED, "de_DE", "DE_DE",
                              "UTF-8", PS_CP_ASCII, Slot4::NotNeeded},
                      EnvCase{"upper-case language in LANG", "DE_DE", DS_NLS_SUPPORTED, "DE_DE",
                              "DE_DE", "UTF-8", PS_CP_ASCII, Slot4::NotNeeded},
                      EnvCase{"overlong LANG", kLongLang.c_str(), DS_NLS_UNSUPPORTED, "", "",
                              "ANSI_X3.4-1968", PS_CP_ASCII, Slot4::Open}),
    [](const ::testing::TestParamInfo<EnvCase> &i) { return "case" + std::to_string(i.index); });

class PsLocaleEnv : public ::testing::Test {
protected:
    void SetUp() override {
        QELO_REQUIRE_TEST_LOCALES();
        for (const char *v :
             {"LC_ALL", "LC_CTYPE", "LC_MESSAGES", "LC_NUMERIC", "LANGUAGE", "LANG"})
            unsetenv(v);
    }
    void TearDown() override {
        psNlsTerm();
        setlocale(LC_ALL, "C");
    }
};

TEST_F(PsLocaleEnv, SeparatorsComeFromTheLocale) {
    setenv("LANG", "de_DE.UTF-8", 1);
    psEnvInit(1);
    // German swaps the two characters that EmptySeparatorsFallBack expects, so these values cannot
    // come from the fallback.
    EXPECT_EQ(thousand_sep, '.');
    EXPECT_EQ(decimal_sep, ',');
    EXPECT_EQ(subsecond_sep, ',');
}

TEST_F(PsLocaleEnv, EmptySeparatorsFallBack) {
    setenv("LANG", "C", 1);
    psEnvInit(1);
    EXPECT_EQ(thousand_sep, ',');  // the C locale has none
    EXPECT_EQ(decimal_sep, '.');
}

TEST_F(PsLocaleEnv, QueryOnlyLeavesTheProcessLocale) {
    setenv("LANG", "de_DE.ISO-8859-1", 1);
    ASSERT_STREQ(setlocale(LC_ALL, nullptr), "C");
    // With 0 the call takes Locale from LANG but leaves setlocale alone, so CodePage describes the
    // C locale still in force and not the ISO-8859-1 of LANG.
    EXPECT_EQ(psEnvInit(0), DS_NLS_SUPPORTED);
    EXPECT_STREQ(setlocale(LC_ALL, nullptr), "C");
    EXPECT_STREQ(Locale, "de_DE.ISO-8859-1");
    EXPECT_TRUE(psCodeSetEqual(CodePage, "ANSI_X3.4-1968")) << CodePage;  // queried, not taken
}

TEST_F(PsLocaleEnv, Utf8CatalogueTextBecomesLatin1) {
    setenv("LANG", "de_DE.ISO8859-1", 1);
    psEnvInit(1);
    ASSERT_EQ(psNlsInit(), 0);
    char out[16];
    // A start value no result here can equal, so the check on n proves that the call wrote it.
    size_t n = 99;
    // The literal is split because a hex escape takes every hex digit that follows, and the e
    // would join \x9F. Seven bytes go in and five come out.
    const char in[] =
        "Gr\xC3\xBC\xC3\x9F"
        "e";  // "Grüße"
    EXPECT_EQ(psUTF8ToLocal(in, strlen(in), out, sizeof out, &n), 0);
    EXPECT_STREQ(out,
                 "Gr\xFC\xDF"
                 "e");
    EXPECT_EQ(n, 5u);
}

struct Utf8Case {
    const char *label;
    std::string in;
    size_t outSize;
    int rc;
    const char *out;
};
void PrintTo(const Utf8Case &c, std::ostream *os) {
    *os << c.label;
}

// WithParamInterface adds the parameter to the existing fixture; TestWithParam would bring in a
// second ::testing::Test base.
class PsUtf8ToLocal : public PsLocaleEnv, public ::testing::WithParamInterface<Utf8Case> {};

TEST_P(PsUtf8ToLocal, ConvertsWhatItCanAndTerminates) {
    setenv("LANG", "de_DE.ISO8859-1", 1);
    psEnvInit(1);
    ASSERT_EQ(psNlsInit(), 0);
    const Utf8Case &c = GetParam();
    // Four guard bytes follow the area the function may use. With outSize 4, "abc" and its
    // terminator fill bytes 0 to 3, and bytes 4 to 7 must still be '#'.
    std::string out(c.outSize + 4, '#');
    size_t n = 99;
    EXPECT_EQ(psUTF8ToLocal(c.in.data(), c.in.size(), &out[0], c.outSize, &n), c.rc);
    EXPECT_STREQ(out.c_str(), c.out);
    EXPECT_EQ(n, strlen(c.out));
    EXPECT_EQ(out.substr(c.outSize), "####") << "wrote past the output area";
}

// On failure the text converted so far stays, terminated and counted in n. The size includes the
// terminator: "abc" fits in 4, while "abcdef" stops after three characters with -1. In the first
// row '(' cannot continue \xC3, and conversion stops there instead of resuming at "cd". The euro
// sign is not replaced by a substitute.
INSTANTIATE_TEST_SUITE_P(
    Table, PsUtf8ToLocal,
    ::testing::Values(Utf8Case{"invalid sequence", "ab\xC3(cd", 16, -1, "ab"},
                      Utf8Case{"truncated sequence", "ab\xC3", 16, -1, "ab"},
                      Utf8Case{"output full", "abcdef", 4, -1, "abc"},
                      Utf8Case{"exactly fits with terminator", "abc", 4, 0, "abc"},
                      Utf8Case{"no Latin-1 form", "a\xE2\x82\xAC", 16, -1, "a"}),
    [](const ::testing::TestParamInfo<Utf8Case> &i) { return "case" + std::to_string(i.index); });

TEST(PsUtf8ToLocalNoSetup, WithoutConvertersNothingIsConverted) {
    // Holds only if no earlier test left converters open, which is why the fixtures release them
    // at tear-down.
    ASSERT_EQ(psNlsInfo, nullptr);
    char out[8] = "#######";
    size_t n = 99;
    EXPECT_EQ(psUTF8ToLocal("abc", 3, out, sizeof out, &n), -1);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(n, 0u);
}

TEST(PsNlsInit, OpensOnceAndTermReleases) {
    ASSERT_EQ(psNlsInit(), 0);
    psNlsInfo_t *first = psNlsInfo;
    // A repeated call succeeds and keeps the same block, so pointers to it stay valid. Releasing
    // twice also returns 0.
    EXPECT_EQ(psNlsInit(), 0);
    EXPECT_EQ(psNlsInfo, first);
    EXPECT_EQ(psNlsTerm(), 0);
    EXPECT_EQ(psNlsInfo, nullptr);
    EXPECT_EQ(psNlsTerm(), 0);
}

struct CsCase {
    const char *a;
    const char *b;
    bool equal;
};
void PrintTo(const CsCase &c, std::ostream *os) {
    *os << c.a << " / " << c.b;
}

class PsCodeSetEqual : public ::testing::TestWithParam<CsCase> {};

TEST_P(PsCodeSetEqual, NamesOfOneSetAreEqual) {
    EXPECT_EQ(psCodeSetEqual(GetParam().a, GetParam().b), GetParam().equal);
}

// ISO-8859-15 against ISO8859-1 catches a comparison that accepts a common prefix. The name 646
// must be known as an alias, since it shares no spelling with ANSI_X3.4-1968.
INSTANTIATE_TEST_SUITE_P(
    Table, PsCodeSetEqual,
    ::testing::Values(CsCase{"ISO-8859-1", "ISO8859-1", true},
                      CsCase{"iso88591", "ISO_8859-1", true},
                      CsCase{"ANSI_X3.4-1968", "US-ASCII", true},
                      CsCase{"ANSI_X3.4-1968", "646", true}, CsCase{"UTF-8", "utf8", true},
                      CsCase{"IBM-850", "IBM850", true}, CsCase{"ISO-8859-15", "ISO8859-1", false},
                      CsCase{"UTF-8", "ISO8859-1", false}, CsCase{"", "UTF-8", false}));

TEST(PsCodeSetEqualNull, NullIsNoCodeSet) {
    EXPECT_FALSE(psCodeSetEqual(nullptr, "UTF-8"));
    EXPECT_FALSE(psCodeSetEqual("UTF-8", nullptr));
}

class PsLocalUcs : public ::testing::Test {
protected:
    void SetUp() override {
        QELO_REQUIRE_TEST_LOCALES();
        // These conversions are tested with the process locale alone; psNlsInit is not called
        // here.
        ASSERT_NE(setlocale(LC_ALL, "en_US.UTF-8"), nullptr);
    }
    void TearDown() override { setlocale(LC_ALL, "C"); }
};

TEST_F(PsLocalUcs, LocalAndWideRoundTrip) {
    wchar_t w[8];
    size_t bytes = 0;
    EXPECT_EQ(psLocalToUcs("a\xC3\xA4z", 4, w, 8, &bytes), 0);
    EXPECT_STREQ(w, L"a\u00E4z");
    // Counts the bytes of wide output without the terminator: three characters of four bytes each.
    EXPECT_EQ(bytes, 12u);
    // 0xFF cannot occur in UTF-8, and a failed call must reset the count left by the previous one.
    EXPECT_EQ(psLocalToUcs("a\xFF", 2, w, 8, &bytes), -1);
    EXPECT_EQ(bytes, 0u);
    char n[8];
    EXPECT_EQ(psUcsToLocal(L"a\u00E4z", n, sizeof n), 0);
    EXPECT_STREQ(n, "a\xC3\xA4z");
    char small[3];
    psUcsToLocal(L"a\u00E4z", small, sizeof small);
    EXPECT_STREQ(small, "a");  // whole characters only, terminated
}

TEST_F(PsLocalUcs, WideFormsCopyAndTerminate) {
    wchar_t out[4];
    size_t bytes = 0;
    // The length 2 counts wide characters, while the result is in bytes: 2 times 4 is 8.
    EXPECT_EQ(psLocalToUcs(L"abcdef", 2, out, 4, &bytes), 0);
    EXPECT_STREQ(out, L"ab");
    EXPECT_EQ(bytes, 8u);
    EXPECT_EQ(psUcsToLocal(L"abcdef", out, 4), 0);
    EXPECT_STREQ(out, L"abc");
}

TEST(PsLocaleStubs, OtherPlatformHooks) {
    char text[] = "abc";
    psInputCPToAnsi(text, 850);
    EXPECT_STREQ(text, "abc");
    // Compares the pointers, not the text: the same buffer must come back.
    EXPECT_EQ(psConvertOemString(text), text);
    EXPECT_EQ(psSetCodePage(850), 0);
    EXPECT_EQ(psDoesWcsMapToMbs(L"x"), 1);
    EXPECT_EQ(cvtFromWide(), -1);
    EXPECT_EQ(cvtToWide(), -1);
}

}  // namespace
