// BlockIo.h - whole blocks between files and buffers with plain read and
// write calls, for the drivers that play the database's part.
#ifndef TOOLS_SBTDRIVE_BLOCKIO_H
#define TOOLS_SBTDRIVE_BLOCKIO_H

#include <stddef.h>
#include <sys/types.h>

// Reads up to n bytes; fewer only at the end of the file. -1 on an error.
ssize_t readUpTo(int fd, char *buf, size_t n);

// Writes all n bytes; false on an error.
bool writeAll(int fd, const char *p, size_t n);

#endif
