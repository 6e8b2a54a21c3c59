// DLogFile: settings, opening, the wrap check and the next-write mark of a
// log, directory creation, and the base library's three log objects.
#include "common/ut/DLogFile.h"

#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/commonlib/trace.h"
#include "common/nls/nlsLinkRefusal.h"
#include "common/nls/nlsMessage.h"
#include "common/nls/nlsText.h"
#include "common/unx/psErrno.h"
#include "common/unx/psFile.h"
#include "common/ut/DLogFileInternal.h"
#include "common/ut/utSiblingFile.h"
#include "qeloMessages.h"

// Opens a log and keeps the write position of one that wraps at a fixed size. Opening refuses
// symbolic links, creates missing directories, probes the file and leaves the rest to utWrapFile.
// In wrap mode 1 the file starts with a "LOGHEADERREC n" line: utCheckWrap reads n and positions
// the stream for an entry of the given length, and utSetNextWrite, called once the entry is
// written, stores the new n and puts the end mark behind it. InitializeLogFile has to come before
// opening, because it resets the stream and the open flag.
DLogFile errorLogFile;
DLogFile schedLogFile;
DLogFile webLogFile;

char continuedText[DLOG_MARK_SIZE];
char endOfDataText[DLOG_MARK_SIZE];

namespace {

void copyMark(char *dst, int msgNum) {
    snprintf(dst, DLOG_MARK_SIZE, "%s", nlText(msgNum).str());
}

void loadMarkTexts() {
    static pthread_once_t once = PTHREAD_ONCE_INIT;
    // The texts are fetched on the first open and kept for the whole process, so a later change of
    // message language does not alter them.
    pthread_once(&once, [] {
        copyMark(continuedText, MSG_LOG_CONTINUED);
        copyMark(endOfDataText, MSG_LOG_END_OF_DATA);
    });
}

bool isDirectory(const char *path) {
    struct stat st;
    // stat follows links, so a link to a directory counts as one.
    return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

DLogFile::DLogFile()
    : headerLineLen(0),
      lastMsgTime(),
      wrapSize(0),
      open(0),
      wrapMode(0),
      nextWrite(0),
      saveFile(nullptr),
      retentionDays(0),
      mode(0),
      lastError(0),
      stream(nullptr),
      pruneFailed(0),
      setting(0),
      unicode(0) {
    fileName[0] = '\0';
}

DLogFile::~DLogFile() {}

void DLogFile::InitializeLogFile(unsigned wrap, const char *save, unsigned days, char pruneMode,
                                 unsigned furtherSetting, int unicodeFlag) {
    wrapSize = wrap;
    // Only the pointer is kept, so the name must live as long as the log uses it.
    saveFile = const_cast<char *>(save);
    retentionDays = days;
    mode = pruneMode;
    setting = furtherSetting;
    unicode = unicodeFlag ? 1 : 0;
    open = 0;
    wrapMode = 0;
    lastError = 0;
    // The stream is forgotten, not closed, so this is to be called while the log is not open.
    stream = nullptr;
}

FILE *DLogFile::utOpenOutputFile(const char *name) {
    loadMarkTexts();
    if (name == nullptr || name[0] == '\0' || strlen(name) >= 1025) return nullptr;
    TRACEF(TR_ENTER, "Opening log file '%s'\n", name);
    snprintf(fileName, sizeof fileName, "%s", name);

    char target[PS_LINK_TARGET_SIZE] = "";
    // Done ahead of access and the probe, since both would follow the link.
    if (nlRefuseSymLink(name, MSG_LOG_FILE_LINK, MSG_LINK_REMOVED, MSG_LINK_KEPT, target) !=
        NL_LINK_NONE) {
        psLogNlsMsg(MSG_LOG_FILE_LINK, 7, 1, name);
        psLogNlsMsg(MSG_LINK_REMOVED, 7, 1, name, target);
        errno = EBADF;
        lastError = EBADF;
        return nullptr;
    }

    // Has to be found out before the probe, because append mode creates a missing file. utWrapFile
    // gets the answer inverted, as 1 for a new file.
    bool existed = access(name, F_OK) == 0;
    if (!existed && strchr(name, '/') != nullptr) {
        std::string dir = utDirOf(name);
        dir.pop_back();  // the trailing '/'
        if (dir.empty() || utBuildPath(dir.c_str()) != 0) {
            lastError = EACCES;
            dlogErrnoMessage(MSG_LOG_OPEN_FAILED, name, EACCES);
            psLogNlsMsg(MSG_LOG_OPEN_FAILED, 7, 1, name, EACCES, strerror(EACCES));
            return nullptr;
        }
    }

    FILE *probe = dlogOpen(name, unicode ? "ab" : "a");
    if (probe == nullptr) {
        lastError = static_cast<uint32_t>(errno);
        dlogErrnoMessage(MSG_LOG_OPEN_FAILED, name, errno);
        return nullptr;
    }
    fclose(probe);

    if (utWrapFile(name, existed ? 0 : 1) != 0) return nullptr;
    open = 1;
    return stream;
}

FILE *DLogFile::utOpenOutputFile(const wchar_t *name) {
    if (name == nullptr) return nullptr;
    char narrow[DLOG_NAME_SIZE];
    size_t n = wcstombs(narrow, name, sizeof narrow);
    // A count equal to the buffer size means that wcstombs left no room for the NUL.
    if (n == static_cast<size_t>(-1) || n >= sizeof narrow) return nullptr;
    return utOpenOutputFile(narrow);
}

void DLogFile::utCheckWrap(unsigned long length) {
    if (wrapMode != 1 || stream == nullptr) return;
    unsigned offset = 0;
    if (fseek(stream, 0, SEEK_SET) != 0 || fscanf(stream, "LOGHEADERREC %u", &offset) != 1) {
        TRACEF(TR_GENERAL, "utCheckWrap: invalid header or read error (ignored)\n");
        offset = 0;
    }
    unsigned long contLen = strlen(continuedText);
    unsigned long endLen = strlen(endOfDataText);
    // The 1s stand for the newlines after the entry and after a mark. With wrapSize 1000, offset
    // 900 and marks of 20 characters each, an entry of 58 gives exactly 1000 and stays; one of 59
    // gives 1001 and wraps.
    if (endLen + length + offset + 1 + contLen + 1 > wrapSize) {
        fseek(stream, static_cast<long>(offset), SEEK_SET);
        fputs(continuedText, stream);
        long pos = ftell(stream);
        // Fills the file up to exactly wrapSize, blanking old entries. In the example pos is 920
        // and 80 bytes remain: 78 blanks, '*' and a newline.
        long remaining = static_cast<long>(wrapSize) - pos;
        if (remaining == 1)
            fputs("\n", stream);
        else if (remaining > 1)
            fprintf(stream, "%*s\n", static_cast<int>(remaining - 1), "*");
        // Writing resumes just behind the header line.
        offset = headerLineLen;
    }
    // Also needed when nothing wrapped: a stream open for update requires a reposition between
    // reading and writing.
    fseek(stream, static_cast<long>(offset), SEEK_SET);
}

void DLogFile::utSetNextWrite() {
    if (wrapMode != 1 || stream == nullptr) return;
    long pos = ftell(stream);
    if (pos < 0) return;
    nextWrite = static_cast<uint64_t>(pos);
    fseek(stream, 0, SEEK_SET);
    // The padding to 12 characters keeps the header's length the same for small and large
    // positions, so rewriting it does not touch what follows. Position 920 is written as three
    // digits and nine blanks.
    fprintf(stream, "LOGHEADERREC %-12lu", static_cast<unsigned long>(pos));
    fseek(stream, pos, SEEK_SET);
    TRACEF(TR_GENERAL, "utSetNextWrite(): nextWrite for END OF DATA is %d .\n",
           static_cast<int>(pos));
    fprintf(stream, "%s\n", endOfDataText);
    // The next entry overwrites the mark.
    fseek(stream, pos, SEEK_SET);
}

void DLogFile::SetCloseOnExec(FILE *f) {
    int fd = f ? fileno(f) : -1;
    if (fd < 0) {
        TRACEF(TR_GENERAL, "psSetCloseOnExec():fileno() failed\n");
        return;
    }
    int flags = fcntl(fd, F_GETFD);
    if (flags < 0 || fcntl(fd, F_SETFD, flags | FD_CLOEXEC) < 0) {
        // Saved first, because tracing may change errno.
        int err = errno;
        TRACEF(TR_GENERAL, "psSetCloseOnExec(): fcntl(FD_CLOEXEC) failed, errno(%d), reason(%s)\n",
               err, strerror(err));
    }
}

int DLogFile::utBuildPath(const char *directory) {
    if (directory == nullptr || directory[0] == '\0') {
        TRACEF(TR_GENERAL, "utBuildPath(): input name is empty, exiting.\n");
        return -1;
    }
    std::string dir(directory);
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    if (isDirectory(dir.c_str())) {
        TRACEF(TR_GENERAL, "utBuildPath(): directory exists.\n");
        return 0;
    }
    // Tries the directory itself first and goes to the parent only on failure. If just /var/log
    // exists, /var/log/a/b fails, the recursion creates /var/log/a, and the second attempt below
    // creates b.
    int rc = psFileCreateDir(dir.c_str());
    if (rc == 0) return 0;
    if (rc == 109 || rc == PS_RC_UNKNOWN_ERROR) {
        TRACEF(TR_GENERAL, "utBuildPath(): failed to create directory, internal program error.\n");
        return -1;
    }
    size_t slash = dir.find_last_of('/');
    // No parent is left to create: the name is relative with one part, or sits directly under the
    // root.
    if (slash == std::string::npos || slash == 0) {
        TRACEF(TR_GENERAL, "utBuildPath(): was unable to create path, reached root level.\n");
        return -1;
    }
    rc = utBuildPath(dir.substr(0, slash).c_str());
    if (rc != 0) return rc;
    TRACEF(TR_GENERAL, "utBuildPath(): created path (%s).\n", dir.substr(0, slash).c_str());
    // If another process has created the directory meanwhile, this still returns 0, since an
    // existing directory is success.
    rc = psFileCreateDir(dir.c_str());
    if (rc == 0) {
        TRACEF(TR_GENERAL, "utBuildPath(): successfully created path (%s).\n", dir.c_str());
        return 0;
    }
    TRACEF(TR_GENERAL, "utBuildPath(): failed to create path (%s), rc = %d.\n", dir.c_str(), rc);
    return rc;
}

void DLogFile::SetTimeOfLastMsg(const nfDate &when) {
    lastMsgTime = when;
}

nfDate &DLogFile::GetTimeOfLastMsg() {
    // Refers to the member itself, so it shows later updates and lets the caller change the time.
    return lastMsgTime;
}
