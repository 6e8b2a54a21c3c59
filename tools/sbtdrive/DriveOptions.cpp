// DriveOptions.cpp - command line of sbtdrive.
#include "tools/sbtdrive/DriveOptions.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>

namespace {

bool toU64(const char *text, uint64_t &out) {
    if (text == nullptr || *text == '\0') return false;
    errno = 0;
    char *end = nullptr;
    unsigned long long v = strtoull(text, &end, 0);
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

const char *driveUsage() {
    return "usage: sbtdrive [options] COMMAND ARGS\n"
           "commands:\n"
           "  init                  start and end a channel, print the output list\n"
           "  backup PIECE FILE     back FILE up as PIECE\n"
           "  restore PIECE FILE    restore PIECE into FILE\n"
           "  info PIECE...         query pieces\n"
           "  remove PIECE...       delete pieces\n"
           "  test FILE             back up, restore, compare byte for byte, remove\n"
           "options:\n"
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
           "A FILE that is not a multiple of the block size is sent padded with zero bytes.\n";
}

bool parseDriveOptions(int argc, char **argv, DriveOptions &o, std::string &error) {
    int i = 1;
    for (; i < argc; ++i) {
        const char *a = argv[i];
        if (strncmp(a, "--", 2) != 0) break;
        const bool hasNext = i + 1 < argc;
        auto value = [&](const char *&v) {
            if (!hasNext) {
                error = std::string("missing value of ") + a;
                return false;
            }
            v = argv[++i];
            return true;
        };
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
        uint64_t n = 0;
        if (strcmp(a, "--lib") == 0) {
            if (!value(v)) return false;
            o.library = v;
        } else if (strcmp(a, "--block-size") == 0) {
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
    for (; i < argc; ++i) o.args.push_back(argv[i]);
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
    if (atLeast ? o.args.size() < need : o.args.size() != need) {
        error = "wrong number of arguments for " + o.verb;
        return false;
    }
    return true;
}
