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
#include "common/ut/utSiblingFile.h"

namespace {

// Prunes a plain log by copying it: a line goes to a temporary file, to the optional save file or
// nowhere, and the temporary file is then renamed over the log. The date of an entry decides until
// the first recent one, after which the rest is copied without a date test. The rename comes only
// after both outputs are written and closed, so an earlier failure costs just the temporary file.
// Failures of utPruneFile are left in pruneFailed and lastError.
bool putLine(FILE *out, const std::string &line) {
    return fwrite(line.data(), 1, line.size(), out) == line.size();
}

}  // namespace

int DLogFile::utPruneFile(const char *logName, const char *saveName, FILE *&logStream,
                          unsigned days) {
    TRACEF(TR_GENERAL, "Log Pruner started.\nLog Retention Days = %u.\n", days);
    pruneFailed = 0;
    // This return comes before the stream is closed, so with pruning switched off the caller's
    // stream stays open. Past this point logStream is null on success and failure alike, and the
    // caller has to reopen the log, as utWrapFile does through reopenForAppend.
    if (days == DLOG_NEVER_PRUNE) return 0;
    if (logStream != nullptr) {
        fclose(logStream);
        logStream = nullptr;
    }

    FILE *in = dlogOpen(logName, "r");
    if (in == nullptr) {
        int err = errno;
        pruneFailed = 1;
        lastError = static_cast<uint32_t>(err);
        dlogErrnoMessage(DLOG_MSG_OPEN_FAILED, logName, err);
        TRACEF(TR_GENERAL, "Couldn't open <%s> for pruning. errno = %d, %s\n", logName, err,
               strerror(err));
        return -1;
    }

    FILE *save = nullptr;
    std::string savePath;
    // Without a save name the pruned entries are dropped. Append mode keeps the entries that
    // earlier runs saved.
    if (saveName != nullptr && saveName[0] != '\0') {
        savePath = utDirOf(logName) + trBaseName(saveName);
        save = dlogOpen(savePath.c_str(), "a");
        if (save == nullptr) {
            int err = errno;
            pruneFailed = 1;
            lastError = static_cast<uint32_t>(err);
            dlogErrnoMessage(DLOG_MSG_PRUNE_OPEN, savePath.c_str(), err);
            TRACEF(TR_GENERAL,
                   "Couldn't open save file <%s> to save pruned log entries.\nerrno = %d, %s\n",
                   savePath.c_str(), err, strerror(err));
            fclose(in);
            return -1;
        }
    }

    std::string tempName;
    FILE *tmp = dlogCreateTemp(logName, tempName);
    if (tmp == nullptr) {
        int err = errno;
        pruneFailed = 1;
        lastError = static_cast<uint32_t>(err);
        // No temporary file exists to be named here, so the messages show only the directory and
        // the fixed start of its name.
        std::string shown = utDirOf(logName) + "zpmprune";
        dlogErrnoMessage(DLOG_MSG_PRUNE_OPEN, shown.c_str(), err);
        TRACEF(TR_GENERAL, "Couldn't open temp file <%s> for pruning.\nerrno = %d, %s\n",
               shown.c_str(), err, strerror(err));
        fclose(in);
        if (save != nullptr) fclose(save);
        return -1;
    }
    TRACEF(TR_GENERAL, "utPruneFile: tmp file is %s\n", tempName.c_str());
    TRACEF(TR_GENERAL,
           "Log file <%s> opened for pruning.\nTemporary file <%s> opened for pruning.\n", logName,
           tempName.c_str());

    nfDate today;
    dateLocal(&today);
    unsigned long processed = 0, pruned = 0;
    bool keeping = false;  // from the first recent entry on, every line stays
    bool ok = true;
    // Points into tempName or savePath, so neither string may change before the message below is
    // issued.
    const char *failedFile = tempName.c_str();
    std::string line;
    while (ok && utReadLine(in, line)) {
        ++processed;
        nfDate when;
        if (!keeping && dlogLineDate(line, &when)) {
            // With days = 7, dateSub results of 10, 7, 6 and 12 in file order prune the first two
            // entries; 6 sets keeping, and the 12 behind it stays too.
            if (dateSub(&today, &when) < static_cast<int>(days)) {
                keeping = true;
            } else {
                // An old entry: saved or dropped. Lines without a date are
                // kept: their age is not known.
                ++pruned;
                if (save != nullptr && !putLine(save, line)) {
                    ok = false;
                    failedFile = savePath.c_str();
                    TRACEF(TR_GENERAL,
                           "error writing to saved pruning recs file.\nerrno = %d, %s\n", errno,
                           strerror(errno));
                }
                continue;
            }
        }
        if (!putLine(tmp, line)) {
            ok = false;
            TRACEF(TR_GENERAL, "error writing to temp pruning file.\nerrno = %d, %s\n", errno,
                   strerror(errno));
        }
    }
    // Taken before the closes below, which can change errno.
    int err = errno;
    if (ferror(in)) ok = false;
    fclose(in);
    // The close stands left of the ok test so that it runs even after a failure; ok only keeps a
    // later error from replacing the first one.
    if (save != nullptr && fclose(save) != 0 && ok) {
        ok = false;
        err = errno;
        failedFile = savePath.c_str();
    }
    if (fclose(tmp) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        pruneFailed = 1;
        lastError = static_cast<uint32_t>(err);
        dlogErrnoMessage(DLOG_MSG_WRITE_FAILED, failedFile, err);
        unlink(tempName.c_str());
        return -1;
    }

    int rc = 0;
    // With nothing pruned the log is left as it is and the copy is deleted below. After a
    // successful rename the temporary name is gone, so there is nothing to unlink.
    if (pruned > 0) {
        err = utReplaceFile(tempName, logName);
        if (err != 0) {
            TRACEF(TR_GENERAL,
                   "Couldn't copy from temp file back to <%s> after pruning. errno = %d, "
                   "%s\noriginal log not pruned.",
                   logName, err, strerror(err));
            pruneFailed = 1;
            lastError = static_cast<uint32_t>(err);
            rc = -1;
        }
    }
    if (rc != 0 || pruned == 0) {
        if (unlink(tempName.c_str()) != 0)
            TRACEF(TR_GENERAL, "Couldn't remove temporary pruning file %s. rc = %d\n",
                   tempName.c_str(), errno);
    }
    TRACEF(TR_GENERAL, "Log Pruner: %lu lines processed. %lu lines pruned.\nLog Pruner finished.\n",
           processed, pruned);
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
