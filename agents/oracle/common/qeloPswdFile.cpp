// The node's password file: location, writer and reader.
//
// The writer never leaves a half-written file: it writes a temporary file in
// the same directory and renames it over the old one only when every byte
// is down. The reader follows a link, but accepts only a regular file that
// no one but its owner may write, and only records the writer produces; a
// password never exceeds 64 characters on either side. Clear password bytes
// are wiped after use.
#include "agents/oracle/common/qeloPswdFile.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "agents/common/DZpmApiDL.h"
#include "agents/common/DZpmApiStatus.h"
#include "agents/common/QELCTrace.h"
#include "agents/oracle/common/orcObj.h"
#include "agents/oracle/common/qeloErrorLog.h"
#include "agents/oracle/common/qeloOptions.h"
#include "agents/oracle/unx/psqeloConfigFile.h"
#include "common/ut/utSecret.h"
#include "qeloMessages.h"

namespace {

const char kHeader[] = "Velmorantiquabrestolind - Password file";
const size_t kHeaderLen = sizeof kHeader - 1;
const size_t kRecLen = 9;
const size_t kMaxRecs = qeloPswdMax / 8;
static_assert(sizeof kHeader - 1 == 39, "the header is 39 bytes");

void apiEncrypt(unsigned int *key, const unsigned char *in, unsigned char *out) {
    gZpmApiObjP->dzpmEncryptEx(ZpmApiStatusObjP, key, (unsigned char *)in, out);
}
void apiDecrypt(unsigned int *key, const unsigned char *in, unsigned char *out) {
    gZpmApiObjP->dzpmDecryptEx(ZpmApiStatusObjP, key, (unsigned char *)in, out);
}

qeloPswdCipher_t gCipher = {apiEncrypt, apiDecrypt};

bool writeAll(int fd, const void *buf, size_t len) {
    const char *p = static_cast<const char *>(buf);
    while (len > 0) {
        ssize_t n = write(fd, p, len);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        len -= (size_t)n;
    }
    return true;
}

// Reads until the end of fd or until size bytes are in buf: the count, or
// -1 when a read fails.
ssize_t readAtMost(int fd, unsigned char *buf, size_t size) {
    size_t got = 0;
    while (got < size) {
        ssize_t n = read(fd, buf + got, size - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        got += (size_t)n;
    }
    return (ssize_t)got;
}

}  // namespace

void qeloPswdSetCipher(const qeloPswdCipher_t *cipher) {
    gCipher = cipher ? *cipher : qeloPswdCipher_t{apiEncrypt, apiDecrypt};
}

bool psqeloHasNodeName(const orcObj_t *ctx) {
    return ORC_OPT(ctx, OPT_QELO_NODE)[0] != '\0';
}

void psqeloGetFileName(char *dir, char *path, const orcObj_t *ctx) {
    const char *d = ORC_OPT(ctx, OPT_QELO_PSWDPATH);
    if (!d[0]) d = ORC_OPT(ctx, OPT_ZPMI_ORC_DIR);
    if (!d[0]) d = psqeloGetQeloDir();
    snprintf(dir, 1025, "%s", d);
    size_t len = strlen(dir);
    const char *sep = (len > 0 && dir[len - 1] == '/') ? "" : "/";
    int n = snprintf(path, 1025, "%s%sQELO.%s", dir, sep, ORC_OPT(ctx, OPT_QELO_NODE));
    // Without a node, or not fitting, the path would name another file:
    // leave none.
    if (!psqeloHasNodeName(ctx) || n < 0 || n >= 1025) path[0] = '\0';
}

void psqeloSetKey(unsigned int *key, const orcObj_t *ctx) {
    memset(key, 0, qeloPswdKeyWords * sizeof(unsigned int));
    gZpmApiObjP->dzpmCreateDesKeyEx(ZpmApiStatusObjP, key, (char *)ORC_OPT(ctx, OPT_QELO_NODE));
}

short psqeloWritePswdToFile(const char *dir, const char *path, const char *pswd,
                            unsigned int *key) {
    if (!pswd || !path || !path[0] || strnlen(pswd, qeloPswdBuf) > qeloPswdMax) return -1;

    char d[1025];
    snprintf(d, sizeof d, "%s", dir ? dir : "");
    for (size_t len = strlen(d); len > 0 && d[len - 1] == '/'; --len) d[len - 1] = '\0';
    DIR *dp = opendir(d);
    if (!dp) {
        if (errno != ENOENT) return MSG_PSWD_DIR_NOT_OPENED;
        if (mkdir(d, 0700) != 0) return 167;
    } else {
        closedir(dp);
    }

    // The old file is replaced, never written through: a link or anything but
    // a regular file in its place is refused.
    struct stat st;
    if (lstat(path, &st) == 0 && !S_ISREG(st.st_mode)) return -1;

    char tmp[1100];
    if (snprintf(tmp, sizeof tmp, "%s.XXXXXX", path) >= (int)sizeof tmp) return -1;
    int fd = mkstemp(tmp);
    if (fd < 0) return -1;

    bool ok = writeAll(fd, kHeader, kHeaderLen);
    size_t len = strlen(pswd);
    for (size_t off = 0; ok && off < len; off += 8) {
        utSecret<unsigned char[8]> clear;
        utSecret<unsigned char[kRecLen]> rec;
        size_t n = len - off < 8 ? len - off : 8;
        memcpy(clear.get(), pswd + off, n);
        rec.get()[0] = (unsigned char)('0' + n);
        gCipher.encrypt(key, clear.get(), rec.get() + 1);
        ok = writeAll(fd, rec.get(), sizeof rec.get());
    }
    if (ok) ok = fchmod(fd, 0600) == 0;
    if (ok && geteuid() == 0) {
        // Written by root for the owner of the password directory.
        struct stat ds;
        ok = stat(d[0] ? d : "/", &ds) == 0 && fchown(fd, ds.st_uid, ds.st_gid) == 0;
    }
    if (ok) ok = fsync(fd) == 0;
    if (close(fd) != 0) ok = false;
    if (ok) ok = rename(tmp, path) == 0;
    if (!ok) {
        unlink(tmp);
        return -1;
    }
    return 0;
}

short psqeloReadPswdFromFile(const char *path, char *pswd, unsigned int *key,
                             qeloFileCause_t *cause) {
    qeloFileCause_t local;
    qeloFileCause_t &why = cause ? *cause : local;
    why = {QELO_MSG_FILE_CANNOT_READ, ENOENT, 0};
    if (!pswd) return 168;
    pswd[0] = '\0';
    if (!path || !path[0]) return 168;
    int fd = psqeloOpenConfigFile(path, &why);
    if (fd < 0) return 168;
    // The whole file fits a small buffer; anything longer holds more than a
    // password and is refused.
    utSecret<unsigned char[kHeaderLen + kMaxRecs * kRecLen + 1]> file;
    unsigned char *buf = file.get();
    const size_t bufSize = sizeof file.get();
    ssize_t len = readAtMost(fd, buf, bufSize);
    int readErr = errno;
    close(fd);
    if (len < 0) {
        why = {QELO_MSG_FILE_CANNOT_READ, readErr, 0};
        return 168;
    }
    const size_t got = (size_t)len;

    short rc = 0;
    size_t out = 0;
    if (got < kHeaderLen || got == bufSize || memcmp(buf, kHeader, kHeaderLen) != 0 ||
        (got - kHeaderLen) % kRecLen != 0)
        rc = 168;
    for (size_t off = kHeaderLen; rc == 0 && off < got; off += kRecLen) {
        unsigned char digit = buf[off];
        // Only the last record may hold fewer than eight characters.
        bool last = off + kRecLen == got;
        if (digit < '1' || digit > '8' || (digit != '8' && !last)) {
            rc = 168;
            break;
        }
        utSecret<unsigned char[8]> clear;
        gCipher.decrypt(key, buf + off + 1, clear.get());
        size_t n = (size_t)(digit - '0');
        memcpy(pswd + out, clear.get(), n);
        out += n;
    }
    if (rc != 0) out = 0;
    // The rest of the caller's buffer holds no earlier password either.
    utSecretWipe(pswd + out, qeloPswdBuf - out);
    why = rc == 0 ? qeloFileCause_t{0, 0, 0} : qeloFileCause_t{QELO_MSG_FILE_DAMAGED, 0, 0};
    return rc;
}

short psqeloReadPswd(char *pswd, orcObj_t *ctx) {
    if (!psqeloHasNodeName(ctx)) {
        pswd[0] = '\0';
        qeloReportMsg(ctx, MSG_PSWD_NO_NODE);
        QEL_TRACE(TR_ORCLEVEL0, " %s: QELO_NODE not set\n", "psqeloReadPswd()");
        return 168;
    }
    char dir[1025], path[1025];
    short rc;
    qeloFileCause_t cause;
    {
        utSecret<unsigned int[qeloPswdKeyWords]> key;
        psqeloGetFileName(dir, path, ctx);
        psqeloSetKey(key.get(), ctx);
        rc = psqeloReadPswdFromFile(path, pswd, key.get(), &cause);
    }
    QEL_TRACE(TR_ORCLEVEL2, " %s: password file '%s', rc = %d\n", "psqeloReadPswd()", path, rc);
    if (rc != 0) {
        qeloReportMsg(ctx, MSG_PSWD_FILE_UNREADABLE);
        // Which file, and why, beside the message; the channel's last error
        // stays 2519. A path that did not fit names the directory.
        if (path[0] == '\0') cause = {QELO_MSG_FILE_CANNOT_READ, ENAMETOOLONG, 0};
        nlsText text = qeloFormatFileCause(cause, path[0] ? path : dir);
        if (text) qeloErrorMsg(text.get());
    }
    return rc;
}

short psqeloUpdatePswd(const char *newPswd, orcObj_t *ctx) {
    if (!psqeloHasNodeName(ctx)) return -1;  // no file to name
    char dir[1025], path[1025];
    utSecret<unsigned int[qeloPswdKeyWords]> key;
    psqeloGetFileName(dir, path, ctx);
    psqeloSetKey(key.get(), ctx);
    short rc = psqeloWritePswdToFile(dir, path, newPswd, key.get());
    QEL_TRACE(TR_ORCLEVEL2, " %s: password file '%s', rc = %d\n", "psqeloUpdatePswd()", path, rc);
    return rc;
}
