// DLogFile::utWrapFile: lays an opened log out for the configured wrap size,
// converting between the plain and the wrapped layout (DLogFile.h).
//
// A wrapped log is rewritten through a new file beside it that is renamed
// over it once complete, so a failure leaves the old log whole.
#include <errno.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "common/commonlib/trace.h"
#include "common/commonlib/traceObject.h"
#include "common/nls/nlsMessage.h"
#include "common/ut/DLogFile.h"
#include "common/ut/DLogFileInternal.h"
#include "common/ut/utSiblingFile.h"

namespace {

enum { kFirstLineMax = 4096, kSizeFieldOffset = 25 };

struct LogHeader {
    bool wrapped = false;
    unsigned long nextWrite = 0;
    unsigned long recordedSize = 0;
    uint32_t length = 0;  // bytes up to the first entry
};

LogHeader readHeader(const char *name) {
    LogHeader h;
    FILE *f = dlogOpen(name, "r");
    if (f == nullptr) return h;
    char line[kFirstLineMax + 1];
    if (fgets(line, sizeof line, f) != nullptr) {
        h.length = static_cast<uint32_t>(strlen(line) + 1);
        h.wrapped = sscanf(line, "LOGHEADERREC %lu %lu", &h.nextWrite, &h.recordedSize) == 2;
    }
    fclose(f);
    return h;
}

long fileSize(const char *name) {
    struct stat st;
    return stat(name, &st) == 0 ? static_cast<long>(st.st_size) : 0;
}

// The whole header of a wrapped log; its first line ends at the first '\n'.
std::string headerText(unsigned long nextWrite, unsigned wrapSize) {
    char buf[256];
    snprintf(buf, sizeof buf, "LOGHEADERREC %-12lu%-10u ZEQ Vaultrix 7.1.3.0 DEVBUILD%13s%s\n\n",
             nextWrite, wrapSize, "", trBuildDate());
    return buf;
}

// Entry lines of a wrapped log, oldest first: the part behind the newest
// entry (from its first dated line up to the continued mark), then the part
// from the header to the next-write offset.
std::vector<std::string> wrappedEntries(const char *name, const LogHeader &h) {
    std::vector<std::string> older, newer;
    FILE *f = dlogOpen(name, "r");
    if (f == nullptr) return older;
    long size = fileSize(name);
    unsigned long nextWrite = h.nextWrite;
    if (nextWrite < h.length || nextWrite > static_cast<unsigned long>(size))
        nextWrite = static_cast<unsigned long>(size);
    std::string line;
    fseek(f, static_cast<long>(h.length), SEEK_SET);
    while (static_cast<unsigned long>(ftell(f)) < nextWrite && utReadLine(f, line))
        newer.push_back(line);
    fseek(f, static_cast<long>(nextWrite), SEEK_SET);
    size_t contLen = strlen(continuedText);
    if (utReadLine(f, line)) {  // the end-of-data line
        bool dated = false;
        while (utReadLine(f, line)) {
            if (contLen > 0 && line.compare(0, contLen, continuedText) == 0) break;
            if (!dated) dated = dlogLineDate(line, nullptr);
            if (dated) older.push_back(line);
        }
    }
    fclose(f);
    older.insert(older.end(), newer.begin(), newer.end());
    return older;
}

// Writes the lines, issuing the progress message every 25000 lines; false
// after a write failure (errno set).
bool writeLines(FILE *out, const std::vector<std::string> &lines) {
    unsigned long count = 0;
    for (const std::string &l : lines) {
        if (fwrite(l.data(), 1, l.size(), out) != l.size()) return false;
        if (++count % DLOG_PROGRESS_LINES == 0)
            nlprintf(DLOG_MSG_PROGRESS, static_cast<int>(count), static_cast<int>(count));
    }
    return fflush(out) == 0;
}

void traceWriteError(const char *what, int err) {
    TRACEF(TR_GENERAL, "%s\nerrno = %d, %s\n", what, err, strerror(err));
}

// The plain log's content goes to the save file before wrapping starts.
int saveOldContent(DLogFile &log, const char *name, int fileIsNew) {
    const char *save = log.saveFile;
    if (save == nullptr || save[0] == '\0') {
        // Nowhere to keep the entries: refuse rather than drop them.
        dlogErrnoMessage(DLOG_MSG_OPEN_FAILED, "", ENOENT);
        return -1;
    }
    std::string savePath = strchr(save, '/') ? std::string(save) : utDirOf(name) + save;
    FILE *out = dlogOpen(savePath.c_str(), "a");
    if (out == nullptr) {
        log.lastError = static_cast<uint32_t>(errno);
        dlogErrnoMessage(DLOG_MSG_OPEN_FAILED, savePath.c_str(), errno);
        return -1;
    }
    FILE *in = dlogOpen(name, "r");
    if (in == nullptr) {
        log.lastError = static_cast<uint32_t>(errno);
        dlogErrnoMessage(DLOG_MSG_OPEN_FAILED, name, errno);
        fclose(out);
        return -1;
    }
    if (!fileIsNew) nlprintf(DLOG_MSG_SAVED, name);
    std::vector<std::string> lines;
    std::string line;
    while (utReadLine(in, line)) lines.push_back(line);
    fclose(in);
    bool ok = writeLines(out, lines);
    int err = errno;
    if (fclose(out) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        log.lastError = static_cast<uint32_t>(err);
        dlogErrnoMessage(DLOG_MSG_WRITE_FAILED, savePath.c_str(), err);
        return -1;
    }
    return 0;
}

// Writes a new wrapped log of the given entries beside the old one and
// renames it over it; the new file stays open as the log's stream.
int rewriteWrapped(DLogFile &log, const char *name, const std::vector<std::string> &lines) {
    std::string tempName;
    FILE *f = dlogCreateTemp(name, tempName);
    if (f == nullptr) {
        log.lastError = static_cast<uint32_t>(errno);
        dlogErrnoMessage(DLOG_MSG_OPEN_FAILED, tempName.c_str(), errno);
        return -1;
    }
    std::string header = headerText(0, log.wrapSize);
    bool ok = fwrite(header.data(), 1, header.size(), f) == header.size() && writeLines(f, lines);
    int err = errno;
    if (ok && (err = utReplaceFile(tempName, name)) != 0) ok = false;
    if (!ok) {
        log.lastError = static_cast<uint32_t>(err);
        traceWriteError("error writing to temp file.", err);
        dlogErrnoMessage(DLOG_MSG_WRITE_FAILED, name, err);
        fclose(f);
        unlink(tempName.c_str());
        return -1;
    }
    log.stream = f;
    log.headerLineLen = static_cast<uint32_t>(header.find('\n') + 2);
    fseek(f, 0, SEEK_END);
    log.utSetNextWrite();
    DLogFile::SetCloseOnExec(f);
    return 0;
}

int reopenForAppend(DLogFile &log, const char *name) {
    log.stream = dlogOpen(name, log.unicode ? "ab" : "a");
    if (log.stream == nullptr) {
        int err = errno;
        log.lastError = static_cast<uint32_t>(err);
        dlogErrnoMessage(DLOG_MSG_OPEN_FAILED, name, err);
        TRACEF(TR_GENERAL, "Couldn't reopen <%s> after pruning. errno = %d, %s\n", name, err,
               strerror(err));
        return -1;
    }
    DLogFile::SetCloseOnExec(log.stream);
    return 0;
}

const char *pruneSaveName(const DLogFile &log) {
    return log.mode == 'S' ? log.saveFile : nullptr;
}

}  // namespace

int DLogFile::utWrapFile(const char *logName, int fileIsNew) {
    LogHeader h = readHeader(logName);

    if (!h.wrapped && wrapSize == 0) {
        wrapMode = 0;
        utPruneFile(logName, pruneSaveName(*this), stream, retentionDays);
        return reopenForAppend(*this, logName);
    }

    if (!h.wrapped) {
        wrapMode = 1;
        if (fileSize(logName) > 0 && saveOldContent(*this, logName, fileIsNew) != 0) return -1;
        return rewriteWrapped(*this, logName, std::vector<std::string>());
    }

    TRACEF(TR_GENERAL, "utWrapFile(): got offset %d and max %d of <%s>.\n",
           static_cast<int>(h.nextWrite), static_cast<int>(h.recordedSize), logName);

    if (wrapSize != 0) {
        wrapMode = 1;
        if (h.recordedSize <= wrapSize || fileSize(logName) <= static_cast<long>(wrapSize)) {
            stream = dlogOpen(logName, unicode ? "rb+" : "r+");
            if (stream == nullptr) {
                lastError = static_cast<uint32_t>(errno);
                dlogErrnoMessage(DLOG_MSG_OPEN_FAILED, logName, errno);
                return -1;
            }
            nextWrite = h.nextWrite;
            headerLineLen = h.length;
            if (h.recordedSize != wrapSize) {
                fseek(stream, kSizeFieldOffset, SEEK_SET);
                fprintf(stream, "%-10u", wrapSize);
            }
            fseek(stream, static_cast<long>(nextWrite), SEEK_SET);
            SetCloseOnExec(stream);
            return 0;
        }
        // Too large for the new size: the newest entries that fit stay.
        std::vector<std::string> lines = wrappedEntries(logName, h);
        long room = static_cast<long>(wrapSize) - static_cast<long>(strlen(continuedText)) -
                    static_cast<long>(strlen(endOfDataText)) - 3 -
                    static_cast<long>(headerText(0, wrapSize).size());
        size_t first = lines.size();
        long used = 0;
        while (first > 0 && used + static_cast<long>(lines[first - 1].size()) <= room)
            used += static_cast<long>(lines[--first].size());
        lines.erase(lines.begin(), lines.begin() + static_cast<long>(first));
        return rewriteWrapped(*this, logName, lines);
    }

    // Unwrapping: the entries in age order become a plain log.
    wrapMode = 0;
    if (!fileIsNew) nlprintf(DLOG_MSG_UNWRAPPED, logName);
    std::vector<std::string> lines = wrappedEntries(logName, h);
    std::string tempName;
    FILE *tmp = dlogCreateTemp(logName, tempName);
    if (tmp == nullptr) {
        lastError = static_cast<uint32_t>(errno);
        dlogErrnoMessage(DLOG_MSG_OPEN_FAILED, tempName.c_str(), errno);
        return -1;
    }
    bool ok = writeLines(tmp, lines);
    int err = errno;
    if (fclose(tmp) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && (err = utReplaceFile(tempName, logName)) != 0) {
        ok = false;
        TRACEF(TR_GENERAL, "Couldn't copy from temp file back to <%s>. errno = %d, %s\n", logName,
               err, strerror(err));
    }
    if (!ok) {
        lastError = static_cast<uint32_t>(err);
        dlogErrnoMessage(DLOG_MSG_WRITE_FAILED, logName, err);
        unlink(tempName.c_str());
        return -1;
    }
    utPruneFile(logName, pruneSaveName(*this), stream, retentionDays);
    return reopenForAppend(*this, logName);
}
