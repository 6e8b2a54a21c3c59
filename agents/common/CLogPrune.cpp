// CLog::PruneLogFile: drops the lines older than the retention days, at most
// once a day. The pruned log is written to a new file beside the old one and
// renamed over it only when complete, so a failure at any point leaves the
// old log whole.
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "agents/common/CLog.h"
#include "agents/common/QELCTrace.h"
#include "agents/common/utConsole.h"
#include "common/nls/nlsMessage.h"
#include "common/nls/nlsText.h"
#include "common/thrd/ScopedLock.h"
#include "common/ut/utPruneWalk.h"
#include "common/ut/utSiblingFile.h"
#include "qeloMessages.h"

namespace {

// The line's date: its first ten characters in the current date format, or
// written with other separators.
bool lineDate(const std::string &line, nfDate *date) {
    if (line.size() < 10) return false;
    char head[11];
    memcpy(head, line.data(), 10);
    head[10] = '\0';
    memset(date, 0, sizeof *date);
    return dateParse(head, date) == DATE_PARSE_OK || convertDateStringToNfDate(head, date) == 0;
}

bool putText(FILE *out, const char *text) {
    return text == nullptr || fputs(text, out) >= 0;
}

// The summary lines of a run: its start, then its result.
bool putSummary(FILE *out, const char *date, const char *time, int days, int pruned, int read) {
    bool ok = putText(out, nlText(MSG_PRUNE_START, date, time, days).get());
    nlsText end = pruned > 0 ? nlText(MSG_PRUNE_END, date, time, pruned, read)
                             : nlText(MSG_PRUNE_NOTHING, date, time);
    return putText(out, end.get()) && ok;
}

}  // namespace

int CLog::PruneLogFile() {
    static const char fn[] = "CLog::PruneLogFile()";
    QEL_TRACE(TR_GENERAL, "Enter %s\n", fn);
    if (m_LogName[0] == '\0') {
        QEL_TRACE(TR_GENERAL, "Exit %s, m_LogName not defined.\n", fn);
        return CLOG_RC_NO_NAME;
    }
    if (m_RetentionDays == CLOG_NO_PRUNING) {
        QEL_TRACE(TR_GENERAL, "Exit %s, pruning disabled.\n", fn);
        return CLOG_RC_NOT_PRUNED;
    }
    nfDate today;
    dateLocal(&today);
    if (dateSub(&today, &m_LastPruned) <= 0) {
        QEL_TRACE(TR_GENERAL, "Exit %s, pruning already done.\n", fn);
        return CLOG_RC_NOT_PRUNED;
    }
    m_LastPruned = today;
    char date[DATE_TEXT_SIZE], time[DATE_TEXT_SIZE];
    dateFmt(&today, date, time);

    ScopedNestedLock hold(m_Lock);
    FILE *in = OpenLogFile(m_LogName, "r", 0);
    if (in == nullptr) {
        QEL_TRACE(TR_GENERAL, "Exit %s, could not open %s.\n", fn, m_LogName);
        return CLOG_RC_PRUNE_OPEN;
    }
    std::string stem = std::string(trBaseName(m_LogName)) + ".";
    std::string tempName;
    FILE *out = utCreateSiblingFile(m_LogName, stem.c_str(), ".tmp", tempName);
    if (out == nullptr) {
        fclose(in);
        QEL_TRACE(TR_GENERAL, "Exit %s, could not open %s.\n", fn, (stem + "tmp").c_str());
        return CLOG_RC_OPEN_FAILED;
    }
    // The new copy is written in blocks; the rename publishes it whole.
    setvbuf(out, nullptr, _IOFBF, BUFSIZ);

    utPruneRule rule;
    const int days = m_RetentionDays;
    rule.age = [&today, days](const std::string &line) {
        nfDate when;
        if (!lineDate(line, &when)) return utLineAge::undated;
        return days != 0 && dateSub(&today, &when) <= days ? utLineAge::recent : utLineAge::old;
    };
    utPruneCounts counts;
    bool ok = utPruneWalk(in, out, rule, &counts) == utPruneWalkRc::ok &&
              putSummary(out, date, time, m_RetentionDays, static_cast<int>(counts.pruned),
                         static_cast<int>(counts.read));
    fclose(in);
    int rc = ok ? 0 : CLOG_RC_WRITE_FAILED;
    if (CloseLogFile(out) != 0 && rc == 0) rc = CLOG_RC_CLOSE_FAILED;
    if (rc != 0) {
        unlink(tempName.c_str());
        QEL_TRACE(TR_GENERAL, "Exit %s, problem closing temp log file.\n", fn);
        return rc;
    }
    if (utReplaceFile(tempName, m_LogName) != 0) {
        unlink(tempName.c_str());
        QEL_TRACE(TR_GENERAL, "Exit %s, problem copy temp log to new log.\n", fn);
        return CLOG_RC_REPLACE_FAILED;
    }
    QEL_TRACE(TR_GENERAL, "Exit %s, rc = %d\n", fn, 0);
    return 0;
}
