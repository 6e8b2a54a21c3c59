// psqeloErrorLog.cpp - the platform side of the error log: the locked
// append and the fixed-text writer.
#include "agents/oracle/unx/psqeloErrorLog.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include "agents/oracle/common/qeloCurTime.h"
#include "agents/oracle/common/qeloErrorLogPlace.h"
#include "agents/oracle/unx/psqeloInstallDirs.h"
#include "agents/oracle/unx/psqeloProcessId.h"
#include "common/unx/psFile.h"

namespace {

// Every error log is created readable and writable by its owner only,
// whatever the umask; an existing log keeps its own mode.
const mode_t kNewLogMode = 0600;

// Writes all parts in order with as few writes as the kernel allows (one
// for a line of ordinary length); a short write is continued, an error
// gives up.
bool writeAllV(int fd, struct iovec *parts, int count) {
    while (count > 0) {
        ssize_t n = writev(fd, parts, count);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        size_t done = static_cast<size_t>(n);
        while (count > 0 && done >= parts->iov_len) {
            done -= parts->iov_len;
            ++parts;
            --count;
        }
        if (count > 0) {
            parts->iov_base = static_cast<char *>(parts->iov_base) + done;
            parts->iov_len -= done;
        }
    }
    return true;
}

// A log of the super-user's that holds nothing yet (in practice one it has
// just made) in a directory of another user goes to that user, as the
// password file does: the channels run as the directory's owner and could
// not append to the super-user's private log. That owner could replace the
// file anyway. Allocates nothing, for the fixed-text writer.
void handToDirectoryOwner(int fd, const char *path, const struct stat &file) {
    if (geteuid() != 0 || file.st_uid != 0 || file.st_size != 0) return;
    char dir[PATH_MAX];
    const char *slash = strrchr(path, '/');
    size_t n = slash == nullptr ? 1 : slash == path ? 1 : static_cast<size_t>(slash - path);
    if (n >= sizeof dir) return;
    memcpy(dir, slash == nullptr ? "." : path, n);
    dir[n] = '\0';
    struct stat owner;
    if (stat(dir, &owner) == 0 && owner.st_uid != 0) (void)!fchown(fd, owner.st_uid, owner.st_gid);
}

// The log, created when missing. Its directory may belong to another user
// than the one who writes (a utility runs as the super-user), so the log is
// never a symbolic link or a file with a second name: such a name would aim
// the lines at another file.
int openLog(const char *path, int flags) {
    struct stat file;
    int fd = psFileOpenRegular(path, flags | O_CREAT, kNewLogMode, &file);
    if (fd < 0) return -1;
    handToDirectoryOwner(fd, path, file);
    return fd;
}

}  // namespace

bool psWriteError(const char *path, const char *text) {
    if (path == nullptr || *path == '\0' || text == nullptr) return false;
    int fd = openLog(path, O_RDWR);
    if (fd < 0) return false;
    // Whole file, from the start (the position after open) to the end and
    // beyond; waits for other writers.
    if (lockf(fd, F_LOCK, 0) != 0) {
        close(fd);
        return false;
    }
    lseek(fd, 0, SEEK_END);
    struct iovec whole = {const_cast<char *>(text), strlen(text)};
    bool written = writeAllV(fd, &whole, 1);
    lseek(fd, 0, SEEK_SET);  // unlock the same range that was locked
    lockf(fd, F_ULOCK, 0);
    close(fd);
    return written;
}

void psNonNlsErrorMsg(char *text) {
    // This writer reports running out of memory, so it allocates nothing.
    const char *dir = psqeloGetQeloDir();
    char path[PATH_MAX];
    int n = snprintf(path, sizeof path, "%s/%s", dir, QELO_ERRORLOG_NAME);
    bool inDir = access(dir, W_OK) == 0 && n > 0 && static_cast<size_t>(n) < sizeof path;
    int fd = inDir ? openLog(path, O_WRONLY | O_APPEND) : -1;
    const bool inPlace = fd >= 0;
    // A log that cannot take the line hands it to the working directory's.
    if (!inPlace) fd = openLog(QELO_ERRORLOG_NAME, O_WRONLY | O_APPEND);
    if (fd >= 0) {
        char when[64];
        qeloGetCurTime(when, sizeof when);
        char tid[48];
        snprintf(tid, sizeof tid, " TID<%u>  ==>  ", psqeloGetID());
        char newline[] = "\n";
        struct iovec parts[] = {{when, strlen(when)},
                                {tid, strlen(tid)},
                                {text, text ? strlen(text) : 0},
                                {newline, 1}};
        // One write per line, so concurrent appends never interleave inside it.
        (void)writeAllV(fd, parts, sizeof parts / sizeof parts[0]);
        close(fd);
    }
    qeloNoteErrorLogPlace(dir, inPlace   ? QELO_LOG_IN_PLACE
                               : fd >= 0 ? QELO_LOG_MOVED
                                         : QELO_LOG_LOST);
}
