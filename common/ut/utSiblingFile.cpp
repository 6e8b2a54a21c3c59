// Sibling files and whole-line reading (utSiblingFile.h).
#include "common/ut/utSiblingFile.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

// Supports replacing a file through a new one in the same directory: create the sibling, fill and
// close it, then rename it over the old path. Lines are read byte by byte, so their length has no
// fixed limit.
std::string utDirOf(const char *path) {
    const char *slash = path != nullptr ? strrchr(path, '/') : nullptr;
    return slash ? std::string(path, static_cast<size_t>(slash - path) + 1) : std::string();
}

FILE *utCreateSiblingFile(const char *path, const char *stem, const char *suffix,
                          std::string &nameOut) {
    if (path == nullptr) {
        errno = EINVAL;
        return nullptr;
    }
    std::string sfx = suffix ? suffix : "";
    std::string buf = utDirOf(path) + (stem ? stem : "") + "XXXXXX" + sfx;
    // The six X's are replaced inside buf, which then holds the real name; the suffix length tells
    // where they end.
    int fd = mkostemps(&buf[0], static_cast<int>(sfx.size()), O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st;
    // lstat does not follow links, so for a symbolic link or a missing path the 0600 of mkostemps
    // stays.
    if (lstat(path, &st) == 0 && S_ISREG(st.st_mode)) (void)fchmod(fd, st.st_mode & 07777);
    FILE *f = fdopen(fd, "w+");
    if (f == nullptr) {
        int err = errno;
        close(fd);
        unlink(buf.c_str());
        errno = err;
        return nullptr;
    }
    setvbuf(f, nullptr, _IONBF, 0);
    nameOut = buf;
    return f;
}

int utReplaceFile(const std::string &sibling, const char *path) {
    return rename(sibling.c_str(), path) == 0 ? 0 : errno;
}

bool utReadLine(FILE *stream, std::string &line) {
    line.clear();
    int c;
    while ((c = getc(stream)) != EOF) {
        line.push_back(static_cast<char>(c));
        if (c == '\n') break;
    }
    // An empty line still holds its line feed, so an empty string means nothing was read.
    return !line.empty();
}
