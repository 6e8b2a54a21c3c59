// Rewriting a file safely: a new private file beside it (mkstemp, so its
// name cannot be guessed or planted), filled by the caller and renamed over
// the old file only when complete; and whole-line reading of any length.
#ifndef COMMON_UT_UTSIBLINGFILE_H
#define COMMON_UT_UTSIBLINGFILE_H

#include <stdio.h>

#include <string>

// The directory part of a path up to and including its last '/', or ""
// (also for a null path).
std::string utDirOf(const char *path);

// A new file in path's directory named <dir><stem>XXXXXX<suffix>, opened
// "w+" and unbuffered, its name into nameOut. When path names a regular
// file the new one takes its permission bits. Null with errno on failure.
FILE *utCreateSiblingFile(const char *path, const char *stem, const char *suffix,
                          std::string &nameOut);

// Renames the sibling over path: 0, or errno (the old file is untouched).
int utReplaceFile(const std::string &sibling, const char *path);

// One line of any length with its '\n' when it has one; false at the end.
bool utReadLine(FILE *stream, std::string &line);

#endif
