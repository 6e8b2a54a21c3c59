/* Significant-line reader. */
#include "common/ut/utLineReader.h"

#include <ctype.h>
#include <limits.h>
#include <string.h>

char *utGetNextLine(char *buf, unsigned long size, FILE *stream, int *lineCounter, int, int) {
    /* fgets with room for less than one character would never reach the end. */
    if (buf == nullptr || stream == nullptr || size < 2) return nullptr;
    int n = size > (unsigned long)INT_MAX ? INT_MAX : (int)size;
    for (;;) {
        if (fgets(buf, n, stream) == nullptr) return nullptr;
        if (lineCounter) ++*lineCounter;
        size_t len = strlen(buf);
        if (len > 0 && (buf[len - 1] == '\n' || buf[len - 1] == '\r')) buf[len - 1] = '\0';
        const char *p = buf;
        while (isspace((unsigned char)*p)) ++p;
        if (*p != '\0' && *p != '*') return buf;
    }
}

FILE *utFileOpen(const char *name, const char *mode, int *rc, int *) {
    if (name == nullptr || mode == nullptr) return nullptr;
    FILE *fp = fopen(name, mode);
    if (fp && rc) *rc = 0;
    return fp;
}
