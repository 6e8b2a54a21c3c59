// Options file: what each kind of line gives, the keyword errors, the
// QELO_OPTFILE quoting, the first password decision and the sample file
// that the install lays out.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <memory>

#include "agents/oracle/common/qeloOptions.h"
#include "agents/oracle/tests/channelProcess.h"
#include "tests/support/BuildTree.h"
#include "tests/support/CaseName.h"
#include "tests/support/Files.h"
#include "tests/support/InstallLogLease.h"
#include "tests/support/TempDir.h"

using namespace channeltest;
using namespace qelotest;

namespace {

// One options file and what the reader must make of it. Slots not listed in expected are not
// compared, so a case names just the values it is about.
struct LineCase {
    const char *label;
    const char *text;                     // options file
    std::map<int, std::string> expected;  // slot -> value
    // Expected bUsePwGenerate: 0 in each case that gives QELO_NODE or QELO_OWNER, 1 in the others.
    int pwGenerate;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// LineCase. Without it a failure would print the bytes of the struct instead of the label.
void PrintTo(const LineCase &c, std::ostream *os) {
    *os << c.label;
}

class OptionLines : public ::testing::TestWithParam<LineCase> {};

TEST_P(OptionLines, GiveTheseValues) {
    const LineCase &c = GetParam();
    TempDir dir;
    // The options must be in place before qeloSetOptions runs, since that call is given no path,
    // just the object to fill.
    useOptions(dir, c.text);
    orcObj_t *ctx = new orcObj_t;
    memset(ctx, 0x5A, sizeof *ctx);  // the reader must start from zero
    ASSERT_EQ(0, qeloSetOptions(ctx));
    for (const auto &kv : c.expected)
        EXPECT_EQ(kv.second, std::string(ctx->optValues[kv.first])) << optLookup[kv.first];
    EXPECT_EQ(c.pwGenerate, ctx->bUsePwGenerate);
    // No option sets these two directly. After the 0x5A fill above, a field that the reader forgot
    // to clear would show up here.
    EXPECT_EQ(0u, ctx->zpmHandle);
    EXPECT_EQ('\0', ctx->errText[0]);
    delete ctx;
}

// Values lose outer blanks and double quotes wherever these stand: a"b'c'"d gives ab'c'd.
// QELO_TEST_FLAGS is the exception: just one blank after the keyword goes, so two blanks before
// "FLAGX" leave one in the value, and the quotes and trailing blanks stay. A filespace always ends
// up with a leading slash: \fs2 and fs3 become /fs2 and /fs3. The last case uses bare slot
// numbers, so reordering the keywords fails it.
const LineCase kLineCases[] = {
    {"defaults",
     "* nothing but a comment\n\n   \n",
     {{OPT_ZPMI_DIR, QELO_ZPMI_DIR_DEFAULT},
      {OPT_ZPMI_LOG, QELO_INSTALL_DIR},
      {OPT_ZPMI_ORC_DIR, QELO_INSTALL_DIR},
      {OPT_ZPMI_ORC_CONFIG, ""},
      {OPT_QELO_AVG_SIZE, "50"},
      {OPT_QELO_FS, "/zevodir"},
      {OPT_QELO_NODE, ""},
      {OPT_QELO_NUM_BUFFERS, "1"},
      {OPT_QELO_TEST_FLAGS, ""}},
     1},
    {"comment after blanks",
     "   * QELO_NODE hidden\nQELO_OWNER o1\n",
     {{OPT_QELO_NODE, ""}, {OPT_QELO_OWNER, "o1"}},
     0},
    {"lower-case keyword and comma", "qelo_node,node1\n", {{OPT_QELO_NODE, "node1"}}, 0},
    {"tab after keyword", "QELO_NODE\tnode2\n", {{OPT_QELO_NODE, "node2"}}, 0},
    {"quoted two words with outer blanks",
     "QELO_MGMT_CLASS_2   \"two words\"   \n",
     {{OPT_QELO_MGMT_CLASS_2, "two words"}},
     1},
    {"quotes dropped anywhere, single quotes kept",
     "QELO_OWNER a\"b'c'\"d\n",
     {{OPT_QELO_OWNER, "ab'c'd"}},
     0},
    {"carriage return cut", "QELO_NODE node3\r\n", {{OPT_QELO_NODE, "node3"}}, 0},
    {"test flags kept as written",
     "QELO_TEST_FLAGS  \"FLAGX\"  \n",
     {{OPT_QELO_TEST_FLAGS, " \"FLAGX\"  "}},
     1},
    {"trace flags follow the value rule",
     "QELO_TRACE_FLAGS  \"ORCLEVEL1 API\" \n",
     {{OPT_QELO_TRACE_FLAGS, "ORCLEVEL1 API"}},
     1},
    {"later line wins", "QELO_AVG_SIZE 10\nQELO_AVG_SIZE 20\n", {{OPT_QELO_AVG_SIZE, "20"}}, 1},
    {"smallest average size", "QELO_AVG_SIZE 0\n", {{OPT_QELO_AVG_SIZE, "0"}}, 1},
    {"largest average size",
     "QELO_AVG_SIZE \"2147483647\" \n",
     {{OPT_QELO_AVG_SIZE, "2147483647"}},
     1},
    {"filespace with slash stays", "QELO_FS /fs1\n", {{OPT_QELO_FS, "/fs1"}}, 1},
    {"filespace with backslash", "QELO_FS \\fs2\n", {{OPT_QELO_FS, "/fs2"}}, 1},
    {"filespace with letter", "QELO_FS fs3\n", {{OPT_QELO_FS, "/fs3"}}, 1},
    {"every keyword has its slot",
     "ZPMI_DIR d0\nZPMI_LOG d1\nZPMI_ORC_DIR d2\nZPMI_ORC_CONFIG d3\nQELO_AVG_SIZE 4\n"
     "QELO_FS /f5\nQELO_NODE n6\nQELO_OWNER o7\nQELO_PSWDPATH p8\nQELO_TRACE_MAX 9\n"
     "QELO_TRACE_FILE t10\nQELO_TRACE_FLAGS f11\nQELO_MGMT_CLASS_2 m12\nQELO_MGMT_CLASS_3 m13\n"
     "QELO_MGMT_CLASS_4 m14\nQELO_NUM_BUFFERS 15\nQELO_DATE_FMT 16\nQELO_TIME_FMT 17\n"
     "QELO_NUM_FMT 18\nQELO_LANGUAGE l19\nQELO_TEST_FLAGS x20\n",
     {{0, "d0"},   {1, "d1"},  {2, "d2"},  {3, "d3"},   {4, "4"},    {5, "/f5"},  {6, "n6"},
      {7, "o7"},   {8, "p8"},  {9, "9"},   {10, "t10"}, {11, "f11"}, {12, "m12"}, {13, "m13"},
      {14, "m14"}, {15, "15"}, {16, "16"}, {17, "17"},  {18, "18"},  {19, "l19"}, {20, "x20"}},
     0},
};

INSTANTIATE_TEST_SUITE_P(Options, OptionLines, ::testing::ValuesIn(kLineCases),
                         qelotest::CaseName());

// An options file that must be refused, with the parts that its single log line has to contain.
struct ErrorCase {
    const char *label;
    // A std::string and not a char pointer, because some cases hold a NUL byte. They pass an
    // explicit length, as the constructor without one would stop at the first NUL.
    std::string text;
    const char *msgId;          // in the fixed-text line
    const char *insert;         // also in it (besides the path)
    const char *keptSlotValue;  // QELO_NODE value stored before the error
};

void PrintTo(const ErrorCase &c, std::ostream *os) {
    *os << c.label;
}

class OptionErrors : public ::testing::TestWithParam<ErrorCase> {};

// Checks three things per case: the return code, that a value stored before the bad line is still
// in the object, and that exactly one line reached the log.
TEST_P(OptionErrors, StopWith2534AndAFixedTextLine) {
    const ErrorCase &c = GetParam();
    ASSERT_EQ(0, startMessages());
    TempDir dir;
    std::string path = useOptions(dir, c.text);
    // Taken before the call under test, so that the mark handed to linesOf belongs to the state of
    // the log before the error is written.
    InstallLogLease log;
    orcObj_t *ctx = new orcObj_t;
    EXPECT_EQ(2534, qeloSetOptions(ctx));
    EXPECT_STREQ(c.keptSlotValue, ctx->optValues[OPT_QELO_NODE]);
    std::vector<std::string> lines = linesOf(log.path(), getpid(), log.mark());
    // One error, one line: the reader stops at the first bad line and does not go on to report or
    // store anything from those after it.
    ASSERT_EQ(1u, lines.size());
    EXPECT_NE(std::string::npos, lines[0].find("  ==>  " + std::string(c.msgId))) << lines[0];
    EXPECT_NE(std::string::npos, lines[0].find(c.insert)) << lines[0];
    EXPECT_NE(std::string::npos, lines[0].find(path)) << lines[0];
    delete ctx;
}

const ErrorCase kErrorCases[] = {
    {"unknown keyword upper-cased", "QELO_NODE n1\nqelo_nodes x\nQELO_OWNER o\n", "KWU2603E",
     "QELO_NODES", "n1"},
    {"keyword alone", "QELO_NODE n1\nQELO_OWNER\n", "KWU2616E", "QELO_OWNER", "n1"},
    {"value empty after the rule", "QELO_NODE \"\"  \n", "KWU2616E", "QELO_NODE", ""},
    // A long line must not come back in pieces: the tail of this comment
    // would otherwise send every backup to another filespace.
    {"comment longer than a line",
     "QELO_NODE n1\n* " + std::string(600, 'c') + " QELO_FS /elsewhere\nQELO_OWNER o\n", "KWU2650E",
     "Line 2 ", "n1"},
    {"line longer than a line after blank lines",
     "QELO_NODE n1\n\n   \n" + std::string(513, 'x') + "\n", "KWU2650E", "Line 4 ", "n1"},
    {"value too long names its keyword", "QELO_NODE n1\nQELO_OWNER " + std::string(600, 'o') + "\n",
     "KWU2652E", "QELO_OWNER", "n1"},
    {"NUL byte inside a value", std::string("QELO_NODE n1\nQELO_FS /a\0b\n", 24), "KWU2651E",
     "Line 2 ", "n1"},
    {"NUL byte in a comment", std::string("QELO_NODE n1\n* x\0\n", 19), "KWU2651E", "Line 2 ",
     "n1"},
    // A size estimate that would wrap where it is used.
    {"negative average size", "QELO_NODE n1\nQELO_AVG_SIZE -1\n", "KWU2661E",
     "value -1 of the keyword QELO_AVG_SIZE", "n1"},
    {"average size of 2^31", "QELO_NODE n1\nQELO_AVG_SIZE 2147483648\n", "KWU2661E",
     "from 0 to 2147483647", "n1"},
    {"average size of 2^32", "QELO_NODE n1\nQELO_AVG_SIZE 4294967296\n", "KWU2661E",
     "value 4294967296 ", "n1"},
    {"average size with a unit", "QELO_NODE n1\nQELO_AVG_SIZE 50M\n", "KWU2661E", "value 50M ",
     "n1"},
};

INSTANTIATE_TEST_SUITE_P(Options, OptionErrors, ::testing::ValuesIn(kErrorCases),
                         qelotest::CaseName());

// A missing file gives two lines, in this order: KWU2615E for the options file as such, then
// KWU2655E with the system's reason. The return code is the same 2534 as for a bad line.
TEST(OptionFile, MissingFileGives2615And2534) {
    ASSERT_EQ(0, startMessages());
    TempDir dir;
    std::string path = dir.file("absent.opt");
    // The variable belongs to the whole process, so the overwrite flag 1 is needed to replace what
    // an earlier test left in it.
    setenv("QELO_OPTFILE", path.c_str(), 1);
    InstallLogLease log;
    orcObj_t *ctx = new orcObj_t;
    EXPECT_EQ(2534, qeloSetOptions(ctx));
    std::vector<std::string> lines = linesOf(log.path(), getpid(), log.mark());
    ASSERT_EQ(2u, lines.size());
    EXPECT_NE(std::string::npos, lines[0].find("  ==>  KWU2615E")) << lines[0];
    EXPECT_NE(std::string::npos, lines[0].find(path)) << lines[0];
    EXPECT_NE(std::string::npos,
              lines[1].find("KWU2655E The file " + path + " cannot be read: No such file"))
        << lines[1];
    delete ctx;
}

struct RefusedFileCase {
    const char *label;
    // A function and not a string, because the path depends on the temporary directory, which
    // exists only while the test runs and not when the table is built.
    std::function<std::string(const TempDir &)> make;  // the options file's path
    std::string cause;                                 // in the line beside 2615
};

void PrintTo(const RefusedFileCase &c, std::ostream *os) {
    *os << c.label;
}

class RefusedOptionFiles : public ::testing::TestWithParam<RefusedFileCase> {};

// None of these may hang the start-up, spin on it or be taken as empty.
TEST_P(RefusedOptionFiles, AreRefusedAtOnceWith2615AndTheirCause) {
    const RefusedFileCase &c = GetParam();
    ASSERT_EQ(0, startMessages());
    TempDir dir;
    std::string path = c.make(dir);
    setenv("QELO_OPTFILE", path.c_str(), 1);
    InstallLogLease log;
    orcObj_t *ctx = new orcObj_t;
    // SIGALRM ends the whole test process unless it is handled, so the alarm has to be cancelled
    // right after the call. Left pending, it would strike a later test.
    alarm(20);  // a read that blocks or never ends fails the test
    EXPECT_EQ(2534, qeloSetOptions(ctx));
    alarm(0);
    std::vector<std::string> lines = linesOf(log.path(), getpid(), log.mark());
    ASSERT_EQ(2u, lines.size());
    EXPECT_NE(std::string::npos, lines[0].find("KWU2615E The options file " + path + " "))
        << lines[0];
    EXPECT_NE(std::string::npos, lines[1].find(c.cause)) << lines[1];
    EXPECT_NE(std::string::npos, lines[1].find(path)) << lines[1];
    delete ctx;
}

// Makes a valid file, so that the mode alone decides whether it is accepted. The chmod is needed
// because the umask limits the mode at creation: with umask 022 a file asked for as 0666 comes out
// as 0644.
std::string optionsWithMode(const TempDir &dir, mode_t mode) {
    std::string p = dir.file("qelo.opt");
    writeFile(p, "QELO_NODE n1\n");
    chmod(p.c_str(), mode);
    return p;
}

// The cause tells the groups apart: KWU2654E for what is not a regular file, KWU2653E for a file
// that others than the owner may write, KWU2655E for one that cannot be opened. The last path lies
// in a directory that the case does not create.
const RefusedFileCase kRefusedFiles[] = {
    {"directory", [](const TempDir &d) { return d.path(); }, "KWU2654E"},
    {"FIFO without a writer",
     [](const TempDir &d) {
         // A plain open of a FIFO for reading waits until a writer comes, and none does here.
         std::string p = d.file("fifo.opt");
         mkfifo(p.c_str(), 0600);
         return p;
     },
     "KWU2654E"},
    {"endless device", [](const TempDir &) { return std::string("/dev/zero"); }, "KWU2654E"},
    {"writable by all", [](const TempDir &d) { return optionsWithMode(d, 0666); },
     "KWU2653E The file /"},
    {"writable by the group", [](const TempDir &d) { return optionsWithMode(d, 0620); },
     "(mode 0620)"},
    {"not readable", [](const TempDir &d) { return d.file("missing/qelo.opt"); }, "KWU2655E"},
};

INSTANTIATE_TEST_SUITE_P(Options, RefusedOptionFiles, ::testing::ValuesIn(kRefusedFiles),
                         qelotest::CaseName());

// The mode that counts is that of the file behind the link. On Linux a symbolic link itself shows
// mode 0777, so a check of the link would refuse every linked file.
TEST(OptionFile, ReadThroughALinkAndOnlyItsOwnerMayWriteIt) {
    TempDir dir;
    std::string real = optionsWithMode(dir, 0644);
    std::string link = dir.file("link.opt");
    ASSERT_EQ(0, symlink(real.c_str(), link.c_str()));
    setenv("QELO_OPTFILE", link.c_str(), 1);
    orcObj_t *ctx = new orcObj_t;
    EXPECT_EQ(0, qeloSetOptions(ctx));
    EXPECT_STREQ("n1", ctx->optValues[OPT_QELO_NODE]);
    // With 0400 not even the owner may write, and that is still accepted. The second call also
    // shows that an object already filled can be passed again.
    chmod(real.c_str(), 0400);
    EXPECT_EQ(0, qeloSetOptions(ctx));
    delete ctx;
}

struct QuoteCase {
    const char *label;
    std::string value;   // QELO_OPTFILE, with BASE for the temporary directory
    std::string opened;  // path used
};

void PrintTo(const QuoteCase &c, std::ostream *os) {
    *os << c.label;
}

class OptFileQuoting : public ::testing::TestWithParam<QuoteCase> {};

// Looks at the path that qeloOpenOptionFile reports, which must be filled in whether or not the
// file could be opened.
TEST_P(OptFileQuoting, PathUsed) {
    TempDir dir;
    // Replaces the first BASE by the directory of this test. Both the variable and the expected
    // path go through it, and a text without BASE, such as the lone quote, comes back unchanged.
    auto expand = [&](std::string s) {
        size_t at = s.find("BASE");
        if (at != std::string::npos) s.replace(at, 4, dir.path());
        return s;
    };
    writeFile(dir.file("q.opt"), "QELO_NODE quoted\n");
    setenv("QELO_OPTFILE", expand(GetParam().value).c_str(), 1);
    FILE *fp = nullptr;
    char path[1025];
    int a = 0, b = 0;
    int rc = qeloOpenOptionFile(&fp, path, &a, &b);
    EXPECT_EQ(expand(GetParam().opened), path);
    if (fp) fclose(fp);
    // The return code follows from the path: when unlike quotes are kept, they are part of a name
    // that does not exist, so 2534 is due, while the cases that end at q.opt must give 0.
    EXPECT_EQ(fileExists(path) ? 0 : 2534, rc);
}

// Quotes go only as a pair of the same kind around the whole value. The lone quote is the edge
// case: its first and last character are equal, but they are one and the same, so nothing may be
// removed.
const QuoteCase kQuoteCases[] = {
    {"double quotes removed", "\"BASE/q.opt\"", "BASE/q.opt"},
    {"single quotes removed", "'BASE/q.opt'", "BASE/q.opt"},
    {"unlike quotes kept", "\"BASE/q.opt'", "\"BASE/q.opt'"},
    {"one side only kept", "\"BASE/q.opt", "\"BASE/q.opt"},
    {"lone quote kept", "'", "'"},
    {"plain path", "BASE/q.opt", "BASE/q.opt"},
};

INSTANTIATE_TEST_SUITE_P(Options, OptFileQuoting, ::testing::ValuesIn(kQuoteCases),
                         qelotest::CaseName());

// The return codes are not checked, because it depends on the machine whether the installation has
// an options file. Only the chosen path is fixed.
TEST(OptFileQuoting, UnsetOrTooLongFallsBackToTheInstallationFile) {
    char path[1025];
    FILE *fp = nullptr;
    int a = 0, b = 0;
    unsetenv("QELO_OPTFILE");
    qeloOpenOptionFile(&fp, path, &a, &b);
    if (fp) fclose(fp);
    EXPECT_EQ(std::string(QELO_INSTALL_DIR) + "/qelo.opt", path);
    // One character more than the 1024 that fit in path beside the terminating NUL.
    setenv("QELO_OPTFILE", std::string(1025, 'x').c_str(), 1);
    // The first file may have been closed above. Without the reset, a second call that opens
    // nothing could leave the old pointer to be closed twice.
    fp = nullptr;
    qeloOpenOptionFile(&fp, path, &a, &b);
    if (fp) fclose(fp);
    EXPECT_EQ(std::string(QELO_INSTALL_DIR) + "/qelo.opt", path);
}

TEST(GetOption, ReadsOneKeywordAgainFromTheStart) {
    TempDir dir;
    std::string p = dir.file("g.opt");
    // QELO_NODE is asked for first although ZPMI_LOG stands above it, so the second lookup
    // succeeds only from the start of the file. ZPMI_LOGX checks that a keyword is compared whole
    // and not as a prefix.
    writeFile(p, "ZPMI_LOG  \"/a b\"  \nQELO_NODE n\nQELO_OWNER\nZPMI_LOGX y\n");
    FILE *fp = fopen(p.c_str(), "r");
    ASSERT_NE(nullptr, fp);
    char v[512];
    int a = 0, b = 0;
    EXPECT_EQ(0, qeloGetOption(fp, "QELO_NODE", v, &a, &b));
    EXPECT_STREQ("n", v);
    EXPECT_EQ(0, qeloGetOption(fp, "ZPMI_LOG", v, &a, &b));  // rewound
    EXPECT_STREQ("/a b", v);
    EXPECT_EQ(-1, qeloGetOption(fp, "QELO_OWNER", v, &a, &b));  // no value
    EXPECT_EQ(-1, qeloGetOption(fp, "QELO_FS", v, &a, &b));     // absent
    fclose(fp);
}

TEST(GetOption, NothingOfABadLineOrAfterItIsAValue) {
    TempDir dir;
    std::string p = dir.file("g.opt");
    // ZPMI_LOG appears twice, in the tail of the overlong comment and on a good line after it, and
    // neither may be found. QELO_NODE stands before the bad line and is still found.
    writeFile(p, "QELO_NODE n\n* " + std::string(520, 'c') + " ZPMI_LOG /tail\nZPMI_LOG /after\n");
    FILE *fp = fopen(p.c_str(), "r");
    ASSERT_NE(nullptr, fp);
    char v[512] = "";
    int a = 0, b = 0;
    EXPECT_EQ(0, qeloGetOption(fp, "QELO_NODE", v, &a, &b));
    EXPECT_EQ(-1, qeloGetOption(fp, "ZPMI_LOG", v, &a, &b));
    fclose(fp);
}

}  // namespace

// The sample options file that the install puts beside the product: each
// keyword once, as a line "*KEYWORD value" that gives the keyword's default
// once its star is removed ("*KEYWORD" alone for a keyword without one), and
// as it stands a file of comments that gives the defaults.
TEST(SampleOptionsFile, ShowsEveryKeywordWithItsDefault) {
    TempDir dir;
    // Reads a text as an options file into a new object. It uses EXPECT_EQ because ASSERT_EQ
    // returns without a value, which does not compile in a function that returns one.
    auto read = [&](const std::string &text) {
        useOptions(dir, text);
        std::unique_ptr<orcObj_t> ctx(new orcObj_t);
        EXPECT_EQ(0, qeloSetOptions(ctx.get()));
        return ctx;
    };
    // An empty file sets nothing, so this object holds the pure defaults that the rest is compared
    // with.
    std::unique_ptr<orcObj_t> defaults = read("");
    const std::string sample = readFile(buildPath("generated/qelo.opt.sample"));
    ASSERT_FALSE(sample.empty());
    std::map<std::string, int> shown;
    std::string settings;
    for (const std::string &line : splitLines(sample)) {
        // Keeps the lines with a keyword right after the star. A star and a blank start
        // explanatory text, and a lone star or an empty line is too short.
        if (line.size() < 2 || line[0] != '*' || line[1] == ' ') continue;
        const std::string setting = line.substr(1);
        const size_t blank = setting.find(' ');
        // "*QELO_AVG_SIZE 50" gives the keyword QELO_AVG_SIZE and the setting "QELO_AVG_SIZE 50".
        // Without a blank, find returns npos and substr takes the whole text as keyword.
        const std::string keyword = setting.substr(0, blank);
        ++shown[keyword];
        if (blank != std::string::npos) {
            settings += setting + "\n";
            continue;
        }
        // A keyword shown alone must have an empty default. It is not added to settings, since a
        // keyword without a value is an error (KWU2616E) and the read below would fail.
        for (int i = 0; i < QELO_NUM_OPTIONS; ++i) {
            if (keyword == optLookup[i]) {
                EXPECT_STREQ("", defaults->optValues[i]) << keyword << ": its default is not shown";
            }
        }
    }
    // Must come before the loop below, because shown[keyword] inserts a missing keyword with count
    // 0 and would change the size. Together the two checks rule out missing, repeated and unknown
    // keywords.
    EXPECT_EQ(static_cast<size_t>(QELO_NUM_OPTIONS), shown.size());
    for (const char *keyword : optLookup) EXPECT_EQ(1, shown[keyword]) << keyword;
    // The settings without their stars must change nothing against the defaults, and neither must
    // the untouched sample, in which such lines are comments.
    std::unique_ptr<orcObj_t> set = read(settings);
    std::unique_ptr<orcObj_t> asItStands = read(sample);
    for (int i = 0; i < QELO_NUM_OPTIONS; ++i) {
        EXPECT_STREQ(defaults->optValues[i], set->optValues[i]) << optLookup[i];
        EXPECT_STREQ(defaults->optValues[i], asItStands->optValues[i]) << optLookup[i];
    }
}

// The administrator's guide describes every keyword in a row of its table.
TEST(AdministratorsGuide, HasARowForEveryKeyword) {
    const std::string guide =
        readFile(std::string(QELO_TEST_SOURCE_DIR) + "/docs/administration.md");
    ASSERT_FALSE(guide.empty());
    // The newline and bar tie the match to the start of a table row, so a mention in running text
    // does not count. The closing backtick keeps a longer keyword from standing in for a shorter
    // one.
    for (const char *keyword : optLookup)
        EXPECT_NE(std::string::npos, guide.find(std::string("\n| `") + keyword + "` |")) << keyword;
}
