// Significant-line reader.
#include "common/ut/utLineReader.h"

#include <ctype.h>
#include <string.h>

namespace {

/* One physical line into buf (at most size - 1 characters kept, always
 * terminated), read to its line feed or the end of the file. */
utLineRc_t readPhysicalLine(char *buf, unsigned long size, FILE *stream) {
    unsigned long len = 0, dropped = 0;
    bool any = false, nul = false, lineFeed = false;
    int c, last = 0;
    while ((c = getc(stream)) != EOF) {
        any = true;
        if (c == '\n') {
            lineFeed = true;
            break;
        }
        if (c == '\0') nul = true;
        if (len + 1 < size)
            buf[len++] = static_cast<char>(c);
        else
            ++dropped;
        last = c;
    }
    buf[len] = '\0';
    if (c == EOF && ferror(stream)) return utLineReadError;
    if (!any) return utLineEnd;
    /* A line feed is the line end; without one, a final carriage return. */
    if (!lineFeed && last == '\r') {
        if (dropped > 0)
            --dropped;
        else
            buf[--len] = '\0';
    }
    if (dropped > 0) return utLineTooLong;
    if (nul) return utLineHasNul;
    return utLineOk;
}

}  // namespace

char *utGetNextLine(char *buf, unsigned long size, FILE *stream, int *lineCounter, int, int,
                    utLineRc_t *why) {
    utLineRc_t rcLocal;
    utLineRc_t &rc = why ? *why : rcLocal;
    rc = utLineEnd;
    /* Room for less than one character would never hold a line. */
    if (buf == nullptr || stream == nullptr || size < 2) return nullptr;
    for (;;) {
        rc = readPhysicalLine(buf, size, stream);
        if (rc == utLineEnd || rc == utLineReadError) return nullptr;
        if (lineCounter) ++*lineCounter;
        if (rc != utLineOk) return nullptr;
        const char *p = buf;
        while (isspace(static_cast<unsigned char>(*p))) ++p;
        if (*p != '\0' && *p != '*') return buf;
    }
}

FILE *utFileOpen(const char *name, const char *mode, int *rc, int *) {
    if (name == nullptr || mode == nullptr) return nullptr;
    FILE *fp = fopen(name, mode);
    if (fp && rc) *rc = 0;
    return fp;
}
