// ApiLog.cpp - the event-log call: the server's activity log (log type 0),
// the library's local log file (1) or both (2). Without a session only the
// local log can be written.
#include "agents/common/zpmapi.h"
#include "standin/api/ApiState.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>

using namespace vrx;

namespace {

// Opens and closes the file for each entry, so no descriptor is kept between calls. False means
// that the file could not be opened or the line was not written in full.
bool appendLocalLog(const std::string &appMsgId, const std::string &text) {
    ProcessState &st = processState();
    // Without a log directory from zpmSetUp the file goes to the current directory of the process.
    std::string dir = st.logDir.empty() ? "." : st.logDir;
    std::string path = dir + "/" + st.logName;
    time_t now = ::time(nullptr);
    struct tm tm;
    ::localtime_r(&now, &tm);
    // The format yields 19 characters for a four-digit year, which fits with its terminator.
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%m/%d/%Y %H:%M:%S", &tm);
    std::string line = std::string(stamp) + " " + appMsgId + " " + text + "\n";
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    // The whole line goes out in one write on an O_APPEND descriptor, so it lands at the current
    // end of the file even when other processes log there too. A short write counts as a failure
    // and is not continued.
    bool ok = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    ::close(fd);
    return ok;
}

}  // namespace

extern "C" {

dsInt16_t zpmLogEventEx(dsUint32_t zpmHandle, zpmLogExIn_t *inP, zpmLogExOut_t *outP) {
    return static_cast<dsInt16_t>(apiCall("zpmLogEventEx", zpmHandle, kPlain, [&](Call &c) -> int {
        ProcessState &st = processState();
        // Needed here because an entry for the local log alone never reaches usableSession, yet
        // depends on the log directory and name that zpmSetUp stored.
        if (!st.setUp) return ZPM_RC_NOT_SET_UP;
        if (inP == nullptr || outP == nullptr || inP->message == nullptr) return ZPM_RC_NULL_BUFFER;
        c.args = "inVersion=" + std::to_string(inP->stVersion) +
                 " logType=" + std::to_string(inP->logType) +
                 " severity=" + std::to_string(inP->severity);
        if (inP->stVersion > zpmLogExInVersion) return ZPM_RC_UNKNOWN_VERSION;
        if (inP->logType > logBoth || inP->severity > logSevere) return ZPM_RC_INVALID_PARM;
        ActlogRow row;
        if (!boundedText(inP->appMsgID, sizeof inP->appMsgID, row.msgId) ||
            !boundedText(inP->appName, sizeof inP->appName, row.appName) ||
            !boundedText(inP->osPlatform, sizeof inP->osPlatform, row.platform) ||
            !boundedText(inP->appVersion, sizeof inP->appVersion, row.version))
            return ZPM_RC_NAME_TOO_LONG;
        row.text = inP->message;
        if (row.text.size() > ZPM_MAX_LOG_MSG_LENGTH) return ZPM_RC_NAME_TOO_LONG;
        c.args += " msgId=" + row.msgId;
        // logBoth sets both flags; the bound on logType above ensures that no larger value gets
        // here.
        bool toServer = inP->logType == logServer || inP->logType == logBoth;
        bool toLocal = inP->logType == logLocal || inP->logType == logBoth;
        Session *s = nullptr;
        if (toServer) {
            // The session is checked before the local write, so a logBoth call with an unusable
            // handle writes to neither log. For a local entry s stays null and is not used further
            // down.
            if (int rc = usableSession(zpmHandle, s)) return rc;
        }
        // The local log comes first. If it fails, the server row is not written; if the server row
        // fails afterwards, the local line stays although the call reports an error.
        if (toLocal && !appendLocalLog(row.msgId, row.text)) return ZPM_RC_STORE_ERROR;
        if (toServer) {
            row.ts = static_cast<int64_t>(::time(nullptr));
            row.pid = ::getpid();
            row.node = s->node;
            row.severity = static_cast<int>(inP->severity);
            if (!appendActlog(st.db, row)) return ZPM_RC_STORE_ERROR;
        }
        return ZPM_RC_OK;
    }));
}

}  // extern "C"
