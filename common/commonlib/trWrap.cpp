// The size-limited (wrapped) trace file.
//
// Layout (offsets in bytes, text throughout):
//   OFFSET  SIZE  CONTENT
//   0       12    "RVK Trace   "
//   12      12    next-write offset, "%-12lu" (the newest END OF DATA marker)
//   24      ...   maximum size "%-10u", " ZEQ Vaultrix 7.1.3.0 DEVBUILD Build date: ",
//                 the build date text, "\n\n"
//   header end    data, reused circularly; the newest line is followed by
//                 "\nEND OF DATA\n\n"
#include "common/commonlib/traceObject.h"

#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/commonlib/trFileOpen.h"

static const char kMagic[] = "RVK Trace   ";
enum { kMagicLen = 12, kOffsetField = 12, kHeaderFixed = 24 };

void trSetNextWrite(void) {
    FILE *f = traceObj->stream;
    if (f == NULL) return;
    long pos = ftell(f);
    if (pos < 0) return;
    traceObj->nextWrite = pos;
    fseek(f, kOffsetField, SEEK_SET);
    fprintf(f, "%-12lu", (unsigned long)pos);
    fseek(f, pos, SEEK_SET);
}

/* Header from byte 24 on. */
static int writeHeaderTail(FILE *f, unsigned maxSize) {
    return fprintf(f, "%-10u ZEQ Vaultrix 7.1.3.0 DEVBUILD Build date: %s\n\n", maxSize,
                   trBuildDate());
}

static long headerLength(unsigned maxSize) {
    char tail[256];
    int n = snprintf(tail, sizeof tail, "%-10u ZEQ Vaultrix 7.1.3.0 DEVBUILD Build date: %s\n\n",
                     maxSize, trBuildDate());
    return kHeaderFixed + n;
}

int trCkWrap(size_t n) {
    TraceObject *t = traceObj;
    if (t == NULL || t->stream == NULL) return -1;
    int segmented = t->segCount >= 2;
    double limit = t->maxSize;
    if (segmented) limit = (t->curSeg == t->segCount) ? t->lastSegSize : t->segSize;

    if (((double)n + (double)t->nextWrite + 17.0) / 1048576.0 > limit) {
        unsigned following = (t->curSeg >= t->segCount) ? 1 : t->curSeg + 1;
        fseek(t->stream, t->nextWrite, SEEK_SET);
        if (segmented)
            fprintf(t->stream, "\nContinued at beginning of segment %u\n\n", following);
        else
            fprintf(t->stream, "\nContinued at beginning of file\n\n");
        fflush(t->stream);
        t->nextWrite = t->dataStart;
        if (segmented) {
            t->segSwitching = 1;
            fflush(t->stream);
            trClose(0);
            t->prevSeg = t->curSeg;
            t->curSeg = following;
            trBegin(t->baseName, 1);
            t->segSwitching = 0;
        }
    }
    /* A segment whose file could not be opened leaves no stream. */
    if (t->stream == NULL) return -1;
    fseek(t->stream, t->nextWrite, SEEK_SET);
    return 0;
}

/* Parses the first line; 1 when it is a wrapped header. */
static int parseHeader(const char *line, unsigned long *nextWrite, unsigned *recordedMax) {
    if (strncmp(line, kMagic, kMagicLen) != 0) return 0;
    return sscanf(line + kMagicLen, "%lu %u", nextWrite, recordedMax) == 2;
}

/* Takes over the existing file f (descriptor fd): resumes it (1) when it
 * is ours and fits the current limit, else empties it for a new start (0).
 * -1 with errno set when it cannot be used; f stays open either way. A
 * file that does not start like a trace file is never truncated: it is not
 * ours. */
static int adoptExisting(TraceObject *t, FILE *f, int fd, long limitBytes, long hdrLen) {
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    char line[257] = "";
    if (fgets(line, sizeof line, f) == NULL) line[0] = '\0';
    unsigned long recordedNext = 0;
    unsigned recordedMax = 0;
    int ours = parseHeader(line, &recordedNext, &recordedMax);
    if (!ours && st.st_size != 0 && strncmp(line, kMagic, kMagicLen) != 0) {
        errno = EEXIST;
        return -1;
    }
    t->stream = f;
    if (ours && st.st_size <= limitBytes && recordedMax <= t->maxSize && t->segCount <= 1 &&
        (long)strlen(line) + 1 == hdrLen) {
        /* Reuse: resume at the recorded newest end, not at the file's
         * end, so the previous run's newest lines are kept. */
        t->dataStart = hdrLen;
        if ((long)recordedNext >= hdrLen && (long)recordedNext <= st.st_size)
            t->nextWrite = (long)recordedNext;
        else
            t->nextWrite = st.st_size;
        fseek(f, kHeaderFixed, SEEK_SET);
        writeHeaderTail(f, t->maxSize);
        fseek(f, t->nextWrite, SEEK_SET);
        return 1;
    }
    if (ftruncate(fd, 0) != 0) return -1;
    rewind(f);
    return 0;
}

/* Opens the wrapped file: reuses our own file when it fits the current
 * limit, else starts it anew. 0, or -1 when nothing is open. */
int trOpenWrapped(void) {
    TraceObject *t = traceObj;
    const long limitBytes = (long)t->maxSize * 1048576L;
    const long hdrLen = headerLength(t->maxSize);

    int fd = trOpenNoFollow(t->fileName, O_RDWR, 0);
    if (fd < 0 && errno != ENOENT) return -1;
    if (fd >= 0) {
        FILE *f = fdopen(fd, "r+");
        if (f == NULL) {
            close(fd);
            return -1;
        }
        int how = adoptExisting(t, f, fd, limitBytes, hdrLen);
        if (how < 0) {
            int saved = errno;
            fclose(f);
            t->stream = NULL;
            errno = saved;
            return -1;
        }
        if (how > 0) return 0;
    } else {
        fd = trOpenNoFollow(t->fileName, O_RDWR | O_CREAT | O_EXCL, 1);
        if (fd < 0) return -1;
        FILE *f = fdopen(fd, "w+");
        if (f == NULL) {
            close(fd);
            return -1;
        }
        t->stream = f;
    }
    fputs(kMagic, t->stream);
    fputs("123456789012", t->stream);
    writeHeaderTail(t->stream, t->maxSize);
    trSetNextWrite();
    t->dataStart = t->nextWrite;
    return 0;
}
