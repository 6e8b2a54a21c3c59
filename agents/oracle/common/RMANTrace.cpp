// RMANTrace.cpp - writer of the SBT trace file named by RMAN.
#include "agents/oracle/common/RMANTrace.h"
#include "agents/oracle/common/qeloText.h"

#include <ctype.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include "agents/common/agtMemory.h"
#include "agents/oracle/unx/psqeloProcessId.h"
#include "common/thrd/ScopedLock.h"
#include "common/thrd/pkMutex.h"
#include "common/unx/psFile.h"

// Builds trace lines in two steps and appends them to the file that trBegin names. trPrintHdr
// formats a header and parks it in a slot marked with the calling thread; trPrintBdy then takes
// that header back, adds the text and writes both in one piece, and trPrintStr appends a byte
// dump. hdrLock guards the search and use of the slots and fileLock the writing; where both are
// held, hdrLock is taken first. Until trBegin has stored a name, the print methods return without
// writing.
RMANTrace *rmanTrcClass = nullptr;

namespace {

const int kFirstSlots = 5;
const int kGrowSlots = 3;
const size_t kBodyMax = 4095;
const char kLostHdr[] = "(Lost Message Hdr) ";
// A new trace file is readable by its owner and group, whatever the umask,
// as the product trace file is.
const mode_t kNewTraceMode = 0640;

uint64_t selfId() {
    return static_cast<uint64_t>(pthread_self());
}

const char *baseName(const char *path) {
    if (path == nullptr) return "";
    const char *s = strrchr(path, '/');
    return s ? s + 1 : path;
}

// ispunct leaves out the space, so it is tested apart. Tabs, line breaks and other control bytes
// fail the test and show as dots in the dump.
bool printableByte(unsigned char c) {
    return isalnum(c) || ispunct(c) || c == ' ';
}

}  // namespace

// flagRef can point into the object itself because copying is deleted; a copy would go on reading
// the flags of its source.
RMANTrace::RMANTrace()
    : flagRef(classFlags),
      enabled(0),
      classFlags{0, 0, 0},
      nSlots(0),
      bannerWritten(0),
      nameSet(0),
      slots(nullptr) {
    psMutexInit(&fileLock);
    psMutexInit(&hdrLock);
}

RMANTrace::~RMANTrace() {
    {
        ScopedLock l(&fileLock);
        enabled = 0;
        if (slots != nullptr) AGT_FREE(slots);
        nSlots = 0;
    }
    psMutexDestroy(&hdrLock);
    psMutexDestroy(&fileLock);
}

// The first non-empty name is kept for the life of the object. Without a name the call still
// returns 0 and sets enabled, so isOn can hold while the print methods write nothing. On 102 no
// field has changed, so the call can be repeated.
uint32_t RMANTrace::trBegin(const char *name) {
    if (nameSet) {  // a later name does not rename the file
        enabled = 1;
        return 0;
    }
    if (name == nullptr || *name == '\0') {
        nameSet = 0;
        enabled = 1;
        return 0;
    }
    Slot *s = static_cast<Slot *>(AGT_CALLOC(kFirstSlots, sizeof(Slot)));
    if (s == nullptr) return 102;
    fileName = name;
    {
        ScopedLock l(&hdrLock);
        slots = s;
        nSlots = kFirstSlots;
    }
    // Set after the slots and the name are in place, because the print methods rely on both once
    // they see it.
    nameSet = 1;
    enabled = 1;
    return 0;
}

int RMANTrace::trEnable(int cls, int on) {
    if (cls >= 0 && cls < 3) classFlags[cls] = on ? 1 : 0;
    return 0;
}

FILE *RMANTrace::trOpenFile(const char *name, bool unbuffered) {
    // Only a regular file takes lines: a FIFO or a device must not make the
    // channel wait, and a symbolic link or a second name planted by whoever
    // may write the directory must not aim them at another file.
    int fd = psFileOpenRegular(name, O_WRONLY | O_APPEND | O_CREAT, kNewTraceMode, nullptr);
    FILE *fp = fd >= 0 ? fdopen(fd, "a") : nullptr;
    if (fp == nullptr && fd >= 0) close(fd);
    if (fp != nullptr && unbuffered) setvbuf(fp, nullptr, _IONBF, 0);
    return fp;
}

void RMANTrace::trCloseFile(FILE *fp) {
    if (fp == nullptr) return;
    fflush(fp);
    fclose(fp);
}

void RMANTrace::trPrintFileHdr() {
    if (!nameSet) return;
    ScopedLock l(&fileLock);
    // Tested again under the lock: two threads can both find the banner absent in trPrintHdr, and
    // the second must not write it twice.
    if (bannerWritten) return;
    FILE *fp = trOpenFile(fileName.c_str(), true);
    if (fp == nullptr) return;  // tried again before the next header
    fprintf(fp,
            "===========================================================\n"
            "Tracing started for:\n"
            "-----------------------------------------------------------\n"
            "   Application Client :   %s\n"
            "              Version :   %d.%d.%d.%d\n"
            "===========================================================\n",
            "QEL Oracle SUN", 7, 1, 3, 0);
    trCloseFile(fp);
    bannerWritten = 1;
}

void RMANTrace::trPrintHdr(const char *srcFile, unsigned line) {
    if (!nameSet) return;  // nothing is written without a file: skip the formatting too
    if (!bannerWritten) trPrintFileHdr();
    time_t now = time(nullptr);
    struct tm tmv;
    localtime_r(&now, &tmv);
    char hdr[100];
    // Same output as "%0.2d/%02.2d/%04.4d ..." for these non-negative fields.
    snprintf(hdr, sizeof hdr, "SBT-%u %02d/%02d/%04d %02d:%02d:%02d %s(%u):", psqeloGetID(),
             tmv.tm_mon + 1, tmv.tm_mday, tmv.tm_year + 1900, tmv.tm_hour, tmv.tm_min, tmv.tm_sec,
             baseName(srcFile), line);

    ScopedLock l(&hdrLock);
    const uint64_t me = selfId();
    int chosen = -1;
    // Looks for a free slot behind the last one this thread still holds, since trPrintBdyV takes
    // the thread's last header. When a trace argument itself traces, the inner text thus gets the
    // inner header. Example: with slot 0 free, slot 1 held by this thread and slot 2 free, the
    // choice goes 0, -1, 2.
    for (int i = 0; i < nSlots; ++i) {
        if (slots[i].hdr[0] == '\0') {
            if (chosen < 0) chosen = i;
        } else if (slots[i].threadId == me) {
            chosen = -1;
        }
    }
    if (chosen < 0) {
        Slot *grown = AGT_REALLOC(slots, sizeof(Slot) * (nSlots + kGrowSlots));
        if (grown == nullptr) return;  // the text will show the lost-header mark
        // A free slot is known by its empty hdr, so the added entries must be zeroed before a
        // search reads them.
        memset(grown + nSlots, 0, sizeof(Slot) * kGrowSlots);
        slots = grown;
        chosen = nSlots;
        nSlots += kGrowSlots;
    }
    slots[chosen].threadId = me;
    qeloCopyText(slots[chosen].hdr, sizeof slots[chosen].hdr, hdr);
}

void RMANTrace::trPrintBdy(const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    trPrintBdyV(fmt, ap);
    va_end(ap);
}

void RMANTrace::trPrintBdyV(const char *fmt, va_list ap) {
    if (!nameSet) return;
    char text[kBodyMax + 1];
    vsnprintf(text, sizeof text, fmt, ap);  // longer texts are cut at 4095

    // Held until the line is written, with fileLock taken inside it. trPrintHdr has finished the
    // banner, and so released fileLock, before it takes hdrLock; taking the two in opposite orders
    // could deadlock.
    ScopedLock hl(&hdrLock);
    std::string out;
    const uint64_t me = selfId();
    int last = -1;
    for (int i = 0; i < nSlots; ++i)
        if (slots[i].hdr[0] != '\0' && slots[i].threadId == me) last = i;
    if (last >= 0) {
        out = slots[last].hdr;
        // The slot is given back before the file is opened, so a failed open loses the line but
        // does not keep the slot occupied.
        slots[last].hdr[0] = '\0';
        slots[last].threadId = 0;
    } else {
        out = kLostHdr;
    }
    out += text;

    ScopedLock fl(&fileLock);
    FILE *fp = trOpenFile(fileName.c_str(), false);
    if (fp == nullptr) return;
    fwrite(out.data(), 1, out.size(), fp);
    trCloseFile(fp);
}

// A null pointer or negative length becomes an empty dump, written as a lone line break. The trace
// class is not tested here, so callers ask isOn first.
void RMANTrace::trPrintStr(const unsigned char *bytes, int length, int form) {
    if (!nameSet) return;
    if (bytes == nullptr || length < 0) length = 0;
    std::string dump;
    dump.reserve(static_cast<size_t>((length + 15) / 16) * 70 + 1);
    static const char hex[] = "0123456789ABCDEF";
    int blanks = 0;
    for (int i = 0; i < length; ++i) {
        const unsigned char c = bytes[i];
        if (form == RMAN_DUMP_HEX) {
            // 35 bytes make 70 digits, the same line width as the 70 characters of the plain form.
            if (i > 0 && i % 35 == 0) dump += '\n';
            dump += hex[c >> 4];
            dump += hex[c & 0xF];
        } else if (form == RMAN_DUMP_HEX4) {
            if (i > 0 && i % 4 == 0) {
                dump += ' ';
                // Byte 32 brings the eighth blank, so a line holds 8 groups of 4 bytes and ends in
                // a blank.
                if (++blanks % 8 == 0) dump += '\n';
            }
            dump += hex[c >> 4];
            dump += hex[c & 0xF];
        } else {
            if (i > 0 && i % 70 == 0) dump += '\n';
            dump += printableByte(c) ? static_cast<char>(c) : '.';
        }
    }
    ScopedLock l(&fileLock);
    FILE *fp = trOpenFile(fileName.c_str(), false);
    if (fp == nullptr) return;
    dump += '\n';
    fwrite(dump.data(), 1, dump.size(), fp);
    trCloseFile(fp);
}
