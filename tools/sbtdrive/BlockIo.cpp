// BlockIo.cpp - whole blocks with plain read and write calls.
#include "tools/sbtdrive/BlockIo.h"

#include <errno.h>
#include <unistd.h>

// Both loops go on after short transfers and after EINTR, so a caller sees a whole block, the end
// of the file or an error.
ssize_t readUpTo(int fd, char *buf, size_t n) {
    size_t got = 0;
    while (got < n) {
        ssize_t r = read(fd, buf + got, n - got);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return -1;
        if (r == 0) break;
        got += static_cast<size_t>(r);
    }
    return static_cast<ssize_t>(got);
}

bool writeAll(int fd, const char *p, size_t n) {
    while (n > 0) {
        ssize_t w = write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        // A result of 0 fails too, since repeating it might never end.
        if (w <= 0) return false;
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}
