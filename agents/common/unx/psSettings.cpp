// Platform helpers of the server API layer (see psSettings.h).
#include "agents/common/unx/psSettings.h"

#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "agents/common/QELCTrace.h"
#include "common/cu/cuByteOrder.h"
#include "common/cu/cuNumber.h"
#include "common/thrd/psThread.h"
#include "qelo_build_config.h"

// Size of the local path buffers including the closing NUL, so the longest directory that fits has
// 1023 characters.
enum { DS_PATH_MAX = 1024 };

void psNlsGetReposName(char *out, const char * /*language*/) {
    // No size is passed, so the caller must provide room for at least nine bytes: eight characters
    // and the NUL.
    if (out) strcpy(out, "qelo.cat");
}

void psNlsGetDefaultReposName(char *out) {
    if (out) strcpy(out, "AMENG");
}

int psNlsIsValidReposName(const char * /*name*/) {
    return 1;
}
int psIsLangCfgOptDisplayed(void) {
    return 0;
}

int psGetEnvVariable(const char *name, char *out, short size) {
    if (!name || !*name || !out || size <= 0) return 0;
    const char *value = getenv(name);
    // Emptied before the checks, so an unset, empty or too long value leaves an empty string and
    // not old content. When the arguments themselves are refused, out is not touched.
    out[0] = '\0';
    if (!value || !*value) return 0;
    size_t len = strlen(value);
    // A value of exactly size characters is too long: the end must fit.
    if (len >= static_cast<size_t>(size)) return 0;
    memcpy(out, value, len + 1);
    return 1;
}

int psIsAbsolutePathName(const char *path) {
    return path && path[0] == '/';
}

int psOpen(const char *path, int mode) {
    // Mode 1 creates the file or cuts an existing one to zero length; with any other value the
    // file must already exist.
    int fd = mode == 1 ? open(path, O_RDWR | O_CREAT | O_TRUNC, 0644) : open(path, O_RDWR);
    if (fd == -1)
        QEL_TRACE(TR_PCM, "psOpen( %s) failed, %s\n", (path ? path : getNullString(path)),
                  strerror(errno));
    return fd;
}

int psRead(int fd, void *buf, unsigned length) {
    // Hands back the count of one read call, which may be less than length, and 0 at end of file.
    // A caller that needs all bytes has to loop.
    int rc = static_cast<int>(read(fd, buf, length));
    if (rc == -1) QEL_TRACE(TR_PCM, "psRead() failed, %s\n", strerror(errno));
    return rc;
}

int psWrite(int fd, const void *buf, unsigned length) {
    // A short write is returned as it is and is not continued here.
    int rc = static_cast<int>(write(fd, buf, length));
    if (rc == -1) QEL_TRACE(TR_PCM, "psWrite() failed, %s\n", strerror(errno));
    return rc;
}

int psClose(int fd) {
    int rc = close(fd);
    if (rc == -1) QEL_TRACE(TR_PCM, "psClose( %d) failed, %s\n", fd, strerror(errno));
    return rc;
}

int psPipe(int fds[2]) {
    int rc = pipe(fds);
    if (rc == -1) QEL_TRACE(TR_PCM, "psPipe(fds) failed, %s\n", strerror(errno));
    return rc;
}

void psSetTwo(unsigned char *buf, uint16_t value) {
    SetTwo(buf, value);
}
uint16_t psGetTwo(const unsigned char *buf) {
    return GetTwo(buf);
}
void psSetFour(unsigned char *buf, uint32_t value) {
    SetFour(buf, value);
}
uint32_t psGetFour(const unsigned char *buf) {
    return GetFour(buf);
}

namespace {

/* out = base [+ '/' when base lacks one] [+ leaf]; 1702 when it won't fit. */
int joinPath(char *out, int size, const char *base, bool slash, const char *leaf) {
    if (!out || size <= 0) return PS_RC_PATH_TOO_LONG;
    size_t len = strlen(base);
    // An empty base also gets the slash, so it becomes "/"; a base that already ends in one does
    // not get a second.
    bool addSlash = slash && (len == 0 || base[len - 1] != '/');
    size_t need = len + (addSlash ? 1 : 0) + (leaf ? strlen(leaf) : 0);
    // need leaves out the closing NUL, so equality is already too long. Base "/opt/q" with a slash
    // and "qelo.opt" needs 6 + 1 + 8 = 15 and fits only from size 16.
    if (need >= static_cast<size_t>(size)) {
        // Leaves an empty string instead of a cut path, which could name some other file.
        out[0] = '\0';
        return PS_RC_PATH_TOO_LONG;
    }
    memcpy(out, base, len);
    if (addSlash) out[len++] = '/';
    if (leaf)
        strcpy(out + len, leaf);
    else
        out[len] = '\0';
    return 0;
}

int traced(const char *fn, int rc) {
    // Returns the code it traces, so each path function can report and return in one statement.
    QEL_TRACE(TR_GENERAL, "%s() rc = %d\n", fn, rc);
    return rc;
}

}  // namespace

int psGetAgentDir(char *out, int size, int /*unused*/) {
    return traced("psGetAgentDir", joinPath(out, size, QELO_INSTALL_DIR, false, nullptr));
}

int psGetAgentConfig(char *out, int size) {
    return traced("psGetAgentConfig", joinPath(out, size, QELO_INSTALL_DIR, true, "qelo.opt"));
}

int psGetAgentLog(char *out, int size) {
    return traced("psGetAgentLog", joinPath(out, size, QELO_INSTALL_DIR, false, nullptr));
}

int psGetQARNAPIDir(char *out, int size) {
    const char *dir = getenv("ZPMI_DIR");
    // A directory from the environment gets a closing slash if it lacks one, while the built-in
    // default is copied just as it was configured.
    int rc = dir ? joinPath(out, size, dir, true, nullptr)
                 : joinPath(out, size, QELO_ZPMI_DIR_DEFAULT, false, nullptr);
    return traced("psGetQARNAPIDir", rc);
}

int psGetQARNAPILog(char *out, int size) {
    const char *dir = getenv("ZPMI_LOG");
    int rc = dir ? joinPath(out, size, dir, true, nullptr)
                 : joinPath(out, size, QELO_INSTALL_DIR, false, nullptr);
    return traced("psGetQARNAPILog", rc);
}

int psGetQARNAPIConfig(char *out, int size) {
    const char *cfg = getenv("ZPMI_CONFIG");
    // The variable names the options file itself and is taken unchanged; only the default is put
    // together from a directory and a file name.
    int rc = cfg ? joinPath(out, size, cfg, false, nullptr)
                 : joinPath(out, size, QELO_INSTALL_DIR, true, "zpm.opt");
    return traced("psGetQARNAPIConfig", rc);
}

// Creates the directories that lead to path, not its last part. For "/a/b/c.txt" it makes "/a" and
// then "/a/b"; "/a/b/" gives the same two, and "/a" gives none. Directories made before a failure
// stay.
int psCreateDirectory(const char *path) {
    if (!path || path[0] != '/') {
        QEL_TRACE(TR_FILEOPS, "Invalid full path name: %s\n", (path ? path : getNullString(path)));
        return PS_RC_INVALID_PATH;
    }
    // Cannot be null, because the path was just found to start with a slash.
    const char *last = strrchr(path, '/');
    size_t dirLen = static_cast<size_t>(last - path);
    if (dirLen >= DS_PATH_MAX) {
        QEL_TRACE(TR_FILEOPS, "The directory path: %s is too long.\n   DS_PATH_MAX=%d\n", path,
                  DS_PATH_MAX);
        return PS_RC_DIR_TOO_LONG;
    }
    char part[DS_PATH_MAX];
    // Starts behind the leading slash, so the root is not checked, and goes up to and including
    // the last slash. Parents come before their children, as mkdir creates one level only.
    for (size_t i = 1; i <= dirLen; ++i) {
        if (path[i] != '/') continue;
        memcpy(part, path, i);
        part[i] = '\0';
        struct stat st;
        if (stat(part, &st) != 0) {
            // Only a missing entry may be created; any other error, such as no permission to
            // search a parent, ends the run.
            if (errno != ENOENT) {
                QEL_TRACE(TR_FILEOPS,
                          "Unable to check the directory: %s\n   errno=%d from stat()\n", part,
                          errno);
                return PS_RC_CHECK_FAILED;
            }
            QEL_TRACE(TR_FILEOPS, "Creating directory: %s\n", part);
            if (mkdir(part, 0775) != 0) {
                QEL_TRACE(TR_FILEOPS,
                          "Could not create the directory: %s\n   errno=%d from mkdir()\n", part,
                          errno);
                return PS_RC_MKDIR_FAILED;
            }
        } else if (!S_ISDIR(st.st_mode)) {
            QEL_TRACE(TR_FILEOPS, "The file: %s already exists but is not a directory.\n", part);
            return PS_RC_MKDIR_FAILED;
        }
    }
    return 0;
}

int psGetDiskSpaceInfo(const char *path, uint64_t &freeBytes, uint64_t &totalBytes) {
    freeBytes = totalBytes = 0;
    const char *last = path ? strrchr(path, '/') : nullptr;
    if (!last) return PS_RC_CHECK_FAILED;
    // Keeps the slash, so "/file" is looked up as "/" and not as an empty name. The file itself
    // need not exist, but its directory must.
    size_t dirLen = static_cast<size_t>(last - path) + 1;
    if (dirLen >= DS_PATH_MAX) return PS_RC_CHECK_FAILED;
    char dir[DS_PATH_MAX];
    memcpy(dir, path, dirLen);
    dir[dirLen] = '\0';
    struct statvfs vfs;
    if (statvfs(dir, &vfs) != 0) return PS_RC_DISK_INFO;
    int16_t overflow = 0;
    // Both counts are in units of f_frsize, and f_bavail is the space open to ordinary users,
    // without the blocks kept for the super-user. 1000 blocks of 4096 bytes are 4096000 bytes.
    freeBytes = Mul64(vfs.f_bavail, vfs.f_frsize, &overflow);
    totalBytes = Mul64(vfs.f_blocks, vfs.f_frsize, &overflow);
    return 0;
}

int psGetFreeDiskBytes(const char *path, uint64_t &freeBytes) {
    uint64_t total;
    return psGetDiskSpaceInfo(path, freeBytes, total);
}

int psGetDiskSize(const char *path, uint64_t &totalBytes) {
    uint64_t freeBytes;
    return psGetDiskSpaceInfo(path, freeBytes, totalBytes);
}

int psIsAFile(const char *path, int &isFile) {
    isFile = 0;
    struct stat st;
    if (path && stat(path, &st) == 0) {
        // stat follows symbolic links, so a link to a regular file counts as a file, while a
        // directory or a device gives 0.
        isFile = S_ISREG(st.st_mode) ? 1 : 0;
        return 0;
    }
    // A missing path is a valid answer: the result is 0 and isFile stays 0. Callers must look at
    // both values to tell it from a failed check.
    if (path && errno == ENOENT) return 0;
    QEL_TRACE(TR_FILEOPS, "Unable to check the path: %s\n   errno=%d from stat()\n",
              (path ? path : getNullString(path)), errno);
    return PS_RC_CHECK_FAILED;
}

int psThreadSetAttr(ThreadCreate *request) {
    if (!request || !request->attr) return EINVAL;
    int rc = pthread_attr_init(request->attr);
    // A joinable thread keeps its resources until it is joined or detached, so whoever starts it
    // with these attributes has to do one of the two.
    if (rc == 0) rc = pthread_attr_setdetachstate(request->attr, PTHREAD_CREATE_JOINABLE);
    if (rc != 0) QEL_TRACE(TR_THREAD, "psThreadSetAttr() rc = %d\n", rc);
    return rc;
}
