// CLog: the activity log's settings, writing and line format (CLog.h).
#include "agents/common/CLog.h"

#include <stdarg.h>
#include <stdlib.h>
#include <string.h>

#include "agents/common/QELCTrace.h"
#include "common/nls/nlsMessage.h"
#include "common/nls/nlsText.h"
#include "common/thrd/ScopedLock.h"
#include "common/ut/DLogFile.h"
#include "common/ut/pkStdio.h"

// Writes texts to the activity log, opening and closing the file for each one. A message number is
// first turned into text through the catalogue; both overloads of LogActivityLog then meet in
// writeLocked, which runs under m_Lock, opens the named file, lets LogMessage stamp the lines and
// CloseLogFile report late write errors. SetLogName has to succeed first, because an empty
// m_LogName ends a write with 900. The retention days and the last pruning date are only kept
// here; PruneLogFile acts on them.
CLog *logClass = nullptr;

namespace {

// Prepares a log object to append to the activity log: plain, never pruned.
void prepareForAppend(DLogFile &log) {
    log.InitializeLogFile(0, nullptr, DLOG_NEVER_PRUNE, 'D', 0, 0);
}

}  // namespace

CLog::CLog() : m_RetentionDays(CLOG_DEFAULT_RETENTION), m_LastMessage(nullptr) {
    m_LogName[0] = '\0';
    memset(&m_LastPruned, 0, sizeof m_LastPruned);
    m_Lock = pkCreateMutex();
}

CLog::~CLog() {
    free(m_LastMessage);
    pkDestroyMutex(m_Lock);
}

int CLog::SetLogName(const char *name) {
    static const char fn[] = "CLog::SetLogName()";
    QEL_TRACE(TR_GENERAL, "Enter %s\n", fn);
    // The length is checked before anything is opened, so the snprintf below cannot cut the name:
    // 1279 characters fit with their terminator, 1280 are refused.
    if (name == nullptr || strlen(name) >= sizeof m_LogName) {
        QEL_TRACE(TR_GENERAL, "Exit %s, could not open %s.\n", fn, getNullString(name));
        return CLOG_RC_OPEN_FAILED;
    }
    // A local log object tries the name with the same settings that writeLocked uses, leaving
    // errorLogFile untouched. A file created by this attempt stays in place.
    DLogFile probe;
    prepareForAppend(probe);
    FILE *f = probe.utOpenOutputFile(name);
    if (f == nullptr) {
        QEL_TRACE(TR_GENERAL, "Exit %s, could not open %s.\n", fn, name);
        return CLOG_RC_OPEN_FAILED;
    }
    fclose(f);
    snprintf(m_LogName, sizeof m_LogName, "%s", name);
    QEL_TRACE(TR_GENERAL, "Exit %s, rc = %d\n", fn, 0);
    return 0;
}

const char *CLog::GetLogName() {
    return m_LogName;
}

int CLog::SetRetentionDays(int days) {
    m_RetentionDays = days;
    return 0;
}

int CLog::GetRetentionDays() {
    return m_RetentionDays;
}

// The result is 0 even for text that does not parse; such text leaves the stored date unchanged.
int CLog::SetLastPruned(const char *text) {
    if (text == nullptr) return 0;
    if (strcmp(text, "00/00/0000 00:00:00") == 0) {
        memset(&m_LastPruned, 0, sizeof m_LastPruned);
        return 0;
    }
    char date[DATETIME_TEXT_SIZE] = "";
    const char *blank = strchr(text, ' ');
    // The date part ends at the first blank: with a ten-character date before it, n is 10 and
    // blank + 1 is where the time starts. Without a blank the whole text is the date.
    size_t n = blank ? static_cast<size_t>(blank - text) : strlen(text);
    if (n >= sizeof date) return 0;
    memcpy(date, text, n);
    date[n] = '\0';
    // Parsing goes into a copy, so a good date followed by a bad time does not leave m_LastPruned
    // half changed.
    nfDate d = m_LastPruned;
    if (dateParse(date, &d) == DATE_PARSE_OK && (blank == nullptr || timeParse(blank + 1, &d) == 0))
        m_LastPruned = d;
    return 0;
}

int CLog::GetLastPruned(nfDate *out) {
    if (out != nullptr) *out = m_LastPruned;
    return 0;
}

int CLog::LogActivityLog(const char *text) {
    static const char fn[] = "CLog::LogActivityLog()";
    QEL_TRACE(TR_DETAILED, "Enter %s\n", fn);
    if (m_LogName[0] == '\0') {
        QEL_TRACE(TR_GENERAL, "Exit %s, m_LogName not defined.\n", fn);
        return CLOG_RC_NO_NAME;
    }
    ScopedNestedLock hold(m_Lock);
    int rc = writeLocked(text);
    QEL_TRACE(TR_DETAILED, "Exit %s, rc = %d\n", fn, rc);
    return rc;
}

int CLog::writeLocked(const char *text) {
    prepareForAppend(errorLogFile);
    FILE *f = errorLogFile.utOpenOutputFile(m_LogName);
    if (f == nullptr) {
        QEL_TRACE(TR_GENERAL, "Exit %s, could not open %s.\n", "CLog::LogActivityLog()", m_LogName);
        return CLOG_RC_OPEN_FAILED;
    }
    int rc = 0;
    const char *shown = text ? text : "";
    // Only the directly preceding text counts as a repeat: A, A, B, A writes A, B, A. A skipped
    // repeat still opens and closes the file and gives 0.
    if (m_LastMessage == nullptr || strcmp(m_LastMessage, shown) != 0) {
        rc = LogMessage(f, shown);
        if (rc == 0) {
            // Remembered only once written: a text that failed is not
            // taken for a repeat next time.
            char *copy = strdup(shown);
            // Without memory for the copy the older text stays remembered and the write still
            // counts as done.
            if (copy != nullptr) {
                free(m_LastMessage);
                m_LastMessage = copy;
            }
        }
    }
    int closeRc = CloseLogFile(f);
    // The stream is gone: the message system must not write to it.
    errorLogFile.open = 0;
    errorLogFile.stream = nullptr;
    // A write error takes precedence over a close error, which is often just its consequence.
    return rc != 0 ? rc : closeRc;
}

int CLog::LogActivityLog(unsigned msgNum, ...) {
    va_list args;
    va_start(args, msgNum);
    nlsText text = nlvText(static_cast<int>(msgNum), args);
    va_end(args);
    if (!text) {
        QEL_TRACE(TR_GENERAL, "Missing msgNum, %d, from the repository.\n",
                  static_cast<int>(msgNum));
        return CLOG_RC_NO_MESSAGE;
    }
    return LogActivityLog(static_cast<const char *>(text.get()));
}

FILE *CLog::OpenLogFile(const char *name, const char *mode, int tryBaseName) {
    FILE *f = pkFopen(name, mode);
    // The second attempt drops the directories: "/a/b/x.log" is tried as "x.log" in the current
    // directory. A name without a slash gets no second attempt.
    if (f == nullptr && tryBaseName != 0 && name != nullptr) {
        const char *slash = strrchr(name, '/');
        if (slash != nullptr) f = pkFopen(slash + 1, mode);
    }
    return f;
}

int CLog::CloseLogFile(FILE *stream) {
    if (stream == nullptr) return 0;
    int rc = 0;
    if (fflush(stream) != 0) rc = CLOG_RC_CLOSE_FAILED;
    // The stream is closed even when the flush failed, so the caller must not use it again
    // whatever the result.
    if (fclose(stream) != 0) rc = CLOG_RC_CLOSE_FAILED;
    return rc;
}

int CLog::LogMessage(FILE *stream, const char *text) {
    nfDate now;
    dateLocal(&now);
    char date[DATE_TEXT_SIZE], time[DATE_TEXT_SIZE];
    dateFmt(&now, date, time);
    // strtok_r overwrites the separators in its input, so it works on a copy.
    char *copy = strdup(text ? text : "");
    if (copy == nullptr) return CLOG_RC_NO_MEMORY;
    int rc = 0;
    char *save = nullptr;
    // Runs of newlines count as one separator: "a\n\nb" gives two lines with the same date and
    // time, and an empty text gives none and returns 0.
    for (char *piece = strtok_r(copy, "\n", &save); piece != nullptr;
         piece = strtok_r(nullptr, "\n", &save)) {
        if (fprintf(stream, "%s %s %s\n", date, time, piece) < 0) {
            rc = CLOG_RC_WRITE_FAILED;
            break;
        }
    }
    free(copy);
    return rc;
}
