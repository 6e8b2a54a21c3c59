// POSIX file layer.
#include "common/unx/psFile.h"

#include <ctype.h>
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "common/commonlib/trace.h"
#include "common/unx/psErrno.h"

// The do/while (0) makes the macro a single statement, so it can be the body of an unbraced if, as
// in psDeleteSymLink. The arguments are evaluated only while the flag is on, so they must not
// carry side effects that the code relies on.
#define PS_TRACE(flag, ...)                                              \
    do {                                                                 \
        if (flag) trPrintf(trBaseName(__FILE__), __LINE__, __VA_ARGS__); \
    } while (0)

namespace {

const size_t kCwdSize = 1024;
// One byte less than the buffer, 1024 of 1025, because readlink writes no NUL and psIsFileSymLink
// adds its own.
const size_t kLinkTargetMax = PS_LINK_TARGET_SIZE - 1;

// False for a null name, a character the current locale cannot convert, or a result that does not
// fit. wcstombs returns the length without the NUL, so n == size means that the buffer filled up
// before the terminator was written.
bool narrowName(const wchar_t *name, char *out, size_t size) {
    if (name == nullptr) return false;
    size_t n = wcstombs(out, name, size);
    return n != (size_t)-1 && n < size;
}

// Zeroing the whole record first leaves l_pid and any padding defined. A length of 0 reaches from
// start to the end of the file, however far it grows.
struct flock lockRange(short lockType, off_t start, short whence, off_t length) {
    struct flock fl;
    memset(&fl, 0, sizeof fl);
    fl.l_type = lockType;
    fl.l_whence = whence;
    fl.l_start = start;
    fl.l_len = length;
    return fl;
}

// O_RDONLY is not a bit of its own, so the access mode has to be masked out and compared. O_RDONLY
// | O_CREAT counts as writing too, since it can leave a new file behind.
bool opensForWriting(int flags) {
    return (flags & O_ACCMODE) != O_RDONLY || (flags & (O_CREAT | O_TRUNC | O_APPEND)) != 0;
}

// open without O_TRUNC; *created tells whether this call made the file,
// which needs O_EXCL to know.
int openTelling(const char *name, int flags, mode_t mode, bool *created) {
    *created = false;
    // Truncation is held back so that an existing file keeps its content until psFileOpenRegular
    // has examined it. The caller's own flags still hold O_TRUNC, as they were passed by value.
    flags &= ~O_TRUNC;
    if ((flags & O_CREAT) == 0) return open(name, flags);
    // A caller that asked for O_EXCL wants an existing file to be an error, so there is no second
    // open here.
    if ((flags & O_EXCL) != 0) {
        int fd = open(name, flags, mode);
        *created = fd >= 0;
        return fd;
    }
    // Another process may remove the file between the two opens; a few
    // rounds settle that.
    for (int round = 0; round < 8; ++round) {
        // O_EXCL makes success prove that the file is new. It also fails with EEXIST on a symbolic
        // link, dangling or not; the second open then meets the link and, with the O_NOFOLLOW
        // added for writers, ends in ELOOP.
        int fd = open(name, flags | O_EXCL, mode);
        if (fd >= 0) {
            *created = true;
            return fd;
        }
        if (errno != EEXIST) return -1;
        fd = open(name, flags & ~O_CREAT);
        // Only ENOENT starts another round: the name existed for the first open and was gone for
        // the second. Other errors go back to the caller with errno intact.
        if (fd >= 0 || errno != ENOENT) return fd;
    }
    // Reached after eight lost rounds, with errno still ENOENT from the last open.
    return -1;
}

// The error is passed by value, and so read before close can overwrite errno. Returning -1 lets
// callers clean up and fail in one statement.
int closeFailing(int fd, int err) {
    close(fd);
    errno = err;
    return -1;
}

}  // namespace

int psFileOpen(const char *name, int accessFlags, unsigned, int creationFlags, unsigned, int mode,
               int *) {
    int oflag = accessFlags | creationFlags;
    int fd = name ? open(name, oflag, (mode_t)mode) : -1;
    if (fd < 0) {
        // errno means nothing when open was not called, so a null name gets EINVAL.
        int err = name ? errno : EINVAL;
        PS_TRACE(TR_FILEOPS,
                 "psFileOpen(): failed to open file '%s' with oflag=%d mode=%d; errno=%d (%s)\n",
                 name ? name : "", oflag, mode, err, strerror(err));
        // Set again because tracing may have changed errno since the open.
        errno = err;
        return -1;
    }
    PS_TRACE(TR_FILEOPS, "psFileOpen(): obtained hande %d for file '%s' with oflag=%d mode=%d\n",
             fd, name, oflag, mode);
    return fd;
}

void psFileClose(int fd) {
    PS_TRACE(TR_FILEOPS, "psFileClose(): closing file handle %d\n", fd);
    close(fd);
}

int psFileOpenRegular(const char *name, int flags, mode_t mode, struct stat *st) {
    if (name == nullptr) {
        errno = EINVAL;
        return -1;
    }
    // Taken from the caller's flags before any are added; it decides both the link refusal here
    // and the link count check below.
    const bool writing = opensForWriting(flags);
    if (writing) flags |= O_NOFOLLOW;
    bool created = false;
    // O_NONBLOCK keeps the open from waiting for the other end of a FIFO. It is only needed until
    // the type is known and is cleared at the end.
    int fd = openTelling(name, flags | O_NONBLOCK | O_CLOEXEC, mode, &created);
    if (fd < 0) return -1;
    if (created) (void)fchmod(fd, mode & 07777);  // else the umask would decide
    struct stat local;
    struct stat &s = st ? *st : local;
    // The checks use the descriptor, not the name, so they describe the file actually opened even
    // if the name is pointed elsewhere meanwhile.
    if (fstat(fd, &s) != 0) return closeFailing(fd, errno);
    if (!S_ISREG(s.st_mode)) {
        close(fd);
        return PS_OPEN_NOT_REGULAR;
    }
    // Must come before the truncation, or a file shared under a second name would lose its content
    // before being refused.
    if (writing && s.st_nlink > 1) return closeFailing(fd, EMLINK);
    // The delayed O_TRUNC. A file created by this call is already empty, and the size in the
    // status is corrected by hand because fstat ran before the cut.
    if ((flags & O_TRUNC) != 0 && !created) {
        if (ftruncate(fd, 0) != 0) return closeFailing(fd, errno);
        s.st_size = 0;
    }
    // The flags are read first so that clearing O_NONBLOCK leaves others, such as O_APPEND, in
    // force.
    int fl = fcntl(fd, F_GETFL);
    if (fl == -1 || fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) == -1) return closeFailing(fd, errno);
    return fd;
}

// End of file and failure both return 0; only *rc separates them, being 0 at end of file. One read
// is made, so fewer bytes than asked for can come back.
long psFileRead(int fd, void *buf, size_t length, int *rc) {
    ssize_t n = read(fd, buf, length);
    if (n < 0) {
        int err = errno;
        PS_TRACE(TR_FILEOPS, "psFileRead(): read %d btes of data on handle %d; errno=%d (%s)\n",
                 (int)n, fd, err, strerror(err));
        if (rc) *rc = TransErrno(err, "read");
        return 0;
    }
    PS_TRACE(TR_FILEOPS, "psFileRead(): read %d bytes of data on handle %d\n", (int)n, fd);
    if (rc) *rc = 0;
    return (long)n;
}

long psFileWrite(int fd, const void *buf, size_t length, int *rc) {
    // Handled up front because a write that returns 0 is reported below as EIO, which would turn
    // an empty request into an error.
    if (length == 0) {
        if (rc) *rc = 0;
        return 0;
    }
    ssize_t n = write(fd, buf, length);
    if (n < 1) {
        int err = n == 0 ? EIO : errno;
        PS_TRACE(TR_FILEOPS, "psFileWrite(): wrote %d btes of data on handle %d; errno=%d (%s)\n",
                 (int)n, fd, err, strerror(err));
        if (rc) *rc = TransErrno(err, "write");
        return 0;
    }
    PS_TRACE(TR_FILEOPS, "psFileWrite(): wrote %d bytes of data on handle %d\n", (int)n, fd);
    if (rc) *rc = 0;
    // May be less than length; writing the rest is left to the caller.
    return (long)n;
}

int psFileGetFileSize(const char *name, uint64_t *size, int) {
    struct stat st;
    if (name == nullptr || stat(name, &st) != 0) {
        int err = name ? errno : EINVAL;
        PS_TRACE(TR_FILEOPS,
                 "psFileGetFileSize(): Could not get information for file %s, errno(%d) %s\n",
                 name ? name : "", err, strerror(err));
        return -1;
    }
    if (size) *size = (uint64_t)st.st_size;
    return 0;
}

int psFileRemove(const char *name, uint64_t *) {
    if (name == nullptr) return TransErrno(EINVAL, "unlink");
    if (unlink(name) != 0) {
        int err = errno;
        PS_TRACE(TR_FILEOPS, "psFileRemove(): Failed to delete file <%s>, error=<%d>\n", name, err);
        return TransErrno(err, "unlink");
    }
    return 0;
}

int psFileRemoveDir(const char *name) {
    if (name == nullptr || *name == '\0') return 0;
    if (rmdir(name) != 0) return TransErrno(errno, "rmdir");
    return 0;
}

// Depth first: entries go before their directory, since rmdir takes only an empty one. A directory
// that cannot be opened, such as a missing one, gives 0.
int psFileRemoveDirEx(const char *name) {
    if (name == nullptr || *name == '\0') return 0;
    DIR *dir = opendir(name);
    if (dir == nullptr) return 0;

    int rc = 0;
    while (struct dirent *e = readdir(dir)) {
        if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
        std::string path = std::string(name) + "/" + e->d_name;
        struct stat st;
        /* lstat: a link to a directory is removed, never followed */
        if (lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            rc = psFileRemoveDirEx(path.c_str());
        } else {
            rc = psFileRemove(path.c_str());
        }
        // The first failure ends the walk at every level of the recursion, leaving the remaining
        // entries and the parent directories in place.
        if (rc != 0) break;
    }
    closedir(dir);
    if (rc != 0) return rc;

    if (rmdir(name) != 0) {
        rc = TransErrno(errno, "rmdir");
        PS_TRACE(TR_ERROR, "psFileRemoveDir: error %d\n", rc);
    }
    return rc;
}

int psFileCreateDir(const char *name, void *) {
    PS_TRACE(TR_ENTER, "psFileCreateDir(%s): Entry.\n", name ? name : "");
    if (name == nullptr || *name == '\0') return TransErrno(ENOENT, "psFileCreateDir:mkdir");
    int rc = mkdir(name, 0777);
    if (rc == 0) {
        PS_TRACE(TR_EXIT, "psFileCreateDir, mkdir rc = %d, errno = %d.\n", rc, 0);
        return 0;
    }
    int err = errno;
    struct stat st;
    // stat follows links, so a link to a directory also counts as existing. A plain file of that
    // name does not, and the saved EEXIST is translated.
    if (err == EEXIST && stat(name, &st) == 0 && S_ISDIR(st.st_mode)) {
        PS_TRACE(TR_EXIT, "psFileCreateDir, Directory exists\n");
        return 0;
    }
    PS_TRACE(TR_EXIT, "psFileCreateDir, mkdir rc = %d, errno = %d.\n", rc, err);
    return TransErrno(err, "psFileCreateDir:mkdir");
}

int psMakePath(const char *path) {
    if (path == nullptr) return 0;
    std::string p(path);
    // Starting at 1 skips the root slash. For "/a/b/c.txt" the prefixes are "/a" and "/a/b"; the
    // part after the last slash is never created, so a directory path needs a trailing slash to be
    // made in full.
    for (size_t i = 1; i < p.size(); ++i) {
        if (p[i] != '/') continue;
        std::string prefix = p.substr(0, i);
        if (mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST) {
            PS_TRACE(TR_VMGEN, "vmMakePath: mkdir failed for %s because %s\n", prefix.c_str(),
                     strerror(errno));
            return 0;
        }
    }
    return 1;
}

int psFileExists(const char *name) {
    if (name == nullptr || *name == '\0') return 0;
    return access(name, F_OK) == 0 ? 1 : 0;
}

int psFileExists(const wchar_t *name) {
    char n[PS_LINK_TARGET_SIZE];
    if (!narrowName(name, n, sizeof n)) return 0;
    return psFileExists(n);
}

int psBuildCurrentPath(char *output, const char *name, size_t outputSize) {
    if (output == nullptr || name == nullptr) return -1;
    if (strchr(name, '/')) return 0;

    std::string dir;
    const char *pwd = getenv("PWD");
    char cwd[kCwdSize];
    if (pwd && *pwd)
        dir = pwd;
    else if (getcwd(cwd, sizeof cwd))
        dir = cwd;
    else
        dir = ".";

    while (isspace((unsigned char)*name)) ++name;
    // With PWD "/home/u" and name "  a.txt" this gives "/home/u/a.txt", 13 characters, so
    // outputSize must be at least 14.
    std::string full = dir + "/" + name;
    if (full.size() + 1 > outputSize) return -1;
    memcpy(output, full.c_str(), full.size() + 1);
    return 0;
}

int psIsFileSymLink(const char *name, char *target) {
    if (name == nullptr) return PS_RC_NOT_FOUND;
    char buf[PS_LINK_TARGET_SIZE];
    ssize_t n = readlink(name, buf, kLinkTargetMax);
    if (n < 0) {
        int err = errno;
        // EINVAL is what readlink reports for a name that exists but is no link.
        if (err == ENOENT || err == EINVAL || err == EACCES || err == ENOTDIR)
            return PS_RC_NOT_FOUND;
        PS_TRACE(TR_GENERAL || TR_FILEOPS,
                 "psIsFileSymLink: Error reading symbolic link%s, errno = %d\n", name, err);
        return TransErrno(err, "readlink");
    }
    buf[n] = '\0';
    if (target) memcpy(target, buf, (size_t)n + 1);
    return 0;
}

int psDeleteSymLink(const char *name) {
    if (name == nullptr) return TransErrno(ENOENT, "unlink");
    if (unlink(name) != 0) {
        int err = errno;
        // A missing link is not traced, but its translated code is still returned.
        if (err != ENOENT)
            PS_TRACE(TR_FILEOPS, "psDeleteSymLink: Error deleting symbolic link %s, errno = %d\n",
                     name, err);
        return TransErrno(err, "unlink");
    }
    return 0;
}

int psFileTempName(char *buf) {
    if (buf == nullptr) return -1;
    /* A unique name the way tmpnam gives one, without tmpnam itself. */
    char tmpl[] = P_tmpdir "/fileXXXXXX";
    // sizeof counts the NUL, so the memcpy below stays inside a caller's buffer of L_tmpnam bytes.
    static_assert(sizeof tmpl <= L_tmpnam, "temporary name fits L_tmpnam");
    int fd = mkstemp(tmpl);
    if (fd < 0) return -1;
    close(fd);
    unlink(tmpl);
    memcpy(buf, tmpl, sizeof tmpl);
    return 0;
}

int psFileTempNameEx(char *buf) {
    return psFileTempName(buf);
}
int psGetAccessibleTempName(char *buf) {
    return psFileTempName(buf);
}

// The command decides the behaviour: F_SETLK fails at once on a conflict, F_SETLKW waits. The
// result is fcntl's own, with errno, not a translated code.
int psFileLock(int fd, int command, short lockType, off_t start, short whence, off_t length) {
    struct flock fl = lockRange(lockType, start, whence, length);
    return fcntl(fd, command, &fl);
}

int psFileLockTest(int fd, short lockType, off_t start, short whence, off_t length) {
    struct flock fl = lockRange(lockType, start, whence, length);
    if (fcntl(fd, F_GETLK, &fl) != 0) return -1;
    // F_GETLK overwrites the record with a conflicting lock, or sets only its type to F_UNLCK when
    // there is none. If process 4242 holds the range, the result is 4242. Record locks of the
    // calling process itself never conflict, so they show as free.
    return fl.l_type == F_UNLCK ? 0 : (int)fl.l_pid;
}

int sourceCmp(const char *a, const char *b) {
    // Two null names are equal; one null name differs from any string.
    if (a == nullptr || b == nullptr) return a == b ? 0 : 2;
    return strcmp(a, b) == 0 ? 0 : 2;
}

/* ---- not supported on this platform ---- */

int psFileCaseDirectory(const char *) {
    return PS_RC_NOT_SUPPORTED;
}
int psFileRemoveEx(const char *) {
    return PS_RC_NOT_SUPPORTED;
}
int psFileRenameEx(const char *, const char *) {
    return PS_RC_NOT_SUPPORTED;
}

// Both outputs are zeroed even though the call fails, so a caller never reads them uninitialised.
int psFileGetDirSize(const char *, uint64_t *size, uint64_t *count) {
    if (size) *size = 0;
    if (count) *count = 0;
    PS_TRACE(TR_FILEOPS, "psFileGetDirSize(): function not implemented on platform\n");
    return PS_RC_NOT_IMPLEMENTED;
}

int psFileEnumEntriesWithCallback(const char *, int (*)(const char *, void *), void *) {
    return PS_RC_NOT_IMPLEMENTED;
}

// The mapping functions return their failure values, -1 here and null below, so a caller that
// tests the result sees that no mapping exists.
int psCreateFileMap(int, uint64_t) {
    return -1;
}
void *psFileMap(int, uint64_t, size_t) {
    return nullptr;
}
void *psFileMapEx(int, uint64_t, size_t, int) {
    return nullptr;
}
void *psFileMapView(int, uint64_t, size_t) {
    return nullptr;
}
void psFileUnmap(void *, size_t) {}
// Returns 0 without writing the time, so the caller's variable keeps its earlier value.
int psFileGetTime(const char *, time_t *) {
    return 0;
}
int psFileSetTime(const char *, time_t) {
    return 0;
}
int psFileRename(const char *, const char *) {
    return 0;
}
int psFileSeek(int, long, int) {
    return 0;
}
int psFileSeek64(int, int64_t, int) {
    return 0;
}
int psGetAllocationGranularity() {
    return 0;
}
int psIsHardLink(const char *) {
    return 0;
}
