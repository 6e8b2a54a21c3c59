// The command line of both utilities: one command word, then options
// written -NAME=value. One pair of keyword tables holds the words and
// options of qeloconf and qelosync; each program decides which commands it
// carries out, so a word of the other program parses here.
//
// Keywords are case-insensitive; the capitals of a keyword are the
// shortest form accepted (SHOWENVironment: SHOWENV up to SHOWENVIRONMENT).
#ifndef AGENTS_ORACLE_UTILITY_QELOCMDLINE_H
#define AGENTS_ORACLE_UTILITY_QELOCMDLINE_H

#include <stdint.h>

// Command codes: the index of a command's flag in qeloCommandsInfo_t and
// the first index of validOptions.
enum qeloCommandCode {
    QELO_CMD_SHOWENVIRONMENT = 0,
    QELO_CMD_SHOWCLIOPTIONS = 1,
    QELO_CMD_SHOWSESSOPTIONS = 2,
    QELO_CMD_SHOWSESSINFO = 3,
    QELO_CMD_SHOWVERSIONS = 4,
    QELO_CMD_PASSWORD = 5,
    QELO_CMD_SYNCDB = 6,
    QELO_CMD_HELP = 7,
    QELO_CMD_DELETE = 8,
    QELO_CMD_QUERY = 9,
    QELO_NUM_COMMANDS = 10
};

// Option codes: the row of qeloOptionsTable and the second index of
// validOptions.
enum qeloOptionCode {
    QELO_CLOPT_OPTFILE = 0,          // -QELO_OPTfile=PATH
    QELO_CLOPT_OUTFILE = 1,          // -OUTfile=PATH
    QELO_CLOPT_NUMCATALOGS = 2,      // -NUMCATalogs=COUNT
    QELO_CLOPT_NOCATALOG = 3,        // -NOCATalog (a value is ignored)
    QELO_CLOPT_NUMORCINSTANCES = 4,  // -NUMORCINSTances=COUNT
    QELO_NUM_CLOPTIONS = 5
};

// Results of the parse; qeloPrintError prints the messages of each.
enum qeloParseResult {
    QELO_PARSE_OK = 0,
    QELO_PARSE_BAD_COMMAND = 1,  // the command word matches no keyword
    QELO_PARSE_BAD_OPTION = 4,   // unknown, not allowed with the command, conflicting,
                                 // or a path longer than its field
    QELO_PARSE_NO_COMMAND = 12,  // no command word
    QELO_PARSE_NO_VALUE = 13,    // an option that needs a value has none
    QELO_PARSE_BAD_COUNT = 14    // a count that is not a whole number of 1 or more
};

enum { QELO_CLI_PATH_SIZE = 1025 };  // a path value of at most 1024 characters

// One keyword row: the keyword with its shortest form in capitals, its code
// and how many leading characters must be typed at least.
struct qeloKeyword_t {
    char keyword[100];
    int32_t code;
    int16_t minLength;
};

extern const qeloKeyword_t qeloCommandTable[QELO_NUM_COMMANDS];
extern const qeloKeyword_t qeloOptionsTable[QELO_NUM_CLOPTIONS];
// 1 where option [o] may be given with command [c]; rebuilt at every parse.
extern int32_t validOptions[QELO_NUM_COMMANDS][QELO_NUM_CLOPTIONS];

// One flag per command code; the parser sets the recognised command's flag
// and the HELP flag on every failure of the command line itself.
struct qeloCommandsInfo_t {
    int32_t flag[QELO_NUM_COMMANDS];
};

// The option values given; a field is written only when its option is,
// a repeated option overwrites the earlier value.
struct qeloOptionsInfo_t {
    char optFile[QELO_CLI_PATH_SIZE];  // -QELO_OPTfile
    char outFile[QELO_CLI_PATH_SIZE];  // -OUTfile
    int32_t numCatalogs;               // -NUMCATalogs
    int32_t numOrcInstances;           // -NUMORCINSTances
    int32_t noCatalog;                 // 1 with -NOCATalog
};

// Opens the catalogue "qelo.cat" of the installation directory for the
// utilities (client type 10, formats 1) in the message-system object that
// exists: 0 or the message system's code.
int qeloStartInstallCatalogue(void);

// Starts the message system from the installation directory (client type
// 10), then parses argv[1] (the command word) and argv[2..] (options). The
// caller zeroes both records. The arguments are changed in place: the word
// and every option name upper-cased, the first '=' of an option replaced by
// a NUL. 0, a qeloParseResult, or the message system's code (then a fixed
// text has been printed and no flag set). The first failing argument ends
// the parse; what was filled before stays.
short qeloParseCmdLine(int argc, char **argv, qeloCommandsInfo_t *commands,
                       qeloOptionsInfo_t *options);

// Prints the messages of a parse result; word is argv[1] as the parse left
// it (may be null).
void qeloPrintError(short code, char *word);

// The parse's steps, for its callers' tests.
short validateCommand(char *word, qeloCommandsInfo_t *commands, short *row);
short validateOptions(char *arg, qeloOptionsInfo_t *options, short *row);
void initializeParser(void);

#endif
