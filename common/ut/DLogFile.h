// DLogFile: a text log of the base library, kept in one of two layouts.
//
// Plain: entries are appended; each entry line starts with its date in the
// configured date format (its first 10 characters), which pruning reads.
// Entries older than the retention days are pruned when the log is opened
// (10000 days: never), optionally appended to a save file (mode 'S').
//
// Wrapped: a file of at most wrap size bytes whose header records where the
// newest entry ends; entries are written circularly behind the header.
//   OFFSET  SIZE  CONTENT
//   0       13    "LOGHEADERREC "
//   13      12    next-write offset, "%-12lu"
//   25      ...   wrap size "%-10u", " ZEQ Vaultrix 7.1.3.0 DEVBUILD", 13 blanks,
//                 the build date text, "\n\n"
//   header end    entries; the newest is followed by the end-of-data text and
//                 "\n"; a wrap leaves the continued text and blanks ending in
//                 "*" up to the wrap size
// Opening a log converts it between the layouts when the configured wrap
// size changed. A log file that is a symbolic link is never written through.
//
// Not locked: the callers serialise (the message system's LogMsg under its
// message lock, the activity log under its own).
#ifndef COMMON_UT_DLOGFILE_H
#define COMMON_UT_DLOGFILE_H

#include <stdint.h>
#include <stdio.h>
#include <wchar.h>

#include "common/cu/cuDate.h"

enum {
    DLOG_NAME_SIZE = 1028,     // file name field; names of 1025 characters or more are refused
    DLOG_NEVER_PRUNE = 10000,  // retention days that switch pruning off
    DLOG_MARK_SIZE = 128       // continued and end-of-data texts
};

class DLogFile {
public:
    DLogFile();   // every field zero except the name
    ~DLogFile();  // does not close the stream

    // Stores the settings; clears open, wrap mode, last error and stream.
    void InitializeLogFile(unsigned wrapSize, const char *saveFile, unsigned retentionDays,
                           char mode, unsigned setting, int unicode);
    // Opens (creating missing directories) and lays the log out: the open,
    // unbuffered stream, or null (a symbolic link is removed and refused).
    FILE *utOpenOutputFile(const char *name);
    FILE *utOpenOutputFile(const wchar_t *name);
    // Wrapped layout only: positions the stream for an entry of length
    // bytes, wrapping behind the header when it would pass the wrap size.
    void utCheckWrap(unsigned long length);
    // Wrapped layout only: records the current position as next-write
    // offset and writes the end-of-data text there.
    void utSetNextWrite();
    // Drops (or, with saveName, saves) the entries older than days days; 0
    // or -1. Closes the stream first; a failure leaves the log as it was.
    int utPruneFile(const char *logName, const char *saveName, FILE *&logStream, unsigned days);
    // Lays the open log out for the configured wrap size; 0 or -1.
    int utWrapFile(const char *logName, int fileIsNew);
    // A new temporary file in the log's directory ("w+", unbuffered), its
    // name into nameOut (DLOG_NAME_SIZE bytes); null on failure.
    FILE *openTemp(const char *logName, char *nameOut);

    static void SetCloseOnExec(FILE *stream);
    // Creates the directory and its missing parents: 0, -1 or a code.
    static int utBuildPath(const char *directory);

    void SetTimeOfLastMsg(const nfDate &when);
    nfDate &GetTimeOfLastMsg();

    // Fields in the order of the record; read by the message system and
    // the activity log.
    char fileName[DLOG_NAME_SIZE];
    uint32_t headerLineLen;  // bytes of the header, taken at open (entries start here)
    nfDate lastMsgTime;
    uint32_t wrapSize;  // 0: plain layout
    uint32_t open;      // 1 after a successful utOpenOutputFile
    uint32_t wrapMode;  // 1 while the file is in the wrapped layout
    uint64_t nextWrite;
    char *saveFile;  // receives pruned entries, or the old content when wrapping starts
    uint32_t retentionDays;
    char mode;  // 'S': pruned entries go to the save file
    uint32_t lastError;
    FILE *stream;
    uint32_t pruneFailed;
    uint32_t setting;
    uint32_t unicode;

    DLogFile(const DLogFile &) = delete;
    DLogFile &operator=(const DLogFile &) = delete;
};

// The base library's logs. No deliverable opens them; the activity log
// borrows errorLogFile while it writes.
extern DLogFile errorLogFile;
extern DLogFile schedLogFile;
extern DLogFile webLogFile;

// Catalogue texts of the wrapped layout (messages 490 and 489), loaded at
// the first open of the process.
extern char continuedText[DLOG_MARK_SIZE];
extern char endOfDataText[DLOG_MARK_SIZE];

#endif
