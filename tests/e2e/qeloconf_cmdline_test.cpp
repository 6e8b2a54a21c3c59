// qeloconf's command line, run as a process: shortest forms, wrong words,
// invalid and misplaced options, counts, repeated options, an options file
// or output file that cannot be used, and the exit status of each.
#include <errno.h>
#include <gtest/gtest.h>
#include <string.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/e2e/qeloconf_harness.h"
#include "tests/support/Files.h"
#include "tests/support/InstallLogLease.h"

namespace {

const char kBanner[] = "QEL for Oracle - Vaultrix backup for Oracle RMAN";
const char kHelp[] = "Commands (capital letters: the shortest form accepted):";
const char kBlock[] = "QEL for Oracle media-management library";

class ConfCommandLine : public ::testing::Test {
protected:
    void SetUp() override {
        server_.writeClientOptions(true);
        server_.writeOptions({});
    }
    dp::Server server_;
};

TEST_F(ConfCommandLine, EachLineGivesItsStatusAndMessages) {
    qelotest::InstallLogLease log;  // where a missing options file is reported
    const std::string longPath = "-OUT=/tmp/" + std::string(1100, 'x');
    struct Case {
        std::vector<std::string> args;
        int status;
        const char *message;  // in the output; null: none expected
        int banners;          // the banner alone or inside the help text
        bool help;            // the help text
        const char *word;     // the command word printed after the message
    } cases[] = {
        {{}, 12, "KWU0100E", 1, true, nullptr},
        {{"HELP"}, 0, nullptr, 1, true, nullptr},
        {{"help"}, 0, nullptr, 1, true, nullptr},
        {{"HEL"}, 1, "KWU0102E", 1, true, "HEL"},
        {{"showenv"}, 0, nullptr, 1, false, nullptr},
        {{"ShowEnvironment"}, 0, nullptr, 1, false, nullptr},
        {{"SHOWEN"}, 1, "KWU0102E", 1, true, "SHOWEN"},
        {{"showenvironmentx"}, 1, "KWU0102E", 1, true, "SHOWENVIRONMENTX"},
        {{"SHOWSESSI"}, 1, "KWU0102E", 1, true, "SHOWSESSI"},
        {{"-QELO_OPT=/x"}, 1, "KWU0102E", 1, true, "-QELO_OPT=/X"},
        // Commands of qelosync: not carried out here, and not a success.
        {{"q"}, 1, "KWU0102E", 2, true, nullptr},
        {{"SYNCdb"}, 1, "KWU0102E", 2, true, nullptr},
        {{"delete"}, 1, "KWU0102E", 2, true, nullptr},
        {{"SYNC", "-NOCAT", "-NUMORCINST=2"}, 1, "KWU0102E", 2, true, nullptr},
        {{"SHOWENV", "extra"}, 4, "KWU0103E", 1, true, "SHOWENV"},
        {{"SHOWENV", "-NUMCAT=2"}, 4, "KWU0103E", 1, true, "SHOWENV"},
        {{"SHOWENV", "-NOCAT=abc"}, 4, "KWU0103E", 1, true, "SHOWENV"},
        {{"PASSW", "-OUT=f"}, 4, "KWU0103E", 1, true, "PASSW"},
        {{"HELP", "-OUT=f"}, 4, "KWU0103E", 1, true, "HELP"},
        // The path is kept before the option is refused, and the options
        // file it names is read first.
        {{"HELP", "-QELO_OPT=x"}, 2534 & 0xff, "KWU2534E", 1, true, nullptr},
        {{"SYNC", "-NUMCAT=2", "-NUMORCINST=3"}, 4, "KWU0103E", 1, true, "SYNC"},
        {{"SYNC", "-NUMCAT=2", "-NOCAT"}, 4, "KWU0103E", 1, true, "SYNC"},
        {{"SHOWENV", longPath}, 4, "KWU0103E", 1, true, "SHOWENV"},
        {{"SHOWENV", "-OUT"}, 13, "KWU0105E", 1, true, nullptr},
        {{"SHOWENV", "-OUT="}, 13, "KWU0105E", 1, true, nullptr},
        {{"SHOWENV", "-NUMCAT=x"}, 14, "KWU2622E", 1, true, nullptr},  // value checks first
        {{"SHOWENV", "-NUMCAT=-1"}, 14, "KWU2622E", 1, true, nullptr},
        {{"SYNC", "-NUMCAT=0"}, 14, "KWU2622E", 1, true, nullptr},
        {{"SYNC", "-NUMCAT=99999999999"}, 14, "KWU2622E", 1, true, nullptr},
        {{"SHOWENV", "-NUMCAT=x", "-OUT"}, 14, "KWU2622E", 1, true, nullptr},  // first wins
    };
    for (const Case &c : cases) {
        std::string label;
        for (const auto &a : c.args) label += a.substr(0, 30) + " ";
        conf::Run r = conf::qeloconf(c.args);
        EXPECT_EQ(c.status, r.status) << label << "\n" << r.out;
        if (c.message) {
            EXPECT_EQ(1u, conf::count(r.out, c.message)) << label << "\n" << r.out;
        }
        EXPECT_EQ(static_cast<size_t>(c.banners), conf::count(r.out, kBanner)) << label;
        EXPECT_EQ(c.help, r.out.find(kHelp) != std::string::npos) << label;
        EXPECT_EQ(c.status == 0 && !c.help, r.out.find(kBlock) != std::string::npos) << label;
        if (c.word) {
            // The message, then the word upper-cased on a line of its own.
            size_t at = r.out.find(c.message);
            EXPECT_NE(std::string::npos, r.out.find(std::string("\n") + c.word + "\n", at))
                << label << "\n"
                << r.out;
        }
        if (c.status != 0 && c.help) {
            // A wrong line: the help, then the messages; a command of the
            // other program (after the banner): the messages, then the help.
            if (c.banners == 1) {
                EXPECT_LT(r.out.find(kHelp), r.out.rfind(c.message)) << label;
            } else {
                EXPECT_GT(r.out.find(kHelp), r.out.rfind(c.message)) << label;
            }
        }
    }
}

TEST_F(ConfCommandLine, ARepeatedOptionKeepsTheLastValue) {
    const std::string a = server_.dir() + "/a.lst", b = server_.dir() + "/b.lst";
    conf::Run r = conf::qeloconf({"SHOWENV", "-OUT=" + a, "-outfile=" + b});
    EXPECT_EQ(0, r.status) << r.out;
    struct stat st;
    EXPECT_NE(0, stat(a.c_str(), &st));
    EXPECT_NE(std::string::npos, dp::readFile(b).find(kBlock));
}

TEST_F(ConfCommandLine, OptionsFileIsReadBeforeACommandLineErrorIsReported) {
    // -QELO_OPTfile names no file: the options reader's failure, then the
    // parse failure's messages are never reached.
    qelotest::InstallLogLease log;
    conf::Run r = conf::qeloconf({"SHOWENV", "-QELO_OPTFILE=/no/such/qelo.opt", "extra"});
    EXPECT_EQ(2534 & 0xff, r.status) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("KWU2534E")) << r.out;
    EXPECT_NE(std::string::npos, r.out.find(kHelp)) << r.out;  // the HELP flag of the failure
    EXPECT_EQ(std::string::npos, r.out.find("KWU0103E")) << r.out;
    EXPECT_EQ(1u, conf::count(r.out, kBanner)) << r.out;  // only inside the help

    conf::Run good = conf::qeloconf({"SHOWENV", "-QELO_OPTFILE=/no/such/qelo.opt"});
    EXPECT_EQ(2534 & 0xff, good.status) << good.out;
    EXPECT_EQ(std::string::npos, good.out.find(kHelp)) << good.out;
    EXPECT_EQ(1u, conf::count(good.out, kBanner)) << good.out;
    // Both runs name the file in the installation directory's log.
    size_t named = 0;
    for (const std::string &l : log.lines())
        named += l.find("KWU2615E The options file /no/such/qelo.opt cannot be opened") !=
                 std::string::npos;
    EXPECT_EQ(2u, named) << qelotest::joinLines(log.lines());
}

TEST_F(ConfCommandLine, OutputFileThatCannotBeOpenedEndsWithSix) {
    const std::string bad = server_.dir() + "/no/such/dir/env.lst";
    conf::Run r = conf::qeloconf({"SHOWENV", "-OUT=" + bad});
    EXPECT_EQ(6, r.status) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("KWU0201E The file " + bad + " cannot be opened"))
        << r.out;
    EXPECT_EQ(std::string::npos, r.out.find(kBlock)) << r.out;
    EXPECT_NE(std::string::npos, dp::readFile(server_.errorLog()).find("KWU0201E The file " + bad));
}

TEST_F(ConfCommandLine, ACatalogueDirectoryWithoutACatalogueStopsBothUtilitiesSayingWhy) {
    const std::string none = server_.dir() + "/no-catalogue";
    server_.writeOptions({"ZPMI_ORC_DIR " + none});
    const std::string warning = "KWS0102W Unable to open the message repository " + none +
                                "/EN_US/qelo.cat. The American English repository will be used "
                                "instead.\n";
    const std::string stop =
        "\nKWU2662E The message catalogue cannot be opened from the directory " + none +
        " that ZPMI_ORC_DIR names (code 610), so the program stops.";
    struct Case {
        const char *program, *command;
    } cases[] = {{"qeloconf", "SHOWVERSIONS"}, {"qelosync", "HELP"}};
    for (const Case &c : cases) {
        std::string out;
        const int status = dp::run({dp::buildDir() + "/bin/" + c.program, c.command}, &out);
        EXPECT_EQ(610 & 0xff, status) << c.program << "\n" << out;
        const size_t warned = out.find(warning);
        ASSERT_NE(std::string::npos, warned) << c.program << "\n" << out;
        EXPECT_EQ(warned + warning.size(), out.find(stop)) << c.program << "\n" << out;
    }
}

TEST_F(ConfCommandLine, OutputFileThatCannotBeWrittenEndsWithSix) {
    // A full disk: the file opens, but the block does not get into it.
    conf::Run r = conf::qeloconf({"SHOWENV", "-OUT=/dev/full"});
    EXPECT_EQ(6, r.status) << r.out;
    const std::string message =
        "KWU2660E The file /dev/full cannot be written: " + std::string(strerror(ENOSPC)) + ".";
    EXPECT_NE(std::string::npos, r.out.find(message)) << r.out;
    EXPECT_EQ(std::string::npos, r.out.find(kBlock)) << r.out;
    EXPECT_NE(std::string::npos, dp::readFile(server_.errorLog()).find(message));
}

}  // namespace
