// CLog: the local activity log of the administrative helpers.
//
// A text file of lines "date time text" in the catalogue's current formats
// (so a line's first ten characters are its date). A text that repeats the
// previous one is not written again; lines older than the retention days are
// pruned at most once a day. Writing and pruning hold the object's lock, so
// threads may share one object. The process-wide logClass is null unless a
// program sets it; every writer through it checks first.
#ifndef AGENTS_COMMON_CLOG_H
#define AGENTS_COMMON_CLOG_H

#include <stdio.h>

#include "common/cu/cuDate.h"
#include "common/thrd/pkMutex.h"

enum {
    CLOG_NAME_SIZE = 1280,
    CLOG_DEFAULT_RETENTION = 60,
    CLOG_NO_PRUNING = -1,
    CLOG_RC_NO_MEMORY = 102,
    CLOG_RC_OPEN_FAILED = 406,   // the log or the new copy cannot be opened
    CLOG_RC_WRITE_FAILED = 411,  // a line could not be written
    CLOG_RC_CLOSE_FAILED = 414,  // a file does not flush or close cleanly
    CLOG_RC_NO_NAME = 900,
    CLOG_RC_PRUNE_OPEN = 901,      // the log cannot be opened for pruning
    CLOG_RC_REPLACE_FAILED = 902,  // the pruned copy cannot take the log's place
    CLOG_RC_NOT_PRUNED = 903,      // pruning switched off or already done today
    CLOG_RC_NO_MESSAGE = 1004      // the message number is not in the catalogue
};

class CLog {
public:
    CLog();  // empty name, 60 retention days, a new lock
    ~CLog();

    // 0 when the file can be opened for appending (created, with missing
    // directories, if need be; never through a symbolic link), then the
    // name is stored; 406 otherwise (also for a name of 1280 characters or
    // more) and the name stays as it was.
    int SetLogName(const char *name);
    const char *GetLogName();
    int SetRetentionDays(int days);  // -1 switches pruning off; 0
    int GetRetentionDays();
    // "date time" in the current formats; "00/00/0000 00:00:00" clears the
    // date to zeros. 0.
    int SetLastPruned(const char *text);
    int GetLastPruned(nfDate *out);

    // 0, 900, 406, 411, 414 or 102.
    int LogActivityLog(const char *text);
    // The catalogue message with its inserts; as above, or 1004.
    int LogActivityLog(unsigned msgNum, ...);
    // 0, 900, 901, 902, 903, 406, 411 or 414; a failure leaves the log whole.
    int PruneLogFile();

    FILE *OpenLogFile(const char *name, const char *mode, int tryBaseName);
    int CloseLogFile(FILE *stream);  // 0, or 414; a null stream gives 0
    // Each non-empty line of text as "date time line"; 0, 411 or 102.
    int LogMessage(FILE *stream, const char *text);

    CLog(const CLog &) = delete;
    CLog &operator=(const CLog &) = delete;

private:
    int writeLocked(const char *text);

    char m_LogName[CLOG_NAME_SIZE];
    int m_RetentionDays;
    nfDate m_LastPruned;
    MutexDesc *m_Lock;    // guards the file and m_LastMessage
    char *m_LastMessage;  // heap copy of the last text written, or null
};

// The administrative helpers' activity log; nothing in the system sets it.
extern CLog *logClass;

#endif
