// RMANTrace.h - the SBT trace file named by RMAN.
//
// One object per process (rmanTrcClass). Every line is a header
// "SBT-<pid> mm/dd/yyyy hh:mm:ss <file>(<line>):" followed by the text;
// byte dumps continue the line written just before. The file is opened and
// closed for every line, so it may be moved away while the channel runs.
// Line headers are kept per thread, so a header and its text stay together.
#ifndef AGENTS_ORACLE_COMMON_RMANTRACE_H
#define AGENTS_ORACLE_COMMON_RMANTRACE_H

#include <pthread.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>

#include <string>

/* Trace classes. */
enum rmantrclass { RMAN_TR_ERROR = 0, RMAN_TR_FLOW = 1, RMAN_TR_DETAIL = 2 };

/* Byte dump renderings (the CharForm values used here). */
enum { RMAN_DUMP_CHAR = 1, RMAN_DUMP_HEX = 2, RMAN_DUMP_HEX4 = 3 };

class RMANTrace {
public:
    RMANTrace();
    ~RMANTrace();
    RMANTrace(const RMANTrace &) = delete;
    RMANTrace &operator=(const RMANTrace &) = delete;

    uint32_t trBegin(const char *fileName); /* 0, or 102 */
    int trEnable(int cls, int on);
    void trPrintHdr(const char *srcFile, unsigned line);
    void trPrintBdy(const char *fmt, ...) __attribute__((format(printf, 2, 3)));
    void trPrintBdyV(const char *fmt, va_list ap) __attribute__((format(printf, 2, 0)));
    void trPrintStr(const unsigned char *bytes, int length, int form);
    void trPrintFileHdr();

    /* The caller's rule: a line of class c is written only when this holds. */
    bool isOn(int cls) const {
        return flagRef != nullptr && enabled && cls >= 0 && cls < 3 && flagRef[cls];
    }

    /* For tests. */
    int slotCount() const { return nSlots; }

private:
    struct Slot {
        uint64_t threadId;
        char hdr[100]; /* empty = free */
    };
    FILE *trOpenFile(const char *name, bool unbuffered);
    void trCloseFile(FILE *fp);

    const int *flagRef;
    int enabled;
    int classFlags[3];
    int nSlots;
    int bannerWritten;
    int nameSet;
    std::string fileName;
    pthread_mutex_t fileLock;
    pthread_mutex_t hdrLock;
    Slot *slots;
};

/* The process's SBT trace object (created by channel start-up). */
extern RMANTrace *rmanTrcClass;

/* Writes one SBT trace line of class cls when that class is on. */
#define RMAN_TRACE(cls, ...)                                      \
    do {                                                          \
        if (rmanTrcClass != nullptr && rmanTrcClass->isOn(cls)) { \
            rmanTrcClass->trPrintHdr(__FILE__, __LINE__);         \
            rmanTrcClass->trPrintBdy(__VA_ARGS__);                \
        }                                                         \
    } while (0)

#endif
