// The utilities' command-line parser and its failure messages.
#include "agents/oracle/utility/qeloCmdLine.h"

#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <initializer_list>

#include "agents/oracle/common/qeloOptions.h"
#include "common/nls/nlsMessage.h"
#include "common/nls/nlsObject.h"
#include "common/string/StrLib.h"
#include "common/ut/utTokens.h"
#include "qeloMessages.h"

// The first matching row wins. From DELETE on the row is not the code (DELETE is row 7, code 8;
// HELP is row 9, code 7), so flags and validOptions must be indexed by the code field, not by the
// row.
const qeloKeyword_t qeloCommandTable[QELO_NUM_COMMANDS] = {
    {"SHOWENVironment", QELO_CMD_SHOWENVIRONMENT, 7},
    {"SHOWCLIOPtions", QELO_CMD_SHOWCLIOPTIONS, 9},
    {"SHOWSESSOPtions", QELO_CMD_SHOWSESSOPTIONS, 10},
    {"SHOWSESSINFO", QELO_CMD_SHOWSESSINFO, 12},
    {"SHOWVERsions", QELO_CMD_SHOWVERSIONS, 7},
    {"PASSWord", QELO_CMD_PASSWORD, 5},
    {"SYNCdb", QELO_CMD_SYNCDB, 4},
    {"DELETE", QELO_CMD_DELETE, 6},  // rows and codes differ from here on
    {"Query", QELO_CMD_QUERY, 1},
    {"HELP", QELO_CMD_HELP, 4},
};

// The leading dash counts towards the minimum length: -OUT is 4 characters. The '=' and the value
// are cut off before the match.
const qeloKeyword_t qeloOptionsTable[QELO_NUM_CLOPTIONS] = {
    {"-QELO_OPTfile", QELO_CLOPT_OPTFILE, 9},
    {"-OUTfile", QELO_CLOPT_OUTFILE, 4},
    {"-NUMCATalogs", QELO_CLOPT_NUMCATALOGS, 7},
    {"-NOCATalog", QELO_CLOPT_NOCATALOG, 6},
    {"-NUMORCINSTances", QELO_CLOPT_NUMORCINSTANCES, 11},
};

int32_t validOptions[QELO_NUM_COMMANDS][QELO_NUM_CLOPTIONS];

namespace {

const int kCacheLimit = 10;
const char kCatalogue[] = "qelo.cat";

// Row of the first keyword that word (already upper-case) abbreviates, or -1.
int matchKeyword(const qeloKeyword_t *table, int rows, const char *word) {
    for (int i = 0; i < rows; ++i) {
        // The table is constant and its capitals mark the short form, so each keyword is
        // upper-cased in a local copy to compare with the upper-cased word.
        char upper[sizeof table[i].keyword];
        memcpy(upper, table[i].keyword, sizeof upper);
        upper[sizeof upper - 1] = '\0';
        StrUpper(upper);
        if (Abbrev(word, upper, table[i].minLength)) return i;
    }
    return -1;
}

// A count is decimal digits only, at least 1 and an int32.
bool parseCount(const char *value, int32_t *count) {
    // strtol would accept leading blanks and a sign, so " 5" and "+5" are refused here first.
    if (value[0] == '\0' || strspn(value, "0123456789") != strlen(value)) return false;
    // strtol sets errno on overflow but does not reset it on success, so an old ERANGE would make
    // a good count fail. The test against INT32_MAX matters where long is wider than 32 bits:
    // 3000000000 is refused there.
    errno = 0;
    long v = strtol(value, nullptr, 10);
    if (errno == ERANGE || v < 1 || v > INT32_MAX) return false;
    *count = static_cast<int32_t>(v);
    return true;
}

// A path value into its field; a value the field cannot hold is refused,
// since a cut path would name another file.
short storePath(char *field, const char *value) {
    if (value[0] == '\0') return QELO_PARSE_NO_VALUE;
    // The field needs one byte for the terminator: 1024 characters fit, 1025 are refused.
    if (strlen(value) >= QELO_CLI_PATH_SIZE) return QELO_PARSE_BAD_OPTION;
    snprintf(field, QELO_CLI_PATH_SIZE, "%s", value);
    return QELO_PARSE_OK;
}

}  // namespace

void initializeParser(void) {
    // Clearing first makes repeated calls give the same table. HELP gets no entry below, so an
    // option given with HELP ends as QELO_PARSE_BAD_OPTION.
    memset(validOptions, 0, sizeof validOptions);
    for (int c : {QELO_CMD_SHOWENVIRONMENT, QELO_CMD_SHOWCLIOPTIONS, QELO_CMD_SHOWSESSOPTIONS,
                  QELO_CMD_SHOWSESSINFO, QELO_CMD_SHOWVERSIONS}) {
        validOptions[c][QELO_CLOPT_OPTFILE] = 1;
        validOptions[c][QELO_CLOPT_OUTFILE] = 1;
    }
    for (int c : {QELO_CMD_PASSWORD, QELO_CMD_SYNCDB, QELO_CMD_DELETE, QELO_CMD_QUERY})
        validOptions[c][QELO_CLOPT_OPTFILE] = 1;
    validOptions[QELO_CMD_SYNCDB][QELO_CLOPT_NUMCATALOGS] = 1;
    validOptions[QELO_CMD_SYNCDB][QELO_CLOPT_NOCATALOG] = 1;
    validOptions[QELO_CMD_SYNCDB][QELO_CLOPT_NUMORCINSTANCES] = 1;
}

short validateCommand(char *word, qeloCommandsInfo_t *commands, short *row) {
    StrUpper(word);
    int r = matchKeyword(qeloCommandTable, QELO_NUM_COMMANDS, word);
    if (r < 0) return QELO_PARSE_BAD_COMMAND;
    // row is written on success only; the caller turns it back into a code through the table.
    commands->flag[qeloCommandTable[r].code] = 1;
    *row = static_cast<short>(r);
    return QELO_PARSE_OK;
}

short validateOptions(char *arg, qeloOptionsInfo_t *options, short *row) {
    char *eq = strchr(arg, '=');
    // An option without '=' and one with nothing after it look the same from here on: both
    // -OUTfile and -OUTfile= give QELO_PARSE_NO_VALUE.
    const char *value = "";
    if (eq != nullptr) {
        *eq = '\0';
        // Only the first '=' splits, so -OUTfile=a=b keeps "a=b" as its value. The NUL put there
        // also stops StrUpper at the end of the name, which leaves the case of a path untouched.
        value = eq + 1;
    }
    StrUpper(arg);
    int r = matchKeyword(qeloOptionsTable, QELO_NUM_CLOPTIONS, arg);
    if (r < 0) return QELO_PARSE_BAD_OPTION;
    *row = static_cast<short>(r);
    int32_t count = 0;
    switch (qeloOptionsTable[r].code) {
        case QELO_CLOPT_OPTFILE: return storePath(options->optFile, value);
        case QELO_CLOPT_OUTFILE: return storePath(options->outFile, value);
        case QELO_CLOPT_NUMCATALOGS:
            if (value[0] == '\0') return QELO_PARSE_NO_VALUE;
            if (!parseCount(value, &count)) return QELO_PARSE_BAD_COUNT;
            options->numCatalogs = count;
            // A catalogue count excludes both -NOCATalog and -NUMORCINSTances, while those two may
            // be combined. Each of the three cases tests the values set so far, so the conflict is
            // found in either order: after -NUMCAT=2, -NOCAT is refused, and the other way round.
            // This relies on the caller having zeroed the record.
            if (options->noCatalog || options->numOrcInstances > 0) return QELO_PARSE_BAD_OPTION;
            return QELO_PARSE_OK;
        case QELO_CLOPT_NOCATALOG:
            // The value is stored before the conflict is tested, so it stays in the record even
            // when the option is refused.
            options->noCatalog = 1;
            return options->numCatalogs > 0 ? QELO_PARSE_BAD_OPTION : QELO_PARSE_OK;
        case QELO_CLOPT_NUMORCINSTANCES:
            if (value[0] == '\0') return QELO_PARSE_NO_VALUE;
            if (!parseCount(value, &count)) return QELO_PARSE_BAD_COUNT;
            options->numOrcInstances = count;
            return options->numCatalogs > 0 ? QELO_PARSE_BAD_OPTION : QELO_PARSE_OK;
    }
    return QELO_PARSE_BAD_OPTION;
}

int qeloStartInstallCatalogue(void) {
    nlsReturnInfo_t info;
    memset(&info, 0, sizeof info);
    return nlinit(kCatalogue, kCacheLimit, psqeloGetQeloDir(), ctCLUtlAppl, 1, 1, 1, &info,
                  kCatalogue);
}

short qeloParseCmdLine(int argc, char **argv, qeloCommandsInfo_t *commands,
                       qeloOptionsInfo_t *options) {
    int rc = qeloStartInstallCatalogue();
    if (rc != 0) {
        printf(
            "\nError: Couldn't initialize NLS object. Check that the message file, %s, exists in "
            "the QEL for Oracle directory.  rc = %d\n",
            kCatalogue, rc);
        return static_cast<short>(rc);
    }
    initializeParser();
    if (argc <= 1) {
        commands->flag[QELO_CMD_HELP] = 1;
        return QELO_PARSE_NO_COMMAND;
    }
    short cmdRow = 0;
    if (validateCommand(argv[1], commands, &cmdRow) != QELO_PARSE_OK) {
        commands->flag[QELO_CMD_HELP] = 1;
        return QELO_PARSE_BAD_COMMAND;
    }
    const int cmd = qeloCommandTable[cmdRow].code;
    for (int i = 2; i < argc; ++i) {
        short optRow = 0;
        short code = validateOptions(argv[i], options, &optRow);
        if (code == QELO_PARSE_OK && !validOptions[cmd][qeloOptionsTable[optRow].code])
            code = QELO_PARSE_BAD_OPTION;
        if (code != QELO_PARSE_OK) {
            commands->flag[QELO_CMD_HELP] = 1;
            return code;
        }
    }
    return QELO_PARSE_OK;
}

void qeloPrintError(short code, char *word) {
    nlprintf(MSG_BLANK_LINE);
    switch (code) {
        case QELO_PARSE_BAD_OPTION:
            nlprintf(MSG_BAD_OPTION);
            if (word) nlprintf(MSG_TEXT_LINE, word);
            break;
        case QELO_PARSE_NO_COMMAND: nlprintf(MSG_NO_COMMAND); break;
        case QELO_PARSE_NO_VALUE: nlprintf(MSG_OPTION_NO_VALUE); break;
        case QELO_PARSE_BAD_COUNT: nlprintf(MSG_BAD_COUNT); break;
        default:
            nlprintf(MSG_BAD_COMMAND);
            if (word) nlprintf(MSG_TEXT_LINE, word);
            break;
    }
    nlprintf(MSG_BLANK_LINE);
}
