// ObjectFiles.cpp - durable data files and the sweep of dead processes' leftovers.
#include "standin/api/ObjectFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace vrx {

namespace {

// Carries an object's data from a temporary file to its final place and removes what dead
// processes left. The order is createTempObject, writeAll, syncAndClose, then publishObject, with
// discardTemp as the way out before publishing. File names carry the creator's pid, which
// sweepDeadFiles reads back to tell whether the owner still runs. This counter keeps names apart
// within one process, across threads too.
std::atomic<unsigned long> gSeq{0};

// The pid embedded after the one-letter prefix, or -1.
long pidOfName(const char *name, char prefix) {
    if (name[0] != prefix) return -1;
    char *end = nullptr;
    long pid = std::strtol(name + 1, &end, 10);
    // For p4711-1700000000-1.part the result is 4711. Zero and negative numbers are refused
    // because kill() would take them as process groups.
    if (end == name + 1 || *end != '-' || pid <= 0) return -1;
    return pid;
}

bool syncDir(const std::string &dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

}  // namespace

bool createTempObject(const std::string &storeDir, TempObjectFile &out) {
    char name[96];
    // The time separates these names from those of an earlier process that had the same pid.
    std::snprintf(name, sizeof name, "%ld-%ld-%lu", static_cast<long>(::getpid()),
                  static_cast<long>(::time(nullptr)), gSeq.fetch_add(1) + 1);
    out.tempPath = storeDir + "/tmp/p" + name + ".part";
    out.finalName = std::string("o") + name + ".dat";
    // O_EXCL makes a name clash fail instead of writing into an existing file.
    out.fd = ::open(out.tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    return out.fd >= 0;
}

bool writeAll(int fd, const void *data, size_t n) {
    const char *p = static_cast<const char *>(data);
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // write may take fewer bytes than asked, so the loop goes on with the rest.
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

bool syncAndClose(int &fd) {
    if (fd < 0) return false;
    bool ok = ::fsync(fd) == 0;
    // close stands first in the condition so that it runs even when fsync failed.
    ok = ::close(fd) == 0 && ok;
    fd = -1;
    return ok;
}

void discardTemp(TempObjectFile &f) {
    if (f.fd >= 0) ::close(f.fd);
    f.fd = -1;
    if (!f.tempPath.empty()) ::unlink(f.tempPath.c_str());
}

std::string objectPath(const std::string &storeDir, const std::string &finalName) {
    return storeDir + "/objects/" + finalName;
}

bool publishObject(const std::string &storeDir, const TempObjectFile &f) {
    // The rename needs the directory sync to survive a crash. If only the sync fails, the result
    // is false although the file already has its final name.
    if (::rename(f.tempPath.c_str(), objectPath(storeDir, f.finalName).c_str()) != 0) return false;
    return syncDir(storeDir + "/objects");
}

bool processAlive(long pid) {
    // Signal 0 only tests for existence. An error such as EPERM still means a live process, so
    // only ESRCH counts as dead.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
}

int sweepDeadFiles(StoreDb &db) {
    int removed = 0;
    const std::string &store = db.dir();
    if (DIR *d = ::opendir((store + "/tmp").c_str())) {
        while (dirent *e = ::readdir(d)) {
            long pid = pidOfName(e->d_name, 'p');
            if (pid > 0 && !processAlive(pid) &&
                ::unlink((store + "/tmp/" + e->d_name).c_str()) == 0)
                ++removed;
        }
        ::closedir(d);
    }
    if (DIR *d = ::opendir((store + "/objects").c_str())) {
        while (dirent *e = ::readdir(d)) {
            long pid = pidOfName(e->d_name, 'o');
            if (pid <= 0 || processAlive(pid)) continue;
            Stmt s(db, "SELECT 1 FROM objects WHERE data_file = ?1");
            s.bindText(1, e->d_name);
            int rc = s.step();
            // Only SQLITE_DONE proves that no row names the file; on a database error the file is
            // kept.
            if (rc == SQLITE_DONE && ::unlink((store + "/objects/" + e->d_name).c_str()) == 0)
                ++removed;
        }
        ::closedir(d);
    }
    return removed;
}

}  // namespace vrx
