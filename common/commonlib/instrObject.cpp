// The instrumentation engine (instrObject.h): configuration, thread records,
// category accounting and the statistics report.
#include "common/commonlib/instrObject.h"

#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "common/commonlib/trace.h"
#include "common/cu/cuDate.h"
#include "common/nls/nlsMessage.h"
#include "common/nls/nlsText.h"
#include "common/thrd/ScopedLock.h"
#include "common/thrd/pkMutex.h"
#include "common/unx/dsTimer.h"
#include "common/unx/psFile.h"
#include "common/ut/utSiblingFile.h"
#include "qeloMessages.h"

// Charges elapsed time to categories, thread by thread, and appends the statistics to a report
// file. instrInit has to come first: it opens the report and prepares the mutex and the
// category-to-class table. instrStart then switches a class on, and each thread record keeps a
// stack of categories. A begin, end or change charges the time since the last change to the
// category on top before it alters the stack. instrStop closes the open intervals and writes the
// report, while an overflowing or mismatched call suspends the engine.
instrObject instrObj;

namespace {

enum { kReportSeverity = 6 };

const char kDivider[] = "\n------------------------------------------------------------------\n";
const char kBanner[] =
    "====================> C O M M E N C E  N E W  R E P O R T <====================\n";

// Appending to the report: a regular file of this user, never through a
// symbolic link, created private when new.
FILE *openReport(const std::string &name) {
    struct stat st;
    // O_NOFOLLOW refuses a symbolic link as the last path component, and mode 0600 applies only
    // when the file is created.
    int fd = psFileOpenRegular(name.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW, 0600, &st);
    if (fd == PS_OPEN_NOT_REGULAR) errno = EPERM;
    if (fd < 0) return nullptr;
    // A second hard link would let the report text land in a file known under another name, so the
    // link count must be 1.
    if (st.st_uid != geteuid() || st.st_nlink != 1) {
        close(fd);
        // Set after close, which may change errno itself; instrInit puts this value into its
        // message.
        errno = EPERM;
        return nullptr;
    }
    FILE *f = fdopen(fd, "a");
    if (f == nullptr) {
        close(fd);
        return nullptr;
    }
    // Unbuffered, so text already reported is in the file even if the process dies before fclose.
    setvbuf(f, nullptr, _IONBF, 0);
    return f;
}

double secondsBetween(const struct timeval &later, const struct timeval &earlier) {
    // The microsecond part may be negative: from 8.9 s to 10.2 s gives 2 - 0.7 = 1.3.
    return static_cast<double>(later.tv_sec - earlier.tv_sec) +
           static_cast<double>(later.tv_usec - earlier.tv_usec) / 1e6;
}

const char *categoryName(int cat) {
    return cat >= 0 && cat < INSTR_NUM_CATEGORIES ? categoryList[cat].name : "";
}

const char *className(uint16_t cls) {
    // Compares the whole value, not single bits, so a mask that equals no row yields the empty
    // string.
    for (const iClassRow &c : iClasses)
        if (c.bit == cls) return c.name;
    return "";
}

}  // namespace

uint32_t instrThreadId() {
    // This value is the key of the thread records; newThread and endThread have to be given the
    // same one for a thread to be found.
    return static_cast<uint32_t>(static_cast<unsigned long>(pthread_self()));
}

int instrObject::instrInit(const char *path, int classes, unsigned char detailedLog) {
    TRACEF(TR_INSTRUMENT, "instrInit ENTRY\n");
    std::string name =
        utDirOf(path) + "zpminstr.report.p" + std::to_string(static_cast<int>(getpid()));
    TRACEF(TR_INSTRUMENT, "File name: '%s', instrumentaion class: %d\n", name.c_str(), classes);
    if (!mutexReady_) {
        psMutexInit(&mutex_);
        mutexReady_ = 1;
    }
    ScopedLock hold(&mutex_);
    if (report_ == nullptr) report_ = openReport(name);
    if (report_ == nullptr) {
        int err = errno;
        nlsText text =
            nlText(MSG_INSTR_FILE_NOT_OPENED, "Instrumentation", name.c_str(), strerror(err));
        if (text) msgOut(kReportSeverity, text.get());
        TRACEF(TR_INSTRUMENT, "instrInit EXIT\n");
        return -1;
    }
    classes_ = static_cast<uint16_t>(classes);
    detailed_ = detailedLog;
    std::sort(categoryList, categoryList + INSTR_NUM_CATEGORIES,
              [](const categoryRow &a, const categoryRow &b) { return a.number < b.number; });
    for (int c = 0; c < INSTR_NUM_CATEGORIES; ++c) {
        categoryClass_[c] = iClassNone;
        for (const iClassRow &r : iClasses)
            if (c >= r.firstCategory && c <= r.lastCategory) categoryClass_[c] = r.bit;
    }
    TRACEF(TR_INSTRUMENT, "instrInit EXIT\n");
    return 0;
}

void instrObject::instrStart(iClass cls) {
    if (classes_ == 0 || suspended_ || (classes_ & cls) == 0) return;
    ScopedLock hold(&mutex_);
    GetTod(&lastTod_);
    if (started_ == 0) {
        startTime_ = time(nullptr);
        report("\n\n%s", kBanner);
        report("%s\n", kBanner);
    }
    // Has to precede addThread, which copies started_ into the new record. A thread already known
    // gains just this class, and only the calling thread's record is touched.
    started_ = static_cast<uint16_t>(started_ | cls);
    threadList *t = findThread(instrThreadId());
    if (t == nullptr)
        addThread(instrThreadId());
    else
        t->cls = static_cast<uint16_t>(t->cls | cls);
    TRACEF(TR_INSTRUMENT, "Started instrumentation for classes %d\n", static_cast<int>(started_));
}

void instrObject::instrStop(iClass cls) {
    TRACEF(TR_INSTRUMENT, "instrStop ENTRY: Class=%#x\n", static_cast<unsigned>(cls));
    TRACEF(TR_INSTRUMENT, "instrObj.active=%#x instrObj.classes=%#x\n",
           static_cast<unsigned>(started_), static_cast<unsigned>(classes_));
    if (classes_ == 0 || suspended_ || (started_ & cls) == 0) return;
    ScopedLock hold(&mutex_);
    GetTod(&lastTod_);
    started_ = static_cast<uint16_t>(started_ & ~cls);
    // Charges the interval still open in each live thread, so the report includes time up to now.
    // Ended threads were settled in endThread and must not gain time afterwards.
    for (threadList *t = threads_; t != nullptr; t = t->next)
        if ((t->cls & cls) && !t->ended) account(t, lastTod_);
    writeReport(cls);
    TRACEF(TR_INSTRUMENT, "Finished writing the instrumentation report\n");
    TRACEF(TR_INSTRUMENT, "instrStop EXIT\n");
}

void instrObject::newThread(uint32_t threadId) {
    if (classes_ == 0 || suspended_ || started_ == 0) return;
    ScopedLock hold(&mutex_);
    GetTod(&lastTod_);
    if (findThread(threadId) == nullptr) addThread(threadId);
}

void instrObject::endThread(uint32_t threadId) {
    if (classes_ == 0 || suspended_) return;
    ScopedLock hold(&mutex_);
    GetTod(&lastTod_);
    threadList *t = findThread(threadId);
    if (t == nullptr || t->ended) return;
    // Settles the last interval before the record is marked ended. The record stays in the list,
    // so the thread still appears in the report.
    account(t, lastTod_);
    t->elapsed = difftime(time(nullptr), t->startTime);
    t->ended = 1;
}

// A category counts only while a class whose range contains it is started; the range test also
// protects the table index.
bool instrObject::activeFor(categories cat) const {
    if (classes_ == 0 || suspended_ || cat >= INSTR_NUM_CATEGORIES) return false;
    return (categoryClass_[cat] & started_) != 0;
}

void instrObject::beginCategory(categories cat) {
    if (!activeFor(cat)) return;
    ScopedLock hold(&mutex_);
    threadList *t = changingThread();
    if (t == nullptr) return;
    int previous = t->depth > 0 ? t->stack[t->depth - 1] : static_cast<int>(catOther);
    if (t->depth >= INSTR_NUM_CATEGORIES) {
        report(
            "ERROR: Stack overflow detected, Thread: %u, category being entered: %s\n"
            "Instrumentation engine suspends operation.\n",
            t->threadId, categoryName(cat));
        suspend(kStackOverflow);
        return;
    }
    account(t, lastTod_);
    t->stack[t->depth++] = cat;
    if (detailed_)
        detailLine(lastTod_, t->threadId, "Begin", cat, "Suspend",
                   static_cast<categories>(previous));
}

void instrObject::endCategory(categories cat) {
    if (!activeFor(cat)) return;
    ScopedLock hold(&mutex_);
    threadList *t = changingThread();
    if (t == nullptr) return;
    int top = t->depth > 0 ? t->stack[t->depth - 1] : static_cast<int>(catOther);
    if (t->depth == 0 || top != cat) {
        report(
            "ERROR: Invalid category detected, Thread: %u, category being ended: %s\n"
            "Current category is: %s\nInstrumentation engine suspends operation.\n",
            t->threadId, categoryName(cat), categoryName(top));
        suspend(kInvalidEnd);
        return;
    }
    account(t, lastTod_);
    --t->depth;
    int resumed = t->depth > 0 ? t->stack[t->depth - 1] : static_cast<int>(catOther);
    if (detailed_)
        detailLine(lastTod_, t->threadId, "End", cat, "Resume", static_cast<categories>(resumed));
}

void instrObject::chgCategory(categories cat) {
    if (!activeFor(cat)) return;
    ScopedLock hold(&mutex_);
    threadList *t = changingThread();
    if (t == nullptr) return;
    if (t->depth == 0) {
        beginCategory(cat);
        return;
    }
    account(t, lastTod_);
    categories replaced = static_cast<categories>(t->stack[t->depth - 1]);
    t->stack[t->depth - 1] = cat;
    if (detailed_) detailLine(lastTod_, t->threadId, "Replace", replaced, "With", cat);
}

void instrObject::writeToReport(const char *text) {
    if (classes_ == 0 || suspended_ || text == nullptr) return;
    ScopedLock hold(&mutex_);
    // The text goes through "%s" so that percent signs in it are not taken as conversions.
    report("%s", text);
}

void instrObject::addMiscData(const char *text) {
    if (classes_ == 0 || suspended_ || text == nullptr) return;
    ScopedLock hold(&mutex_);
    size_t had = misc_ ? strlen(misc_) : 0;
    // The first call passes null, which makes realloc allocate. Appending "de" to "abc" asks for 3
    // + 2 + 1 = 6 bytes. On failure the old block remains valid and misc_ still points to it.
    char *grown = static_cast<char *>(realloc(misc_, had + strlen(text) + 1));
    if (grown == nullptr) return;
    strcpy(grown + had, text);
    misc_ = grown;
}

instrObject::~instrObject() {
    release();
}

void instrObject::resetForTests() {
    release();
    classes_ = 0;
    started_ = 0;
    detailed_ = 0;
    lastTod_ = {};
    startTime_ = 0;
    suspended_ = 0;
    status_ = kSuccess;
    memset(categoryClass_, 0, sizeof categoryClass_);
}

void instrObject::release() {
    if (report_ != nullptr) fclose(report_);
    report_ = nullptr;
    while (threads_ != nullptr) {
        threadList *next = threads_->next;
        free(threads_);
        threads_ = next;
    }
    current_ = nullptr;
    free(misc_);
    misc_ = nullptr;
}

instrObject::threadList *instrObject::changingThread() {
    GetTod(&lastTod_);
    threadList *t = findThread(instrThreadId());
    if (t == nullptr || t->ended) return nullptr;
    current_ = t;
    return t;
}

instrObject::threadList *instrObject::findThread(uint32_t threadId) {
    for (threadList *t = threads_; t != nullptr; t = t->next)
        if (t->threadId == threadId) return t;
    return nullptr;
}

instrObject::threadList *instrObject::addThread(uint32_t threadId) {
    // calloc gives an empty stack and zero seconds and uses. If it fails the thread has no record,
    // and its category calls return without effect.
    threadList *t = static_cast<threadList *>(calloc(1, sizeof(threadList)));
    if (t == nullptr) return nullptr;
    t->threadId = threadId;
    t->cls = started_;
    t->startTime = time(nullptr);
    // The caller must have refreshed lastTod_ under the lock, or the first interval would start
    // too early.
    t->lastChange = lastTod_;
    t->next = threads_;
    threads_ = t;
    return t;
}

// The time since the thread's last change goes to its current category.
void instrObject::account(threadList *t, const struct timeval &now) {
    int cur = t->depth > 0 ? t->stack[t->depth - 1] : static_cast<int>(catOther);
    t->seconds[cur] += secondsBetween(now, t->lastChange);
    // Counts charged intervals rather than begin calls, so a category interrupted once and resumed
    // counts twice.
    t->uses[cur] += 1;
    t->lastChange = now;
}

void instrObject::detailLine(const struct timeval &now, uint32_t tid, const char *verb,
                             categories a, const char *verb2, categories b) {
    nfDate d;
    dateLocal(&d);
    char date[DATE_TEXT_SIZE], clock[DATE_TEXT_SIZE];
    dateFmt(&d, date, clock);
    // Milliseconds are padded to three digits: 45678 microseconds prints as .045.
    report("%s %s.%03lu TID: %u, %s: %s, %s: %s\n", date, clock,
           static_cast<unsigned long>(now.tv_usec / 1000), tid, verb, categoryName(a), verb2,
           categoryName(b));
}

void instrObject::suspend(int status) {
    status_ = status;
    // From here on the begin, end and change calls return at once, so a damaged stack is not
    // charged any further.
    suspended_ = 1;
}

void instrObject::report(const char *format, ...) {
    if (report_ == nullptr) return;
    va_list ap;
    va_start(ap, format);
    vfprintf(report_, format, ap);
    va_end(ap);
}

void instrObject::writeReport(iClass cls) {
    static const char *const statusText[] = {"Success", "Stack overflow",
                                             "Invalid category end call"};
    nfDate d;
    dateLocal(&d);
    char date[DATE_TEXT_SIZE], clock[DATE_TEXT_SIZE];
    dateFmt(&d, date, clock);
    std::string when = std::string(date) + " " + clock;
    report("%s", kDivider);
    report("RVK Client final instrumentation statistics: %s\nInstrumentation class: %s\n",
           when.c_str(), className(cls));
    // The range test keeps an unexpected status from indexing past statusText.
    report("Completion status: %s\n",
           status_ >= 0 && status_ <= kInvalidEnd ? statusText[status_] : "Unknown error");
    report("%s", kDivider);
    for (threadList *t = threads_; t != nullptr; t = t->next) {
        if ((t->cls & cls) == 0) {
            report("No instrumented class associated with thread %u\n", t->threadId);
            continue;
        }
        double total = 0;
        bool any = false;
        for (int c = 0; c < INSTR_NUM_CATEGORIES; ++c) {
            if (t->uses[c] == 0) continue;
            // Every settled thread has some catOther time, so that alone does not count as
            // activity.
            if (c != catOther) any = true;
            // Sleep is left out of the elapsed time printed for the thread, though it still gets
            // its own row below.
            if (c != catSleep) total += t->seconds[c];
        }
        if (!any) {
            report("No instrumented activity reported for thread %u\n", t->threadId);
            continue;
        }
        report(
            "\nDetailed Instrumentation statistics for\n\nThread: %u  Elapsed time = %9.3f sec\n",
            t->threadId, total);
        report("\nSection                  Actual(sec)\tAverage(msec)\tFrequency used");
        report("%s", kDivider);
        for (int c = 0; c < INSTR_NUM_CATEGORIES; ++c) {
            // Skipping unused categories also keeps the average from dividing by zero; 0.5 s in 4
            // uses prints as 125.0 msec.
            if (t->uses[c] == 0) continue;
            report("%-23s%9.3f\t%9.1f\t%9u\n", categoryName(c), t->seconds[c],
                   t->seconds[c] * 1000.0 / t->uses[c], t->uses[c]);
        }
    }
    report("%s", kDivider);
}
