// Portable stdio wrappers, file copies and the wide-format rewriter.
#include "common/ut/pkStdio.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

/* A wide name in the local code set; false when it cannot be converted or
 * does not fit. */
bool narrowName(const wchar_t *name, char *out, size_t size) {
    if (name == nullptr) return false;
    size_t n = wcstombs(out, name, size);
    // wcstombs does not count the terminator, so n == size means the buffer was filled without
    // one. A 16-byte buffer therefore takes at most 15 bytes of text.
    if (n == (size_t)-1 || n >= size) return false;
    return true;
}

/* Writes all bytes; false on any failure. */
bool writeAll(int fd, const char *data, size_t len) {
    while (len > 0) {
        ssize_t n = write(fd, data, len);
        if (n < 0) {
            // A signal that interrupts the write before any byte is written is no failure; the
            // same bytes are tried again.
            if (errno == EINTR) continue;
            return false;
        }
        // Treated as a failure because a write that makes no progress would keep the loop running
        // forever.
        if (n == 0) return false;
        data += n;
        len -= (size_t)n;
    }
    return true;
}

/* The file a copy must replace: the target itself, or the file its
 * symbolic link names, so that the link stays in place. */
std::string realTarget(const char *target) {
    struct stat st;
    // lstat looks at the link itself, where stat would follow it. If realpath cannot resolve the
    // link, the target name is returned unchanged.
    if (lstat(target, &st) == 0 && S_ISLNK(st.st_mode)) {
        char *resolved = realpath(target, nullptr);
        if (resolved) {
            std::string r(resolved);
            free(resolved);
            return r;
        }
    }
    return target;
}

/* Creates a new file next to path, with the permissions an ordinary
 * creation would give (or those of the file being replaced). */
int createSibling(const std::string &path, std::string &tmpName) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        tmpName = path + ".tmp" + std::to_string(getpid()) + "." + std::to_string(attempt);
        // O_EXCL makes the open fail on a name already in use, and the next attempt number is
        // tried: for "a.txt" and process 42, a.txt.tmp42.0 and then a.txt.tmp42.1. Errors other
        // than EEXIST end the search at once.
        int fd = open(tmpName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            struct stat st;
            // An existing file passes its permission bits on to its replacement. Without one, the
            // mode stays 0666 less the umask.
            if (stat(path.c_str(), &st) == 0) (void)fchmod(fd, st.st_mode & 07777);
            return fd;
        }
        if (errno != EEXIST) return -1;
    }
    return -1;
}

}  // namespace

FILE *pkFopen(const char *name, const char *mode) {
    if (name == nullptr || mode == nullptr) return nullptr;
    return fopen(name, mode);
}

FILE *pkFopen(const wchar_t *name, const wchar_t *mode) {
    char n[PK_MAX_NAME], m[16];
    if (!narrowName(name, n, sizeof n) || !narrowName(mode, m, sizeof m)) return nullptr;
    return fopen(n, m);
}

char *pkFgets(char *buf, int size, FILE *stream) {
    if (buf == nullptr || stream == nullptr) return nullptr;
    return fgets(buf, size, stream);
}

wchar_t *pkFgets(wchar_t *buf, int size, FILE *stream) {
    if (buf == nullptr || stream == nullptr) return nullptr;
    return fgetws(buf, size, stream);
}

int pkFputs(const char *text, FILE *stream) {
    if (text == nullptr || stream == nullptr) return EOF;
    return fputs(text, stream);
}

int pkFputs(const wchar_t *text, FILE *stream) {
    if (text == nullptr || stream == nullptr) return EOF;
    return fputws(text, stream);
}

int pkRemove(const char *name) {
    // The same value that a failed remove gives, since -1 & 0xFF is 255.
    if (name == nullptr) return 0xFF;
    return remove(name) & 0xFF;
}

int pkRemove(const wchar_t *name) {
    char n[PK_MAX_NAME];
    if (!narrowName(name, n, sizeof n)) return 0xFF;
    return pkRemove(n);
}

int pkRename(const char *oldName, const char *newName) {
    if (oldName == nullptr || newName == nullptr) return 0xFF;
    return rename(oldName, newName) & 0xFF;
}

int pkRename(const wchar_t *oldName, const wchar_t *newName) {
    // These buffers are smaller than PK_MAX_NAME: a converted name of more than 255 bytes fails
    // here, although pkFopen would still take it.
    char o[PK_MAX_RENAME_NAME], n[PK_MAX_RENAME_NAME];
    if (!narrowName(oldName, o, sizeof o) || !narrowName(newName, n, sizeof n)) return 0xFF;
    return pkRename(o, n);
}

int pkPrintf(unsigned, const char *format, ...) {
    va_list ap;
    va_start(ap, format);
    int n = vprintf(format, ap);
    va_end(ap);
    fflush(stdout);
    return n;
}

int pkVsprintf(unsigned, char *buf, size_t bufSize, const char *format, va_list args) {
    if (buf == nullptr || format == nullptr) return -1;
    // Must come before the formatting, because the code below writes buf[0] and computes bufSize -
    // 1.
    if (bufSize == 0) return 0;
    int n = vsnprintf(buf, bufSize, format, args);
    if (n < 0) {
        buf[0] = '\0';
        return -1;
    }
    // vsnprintf returns the full length even when it cuts the text. With bufSize 8 and 12
    // characters of output it returns 12, while 7 are stored and 7 is returned.
    return (size_t)n < bufSize ? n : (int)(bufSize - 1);
}

int pkSprintf(unsigned flags, char *buf, size_t bufSize, const char *format, ...) {
    va_list ap;
    va_start(ap, format);
    int n = pkVsprintf(flags, buf, bufSize, format, ap);
    va_end(ap);
    return n;
}

int pkFprintf(unsigned, FILE *stream, const char *format, ...) {
    if (stream == nullptr) return -1;
    va_list ap;
    va_start(ap, format);
    int n = vfprintf(stream, format, ap);
    va_end(ap);
    return n;
}

int pkCopyFile(const char *source, const char *target) {
    if (source == nullptr || target == nullptr) return 0;
    FILE *in = fopen(source, "r");
    if (in == nullptr) return 0;

    // The temporary file goes beside the resolved file, not beside the link, so that the rename
    // stays within one directory and the link survives.
    std::string dest = realTarget(target);
    std::string tmpName;
    int fd = createSibling(dest, tmpName);
    if (fd < 0) {
        fclose(in);
        return 0;
    }

    bool ok = true;
    char piece[PK_COPY_PIECE];
    size_t n;
    while (ok && (n = fread(piece, 1, sizeof piece, in)) > 0) ok = writeAll(fd, piece, n);
    // fread returns 0 at the end and on an error alike; only ferror tells a complete copy from a
    // broken one.
    if (ferror(in)) ok = false;
    fclose(in);
    // The data is forced to disk before the rename, so that the target name does not come to stand
    // for content not yet written out.
    if (ok && fsync(fd) != 0) ok = false;
    if (close(fd) != 0) ok = false;
    if (ok && rename(tmpName.c_str(), dest.c_str()) != 0) ok = false;
    if (!ok) unlink(tmpName.c_str());
    return ok ? 1 : 0;
}

int pkCopyFile(const wchar_t *source, const wchar_t *target) {
    char s[PK_MAX_NAME], t[PK_MAX_NAME];
    if (!narrowName(source, s, sizeof s) || !narrowName(target, t, sizeof t)) return 0;
    return pkCopyFile(s, t);
}

int pkBinCopyFile(const char *source, const char *target, unsigned long blockSize) {
    if (source == nullptr || target == nullptr) return PK_COPY_OPEN_FAIL;
    FILE *in = fopen(source, "rb");
    if (in == nullptr) return PK_COPY_OPEN_FAIL;
    // Opening empties the target at once. Unlike pkCopyFile, this copy writes in place, so a
    // failure later on leaves a partial target.
    FILE *out = fopen(target, "wb+");
    if (out == nullptr) {
        fclose(in);
        return PK_COPY_OPEN_FAIL;
    }
    // Zero and sizes above the limit become 65536: 100000 gives 65536, 4096 stays 4096.
    size_t block = (blockSize == 0 || blockSize > PK_MAX_COPY_BLOCK) ? (size_t)PK_MAX_COPY_BLOCK
                                                                     : (size_t)blockSize;
    std::vector<char> buf(block);
    int rc = PK_COPY_OK;
    for (;;) {
        size_t n = fread(buf.data(), 1, block, in);
        if (n > 0 && fwrite(buf.data(), 1, n, out) != n) {
            rc = PK_COPY_WRITE_FAIL;
            break;
        }
        // A 10000-byte source in blocks of 4096 reads 4096, 4096 and 1808, and the short read ends
        // the loop. A source of exactly 8192 bytes needs a third read, which returns 0.
        if (n < block) {
            /* a short read is the end only when the source says so */
            if (!feof(in) || ferror(in)) rc = PK_COPY_READ_FAIL;
            break;
        }
    }
    fflush(in);
    // Buffered data may fail to reach the file only here or at the close, so both are checked. An
    // error found earlier keeps its code.
    if (fflush(out) != 0 && rc == PK_COPY_OK) rc = PK_COPY_WRITE_FAIL;
    fclose(in);
    if (fclose(out) != 0 && rc == PK_COPY_OK) rc = PK_COPY_WRITE_FAIL;
    return rc;
}

int pkBinCopyFile(const wchar_t *source, const wchar_t *target, unsigned long blockSize) {
    char s[PK_MAX_NAME], t[PK_MAX_NAME];
    if (!narrowName(source, s, sizeof s) || !narrowName(target, t, sizeof t))
        return PK_COPY_OPEN_FAIL;
    return pkBinCopyFile(s, t, blockSize);
}

int pkLocateFile(const char *, const char *, char *, unsigned, int) {
    return 0;
}

wchar_t *scanstr(unsigned mask, const wchar_t *format) {
    if (format == nullptr) return nullptr;
    const size_t kMaxWidened = 21;
    size_t len = wcslen(format);
    // Room for the whole format, one extra letter for each of up to 21 widened conversions, and
    // the terminator.
    wchar_t *out = (wchar_t *)malloc((len + kMaxWidened + 1) * sizeof(wchar_t));
    if (out == nullptr) return nullptr;

    static const wchar_t kEnds[] = L"cdeEfgGinopsuxX%";
    size_t o = 0, widened = 0;
    unsigned conversion = 0;
    const wchar_t *p = format;
    while (*p) {
        if (*p != L'%') {
            out[o++] = *p++;
            continue;
        }
        out[o++] = *p++; /* the '%' */
        while (*p && wcschr(kEnds, *p) == nullptr) out[o++] = *p++;
        // The format ended inside a conversion; what was copied so far is kept and terminated.
        if (*p == L'\0') break;
        // The mask has bits for the first 32 conversions only; the bound also avoids an undefined
        // shift. Mask 5 turns "%s %d %s" into "%ls %d %ls".
        bool bit = conversion < 32 && (mask >> conversion) & 1u;
        if (bit && (*p == L's' || *p == L'c') && widened < kMaxWidened) {
            out[o++] = L'l';
            ++widened;
        }
        out[o++] = *p++;
        // Counts conversions of other letters too, so in "%d%% %s" the string is number 2 and
        // needs mask 4.
        ++conversion;
    }
    out[o] = L'\0';
    return out;
}
