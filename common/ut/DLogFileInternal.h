// Helpers shared by the DLogFile sources (internal to common/ut): opening
// without following symbolic links, the temporary file beside the log, the
// date test of an entry line, and the messages.
#ifndef COMMON_UT_DLOGFILEINTERNAL_H
#define COMMON_UT_DLOGFILEINTERNAL_H

#include <stdio.h>

#include <string>

#include "common/cu/cuDate.h"

enum { DLOG_PROGRESS_LINES = 25000 };  // lines between progress messages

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
