// Channel start-up through sbtdrive: every failure row that a test can
// provoke, with its error record and error-log text, the password
// decisions, the SBT trace file at levels 0 to 2 and many channel
// processes writing the error log at once.
#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <set>

#include "tests/e2e/channel_site.h"
#include "tests/support/CaseName.h"
#include "tests/support/InstallLogLease.h"

using namespace ch;
using namespace qelotest;

namespace {

// The test reads a row from top to bottom: prepare spoils one thing at a fresh site, and rc,
// fixedLog and expected say what the channel must then report, and where.
struct FailureRow {
    const char *label;
    // Prepares the site; returns the environment changes of the channel.
    EnvChanges (*prepare)(const Site &site);
    int rc;                             // second number of {7011, rc}
    bool fixedLog;                      // lines in the installation directory's log
    // Parts are matched in order but not one per line, so two neighbouring parts may lie on the
    // same log line.
    std::vector<std::string> expected;  // parts of the lines, in this order
};

// googletest finds this by argument-dependent lookup and prints the label in place of the bytes of
// the struct.
void PrintTo(const FailureRow &r, std::ostream *os) {
    *os << r.label;
}

// The returned entry replaces the site's own QELO_OPTFILE, because sbtdriveStreams lays the
// changes over env().
EnvChanges missingOptions(const Site &site) {
    return {{"QELO_OPTFILE", site.path("absent.opt")}};
}
EnvChanges unknownKeyword(const Site &site) {
    // A known keyword stands before the unknown one, and the row asks for QELO_BOGUS by name, so
    // the message has to point at the right line.
    site.writeOptions({"QELO_NODE n", "QELO_BOGUS x"});
    return {};
}
EnvChanges keywordAlone(const Site &site) {
    site.writeOptions({"QELO_OWNER"});
    return {};
}
EnvChanges optionsDirectory(const Site &site) {
    mkdir(site.path("opt.d").c_str(), 0700);
    return {{"QELO_OPTFILE", site.path("opt.d")}};
}
EnvChanges optionsFifo(const Site &site) {
    // Opening a FIFO for reading blocks by default until a writer comes, and none does here, so
    // the row needs the library to turn the file down without waiting.
    mkfifo(site.path("opt.fifo").c_str(), 0600);
    return {{"QELO_OPTFILE", site.path("opt.fifo")}};
}
EnvChanges optionsWritableByAll(const Site &site) {
    // chmod is not subject to the umask, so the mode is exactly the 0666 that the row looks for in
    // the message.
    chmod(site.optFile().c_str(), 0666);
    return {};
}
EnvChanges longCommentEndingInAKeyword(const Site &site) {
    site.writeOptions({"* " + std::string(600, '-') + " QELO_FS /elsewhere"});
    return {};
}
EnvChanges noApiLibrary(const Site &site) {
    // The empty directory takes the place of the build's lib directory in the search path, so
    // loading the API library by its bare name finds nothing.
    mkdir(site.path("empty").c_str(), 0700);
    return {{"LD_LIBRARY_PATH", site.path("empty")}};
}
EnvChanges lowApiLevel(const Site &site) {
    // By the weights used in WeightedApiLevelIsCompared, 7.1.2 comes to 71200 before its last
    // figure, short of the 71300 of 7.1.3.0. The level goes into the client options, not into the
    // library's options file.
    site.writeClientOptions("generate", "APILEVEL 7.1.2.9\n");
    return {};
}
EnvChanges badClientOptions(const Site &site) {
    // writeOptions has already written a ZPMI_ORC_CONFIG line with the good file, so the row
    // relies on this later line being the one that counts.
    site.writeOptions({"ZPMI_ORC_CONFIG " + site.path("absent-client.opt")});
    return {};
}
EnvChanges secondSetUpFails(const Site &site) {
    // The constructor wrote generate; prompt has to replace it, since the second set-up that the
    // fault is aimed at belongs to prompt mode.
    site.writeClientOptions("prompt", "");
    site.server().addFault({"zpmSetUp", 2030, 2});
    return {};
}
EnvChanges noCatalogueThere(const Site &site) {
    // The directory exists but stays empty, so what is missing is the message file and not the
    // directory.
    mkdir(site.path("nocat").c_str(), 0700);
    site.writeOptions({"ZPMI_ORC_DIR " + site.path("nocat")});
    return {};
}

// The rows with 2534 fail on the options file itself. Even where it holds a proper ZPMI_LOG line,
// as with the unknown keyword, the messages go to the installation directory's log, hence
// fixedLog. The other rows get past that file and write to the site's log.
const FailureRow kRows[] = {
    {"options file missing", missingOptions, 2534, true, {"  ==>  KWU2615E", "absent.opt"}},
    {"unknown keyword", unknownKeyword, 2534, true, {"  ==>  KWU2603E", "QELO_BOGUS"}},
    {"keyword without value", keywordAlone, 2534, true, {"  ==>  KWU2616E", "QELO_OWNER"}},
    {"options file a directory",
     optionsDirectory,
     2534,
     true,
     {"  ==>  KWU2615E", "opt.d", "  ==>  KWU2654E"}},
    {"options file a FIFO", optionsFifo, 2534, true, {"  ==>  KWU2615E", "  ==>  KWU2654E"}},
    {"options file writable by all",
     optionsWritableByAll,
     2534,
     true,
     {"  ==>  KWU2615E", "  ==>  KWU2653E", "(mode 0666)"}},
    {"line longer than 512 characters",
     longCommentEndingInAKeyword,
     2534,
     true,
     {"  ==>  KWU2650E Line 3 ", "qelo.opt"}},
    {"API library missing",
     noApiLibrary,
     104,
     false,
     {" ==> KWU0156E",
      " ==> KWU2656E The Vaultrix client API library libApiQX64.so cannot be "
      "loaded: libApiQX64.so: cannot open shared object file"}},
    {"API level below 7.1.3",
     lowApiLevel,
     2507,
     false,
     {" ==> KWU2572E", " ==> KWU2573E", " ==> KWU2507E"}},
    {"API environment set-up",
     badClientOptions,
     2030,
     false,
     {"The client options file is missing or holds an invalid option."}},
    {"second API set-up of prompt mode",
     secondSetUpFails,
     2030,
     false,
     {"The client options file is missing or holds an invalid option."}},
    {"catalogue restart",
     noCatalogueThere,
     610,
     false,
     {" ==> Error: Could not initialize NLS object. Check that the message file, qelo.cat, "
      "exists in the Varnel installation directory. rc = 610",
      " ==>  qeloInit(): Nls initialization failed. rc = 610"}},
};

class StartupFailure : public ::testing::TestWithParam<FailureRow> {};

TEST_P(StartupFailure, GivesTheRecordAndTheLogText) {
    const FailureRow &row = GetParam();
    Site site;
    ASSERT_EQ(0, site.initStatus());
    EnvChanges changes = row.prepare(site);
    // Only rows that write to the installation directory's log take the lease, as that log lies
    // outside the site. It is held to the end of the test because its lines are read after the
    // run.
    std::optional<InstallLogLease> installLog;
    if (row.fixedLog) installLog.emplace();
    Site::Streams r = site.sbtdriveStreams({"init"}, changes);
    EXPECT_EQ(1, r.status) << r.err;
    EXPECT_EQ("", r.out);
    // The record, then the log and what the library wrote to it.
    const std::string log = row.fixedLog ? installLog->path() : site.errorLog();
    // A result of 0 means that standard error begins with this text, so nothing may be printed
    // ahead of the record.
    EXPECT_EQ(0u, r.err.find("sbtdrive: sbtinit failed: error record 7011, " +
                             std::to_string(row.rc) + "\n  the error log " + log + " says:\n"))
        << r.err;
    // The site is new, so reading its log from offset 0 gives the lines of this one run.
    std::vector<std::string> lines =
        row.fixedLog ? installLog->lines() : readLinesFrom(site.errorLog(), 0);
    // The index only moves forward and stays on a line that matched. The next part may therefore
    // be found on the same line or further down, but not above it.
    size_t at = 0;
    for (const std::string &part : row.expected) {
        while (at < lines.size() && lines[at].find(part) == std::string::npos) ++at;
        // This has to stop the test when a part is missing, because lines[at] below would then be
        // past the end.
        ASSERT_LT(at, lines.size()) << "missing '" << part << "' in\n" << joinLines(lines);
        const std::string &line = lines[at];
        // Cuts off everything up to the marker and the blanks behind it: "  ==>  KWU2615E ..."
        // becomes "KWU2615E ...". sbtdrive is expected to show just this text, indented by four
        // blanks.
        const std::string text = line.substr(line.find_first_not_of(' ', line.find("==>") + 3));
        EXPECT_NE(std::string::npos, r.err.find("    " + text + "\n"))
            << "not shown: " << text << "\n"
            << r.err;
    }
}

// Each row becomes a test of its own with its own Site, so a new failure needs only a prepare
// function and a row.
INSTANTIATE_TEST_SUITE_P(Channel, StartupFailure, ::testing::ValuesIn(kRows), qelotest::CaseName());

TEST(Startup, WeightedApiLevelIsCompared) {
    Site site;
    ASSERT_EQ(0, site.initStatus());
    // The weighted sum is 7 * 10000 + 0 * 1000 + 13 * 100 = 71300, the same as 7 * 10000 + 1 *
    // 1000 + 3 * 100. A comparison figure by figure would refuse this level, since 0 is below 1.
    site.writeClientOptions("generate", "APILEVEL 7.0.13.0\n");  // 71300 like 7.1.3.0
    RunResult r = site.sbtdrive({"init"});
    EXPECT_EQ(0, r.status) << r.out;
}

TEST(Startup, GeneratedPasswordIgnoresNodeOwnerAndPathWith2610) {
    Site site;
    ASSERT_EQ(0, site.initStatus());
    // The client options are still in the constructor's generate mode, which is what makes these
    // options pointless here.
    site.writeOptions({"QELO_NODE CHNODE", "QELO_PSWDPATH " + site.dir()});
    RunResult r = site.sbtdrive({"init"});
    EXPECT_EQ(0, r.status) << r.out;
    std::vector<std::string> lines = readLinesFrom(site.errorLog(), 0);
    // Exactly one line: the ignored options share a single message, and the start-up still
    // succeeds.
    ASSERT_EQ(1u, lines.size()) << joinLines(lines);
    EXPECT_NE(std::string::npos, lines[0].find(" ==> KWU2610")) << lines[0];
}

TEST(Startup, ProductTraceBannerAndOptionListing) {
    Site site;
    ASSERT_EQ(0, site.initStatus());
    const std::string trc = site.path("product.trc");
    // The two blanks before x are deliberate. One separates keyword and value, the other belongs
    // to the value, so the listing below shows ":  x" where ORCLEVEL1 has one blank.
    site.writeOptions(
        {"QELO_TRACE_FILE " + trc, "QELO_TRACE_FLAGS ORCLEVEL1", "QELO_TEST_FLAGS  x"});
    RunResult r = site.sbtdrive({"init"});
    ASSERT_EQ(0, r.status) << r.out;
    std::string text = readFile(trc);
    // Each part is looked for on its own, so their order in the file is not checked. Options that
    // were not set must still be listed, with an empty value.
    const char *parts[] = {
        "\n===========================================================\nTracing started for:\n"
        "-----------------------------------------------------------\n"
        "       Application Client:  QEL Oracle SUN 64bit\n"
        "              QEL Version:  7.1.3.0\n"
        "  Compile Time API Header:  7.1.3.0\n"
        "      Run Time API Header:  7.1.3.0\n"
        "      Client Code Version:  7.1.3.0\n"
        "===========================================================\n\n\n",
        " QELO_TRACE_FLAGS   : ORCLEVEL1\n QELO_TEST_FLAGS    :  x\n QELO_MGMT_CLASS_2  : \n",
        (" QELO_DATE_FORMAT   : \n QELO_TIME_FORMAT   : \n QELO_NUM_FORMAT    : \n"
         " QELO_LANGUAGE      : \n\n\n"),
        " sbtinit(): Enter\n"};
    for (const char *p : parts) EXPECT_NE(std::string::npos, text.find(p)) << p << "\n" << text;
}

TEST(Startup, ProductTraceWithoutFlagsHasOnlyTheBanner) {
    Site site;
    ASSERT_EQ(0, site.initStatus());
    const std::string trc = site.path("product.trc");
    site.writeOptions({"QELO_TRACE_FILE " + trc});
    RunResult r = site.sbtdrive({"init"});
    ASSERT_EQ(0, r.status) << r.out;
    std::string text = readFile(trc);
    EXPECT_NE(std::string::npos, text.find("Tracing started for:")) << text;
    // The entry line is what ORCLEVEL1 adds in the test above; without flags it must be absent
    // although the trace file is open.
    EXPECT_EQ(std::string::npos, text.find(" sbtinit(): Enter")) << text;
}

// A trace file that is no regular file is refused at once: the channel
// neither waits on a FIFO nor writes into the database process's output,
// and the product trace's failure is message 201 in the error log.
TEST(Startup, TraceFilesThatAreNoRegularFilesAreRefusedAtOnce) {
    Site site;
    ASSERT_EQ(0, site.initStatus());
    const std::string fifo = site.path("trace.fifo");
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    // A FIFO without a reader, a directory, and a file whose parent directory is never made.
    const std::string names[] = {fifo, site.dir(), site.path("missing/product.trc")};
    for (const std::string &name : names) {
        SCOPED_TRACE(name);
        site.writeOptions({"QELO_TRACE_FILE " + name, "QELO_TRACE_FLAGS ORCLEVEL1"});
        // The three passes share one site and its error log grows, so each pass reads only what
        // was written after its own mark.
        const long mark = fileSize(site.errorLog());
        // timeout ends a run that hangs and exits with 124, which fails the status check below
        // instead of stalling the suite. The SBT trace gets the FIFO in every pass, whatever the
        // product trace is given.
        std::vector<std::string> argv{"/usr/bin/timeout",
                                      "60",
                                      buildDir() + "/bin/sbtdrive",
                                      "--trace",
                                      fifo,
                                      "--trace-level",
                                      "2",
                                      "init"};
        RunResult r = runProgram(argv, site.env());
        // A refused trace file costs only the trace; the channel itself still starts.
        EXPECT_EQ(0, r.status) << r.out;
        EXPECT_EQ(std::string::npos, r.out.find("Unable to open")) << r.out;
        std::vector<std::string> lines = readLinesFrom(site.errorLog(), mark);
        // Both traces are refused, yet one line is expected: only the product trace's failure goes
        // to the error log.
        ASSERT_EQ(1u, lines.size()) << joinLines(lines);
        // The blank after the name matters: the site directory is a prefix of the other two names
        // and would otherwise match their messages too.
        EXPECT_NE(std::string::npos, lines[0].find(" ==> KWU0201E The file " + name + " "))
            << lines[0];
    }
}

// Texts that the trace file must and must not hold at one level; the absent ones are what a higher
// level adds.
struct TraceLevel {
    int level;
    std::vector<std::string> present;
    std::vector<std::string> absent;
};

void PrintTo(const TraceLevel &t, std::ostream *os) {
    *os << "level " << t.level;
}

class SbtTraceLevels : public ::testing::TestWithParam<TraceLevel> {};

TEST_P(SbtTraceLevels, WriteTheirClasses) {
    Site site;
    ASSERT_EQ(0, site.initStatus());
    const std::string trc = site.path("sbt.trc");
    RunResult r = site.sbtdrive({"--trace", trc, "--trace-level", std::to_string(GetParam().level),
                                 "--command", "-OPT=1", "restore", "nopiece", site.path("out")});
    EXPECT_EQ(1, r.status) << r.out;  // the restore fails and sbterror is asked
    std::string text = readFile(trc);
    // The banner must be the very start of the file, at level 0 as well.
    EXPECT_EQ(0u, text.find("===========================================================\n"
                            "Tracing started for:\n"))
        << text;
    for (const auto &p : GetParam().present)
        EXPECT_NE(std::string::npos, text.find(p)) << p << "\n" << text;
    for (const auto &a : GetParam().absent)
        EXPECT_EQ(std::string::npos, text.find(a)) << a << "\n" << text;
    std::regex header(R"(SBT-\d+ \d\d/\d\d/\d{4} \d\d:\d\d:\d\d [A-Za-z0-9_.]+\(\d+\): )");
    for (const auto &line : splitLines(text)) {
        // A trace entry can run over several lines, as the level and version texts do, so only
        // lines that start an entry are held to the header pattern.
        if (line.rfind("SBT-", 0) == 0) {
            EXPECT_TRUE(std::regex_search(line, header)) << line;
        }
    }
}

const std::string kLast = "sbtend(): Exit - OK   Last trace for this session";
const std::string kInit2 = "sbtinit2(): Enter";
const std::string kLevels = " Rman Trace Level   = ";
const std::string kCmd = "sbtcommand(): Enter";
// Tells level 2 from level 1, which has sbterror's entry line but not the error code.
const std::string kErrDetail = "sbterror():  Error Code = ";

// The levels build on each other: 0 gives only the closing line, 1 adds the entries of the calls,
// and 2 adds the error detail.
INSTANTIATE_TEST_SUITE_P(
    Channel, SbtTraceLevels,
    ::testing::Values(TraceLevel{0, {kLast}, {kInit2, kCmd, kErrDetail}},
                      TraceLevel{1,
                                 {kLast, kInit2, kLevels + "1\n Client API Version = 2.0", kCmd,
                                  "sbterror(): Enter \n"},
                                 {kErrDetail}},
                      TraceLevel{2, {kLast, kInit2, kLevels + "2", kCmd, kErrDetail}, {}}));

TEST(Startup, ManyChannelProcessesAppendWholeLines) {
    Site site;
    ASSERT_EQ(0, site.initStatus());
    const int kChannels = 8;
    RunResult r = site.sbtdrive(
        {"--channels", std::to_string(kChannels), "restore", "nopiece", site.path("out")});
    EXPECT_EQ(1, r.status) << r.out;
    std::set<std::string> tids;
    std::regex shape(R"((.+) TID<(\d+)> ==> (.+))");
    // A line must match the pattern from end to end, so a fragment without its TID stamp fails the
    // test.
    for (const auto &line : readLinesFrom(site.errorLog(), 0)) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, shape)) << line;
        tids.insert(m[2]);
    }
    // The set folds several lines of one channel into one entry, so 8 different ids are needed
    // however many lines each channel wrote.
    EXPECT_EQ(static_cast<size_t>(kChannels), tids.size());  // every channel's failure is there
}

}  // namespace

namespace {

// A set-up that fails after the API environment was made undoes it: the
// client options query failing is followed by the API's clean-up.
TEST(Startup, FailedOptionsQueryUndoesTheApiSetUp) {
    Site site;
    ASSERT_EQ(0, site.initStatus());
    ASSERT_EQ(0, site.server().addFault({"zpmQueryCliOptions", 2019}).status);
    // The journal has to be on before the run, as it is the evidence of which API calls the
    // channel made.
    ASSERT_EQ(0, site.server().setJournal(true).status);
    RunResult r = site.sbtdrive({"init"});
    EXPECT_EQ(1, r.status) << r.out;
    RunStreams j = site.server().list(StoreListing::journal);
    size_t failed = j.out.find("zpmQueryCliOptions");
    ASSERT_NE(std::string::npos, failed) << j.out;
    // The search starts at the failed query, so a clean-up recorded before it does not count.
    EXPECT_NE(std::string::npos, j.out.find("zpmCleanUp", failed)) << j.out;
}

}  // namespace
