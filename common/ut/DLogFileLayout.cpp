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
#include "common/ut/utFilePtr.h"
#include "common/ut/utSiblingFile.h"
#include "qeloMessages.h"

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
    FilePtr f(dlogOpen(name, "r"));
    if (!f) return h;
    char line[kFirstLineMax + 1];
    if (fgets(line, sizeof line, f.get()) != nullptr) {
        h.length = static_cast<uint32_t>(strlen(line) + 1);
        h.wrapped = sscanf(line, "LOGHEADERREC %lu %lu", &h.nextWrite, &h.recordedSize) == 2;
    }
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
    FilePtr f(dlogOpen(name, "r"));
    if (!f) return older;
    long size = fileSize(name);
    unsigned long nextWrite = h.nextWrite;
    if (nextWrite < h.length || nextWrite > static_cast<unsigned long>(size))
        nextWrite = static_cast<unsigned long>(size);
    std::string line;
    fseek(f.get(), static_cast<long>(h.length), SEEK_SET);
    while (static_cast<unsigned long>(ftell(f.get())) < nextWrite && utReadLine(f.get(), line))
        newer.push_back(line);
    fseek(f.get(), static_cast<long>(nextWrite), SEEK_SET);
    size_t contLen = strlen(continuedText);
    if (utReadLine(f.get(), line)) {  // the end-of-data line
        bool dated = false;
        while (utReadLine(f.get(), line)) {
            if (contLen > 0 && line.compare(0, contLen, continuedText) == 0) break;
            if (!dated) dated = dlogLineDate(line, nullptr);
            if (dated) older.push_back(line);
        }
    }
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
            nlprintf(MSG_LOG_PROGRESS, static_cast<int>(count), static_cast<int>(count));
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
        dlogErrnoMessage(MSG_LOG_OPEN_FAILED, "", ENOENT);
        return -1;
    }
    std::string savePath = strchr(save, '/') ? std::string(save) : utDirOf(name) + save;
    FilePtr out(dlogOpen(savePath.c_str(), "a"));
    if (!out) {
        log.lastError = static_cast<uint32_t>(errno);
        dlogErrnoMessage(MSG_LOG_OPEN_FAILED, savePath.c_str(), errno);
        return -1;
    }
    FilePtr in(dlogOpen(name, "r"));
    if (!in) {
        log.lastError = static_cast<uint32_t>(errno);
        dlogErrnoMessage(MSG_LOG_OPEN_FAILED, name, errno);
        return -1;
    }
    if (!fileIsNew) nlprintf(MSG_LOG_SAVED, name);
    std::vector<std::string> lines;
    std::string line;
    while (utReadLine(in.get(), line)) lines.push_back(line);
    utCloseFile(in);
    bool ok = writeLines(out.get(), lines);
    int err = errno;
    if (utCloseFile(out) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        log.lastError = static_cast<uint32_t>(err);
        dlogErrnoMessage(MSG_LOG_WRITE_FAILED, savePath.c_str(), err);
        return -1;
    }
    return 0;
}

// Writes a new wrapped log of the given entries beside the old one and
// renames it over it; the new file stays open as the log's stream.
int rewriteWrapped(DLogFile &log, const char *name, const std::vector<std::string> &lines) {
    std::string tempName;
    FilePtr f(dlogCreateTemp(name, tempName));
    if (!f) {
        log.lastError = static_cast<uint32_t>(errno);
        dlogErrnoMessage(MSG_LOG_OPEN_FAILED, tempName.c_str(), errno);
        return -1;
    }
    std::string header = headerText(0, log.wrapSize);
    bool ok = fwrite(header.data(), 1, header.size(), f.get()) == header.size() &&
              writeLines(f.get(), lines);
    int err = errno;
    if (ok && (err = utReplaceFile(tempName, name)) != 0) ok = false;
    if (!ok) {
        log.lastError = static_cast<uint32_t>(err);
        traceWriteError("error writing to temp file.", err);
        dlogErrnoMessage(MSG_LOG_WRITE_FAILED, name, err);
        unlink(tempName.c_str());
        return -1;
    }
    log.stream = f.release();
    log.headerLineLen = static_cast<uint32_t>(header.find('\n') + 2);
    fseek(log.stream, 0, SEEK_END);
    log.utSetNextWrite();
    DLogFile::SetCloseOnExec(log.stream);
    return 0;
}

int reopenForAppend(DLogFile &log, const char *name) {
    log.stream = dlogOpen(name, log.unicode ? "ab" : "a");
    if (log.stream == nullptr) {
        int err = errno;
        log.lastError = static_cast<uint32_t>(err);
        dlogErrnoMessage(MSG_LOG_OPEN_FAILED, name, err);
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

// A plain log that stays plain: pruned, then open for appending.
int stayPlain(DLogFile &log, const char *name) {
    log.wrapMode = 0;
    log.utPruneFile(name, pruneSaveName(log), log.stream, log.retentionDays);
    return reopenForAppend(log, name);
}

// A plain log that starts wrapping: its content goes to the save file, and
// the log begins again empty behind a header.
int startWrapping(DLogFile &log, const char *name, int fileIsNew) {
    log.wrapMode = 1;
    if (fileSize(name) > 0 && saveOldContent(log, name, fileIsNew) != 0) return -1;
    return rewriteWrapped(log, name, std::vector<std::string>());
}

// A wrapped log whose content fits the wrap size: open where the next entry
// goes, the header's size set to the wrap size.
int reopenWrapped(DLogFile &log, const char *name, const LogHeader &h) {
    log.wrapMode = 1;
    log.stream = dlogOpen(name, log.unicode ? "rb+" : "r+");
    if (log.stream == nullptr) {
        log.lastError = static_cast<uint32_t>(errno);
        dlogErrnoMessage(MSG_LOG_OPEN_FAILED, name, errno);
        return -1;
    }
    log.nextWrite = h.nextWrite;
    log.headerLineLen = h.length;
    if (h.recordedSize != log.wrapSize) {
        fseek(log.stream, kSizeFieldOffset, SEEK_SET);
        fprintf(log.stream, "%-10u", log.wrapSize);
    }
    fseek(log.stream, static_cast<long>(log.nextWrite), SEEK_SET);
    DLogFile::SetCloseOnExec(log.stream);
    return 0;
}

// A wrapped log too large for the new wrap size: the newest entries that
// fit stay.
int shrinkWrapped(DLogFile &log, const char *name, const LogHeader &h) {
    log.wrapMode = 1;
    std::vector<std::string> lines = wrappedEntries(name, h);
    long room = static_cast<long>(log.wrapSize) - static_cast<long>(strlen(continuedText)) -
                static_cast<long>(strlen(endOfDataText)) - 3 -
                static_cast<long>(headerText(0, log.wrapSize).size());
    size_t first = lines.size();
    long used = 0;
    while (first > 0 && used + static_cast<long>(lines[first - 1].size()) <= room)
        used += static_cast<long>(lines[--first].size());
    lines.erase(lines.begin(), lines.begin() + static_cast<long>(first));
    return rewriteWrapped(log, name, lines);
}

// A wrapped log that becomes plain: its entries in age order, then pruned
// and open for appending.
int unwrap(DLogFile &log, const char *name, const LogHeader &h, int fileIsNew) {
    log.wrapMode = 0;
    if (!fileIsNew) nlprintf(MSG_LOG_UNWRAPPED, name);
    std::vector<std::string> lines = wrappedEntries(name, h);
    std::string tempName;
    FilePtr tmp(dlogCreateTemp(name, tempName));
    if (!tmp) {
        log.lastError = static_cast<uint32_t>(errno);
        dlogErrnoMessage(MSG_LOG_OPEN_FAILED, tempName.c_str(), errno);
        return -1;
    }
    bool ok = writeLines(tmp.get(), lines);
    int err = errno;
    if (utCloseFile(tmp) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && (err = utReplaceFile(tempName, name)) != 0) {
        ok = false;
        TRACEF(TR_GENERAL, "Couldn't copy from temp file back to <%s>. errno = %d, %s\n", name, err,
               strerror(err));
    }
    if (!ok) {
        log.lastError = static_cast<uint32_t>(err);
        dlogErrnoMessage(MSG_LOG_WRITE_FAILED, name, err);
        unlink(tempName.c_str());
        return -1;
    }
    log.utPruneFile(name, pruneSaveName(log), log.stream, log.retentionDays);
    return reopenForAppend(log, name);
}

}  // namespace

int DLogFile::utWrapFile(const char *logName, int fileIsNew) {
    LogHeader h = readHeader(logName);
    if (!h.wrapped)
        return wrapSize == 0 ? stayPlain(*this, logName) : startWrapping(*this, logName, fileIsNew);
    TRACEF(TR_GENERAL, "utWrapFile(): got offset %d and max %d of <%s>.\n",
           static_cast<int>(h.nextWrite), static_cast<int>(h.recordedSize), logName);
    if (wrapSize == 0) return unwrap(*this, logName, h, fileIsNew);
    if (h.recordedSize <= wrapSize || fileSize(logName) <= static_cast<long>(wrapSize))
        return reopenWrapped(*this, logName, h);
    return shrinkWrapped(*this, logName, h);
}
