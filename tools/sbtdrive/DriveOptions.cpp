// DriveOptions.cpp - command line of sbtdrive, and the files it names.
#include "tools/sbtdrive/DriveOptions.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Parses the whole text as one unsigned number; out is written only on success. Base 0 lets the
// prefix choose the base: "0x200" gives 512, "010" gives 8 and "65536" is decimal. Text left over
// after the digits, as in "64k", is refused.
bool toU64(const char *text, uint64_t &out) {
    if (text == nullptr || *text == '\0') return false;
    // strtoull reports overflow only through errno and does not clear it on success, so an older
    // error would otherwise be taken for this call's.
    errno = 0;
    char *end = nullptr;
    unsigned long long v = strtoull(text, &end, 0);
    // strtoull accepts a minus sign and wraps the value around, so "-1" would come back as
    // UINT64_MAX; the test of the first character refuses it.
    if (errno != 0 || *end != '\0' || text[0] == '-') return false;
    out = v;
    return true;
}

struct NumOpt {
    const char *name;
    uint64_t min;
    uint64_t max;
};

}  // namespace

// The defaults named in this text are written by hand; they have to follow the member initialisers
// of DriveOptions when one of those changes.
const char *driveUsage() {
    return "usage: sbtdrive [options] COMMAND ARGS\n"
           "Plays RMAN: loads a media-management library and calls it as a channel does.\n"
           "commands:\n"
           "  backup PIECE FILE     back the regular file FILE up as PIECE\n"
           "  restore PIECE FILE    restore PIECE into FILE (written whole or not at all)\n"
           "  info PIECE...         show pieces: their dates, codes and class\n"
           "  remove PIECE...       delete pieces\n"
           "  test FILE             back up, restore, compare byte for byte, remove\n"
           "  init                  start and end a channel, print the output list\n"
           "options:\n"
           "  -h, --help            this text\n"
           "  --lib PATH            media-management library (default: the built libvel)\n"
           "  --block-size N        block size (default 65536)\n"
           "  --max-size N          maximum piece size given to the backup (default 0)\n"
           "  --copy N              copy number (default 1)\n"
           "  --media-pool N        media pool (default 0)\n"
           "  --db-name NAME        database name (default QELDB)\n"
           "  --db-id N             database id (default 1)\n"
           "  --file-type N         1 datafile, 2 archived log, 3 other (default 1)\n"
           "  --trace FILE          SBT trace file passed to sbtinit\n"
           "  --trace-level N       RMAN trace level passed to sbtinit2 (default 0)\n"
           "  --client-version N    client API version passed to sbtinit2 (default 0x0200)\n"
           "  --command TEXT        pass TEXT through sbtcommand (repeatable)\n"
           "  --sbt11               use the version 1.1 calls instead of 2.0\n"
           "  --channels N          run N channels as N processes at once; channel i\n"
           "                        appends .i to piece and output file names\n"
           "environment (as in a channel's process):\n"
           "  QELO_OPTFILE          the library's options file (default: qelo.opt in its\n"
           "                        installation directory)\n"
           "  LD_LIBRARY_PATH       must let the loader find the client API library\n"
           "                        libApiQX64.so, unless the loader's configuration does\n"
           "A FILE that is not a multiple of the block size is sent padded with zero bytes.\n"
           "Results go to standard output, failures to standard error; on a terminal a\n"
           "transfer shows its progress. SIGINT or SIGTERM aborts the pieces in transfer.\n"
           "Exit status: 0 success, 1 a call failed, a piece is missing or the data\n"
           "differ, 2 a usage error or an unusable FILE, 3 the library cannot be loaded.\n";
}

// Channel 2 of 3 turns "p" into "p.2"; a single channel keeps "p". checkDriveFiles builds the
// restore targets with it, so a change of the naming rule reaches the check as well.
std::string channelName(const std::string &name, int channel, int channels) {
    return channels > 1 ? name + "." + std::to_string(channel) : name;
}

// Indexes args without looking at their number, so it may run only after parseDriveOptions has
// accepted the line. init, info and remove name no local file and pass straight through.
bool checkDriveFiles(const DriveOptions &o, std::string &error) {
    struct stat st;
    if (o.verb == "backup" || o.verb == "test") {
        // FILE comes second, after PIECE, for backup, but is the only argument of test.
        const std::string &file = o.verb == "backup" ? o.args[1] : o.args[0];
        if (stat(file.c_str(), &st) != 0) {
            error = file + ": " + strerror(errno);
            return false;
        }
        // stat follows symbolic links, so a link to a regular file is accepted.
        if (!S_ISREG(st.st_mode)) {
            error = file + " is not a regular file";
            return false;
        }
        if (access(file.c_str(), R_OK) != 0) {
            error = file + ": " + strerror(errno);
            return false;
        }
    }
    if (o.verb != "restore") return true;
    // An input file is checked under its plain name, but a restore writes one file per channel, so
    // each suffixed name is looked at, counting from 1.
    for (int i = 1; i <= o.channels; ++i) {
        const std::string file = channelName(o.args[1], i, o.channels);
        // A name that does not exist yet is fine. An existing device or fifo is refused because
        // RestoreTarget renames a plain file onto the name, which would replace it.
        if (stat(file.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
            error = file + " exists and is not a regular file";
            return false;
        }
        const size_t slash = file.rfind('/');
        // The slash stays in the directory part, so "/x" is looked up in "/" and not in an empty
        // name; "a/b" gives "a/" and a bare "x" gives ".".
        const std::string dir = slash == std::string::npos ? "." : file.substr(0, slash + 1);
        if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            error = file + ": its directory " + dir + " does not exist";
            return false;
        }
    }
    return true;
}

// Expects options first, then the command, then its arguments. Commands and arguments are appended
// to o, so o should come in freshly constructed; after a false return it may be partly filled.
bool parseDriveOptions(int argc, char **argv, DriveOptions &o, std::string &error) {
    // Asked for anywhere on the line, the usage is all there is to do.
    for (int k = 1; k < argc; ++k) {
        if (strcmp(argv[k], "--help") == 0 || strcmp(argv[k], "-h") == 0) {
            // Returns before anything else is parsed, so the verb is still empty and no argument
            // has been checked: a caller has to look at help first.
            o.help = true;
            return true;
        }
    }
    int i = 1;
    for (; i < argc; ++i) {
        const char *a = argv[i];
        // The first word without a leading "--" ends the options. An option placed after the
        // command is therefore taken as an argument, and a word such as "-x" here becomes the
        // command and is refused as unknown.
        if (strncmp(a, "--", 2) != 0) break;
        const bool hasNext = i + 1 < argc;
        // Takes the next word whatever it looks like: "--lib --copy" makes "--copy" the path.
        // Moving i on, captured by reference, keeps the loop from reading the value as an option.
        auto value = [&](const char *&v) {
            if (!hasNext) {
                error = std::string("missing value of ") + a;
                return false;
            }
            v = argv[++i];
            return true;
        };
        // Writes dst only after the text has parsed and lies within min and max, both inclusive,
        // so a refused value leaves the default in place.
        auto number = [&](uint64_t &dst, uint64_t min, uint64_t max) {
            const char *v = nullptr;
            if (!value(v)) return false;
            uint64_t n = 0;
            if (!toU64(v, n) || n < min || n > max) {
                error = std::string("bad value of ") + a + ": " + v;
                return false;
            }
            dst = n;
            return true;
        };
        const char *v = nullptr;
        // number() fills a 64-bit variable; narrower fields go through n, and the maximum given
        // with each of them makes the cast lossless.
        uint64_t n = 0;
        if (strcmp(a, "--lib") == 0) {
            if (!value(v)) return false;
            o.library = v;
        } else if (strcmp(a, "--block-size") == 0) {
            // At least 1, since transfer buffers are sized by it and padding is counted in whole
            // blocks; at most 64 << 20 = 67108864 bytes, which bounds the buffer a transfer
            // allocates.
            if (!number(o.blockSize, 1, 64u << 20)) return false;
        } else if (strcmp(a, "--max-size") == 0) {
            if (!number(o.maxSize, 0, UINT64_MAX)) return false;
        } else if (strcmp(a, "--copy") == 0) {
            if (!number(n, 0, UINT32_MAX)) return false;
            o.copyNumber = static_cast<uint32_t>(n);
        } else if (strcmp(a, "--media-pool") == 0) {
            if (!number(n, 0, UINT32_MAX)) return false;
            o.mediaPool = static_cast<uint32_t>(n);
        } else if (strcmp(a, "--db-name") == 0) {
            if (!value(v)) return false;
            o.dbName = v;
        } else if (strcmp(a, "--db-id") == 0) {
            if (!number(o.dbId, 0, UINT64_MAX)) return false;
        } else if (strcmp(a, "--file-type") == 0) {
            // Not held to the 1 to 3 of the usage text, so other codes can be passed to the
            // library as well.
            if (!number(o.fileType, 0, UINT64_MAX)) return false;
        } else if (strcmp(a, "--trace") == 0) {
            if (!value(v)) return false;
            o.traceFile = v;
        } else if (strcmp(a, "--trace-level") == 0) {
            if (!number(o.traceLevel, 0, UINT64_MAX)) return false;
        } else if (strcmp(a, "--client-version") == 0) {
            if (!number(o.clientApiVsn, 0, 0xFFFF)) return false;
        } else if (strcmp(a, "--command") == 0) {
            if (!value(v)) return false;
            // The order on the command line is kept; SbtChannel::start sends the texts in this
            // order each time a channel starts.
            o.commands.push_back(v);
        } else if (strcmp(a, "--sbt11") == 0) {
            o.sbt11 = true;
        } else if (strcmp(a, "--channels") == 0) {
            if (!number(n, 1, 256)) return false;
            o.channels = static_cast<int>(n);
        } else {
            error = std::string("unknown option ") + a;
            return false;
        }
    }
    if (i >= argc) {
        error = "no command";
        return false;
    }
    o.verb = argv[i++];
    // From here on words are taken literally, even those that begin with "--".
    for (; i < argc; ++i) o.args.push_back(argv[i]);
    // The count enforced below is what lets checkDriveFiles and the commands index args directly;
    // a new command needs its entry here.
    size_t need = 0;
    bool atLeast = false;
    if (o.verb == "init")
        need = 0;
    else if (o.verb == "backup" || o.verb == "restore")
        need = 2;
    else if (o.verb == "test")
        need = 1;
    else if (o.verb == "info" || o.verb == "remove") {
        need = 1;
        atLeast = true;
    } else {
        error = "unknown command " + o.verb;
        return false;
    }
    // "info a b c" passes because 3 is not below 1, while "backup a b c" fails because 3 is not
    // exactly 2.
    if (atLeast ? o.args.size() < need : o.args.size() != need) {
        error = "wrong number of arguments for " + o.verb;
        return false;
    }
    return true;
}
