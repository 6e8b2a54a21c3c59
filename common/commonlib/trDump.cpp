// Byte dumps into the trace.
#include "common/commonlib/traceObject.h"

#include <ctype.h>
#include <stdlib.h>
#include <string.h>

#include "common/ut/utHeapPtr.h"

// Two digits per byte; CF_HEX4 adds one character per group of 4 and another per 32 bytes, with
// none after the last byte: 40 bytes give 80 + 9 + 1 = 90. The buffer is sized by this, so it must
// cover what PrintStrToBuf writes.
static size_t renderedLength(int length, CharForm form) {
    size_t n = 2 * (size_t)length;
    if (form == CF_HEX4 && length >= 5) n += (size_t)(length - 1) / 4 + (size_t)(length - 1) / 32;
    return n;
}

void trPrintStr(const unsigned char *bytes, int length, CharForm form) {
    if (length <= 0 || bytes == NULL || !trCanOutPut()) return;
    TrErrnoKeeper keep;
    TraceObject *t = traceObj;
    size_t outLen = renderedLength(length, form);
    HeapPtr<char> buf(static_cast<char *>(calloc(outLen + 1, 1)));

    if (t->consoleMode) {
        if (!buf) {
            PrintStr(t->stream, bytes, length, form);
            return;
        }
        PrintStrToBuf(buf.get(), bytes, length, form);
        HeapPtr<char> copy(strdup(buf.get()));
        if (copy && t->consoleCb != NULL) t->consoleCb(trConsoleText, copy.get(), t->consoleArg);
        return;
    }
    if (t->wrapMode && t->stream != stdout && t->stream != stderr) {
        if (!buf) return;
        PrintStrToBuf(buf.get(), bytes, length, form);
        trLockWrap();
        // The stream is tested again under the lock, since a segment switch in another thread may
        // have left it null. trCkWrap needs the length before the write.
        if (t->stream != NULL && trCkWrap(strlen(buf.get())) == 0) {
            fputs(buf.get(), t->stream);
            fflush(t->stream);
            trSetNextWrite();
        }
        trUnlockWrap();
        return;
    }
    buf.reset();
    if (t->stream != NULL) {
        PrintStr(t->stream, bytes, length, form);
        fflush(t->stream);
    }
}

void trPrintFormattedDump(const void *start, unsigned length, unsigned char bytesPerLine) {
    if (start == NULL || !trCanOutPut()) return;
    TrErrnoKeeper keep;
    if (bytesPerLine == 0) bytesPerLine = 16;
    const unsigned char *p = static_cast<const unsigned char *>(start);
    trPrint("\nDumping Memory Range %p - %p (%d Bytes)\n\n", start,
            static_cast<const void *>(p + length), (int)length);
    trPrint("\n\n%p: ", start);
    unsigned inLine = 0;
    for (unsigned i = 0; i < length; ++i) {
        trPrint("%02X ", p[i]);
        if (++inLine == bytesPerLine) {
            trPrint("    ");
            // Starts at the first byte of this line: with 16 per line and i at 31, k runs from 16
            // to 31.
            for (unsigned k = i + 1 - inLine; k <= i; ++k)
                trPrint("%c", isgraph(p[k]) ? p[k] : '.');
            inLine = 0;
            // A new address is printed only if bytes remain, so 16 bytes give no empty second
            // line.
            if (i + 1 < length) trPrint("\n%p: ", static_cast<const void *>(p + i + 1));
        }
    }
    if (inLine > 0) {
        // Three blanks stand for each missing "%02X ", so the text column lines up: 20 bytes at 16
        // per line leave 4 in the last line and need 12 * 3 = 36 blanks.
        for (unsigned k = inLine; k < bytesPerLine; ++k) trPrint("   ");
        trPrint("    ");
        for (unsigned k = length - inLine; k < length; ++k)
            trPrint("%c", isgraph(p[k]) ? p[k] : '.');
    }
    trPrint("\n\n");
}
