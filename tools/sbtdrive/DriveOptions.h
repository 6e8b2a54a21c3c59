// DriveOptions.h - command line of sbtdrive, and the files it names.
#ifndef TOOLS_SBTDRIVE_DRIVEOPTIONS_H
#define TOOLS_SBTDRIVE_DRIVEOPTIONS_H

#include <stdint.h>

#include <string>
#include <vector>

struct DriveOptions {
    std::string library;  // media-management library to load
    uint64_t blockSize = 65536;
    uint64_t maxSize = 0;  // sbtbackup's maximum size
    uint32_t copyNumber = 1;
    uint32_t mediaPool = 0;
    std::string dbName = "QELDB";
    uint64_t dbId = 1;
    uint64_t fileType = 1;  // 1 datafile, 2 archived log, 3 other
    std::string traceFile;  // SBT trace file; none when empty
    uint64_t traceLevel = 0;
    uint64_t clientApiVsn = 0x0200;
    bool sbt11 = false;
    int channels = 1;
    bool help = false;                  // --help or -h: the usage, nothing else
    std::vector<std::string> commands;  // sbtcommand texts
    std::string verb;                   // init, backup, restore, info, remove, test
    std::vector<std::string> args;
};

/* Parses argv; on error sets error and returns false. */
bool parseDriveOptions(int argc, char **argv, DriveOptions &out, std::string &error);

/* The files of the command, checked before any channel starts: a FILE to
 * back up must be a readable regular file, and a FILE to restore into (of
 * every channel) must be a regular file or not exist, in a directory that
 * does. On a refusal sets error and returns false. */
bool checkDriveFiles(const DriveOptions &o, std::string &error);

/* A name as channel i of n uses it: with ".i" appended when n > 1. */
std::string channelName(const std::string &name, int channel, int channels);

const char *driveUsage();

#endif
