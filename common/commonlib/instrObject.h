// The instrumentation engine: per thread, the time spent in named activity
// categories, and a statistics report per instrumentation class.
//
// One object, instrObj, all zero until instrInit: while no class is
// configured (or after a category stack error suspended the engine) every
// operation returns at once, so the thread functions' announcements and
// brackets cost one test. Active operations run under the object's
// recursive mutex. The report is "zpminstr.report.p<pid>" in the directory
// of the path given to instrInit; it is never written through a symbolic
// link or into a file of another user.
#ifndef COMMON_COMMONLIB_INSTROBJECT_H
#define COMMON_COMMONLIB_INSTROBJECT_H

#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <sys/time.h>

// Instrumentation classes (bits of instrInit's mask).
enum iClass : uint16_t {
    iClassNone = 0,
    iClassClientDetail = 1,  // categories 1-32
    iClassApi = 2,           // categories 33-42
    iClassDbOps = 4          // categories 43-47
};

// Activity categories; 0 "Other" belongs to no class.
enum categories : uint8_t {
    catOther = 0,
    catQueryServerDirs,
    catQueryServerFiles,
    catProcessDirs,
    catCacheExamine,
    catSolveTree,
    catCompute,
    catBeginTxnVerb,
    catTransaction,
    catFileIO,
    catCompression,
    catEncryption,
    catCRC,
    catDelta,
    catDataVerb,
    catConfirmVerb,
    catEndTxnVerb,
    catSleep,  // 17: the thread functions' delays
    catDedupFingerprint,
    catDigestDedup,
    catQueryDedupCache,
    catQueryServerDedup,
    catVMSnapshot,
    catVMSendData,
    catVMGetData,
    catVMQuery,
    catVMQueryVE,
    catVMAssign,
    catVMVCMLock,
    catVMTransaction,
    catVMIO,
    catVMControlFileIO,
    catThreadWait,  // 32: the thread functions' condition waits
    catWaitingOnApp,
    catAPISendData,
    catAPIQuery,
    catAPIGetData,
    catAPIEndTxn,
    catAPIDedupFingerprint,
    catAPIDigestDedup,
    catAPIQueryDedupCache,
    catAPIQueryServerDedup,
    catAPIMisc,
    catDBQuery,
    catDBInsUpdate,
    catDBDelete,
    catDBTreewalkCallback,
    catDBTreewalk,
    INSTR_NUM_CATEGORIES  // 48
};

// One row of the class table: report name, test-flag keyword, bit, and
// the range of its categories.
struct iClassRow {
    const char *name;
    const char *keyword;
    uint16_t bit;
    uint8_t firstCategory;
    uint8_t lastCategory;
};
enum { INSTR_NUM_CLASSES = 3 };
extern const iClassRow iClasses[INSTR_NUM_CLASSES];

// Report name of a category (padded to 22 characters).
struct categoryRow {
    const char *name;
    categories number;
};
extern categoryRow categoryList[INSTR_NUM_CATEGORIES];

class instrObject {
public:
    // Opens the report beside path and configures the classes; 0, or -1
    // when the report cannot be opened (message 476 with severity 6).
    int instrInit(const char *path, int classes, unsigned char detailedLog);
    void instrStart(iClass cls);
    void instrStop(iClass cls);
    void newThread(uint32_t threadId);
    void endThread(uint32_t threadId);
    void beginCategory(categories cat);
    void endCategory(categories cat);
    void chgCategory(categories cat);
    void writeToReport(const char *text);
    void addMiscData(const char *text);

    const char *miscData() const { return misc_; }

    // Back to the all-zero state of a process that never configured the
    // engine: report closed, thread records and kept texts freed, not
    // suspended. For tests that run one after another in one process; no
    // other thread may use the engine meanwhile.
    void resetForTests();

    instrObject() = default;
    ~instrObject();
    instrObject(const instrObject &) = delete;
    instrObject &operator=(const instrObject &) = delete;

    // Per-thread record (one per announced thread, singly linked).
    struct threadList {
        uint32_t threadId;
        uint16_t cls;
        time_t startTime;
        double elapsed;
        struct timeval lastChange;  // time of the last category change
        double seconds[INSTR_NUM_CATEGORIES];
        uint32_t uses[INSTR_NUM_CATEGORIES];
        uint8_t stack[INSTR_NUM_CATEGORIES];
        int depth;
        int ended;
        threadList *next;
    };

private:
    enum Status { kSuccess = 0, kStackOverflow = 1, kInvalidEnd = 2 };

    bool activeFor(categories cat) const;
    threadList *findThread(uint32_t threadId);
    // Under the lock, at a category change: the time now in lastTod_, and
    // the calling thread's record, which becomes current_; null for a thread
    // never announced or already ended.
    threadList *changingThread();
    threadList *addThread(uint32_t threadId);
    void account(threadList *t, const struct timeval &now);
    void detailLine(const struct timeval &now, uint32_t tid, const char *verb, categories a,
                    const char *verb2, categories b);
    void release();
    void suspend(int status);
    void writeReport(iClass cls);
    void report(const char *format, ...) __attribute__((format(printf, 2, 3)));

    // Every field starts at zero (the object is static).
    uint16_t classes_;
    uint16_t started_;
    uint8_t detailed_;
    int mutexReady_;
    pthread_mutex_t mutex_;
    struct timeval lastTod_;
    time_t startTime_;
    threadList *threads_;
    threadList *current_;
    FILE *report_;
    int suspended_;
    int status_;
    uint16_t categoryClass_[INSTR_NUM_CATEGORIES];
    char *misc_;
};

extern instrObject instrObj;

// The calling thread's id as the engine counts it.
uint32_t instrThreadId();

#endif
