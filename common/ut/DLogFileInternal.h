// Helpers shared by the DLogFile sources (internal to common/ut): opening
// without following symbolic links, the temporary file beside the log, the
// date test of an entry line, and the messages.
#ifndef COMMON_UT_DLOGFILEINTERNAL_H
#define COMMON_UT_DLOGFILEINTERNAL_H

#include <stdio.h>

#include <string>

#include "common/cu/cuDate.h"

enum {
    DLOG_MSG_LINK_FOUND = 487,    // log file is a symbolic link (name)
    DLOG_MSG_OPEN_FAILED = 488,   // cannot open (name, errno, text)
    DLOG_MSG_END_OF_DATA = 489,   // end-of-data mark
    DLOG_MSG_CONTINUED = 490,     // continued mark
    DLOG_MSG_WRITE_FAILED = 495,  // write failure (name, errno, text)
    DLOG_MSG_SAVED = 496,         // existing log saved (name)
    DLOG_MSG_UNWRAPPED = 497,     // wrapped log unwrapped (name)
    DLOG_MSG_PROGRESS = 498,      // lines copied so far (count, count)
    DLOG_MSG_PRUNE_OPEN = 521,    // pruning: save or temporary file cannot be opened
    DLOG_MSG_LINK_REMOVED = 384,  // link (path, target) removed
    DLOG_MSG_LINK_KEPT = 385,     // link (path) not removed
    DLOG_PROGRESS_LINES = 25000
};

// fopen modes "r", "r+", "a", "w+" (a 'b' is ignored) on a descriptor opened
// with O_NOFOLLOW: a symbolic link is never followed. New files get 0644
// less the umask. Null with errno set on failure.
FILE *dlogOpen(const char *name, const char *mode);

// A new file beside the log named <dir>zpmprune<pid>XXXXXX.log
// (utCreateSiblingFile).
FILE *dlogCreateTemp(const char *logName, std::string &nameOut);

// True when the line has at least 10 characters and those parse as a date
// in the current date format; the date into *date (may be null).
bool dlogLineDate(const std::string &line, nfDate *date);

// Issues catalogue message msgNum with a file name, errno and its text.
void dlogErrnoMessage(int msgNum, const char *name, int err);

#endif
