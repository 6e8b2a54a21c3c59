// The utilities' command-line parser called directly: the records it
// fills, the flags it sets and how it leaves the arguments, for the
// commands and options of both programs.
#include "agents/oracle/utility/qeloCmdLine.h"

#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "common/nls/nlsObject.h"

namespace {

// One parse, copied out of parse() so that it can be checked after the argument buffers are gone.
// The starting rc is overwritten by the parser's result.
struct Parsed {
    short rc = -99;
    qeloCommandsInfo_t commands;
    qeloOptionsInfo_t options;
    std::vector<std::string> argsAfter;
};

// Parses "prog" followed by args, as a program's main would.
Parsed parse(const std::vector<std::string> &args) {
    nlsOutRoutine_t routines[NLS_NUM_SEVERITIES] = {};
    newNlsGlobalObject(routines, 1);
    // Each argument gets a writable buffer of its own, because the parser upper-cases names and
    // cuts at the equals sign in place.
    std::vector<std::vector<char>> store;
    store.push_back({'p', 'r', 'o', 'g', '\0'});
    for (const auto &a : args) {
        store.emplace_back(a.begin(), a.end());
        store.back().push_back('\0');
    }
    std::vector<char *> argv;
    for (auto &s : store) argv.push_back(s.data());
    // As for a real main, the array ends with a null pointer that argc does not count; argc is the
    // number of arguments plus one for the program name.
    argv.push_back(nullptr);
    Parsed p;
    // The records start zeroed, as in a program's run, so a flag or count found set afterwards
    // came from the parser.
    memset(&p.commands, 0, sizeof p.commands);
    memset(&p.options, 0, sizeof p.options);
    p.rc =
        qeloParseCmdLine(static_cast<int>(args.size()) + 1, argv.data(), &p.commands, &p.options);
    // Starts at 1 to leave out the program name. Each buffer is read as a C string, so an option
    // cut at its equals sign shows only its name.
    for (size_t i = 1; i < store.size(); ++i) p.argsAfter.push_back(store[i].data());
    nlterm();
    destroyNlsGlobalObject();
    return p;
}

// Lists every flag that is set, so comparing with a single expected command also proves that no
// other flag was raised.
std::vector<int> flagsSet(const qeloCommandsInfo_t &c) {
    std::vector<int> v;
    for (int i = 0; i < QELO_NUM_COMMANDS; ++i)
        if (c.flag[i]) v.push_back(i);
    return v;
}

TEST(QeloCmdLine, CommandWordsAndTheirFlags) {
    struct Case {
        const char *word;
        short rc;
        // Words are accepted in either case, from a shortest form up to the full word: SHOWENV
        // passes, while SHOWEN and SHOWENVIRONMENTX do not. A refused word raises the help flag,
        // so the flag alone does not tell a request for help from an error; the return code does.
        std::vector<int> flags;
    } cases[] = {
        {"showenv", 0, {QELO_CMD_SHOWENVIRONMENT}},
        {"SHOWENV", 0, {QELO_CMD_SHOWENVIRONMENT}},
        {"ShowEnvironment", 0, {QELO_CMD_SHOWENVIRONMENT}},
        {"SHOWEN", 1, {QELO_CMD_HELP}},
        {"SHOWENVIRONMENTX", 1, {QELO_CMD_HELP}},
        {"showcliop", 0, {QELO_CMD_SHOWCLIOPTIONS}},
        {"SHOWSESSOP", 0, {QELO_CMD_SHOWSESSOPTIONS}},
        {"SHOWSESSI", 1, {QELO_CMD_HELP}},
        {"showsessinfo", 0, {QELO_CMD_SHOWSESSINFO}},
        {"SHOWVER", 0, {QELO_CMD_SHOWVERSIONS}},
        {"passw", 0, {QELO_CMD_PASSWORD}},
        {"PASS", 1, {QELO_CMD_HELP}},
        {"sync", 0, {QELO_CMD_SYNCDB}},
        {"syncdb", 0, {QELO_CMD_SYNCDB}},
        {"delete", 0, {QELO_CMD_DELETE}},
        {"DEL", 1, {QELO_CMD_HELP}},
        {"q", 0, {QELO_CMD_QUERY}},
        {"QUERY", 0, {QELO_CMD_QUERY}},
        {"help", 0, {QELO_CMD_HELP}},
        {"", 1, {QELO_CMD_HELP}},
    };
    for (const Case &c : cases) {
        Parsed p = parse({c.word});
        EXPECT_EQ(c.rc, p.rc) << c.word;
        EXPECT_EQ(c.flags, flagsSet(p.commands)) << c.word;
    }
    Parsed none = parse({});
    // A missing command also raises the help flag but is checked against a code of its own name.
    EXPECT_EQ(QELO_PARSE_NO_COMMAND, none.rc);
    EXPECT_EQ(std::vector<int>{QELO_CMD_HELP}, flagsSet(none.commands));
}

TEST(QeloCmdLine, OptionValuesKeepTheirCaseAndTheFirstEqualsSplits) {
    Parsed p = parse({"showenv", "-qelo_opt=/Data/Opt File", "-out=a=b"});
    ASSERT_EQ(0, p.rc);
    EXPECT_STREQ("/Data/Opt File", p.options.optFile);
    EXPECT_STREQ("a=b", p.options.outFile);
    // The word and the option names upper-cased in place, '=' cut off.
    EXPECT_EQ((std::vector<std::string>{"SHOWENV", "-QELO_OPT", "-OUT"}), p.argsAfter);

    // OUT and OUTFILE name the same option; when it is given twice the later value replaces the
    // earlier one.
    Parsed again = parse({"SHOWENV", "-OUT=first", "-OUTFILE=second"});
    EXPECT_STREQ("second", again.options.outFile);
}

TEST(QeloCmdLine, CountsAndTheirConflicts) {
    struct Case {
        std::vector<std::string> args;
        // 13 is a missing value, with or without the equals sign. 14 is a value that is not a
        // plain positive number fitting an int: x, -1, 0, +3 and 3000000000 all fail. 4 is an
        // option that is not allowed, alone or beside another.
        short rc;
        // Values are stored before conflicts are tested, so a refused line can leave both counts
        // filled: NUMCAT=2 with NUMORCINST=3 gives 4 and keeps 2 and 3, in either order. Callers
        // must look at the return code before they use the counts.
        int numCatalogs, numOrcInstances, noCatalog;
    } cases[] = {
        {{"SYNC", "-NUMCAT=2"}, 0, 2, 0, 0},
        {{"SYNC", "-NUMCAT=10"}, 0, 10, 0, 0},
        {{"SYNC", "-NOCAT", "-NUMORCINST=2"}, 0, 0, 2, 1},
        {{"SYNC", "-NUMORCINST=2", "-NOCAT=abc"}, 0, 0, 2, 1},
        {{"SYNC", "-NUMCAT=2", "-NUMORCINST=3"}, 4, 2, 3, 0},  // filled, then refused
        {{"SYNC", "-NUMORCINST=3", "-NUMCAT=2"}, 4, 2, 3, 0},
        {{"SYNC", "-NUMCAT=2", "-NOCAT"}, 4, 2, 0, 1},
        {{"SYNC", "-NOCAT", "-NUMCAT=2"}, 4, 2, 0, 1},
        {{"SYNC", "-NUMCAT=x"}, 14, 0, 0, 0},
        {{"SYNC", "-NUMCAT=-1"}, 14, 0, 0, 0},
        {{"SYNC", "-NUMCAT=0"}, 14, 0, 0, 0},
        {{"SYNC", "-NUMCAT=+3"}, 14, 0, 0, 0},
        {{"SYNC", "-NUMCAT=3000000000"}, 14, 0, 0, 0},
        {{"SYNC", "-NUMCAT"}, 13, 0, 0, 0},
        {{"SYNC", "-NUMORCINST="}, 13, 0, 0, 0},
        {{"SHOWENV", "-NUMCAT=x"}, 14, 0, 0, 0},  // the value before the matrix
        {{"SHOWENV", "-NUMCAT=2"}, 4, 2, 0, 0},
        {{"SYNC", "-NUMCAT=2", "extra", "-NUMORCINST=5"}, 4, 2, 0, 0},  // stops at extra
    };
    for (const Case &c : cases) {
        std::string label;
        for (const auto &a : c.args) label += a + " ";
        Parsed p = parse(c.args);
        EXPECT_EQ(c.rc, p.rc) << label;
        EXPECT_EQ(c.numCatalogs, p.options.numCatalogs) << label;
        EXPECT_EQ(c.numOrcInstances, p.options.numOrcInstances) << label;
        EXPECT_EQ(c.noCatalog, p.options.noCatalog) << label;
        // None of these lines asks for help, so the help flag must be set exactly when the parse
        // fails.
        EXPECT_EQ(c.rc != 0, p.commands.flag[QELO_CMD_HELP] == 1) << label;
    }
}

TEST(QeloCmdLine, OptionsAllowedPerCommand) {
    // The position in this array is the index into each allowed string, and the loop runs to
    // QELO_NUM_CLOPTIONS. A new option needs an entry here and one more letter in every row.
    const char *all[] = {"-QELO_OPT=/o", "-OUT=/f", "-NUMCAT=1", "-NOCAT", "-NUMORCINST=1"};
    struct Case {
        const char *command;
        const char *allowed;  // one 'y' or 'n' per option above
    } cases[] = {
        {"SHOWENV", "yynnn"},    {"SHOWCLIOP", "yynnn"},
        {"SHOWSESSOP", "yynnn"}, {"SHOWSESSINFO", "yynnn"},
        {"SHOWVER", "yynnn"},    {"PASSW", "ynnnn"},
        {"SYNC", "ynyyy"},       {"HELP", "nnnnn"},
        {"DELETE", "ynnnn"},     {"Q", "ynnnn"},
    };
    for (const Case &c : cases) {
        for (int o = 0; o < QELO_NUM_CLOPTIONS; ++o) {
            // Each option is tried alone with the command, so conflicts between options stay out
            // of the result: SYNC accepts both NUMCAT and NOCAT here, though not together.
            Parsed p = parse({c.command, all[o]});
            EXPECT_EQ(c.allowed[o] == 'y' ? 0 : 4, p.rc) << c.command << " " << all[o];
        }
    }
}

TEST(QeloCmdLine, APathLongerThanItsFieldIsRefused) {
    // 1024 characters are the longest path that fits; one more is refused.
    const std::string fits(1024, 'f'), tooLong(1025, 'f');
    Parsed ok = parse({"SHOWENV", "-OUT=" + fits});
    EXPECT_EQ(0, ok.rc);
    EXPECT_EQ(fits, ok.options.outFile);
    Parsed refused = parse({"SHOWENV", "-QELO_OPT=" + tooLong});
    EXPECT_EQ(QELO_PARSE_BAD_OPTION, refused.rc);
    // The refused path leaves the field empty, not holding its first 1024 characters, which would
    // name a different file.
    EXPECT_STREQ("", refused.options.optFile);
}

}  // namespace
