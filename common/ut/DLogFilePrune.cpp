// DLogFile::utPruneFile and openTemp: pruning a plain log by the age of its
// entries through a new file beside it, which replaces the log by a rename
// only when complete, so a failure leaves the old log whole.
#include <errno.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "common/commonlib/trace.h"
#include "common/cu/cuDate.h"
#include "common/nls/nlsMessage.h"
#include "common/ut/DLogFile.h"
#include "common/ut/DLogFileInternal.h"
#include "common/ut/utFilePtr.h"
#include "common/ut/utPruneWalk.h"
#include "common/ut/utSiblingFile.h"
#include "qeloMessages.h"

namespace {

// Prunes a plain log by copying it: a line goes to a temporary file, to the optional save file or
// nowhere, and the temporary file is then renamed over the log. The date of an entry decides until
// the first recent one, after which the rest is copied without a date test. The rename comes only
// after both outputs are written and closed, so an earlier failure costs just the temporary file.
// Failures of utPruneFile are left in pruneFailed and lastError.
bool putLine(FILE *out, const std::string &line) {
    return fwrite(line.data(), 1, line.size(), out) == line.size();
}

// A run that failed: the flag, the errno, and the catalogue message with
// the file's name (none for msgNum 0).
void notePruneFailure(DLogFile &log, int err, int msgNum = 0, const char *name = nullptr) {
    log.pruneFailed = 1;
    log.lastError = static_cast<uint32_t>(err);
    if (msgNum != 0) dlogErrnoMessage(msgNum, name, err);
}

// The files of one run: the log read, the save file of the pruned entries
// (none without a save name) and the new copy.
struct PruneFiles {
    FilePtr in, save, tmp;
    std::string savePath, tempName;
};

int openPruneFiles(DLogFile &log, const char *logName, const char *saveName, PruneFiles &f) {
    f.in.reset(dlogOpen(logName, "r"));
    if (!f.in) {
        int err = errno;
        notePruneFailure(log, err, MSG_LOG_OPEN_FAILED, logName);
        TRACEF(TR_GENERAL, "Couldn't open <%s> for pruning. errno = %d, %s\n", logName, err,
               strerror(err));
        return -1;
    }
    if (saveName != nullptr && saveName[0] != '\0') {
        f.savePath = utDirOf(logName) + trBaseName(saveName);
        f.save.reset(dlogOpen(f.savePath.c_str(), "a"));
        if (!f.save) {
            int err = errno;
            notePruneFailure(log, err, MSG_PRUNE_OPEN_FAILED, f.savePath.c_str());
            TRACEF(TR_GENERAL,
                   "Couldn't open save file <%s> to save pruned log entries.\nerrno = %d, %s\n",
                   f.savePath.c_str(), err, strerror(err));
            return -1;
        }
    }
    f.tmp.reset(dlogCreateTemp(logName, f.tempName));
    if (!f.tmp) {
        int err = errno;
        std::string shown = utDirOf(logName) + "zpmprune";
        notePruneFailure(log, err, MSG_PRUNE_OPEN_FAILED, shown.c_str());
        TRACEF(TR_GENERAL, "Couldn't open temp file <%s> for pruning.\nerrno = %d, %s\n",
               shown.c_str(), err, strerror(err));
        return -1;
    }
    TRACEF(TR_GENERAL, "utPruneFile: tmp file is %s\n", f.tempName.c_str());
    TRACEF(TR_GENERAL,
           "Log file <%s> opened for pruning.\nTemporary file <%s> opened for pruning.\n", logName,
           f.tempName.c_str());
    return 0;
}

// The recent entries into the new copy, the old ones into the save file,
// and all three files closed: 0, or -1 when a file could not be read,
// written or closed cleanly (the new copy is then removed).
int copyRecentEntries(DLogFile &log, PruneFiles &f, unsigned days, utPruneCounts &counts) {
    nfDate today;
    dateLocal(&today);
    utPruneRule rule;
    rule.age = [&today, days](const std::string &line) {
        nfDate when;
        if (!dlogLineDate(line, &when)) return utLineAge::undated;
        return dateSub(&today, &when) < static_cast<int>(days) ? utLineAge::recent : utLineAge::old;
    };
    if (f.save) rule.pruned = [&f](const std::string &line) { return putLine(f.save.get(), line); };

    utPruneWalkRc walked = utPruneWalk(f.in.get(), f.tmp.get(), rule, &counts);
    int err = errno;
    if (walked == utPruneWalkRc::pruneFailed)
        TRACEF(TR_GENERAL, "error writing to saved pruning recs file.\nerrno = %d, %s\n", err,
               strerror(err));
    if (walked == utPruneWalkRc::keepFailed)
        TRACEF(TR_GENERAL, "error writing to temp pruning file.\nerrno = %d, %s\n", err,
               strerror(err));
    bool ok = walked == utPruneWalkRc::ok;
    const char *failedFile =
        walked == utPruneWalkRc::pruneFailed ? f.savePath.c_str() : f.tempName.c_str();
    utCloseFile(f.in);
    if (utCloseFile(f.save) != 0 && ok) {
        ok = false;
        err = errno;
        failedFile = f.savePath.c_str();
    }
    if (utCloseFile(f.tmp) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok) return 0;
    notePruneFailure(log, err, MSG_LOG_WRITE_FAILED, failedFile);
    unlink(f.tempName.c_str());
    return -1;
}

// The new copy takes the log's place when entries were pruned; otherwise
// it goes. 0, or -1 when it could not replace the log.
int replaceLog(DLogFile &log, const char *logName, const std::string &tempName,
               unsigned long pruned) {
    int rc = 0;
    if (pruned > 0) {
        int err = utReplaceFile(tempName, logName);
        if (err != 0) {
            TRACEF(TR_GENERAL,
                   "Couldn't copy from temp file back to <%s> after pruning. errno = %d, "
                   "%s\noriginal log not pruned.",
                   logName, err, strerror(err));
            notePruneFailure(log, err);
            rc = -1;
        }
    }
    if ((rc != 0 || pruned == 0) && unlink(tempName.c_str()) != 0)
        TRACEF(TR_GENERAL, "Couldn't remove temporary pruning file %s. rc = %d\n", tempName.c_str(),
               errno);
    return rc;
}

}  // namespace

int DLogFile::utPruneFile(const char *logName, const char *saveName, FILE *&logStream,
                          unsigned days) {
    TRACEF(TR_GENERAL, "Log Pruner started.\nLog Retention Days = %u.\n", days);
    pruneFailed = 0;
    if (days == DLOG_NEVER_PRUNE) return 0;
    if (logStream != nullptr) {
        fclose(logStream);
        logStream = nullptr;
    }
    PruneFiles files;
    if (openPruneFiles(*this, logName, saveName, files) != 0) return -1;
    utPruneCounts counts;
    if (copyRecentEntries(*this, files, days, counts) != 0) return -1;
    int rc = replaceLog(*this, logName, files.tempName, counts.pruned);
    TRACEF(TR_GENERAL, "Log Pruner: %lu lines processed. %lu lines pruned.\nLog Pruner finished.\n",
           counts.read, counts.pruned);
    return rc;
}

// The caller owns the returned stream and the file behind it. A non-null nameOut must have room
// for DLOG_NAME_SIZE bytes; a longer name is cut. On failure nameOut is not written, and the error
// is only traced.
FILE *DLogFile::openTemp(const char *logName, char *nameOut) {
    std::string name;
    FILE *f = dlogCreateTemp(logName, name);
    if (f == nullptr) {
        int err = errno;
        std::string shown = utDirOf(logName) + "zpmprune";
        TRACEF(TR_GENERAL, "Couldn't open temp file <%s>.\nerrno = %d, %s\n", shown.c_str(), err,
               strerror(err));
        return nullptr;
    }
    TRACEF(TR_GENERAL, "openTemp: tmp file is %s\n", name.c_str());
    TRACEF(TR_GENERAL, "Temporary error file <%s> opened.\n", name.c_str());
    if (nameOut != nullptr) snprintf(nameOut, DLOG_NAME_SIZE, "%s", name.c_str());
    return f;
}
