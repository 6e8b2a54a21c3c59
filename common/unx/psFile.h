// POSIX file layer: descriptors, directories, links, temporary names and
// record locks. System-library failures come back as the system's return
// codes through TransErrno (psErrno.h); tracing under TR_FILEOPS.
#ifndef COMMON_UNX_PSFILE_H
#define COMMON_UNX_PSFILE_H

#include <stddef.h>
#include <stdint.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <wchar.h>

enum {
    PS_RC_NOT_FOUND = 104, /* psIsFileSymLink: missing, no link, no access */
    PS_RC_NOT_SUPPORTED = 906,
    PS_RC_NOT_IMPLEMENTED = 4321,
    PS_LINK_TARGET_SIZE = 1025, /* psIsFileSymLink target buffer */
    PS_PATH_SIZE = 1280         /* default output of psBuildCurrentPath */
};

/* open(name, accessFlags | creationFlags, mode): the descriptor or -1.
 * The unsigned arguments and the last pointer are not used. */
int psFileOpen(const char *name, int accessFlags, unsigned, int creationFlags, unsigned, int mode,
               int *);
void psFileClose(int fd);

/* Opens name only when it is a regular file, and never waits on the way: a
 * FIFO without a partner or a device is refused at once instead of blocking
 * or streaming for ever. open(name, flags | O_NONBLOCK | O_CLOEXEC, mode),
 * then fstat; the descriptor is back in blocking mode when it is returned.
 * -1 when the open fails (errno set), PS_OPEN_NOT_REGULAR when the file is
 * anything but a regular file (nothing left open). *st (may be null)
 * receives the opened file's status.
 *
 * An open that may write (write access, O_CREAT, O_TRUNC or O_APPEND) can
 * never be aimed at another file by whoever may write the directory:
 *  - a symbolic link is never followed (-1, ELOOP);
 *  - a file with a second name (a hard link) is refused (-1, EMLINK);
 *  - O_TRUNC cuts the file only once it passed these checks;
 *  - a file that this call creates gets exactly mode, whatever the umask;
 *    an existing file keeps its own.
 * Reading follows links as open does. */
enum { PS_OPEN_NOT_REGULAR = -2 };
int psFileOpenRegular(const char *name, int flags, mode_t mode, struct stat *st);
/* Byte count; on failure 0 and *rc from TransErrno("read"/"write"). */
long psFileRead(int fd, void *buf, size_t length, int *rc);
long psFileWrite(int fd, const void *buf, size_t length, int *rc);

int psFileGetFileSize(const char *name, uint64_t *size, int); /* 0 or -1 */
int psFileRemove(const char *name, uint64_t * = nullptr);     /* 0 or TransErrno */
int psFileRemoveDir(const char *name);                        /* rmdir; 0 for null or empty */
int psFileRemoveDirEx(const char *name);                      /* removes a whole tree */
int psFileCreateDir(const char *name, void * = nullptr);      /* existing is success */
/* Creates every directory before the last "/"; 1 on success, 0 on failure. */
int psMakePath(const char *path);
int psFileExists(const char *name); /* 1 when access() finds it */
int psFileExists(const wchar_t *name);

/* A bare name (no "/") becomes $PWD (else the working directory, else ".")
 * "/" name-without-leading-blanks; a name with "/" leaves output unchanged.
 * 0, or -1 (output unchanged) when the path does not fit outputSize. */
int psBuildCurrentPath(char *output, const char *name, size_t outputSize = PS_PATH_SIZE);

/* 0 when name is a symbolic link (target, PS_LINK_TARGET_SIZE bytes, may be
 * null); PS_RC_NOT_FOUND when missing, no link or not accessible. */
int psIsFileSymLink(const char *name, char *target);
int psDeleteSymLink(const char *name);

/* A unique temporary name into buf (L_tmpnam bytes); 0 or -1. */
int psFileTempName(char *buf);
int psFileTempNameEx(char *buf);
int psGetAccessibleTempName(char *buf);

/* fcntl with the lock record; psFileLockTest: 0 when free, the holder's
 * process id, or -1. */
int psFileLock(int fd, int command, short lockType, off_t start, short whence, off_t length);
int psFileLockTest(int fd, short lockType, off_t start, short whence, off_t length);

int sourceCmp(const char *a, const char *b); /* 0 when equal, else 2 */

/* Not supported on this platform: fixed results. */
int psFileCaseDirectory(const char *name);                               /* 906 */
int psFileRemoveEx(const char *name);                                    /* 906 */
int psFileRenameEx(const char *oldName, const char *newName);            /* 906 */
int psFileGetDirSize(const char *name, uint64_t *size, uint64_t *count); /* 4321 */
int psFileEnumEntriesWithCallback(const char *dir, int (*cb)(const char *, void *),
                                  void *arg);                           /* 4321 */
int psCreateFileMap(int fd, uint64_t size);                             /* -1 */
void *psFileMap(int map, uint64_t offset, size_t length);               /* null */
void *psFileMapEx(int map, uint64_t offset, size_t length, int access); /* null */
void *psFileMapView(int map, uint64_t offset, size_t length);           /* null */
void psFileUnmap(void *view, size_t length);
int psFileGetTime(const char *name, time_t *t);             /* 0 */
int psFileSetTime(const char *name, time_t t);              /* 0 */
int psFileRename(const char *oldName, const char *newName); /* 0 */
int psFileSeek(int fd, long offset, int whence);            /* 0 */
int psFileSeek64(int fd, int64_t offset, int whence);       /* 0 */
int psGetAllocationGranularity();                           /* 0 */
int psIsHardLink(const char *name);                         /* 0 */

#endif
