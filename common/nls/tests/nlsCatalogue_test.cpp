// Catalogue set-up and its fallback roads: which catalogue serves, what is
// reported, and the retries of openCat with other language directories; a
// message reported only when it is really missing, damaged records reported
// and kept away from the argument list, hidden records silent.
#include <gtest/gtest.h>
#include <string.h>
#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "common/nls/nlsMessage.h"
#include "common/nls/nlsObject.h"
#include "common/nls/tests/nlsTestSupport.h"
#include "common/unx/psLocale.h"
#include "tests/support/BuildTree.h"
#include "tests/support/CaseName.h"
#include "tests/support/DirectoryTree.h"

namespace {

using namespace nlstest;

// The leading 5 is the severity code of letter W (nlsSevW), so an expected line fixes both the
// text and the output routine that has to receive it.
const char kWarn102[] =
    "5:KWS0102W Unable to open the message repository %s. The American "
    "English repository will be used instead.\n";

// The expected warning for one path. A result beyond 2047 characters would be cut by snprintf,
// which leaves ample room for the repository paths of up to 1279 characters used here.
std::string warn102(const std::string &path) {
    char buf[2048];
    snprintf(buf, sizeof buf, kWarn102, path.c_str());
    return buf;
}

class CatalogueFixture : public MessageFixture {};

// One way through nlinit: what is on disk and in the locale, and what must come out. The expected
// values cover the return code, the result record, a formatted text and the complete output, so a
// silent fallback and a reported one are told apart.
struct Road {
    const char *label;
    const char *lang;
    cliType_t type;
    // The first two say which catalogues are put into the directory; the third makes the UTF-8
    // converter unusable.
    bool english, german, breakConverter;
    int rc;
    std::string language; /* of the result record */
    std::string text100;  /* message 100 with 7 and "x" */
    std::string output;   /* what the output routines received; {dir} is replaced */
};

NLS_PRINT_AS_LABEL(Road)

class FallbackRoads : public CatalogueFixture, public ::testing::WithParamInterface<Road> {};

// The catalogues and the language have to be in place before nlinit, which makes its choice from
// them. The set-up output is compared first and then cleared; message 100 shows afterwards which
// catalogue really serves.
TEST_P(FallbackRoads, ChooseTheCatalogue) {
    const Road &r = GetParam();
    if (!haveLocale("de_DE.UTF-8")) GTEST_SKIP() << "test locale not built";
    if (r.english) dir.add("EN_US", "EN_US");
    if (r.german) dir.add("DE_DE", "DE_DE");
    setLanguage(r.lang);
    outputs().clear();
    newNlsGlobalObject(recordingRoutines(), r.type == ctUtlAppl ? 0 : 1);
    // (iconv_t)-1 is what iconv_open gives on failure, so nlinit finds a converter that looks as
    // if it had not opened. It is planted after the new global object is made and before nlinit,
    // the call whose reaction is tested.
    if (r.breakConverter) psNlsInfo->cd[PS_NLS_FROM_UTF8] = reinterpret_cast<iconv_t>(-1);
    nlsReturnInfo_t info;
    // Zeroed so that language reads as an empty string, not as stack contents, should nlinit leave
    // it unset.
    memset(&info, 0, sizeof info);
    EXPECT_EQ(nlinit("nlstest.cat", 10, dir.path().c_str(), r.type, 1, 1, 1, &info, "nlstest.cat"),
              r.rc);
    EXPECT_EQ(std::string(info.language), r.language);

    // The cases cannot name the directory themselves, since it belongs to the fixture of the
    // running test; they carry {dir}, five characters, and each one is replaced here.
    std::string expect = r.output;
    for (size_t p; (p = expect.find("{dir}")) != std::string::npos;)
        expect.replace(p, 5, dir.path());
    EXPECT_EQ(allOutput(), expect);
    outputs().clear();
    EXPECT_EQ(text(100, 7, "x"), r.text100);
}

// The two texts share identifier and arguments and differ only in their words, which is how a test
// sees whether the English or the German catalogue answered.
const std::string kEnglish100 = "KWS0100E Value 7 and x.";
const std::string kGerman100 = "KWS0100E Wert 7 und x.";

// The English catalogue is required even when the local one is there: English_missing_fails has
// the German file and still ends with 610. For sv_SE the warning names only the repository, not a
// path, and ctUtlAppl takes the same fallback without a warning. The result record says EN_US when
// the local catalogue is missing or the language unsupported; with an English locale or an
// unusable converter it keeps the repository name although English text is served.
INSTANTIATE_TEST_SUITE_P(
    Catalogues, FallbackRoads,
    ::testing::Values(
        Road{"local_catalogue_serves", "de_DE.UTF-8", ctCLUtlAppl, true, true, false, 0,
             "nlstest.cat", kGerman100, ""},
        Road{"local_missing_uses_English", "de_DE.UTF-8", ctCLUtlAppl, true, false, false, 0,
             "EN_US", kEnglish100, warn102("{dir}/DE_DE/nlstest.cat")},
        Road{"English_missing_fails", "de_DE.UTF-8", ctCLUtlAppl, false, true, false, 610,
             "nlstest.cat", "<null>", warn102("{dir}/EN_US/nlstest.cat")},
        Road{"English_locale", "en_US.UTF-8", ctCLUtlAppl, true, true, false, 0, "nlstest.cat",
             kEnglish100, ""},
        Road{"unsupported_language_from_environment", "sv_SE", ctCLUtlAppl, true, true, false, 0,
             "EN_US", kEnglish100, warn102("nlstest.cat")},
        Road{"unsupported_language_locale_queried", "sv_SE", ctUtlAppl, true, true, false, 0,
             "EN_US", kEnglish100, ""},
        Road{"converter_unusable", "de_DE.UTF-8", ctCLUtlAppl, true, true, true, 0, "nlstest.cat",
             kEnglish100,
             "5:KWS0121W Unable to open the iconv converter for the message repository UTF-8. "
             "The American English repository will be used instead.\n"}),
    qelotest::CaseName());

// The locale alone would lead to DE_DE, which does not exist here. German text without any warning
// therefore shows that GERMAN was taken from the middle part of the repository name, while the
// last argument names the English file.
TEST_F(CatalogueFixture, RepositoryNameNamesTheLanguageDirectory) {
    dir.add("EN_US", "EN_US");
    dir.add("GERMAN", "DE_DE", "other.cat");
    setLanguage("de_DE.UTF-8");
    outputs().clear();
    newNlsGlobalObject(recordingRoutines(), 1);
    ASSERT_EQ(nlinit("x/GERMAN/other.cat", 10, dir.path().c_str(), ctCLUtlAppl, 1, 1, 1, nullptr,
                     "nlstest.cat"),
              0);
    EXPECT_EQ(allOutput(), "");
    EXPECT_EQ(text(100, 7, "x"), kGerman100);
}

// Type 2 is none of the cliType_t values. The call asks for nlstest.cat, but the directory holds
// only zpmclientV3.cat, so getting a text at all proves that the default name was opened.
TEST_F(CatalogueFixture, OtherClientTypesOpenTheDefaultCatalogue) {
    dir.add("EN_US", "EN_US", "zpmclientV3.cat");
    setLanguage("en_US.UTF-8");
    outputs().clear();
    newNlsGlobalObject(recordingRoutines(), 1);
    ASSERT_EQ(nlinit("nlstest.cat", 10, dir.path().c_str(), static_cast<cliType_t>(2), 1, 1, 1,
                     nullptr, "nlstest.cat"),
              0);
    EXPECT_EQ(text(100, 7, "x"), kEnglish100);
}

struct InitRefusal {
    const char *label;
    std::string repos;
    std::string dir;
};

// Each case spoils one argument and keeps the others usable, with an English catalogue present, so
// 610 can only come from the spoiled name. The limits are met from above: 1280 characters for the
// repository, 1025 for the directory.
TEST_F(CatalogueFixture, TooLongOrEmptyNamesAreRefused) {
    dir.add("EN_US", "EN_US");
    const InitRefusal cases[] = {
        {"empty repository", "", dir.path()},
        {"repository of 1280", std::string(1280, 'r'), dir.path()},
        {"directory of 1025", "nlstest.cat", std::string(1025, 'd')},
    };
    for (const auto &c : cases) {
        // A new object for every case, so that the initialised flag checked below cannot stem from
        // an earlier round.
        newNlsGlobalObject(recordingRoutines(), 1);
        EXPECT_EQ(nlinit(c.repos.c_str(), 10, c.dir.c_str(), ctCLUtlAppl, 1, 1, 1, nullptr,
                         "nlstest.cat"),
                  610)
            << c.label;
        EXPECT_EQ(nlsGlobalObject.initialised, 0) << c.label;
    }
}

// One call of openCat: rc 0 means a catalogue was opened, 2 that every directory tried had none.
struct Retry {
    const char *label;
    const char *lang;
    const char *present; /* language directory that holds the catalogue, or null */
    int rc;
};

NLS_PRINT_AS_LABEL(Retry)

class OpenCatRetries : public CatalogueFixture, public ::testing::WithParamInterface<Retry> {};

// openCat is called directly, without nlinit. The file is always the English one, as only the name
// of its directory matters.
TEST_P(OpenCatRetries, TryAnotherDirectory) {
    const Retry &r = GetParam();
    if (r.present) dir.add(r.present, "EN_US");
    newNlsGlobalObject(recordingRoutines(), 1);
    // Starts as the failure value of catopen, so the check after a success shows that openCat
    // stored a real descriptor.
    nl_catd cat = reinterpret_cast<nl_catd>(-1);
    EXPECT_EQ(nlsGlobalObject.openCat(dir.path().c_str(), r.lang, "nlstest.cat", cat), r.rc);
    if (r.rc == 0) {
        EXPECT_NE(cat, reinterpret_cast<nl_catd>(-1));
        catclose(cat);
    }
}

// At most one language directory exists per case, so a success tells exactly which name the retry
// arrived at: "de" can only have opened DE_DE. The last case has that directory too, but "german"
// is neither two letters nor a name with a code-set suffix, and ends with 2.
INSTANTIATE_TEST_SUITE_P(
    Languages, OpenCatRetries,
    ::testing::Values(Retry{"exact_directory", "DE_DE", "DE_DE", 0},
                      Retry{"two_letters_to_long_form", "de", "DE_DE", 0},
                      Retry{"unknown_two_letters_to_English", "xx", "EN_US", 0},
                      Retry{"code_set_suffix_dropped", "de_DE.ISO8859-1", "de_DE", 0},
                      Retry{"traditional_Chinese", "zh_TW.BIG5", "Zh_TW", 0},
                      Retry{"nothing_to_find", "de", nullptr, 2},
                      Retry{"long_name_is_not_shortened", "german", "DE_DE", 2}),
    qelotest::CaseName());

// After a failure reposPath holds the path of the last try, with DE_DE, not the one first asked
// for with "de".
TEST_F(CatalogueFixture, FailedRetryBecomesTheRepositoryPath) {
    newNlsGlobalObject(recordingRoutines(), 1);
    nl_catd cat;
    ASSERT_EQ(nlsGlobalObject.openCat(dir.path().c_str(), "de", "nlstest.cat", cat), 2);
    EXPECT_EQ(std::string(nlsGlobalObject.reposPath), dir.path() + "/DE_DE/nlstest.cat");
}

TEST_F(CatalogueFixture, PathOf1279CharactersOpensOneMoreFails) {
    const std::string file = "nlstest-long-name.cat";
    std::string deep = dir.path();
    // The 2 stands for the slashes around EN_US. With a file name of 21 characters, want is 1279 -
    // 2 - 5 - 21 = 1251, and the full path comes to exactly 1279.
    size_t want = 1279 - 2 - strlen("EN_US") - file.size();
    while (deep.size() < want) {
        size_t left = want - deep.size();
        // Fills up with directory names short enough for a file system. With 301 left, a slash and
        // 150 letters leave 150, which the next round closes with a slash and 149 letters. The
        // limit of 201 keeps a name to 200 letters and prevents a tiny rest after a long piece.
        deep += "/" + std::string(left > 201 ? 150 : left - 1, 'd');
    }
    ASSERT_EQ(deep.size(), want);
    ASSERT_TRUE(qelotest::makeDirectories(deep + "/EN_US"));
    copyFile(testCatalogue("EN_US"), deep + "/EN_US/" + file);

    newNlsGlobalObject(recordingRoutines(), 1);
    nl_catd cat;
    ASSERT_EQ(nlsGlobalObject.openCat(deep.c_str(), "EN_US", file.c_str(), cat), 0);
    catclose(cat);
    std::string longer = deep + "x";
    EXPECT_EQ(nlsGlobalObject.openCat(longer.c_str(), "EN_US", file.c_str(), cat), 2);
}

// The catalogue is UTF-8 and the locale Latin-1, so each umlaut must arrive as a single byte.
TEST_F(CatalogueFixture, CodeSetConversionOfLocalTexts) {
    if (!haveLocale("de_DE.ISO-8859-1")) GTEST_SKIP() << "test locale not built";
    dir.add("EN_US", "EN_US");
    dir.add("DE_DE", "DE_DE");
    setLanguage("de_DE.ISO-8859-1");
    ASSERT_EQ(startMessages(dir.path()), 0);
    EXPECT_STREQ(CodePage, "ISO-8859-1");
    // The literal is split after \xdf because the following e is a hexadecimal digit and would be
    // read as part of the escape. In the next text \xf6 is followed by r, so no split is needed.
    EXPECT_EQ(text(170, "x"),
              "KWS0170I Gr\xf6\xdf"
              "e: x.");
    EXPECT_EQ(text(120, 3, "n1"), "KWS0120I 3 Objekte geh\xf6ren zu Knoten n1");
}

// The German file is placed in the English directory on purpose: plain ASCII texts would look the
// same with and without conversion.
TEST_F(CatalogueFixture, EnglishInALatinCodeSetIsConvertedToo) {
    if (!haveLocale("en_US.ISO-8859-1")) GTEST_SKIP() << "test locale not built";
    dir.add("EN_US", "DE_DE"); /* a catalogue with texts outside ASCII */
    setLanguage("en_US.ISO-8859-1");
    ASSERT_EQ(startMessages(dir.path()), 0);
    EXPECT_EQ(text(170, "x"),
              "KWS0170I Gr\xf6\xdf"
              "e: x.");
}

// Message 100 is in the catalogue, but once the system is closed a request gives null and, unlike
// a missing number, no report.
TEST_F(CatalogueFixture, ClosedCatalogueGivesNoMessage) {
    dir.add("EN_US", "EN_US");
    setLanguage("en_US.UTF-8");
    ASSERT_EQ(startMessages(dir.path()), 0);
    nlsGlobalObject.termMsgSys();
    nlInitMutex();
    outputs().clear();
    EXPECT_EQ(text(100, 7, "x"), "<null>");
    EXPECT_EQ(allOutput(), "");
}

// A number absent from the local catalogue is no error as long as the English one has it; only a
// miss in both is reported, as the next test shows.
TEST_F(SoundFixture, LocalMissTakenFromEnglishWithoutReport) {
    ASSERT_EQ(startMessages(dir.path()), 0);
    outputs().clear();
    EXPECT_EQ(text(160, "a"), "KWS0160I English only: a.");
    EXPECT_EQ(allOutput(), "");
}

// Two catalogues are searched, yet exactly one report may appear. Only the tail of the report is
// compared.
TEST_F(SoundFixture, MissingInBothReportedOnce) {
    ASSERT_EQ(startMessages(dir.path()), 0);
    outputs().clear();
    EXPECT_EQ(text(999), "<null>");
    ASSERT_EQ(outputs().size(), 1u) << allOutput();
    EXPECT_TRUE(isReport(outputs()[0], "): Message No 999 could not be found.\n")) << allOutput();
}

TEST_F(SoundFixture, MissingWhenEnglishServesReportedOnce) {
    setLanguage("en_US.UTF-8");
    ASSERT_EQ(startMessages(dir.path()), 0);
    outputs().clear();
    EXPECT_EQ(text(999), "<null>");
    EXPECT_EQ(outputs().size(), 1u) << allOutput();
}

struct DamagedCase {
    const char *label;
    int msgNum;
};

NLS_PRINT_AS_LABEL(DamagedCase)

class DamagedRecords : public SoundFixture, public ::testing::WithParamInterface<DamagedCase> {};

// Three integers are passed to records that may describe texts or other counts. Formatting such a
// record would read an integer as a pointer, so the record must be refused before any argument is
// fetched.
TEST_P(DamagedRecords, AreReportedAndNeverFormatted) {
    ASSERT_EQ(startMessages(dir.path()), 0);
    outputs().clear();
    /* The arguments would not fit what the damaged record describes. */
    EXPECT_EQ(text(GetParam().msgNum, 1, 2, 3), "<null>");
    // Further output is allowed here, but the first entry must be the report on this number.
    ASSERT_GE(outputs().size(), 1u);
    char tail[80];
    snprintf(tail, sizeof tail, "): Message No %d is corrupted.\n", GetParam().msgNum);
    EXPECT_TRUE(isReport(outputs()[0], tail)) << allOutput();
}

// Each record breaks one rule of the record layout: Q is no severity letter, a body holds at most
// 15 inserts, two arguments may not fill the same slot, a conversion must fit its type, N inserts
// need N+1 segments, %n is refused, and an insert takes at most two star values.
INSTANTIATE_TEST_SUITE_P(
    Records, DamagedRecords,
    ::testing::Values(DamagedCase{"letter_Q", 142}, DamagedCase{"too_short", 143},
                      DamagedCase{"more_than_15_inserts", 145}, DamagedCase{"slot_twice", 146},
                      DamagedCase{"text_conversion_for_an_integer", 148},
                      DamagedCase{"segments_missing", 149}, DamagedCase{"printf_n", 150},
                      DamagedCase{"three_star_values", 151}),
    qelotest::CaseName());

// Letter M marks a record as never shown. The caller gets null as for a missing or damaged one,
// but nothing is reported.
TEST_F(SoundFixture, HiddenRecordIsSilent) {
    ASSERT_EQ(startMessages(dir.path()), 0);
    outputs().clear();
    EXPECT_EQ(text(141), "<null>");
    EXPECT_EQ(allOutput(), "");
}

TEST_F(CatalogueFixture, DamagedCatalogueFilesAreNotOpened) {
    struct Case {
        const char *label;
        // Offset 4 is the second 32-bit word, the plane size. Both values read the same in either
        // byte order, so the host's order does not matter.
        size_t at; /* header word changed */
        uint32_t value;
    };
    const Case cases[] = {
        {"plane size 0: catgets would divide by it", 4, 0},
        {"tables larger than the file: catopen would read past it", 4, 0xffffffffu},
    };
    setLanguage("en_US.UTF-8");
    for (const Case &c : cases) {
        std::string bytes = qelotest::readFile(testCatalogue("EN_US"));
        ASSERT_GT(bytes.size(), 12u);
        memcpy(&bytes[c.at], &c.value, sizeof c.value);
        // In the second round the directory already exists and mkdir fails, which does no harm;
        // the file is written anew from the sound catalogue each time, so only one word is ever
        // wrong.
        mkdir((dir.path() + "/EN_US").c_str(), 0755);
        qelotest::writeFile(dir.path() + "/EN_US/nlstest.cat", bytes);
        EXPECT_EQ(startMessages(dir.path()), 610) << c.label;
        EXPECT_EQ(text(100, 7, "x"), "<null>") << c.label;
        EXPECT_NE(allOutput().find("5:KWS0102W"), std::string::npos) << c.label << allOutput();
        // Taken down even after the failed set-up, so that the next case starts with a new object.
        nlterm();
        destroyNlsGlobalObject();
    }
}

// A damaged local file is treated like a missing one: set-up succeeds and English serves.
TEST_F(CatalogueFixture, DamagedLocalCatalogueLeavesTheEnglishOne) {
    if (!haveLocale("de_DE.UTF-8")) GTEST_SKIP() << "test locale not built";
    dir.add("EN_US", "EN_US");
    std::string bytes = qelotest::readFile(testCatalogue("DE_DE"));
    ASSERT_GT(bytes.size(), 12u);
    bytes.resize(bytes.size() - 1); /* the last text loses its end */
    mkdir((dir.path() + "/DE_DE").c_str(), 0755);
    qelotest::writeFile(dir.path() + "/DE_DE/nlstest.cat", bytes);
    setLanguage("de_DE.UTF-8");
    ASSERT_EQ(startMessages(dir.path()), 0);
    EXPECT_EQ(text(100, 7, "x"), "KWS0100E Value 7 and x.");
}

/* The product catalogue (qelo.cat) of a directory, started as a utility. */
void startProductCatalogue(const std::string &dir) {
    outputs().clear();
    newNlsGlobalObject(recordingRoutines(), 1);
    // ASSERT_EQ needs a function returning void, and a failure leaves only this helper, not the
    // test that called it.
    ASSERT_EQ(0, nlinit("qelo.cat", 10, dir.c_str(), ctCLUtlAppl, 1, 1, 1, nullptr, "qelo.cat"));
}

/* A product catalogue whose texts do not all take the inserts the code
 * passes for their numbers (data/mismatched/EN_US/qelo.msgs). */
class MismatchedCatalogue : public MessageFixture {
protected:
    void SetUp() override { setLanguage("en_US.UTF-8"); }
    static std::string mismatched() { return qelotest::buildPath("nls-testdata/mismatched"); }
};

// Every call runs twice with the same arguments, first with the proper product catalogue and then
// with the mismatched one, and both results must agree. Calls are kept as lambdas for that reason.
// Labels name what the mismatched text takes, then what the code passes.
TEST_F(MismatchedCatalogue, TextsThatTakeOtherInsertsGiveTheBuiltInText) {
    struct Case {
        const char *label;
        std::function<std::string()> format;
    };
    const std::vector<Case> cases = {
        {"six texts for one number", [] { return text(2566, 7); }},
        {"eight texts for three", [] { return text(2503, "/fs", "/", "/piece"); }},
        {"two numbers for three", [] { return text(2573, 7, 1, 3); }},
        {"a text for a number", [] { return text(2549, 1500); }},
        {"a wide text for a narrow one", [] { return text(2, "a line"); }},
        {"an ordered text of other types", [] { return text(374, "f.cpp", 12, "lock"); }},
        {"a pointer for a number", [] { return text(6, 599); }},
        {"a number the catalogue lacks", [] { return text(2565); }},
        {"a number the catalogue hides", [] { return text(2567, 1); }},
    };
    // The built-in texts are the American English ones of the product.
    startProductCatalogue(qelotest::buildPath("catalogue"));
    // The texts are kept as std::string copies, so they outlast the first message system, which is
    // ended before the second starts.
    std::vector<std::string> english;
    for (const Case &c : cases) english.push_back(c.format());
    nlterm();
    destroyNlsGlobalObject();

    startProductCatalogue(mismatched());
    for (size_t i = 0; i < cases.size(); ++i) {
        // Without this check, two calls that both gave "<null>" would count as equal.
        EXPECT_NE(english[i], "<null>") << cases[i].label;
        EXPECT_EQ(cases[i].format(), english[i]) << cases[i].label;
    }
    EXPECT_EQ(allOutput(), "") << "a text replaced is no failure to report";
}

// A catalogue text may differ in wording and order as long as its inserts match. In 2572 the
// arguments 7, 1, 2 appear as 2-1-7, so the first fills the last slot. In 486 the 5 is a star
// width: "ab" is padded with three blanks.
TEST_F(MismatchedCatalogue, TextsThatTakeTheCodesInsertsAreTheCatalogues) {
    startProductCatalogue(mismatched());
    EXPECT_EQ(text(2522), "KWU2522E Out of memory (catalogue text).");
    EXPECT_EQ(text(2572, 7, 1, 2), "KWU2572E API level 2-1-7 (catalogue text).");
    EXPECT_EQ(text(486, 5, "ab"), "[   ab]");
}

// The caller gets the built-in text here too, but a corrupted record is reported, whereas one that
// merely takes other inserts is replaced silently.
TEST_F(MismatchedCatalogue, CorruptedTextIsReportedAndTheBuiltInOneGiven) {
    startProductCatalogue(qelotest::buildPath("catalogue"));
    const std::string english = text(2568, 3);
    nlterm();
    destroyNlsGlobalObject();
    startProductCatalogue(mismatched());
    EXPECT_EQ(text(2568, 3), english);
    EXPECT_NE(allOutput().find("Message No 2568 is corrupted."), std::string::npos) << allOutput();
}

// Built-in texts stand in for single records, not for a message system that failed to start: 2522
// gives null after the 610.
TEST_F(MismatchedCatalogue, FailedSetUpGivesNoText) {
    std::string bytes = qelotest::readFile(qelotest::buildPath("catalogue/EN_US/qelo.cat"));
    ASSERT_GT(bytes.size(), 12u);
    bytes[4] = bytes[5] = bytes[6] = bytes[7] = 0; /* plane size 0 */
    mkdir((dir.path() + "/EN_US").c_str(), 0755);
    qelotest::writeFile(dir.path() + "/EN_US/qelo.cat", bytes);
    newNlsGlobalObject(recordingRoutines(), 1);
    EXPECT_EQ(nlinit("qelo.cat", 10, dir.path().c_str(), ctCLUtlAppl, 1, 1, 1, nullptr, "qelo.cat"),
              610);
    EXPECT_EQ(text(2522), "<null>");
}

// Number 2565, which the catalogue lacks, is replaced silently by its built-in text; 4711 has
// none, so it gives null and a report.
TEST_F(MismatchedCatalogue, NumberTheCodeNeverIssuesIsNoMessage) {
    startProductCatalogue(mismatched());
    EXPECT_EQ(text(4711, "x"), "<null>");
    EXPECT_NE(allOutput().find("Message No 4711 could not be found."), std::string::npos)
        << allOutput();
}

TEST_F(MismatchedCatalogue, TestCataloguesAreNotHeldToTheProductsMessages) {
    // nlstest.cat numbers 100 with "d,s", which the product issues with none.
    dir.add("EN_US", "EN_US");
    ASSERT_EQ(startMessages(dir.path()), 0);
    EXPECT_EQ(text(100, 7, "x"), "KWS0100E Value 7 and x.");
}

}  // namespace
