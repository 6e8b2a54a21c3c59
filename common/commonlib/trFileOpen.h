// Opening trace files safely: never through a symbolic link nor into a file
// with a second name, only a regular file (a FIFO or a device is refused at
// once, without waiting), created with mode 0640 whatever the umask,
// close-on-exec.
#ifndef COMMON_COMMONLIB_TRFILEOPEN_H
#define COMMON_COMMONLIB_TRFILEOPEN_H

enum { TR_FILE_MODE = 0640 };

/* open(name, flags | O_NOFOLLOW | O_CLOEXEC, create ? 0640 : 0) of a
 * regular file (psFileOpenRegular); -1 and errno on failure (ELOOP for a
 * symbolic link, EMLINK for a file with a second name, EINVAL for anything
 * but a regular file). */
int trOpenNoFollow(const char *name, int flags, int create);

/* The wrapped file (trWrap.cpp): 0, or -1 with nothing open. */
int trOpenWrapped(void);

#endif
