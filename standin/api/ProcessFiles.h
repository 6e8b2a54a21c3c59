// ProcessFiles.h - what the stand-in needs of the system to settle the files
// a process leaves beside the ones it keeps (data files of the store, pending
// password files): a name on disk, and whether the process a file is named
// after may still run.
#ifndef STANDIN_API_PROCESSFILES_H
#define STANDIN_API_PROCESSFILES_H

#include <string>

namespace vrx {

// fsync of the directory, so that a name made, renamed or removed in it
// reaches the disk; false when the directory cannot be opened or synced.
bool syncDirectory(const std::string &dir);

// False only when no process of that id exists (a process of another user
// counts as alive).
bool processAlive(long pid);

// The positive process id that text begins with, followed by '-'; -1 for
// any other text.
long pidBeforeDash(const char *text);

}  // namespace vrx

#endif
