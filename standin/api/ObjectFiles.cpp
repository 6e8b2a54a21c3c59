// ObjectFiles.cpp - durable data files, their publication, and the sweep of
// what a commit or a process left unsettled.
#include "standin/api/ObjectFiles.h"

#include "standin/api/ProcessFiles.h"
#include "standin/api/RandomName.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace vrx {

namespace {

// At most this many noted files per sweep; the next sweep takes the rest.
const int kUnlinksPerSweep = 256;

// The pid embedded after the one-letter prefix, or -1.
long pidOfName(const char *name, char prefix) {
    return name[0] == prefix ? pidBeforeDash(name + 1) : -1;
}

struct Leftover {
    std::string tempName, finalName;
    Found named = Found::error;
};

// Asks the rows about every leftover inside one write transaction that
// records the sweep: once that commit is on disk, no earlier commit whose
// outcome was unknown can still appear, so the answers stay true.
bool askRows(StoreDb &db, std::vector<Leftover> &left) {
    if (!db.beginWrite()) return false;
    for (Leftover &l : left) {
        Stmt s(db, "SELECT 1 FROM objects WHERE data_file = ?1 LIMIT 1");
        s.bind(1, l.finalName);
        l.named = s.find();
        if (l.named == Found::error) {
            db.rollback();
            return false;
        }
    }
    if (!db.setSetting("last_sweep", std::to_string(static_cast<long long>(::time(nullptr)))) ||
        !db.commit()) {
        db.rollback();
        return false;
    }
    return true;
}

int settleTemps(StoreDb &db) {
    const std::string &store = db.dir();
    std::vector<Leftover> left;
    if (DIR *d = ::opendir((store + "/tmp").c_str())) {
        while (dirent *e = ::readdir(d)) {
            long pid = pidOfName(e->d_name, 'p');
            if (pid <= 0 || processAlive(pid)) continue;
            Leftover l;
            l.tempName = e->d_name;
            l.finalName = finalNameOf(l.tempName);
            if (!l.finalName.empty()) left.push_back(l);
        }
        ::closedir(d);
    }
    if (left.empty() || !askRows(db, left)) return 0;
    int removed = 0;
    for (const Leftover &l : left) {
        const std::string temp = store + "/tmp/" + l.tempName;
        const std::string data = objectPath(store, l.finalName);
        if (l.named == Found::yes) {
            // Recorded: the data name is there (synced before the commit);
            // should it not be, the temporary name gives it back.
            if (::access(data.c_str(), F_OK) != 0 && ::link(temp.c_str(), data.c_str()) != 0)
                continue;
        } else if (::unlink(data.c_str()) == 0) {
            ++removed;
        }
        if (::unlink(temp.c_str()) == 0) ++removed;
    }
    return removed;
}

}  // namespace

bool createTempObject(const std::string &storeDir, TempObjectFile &out) {
    std::string unique;
    if (!randomHex(16, unique)) return false;
    const std::string name = std::to_string(static_cast<long>(::getpid())) + "-" + unique;
    out.tempPath = storeDir + "/tmp/p" + name + ".part";
    out.finalName = "o" + name + ".dat";
    out.fd = ::open(out.tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    return out.fd >= 0;
}

std::string finalNameOf(const std::string &tempName) {
    const std::string suffix = ".part";
    if (tempName.size() <= suffix.size() + 1 || tempName[0] != 'p' ||
        tempName.compare(tempName.size() - suffix.size(), suffix.size(), suffix) != 0)
        return "";
    return "o" + tempName.substr(1, tempName.size() - 1 - suffix.size()) + ".dat";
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
    f.tempPath.clear();
}

std::string objectPath(const std::string &storeDir, const std::string &finalName) {
    return storeDir + "/objects/" + finalName;
}

bool publishObject(const std::string &storeDir, const TempObjectFile &f) {
    if (::link(f.tempPath.c_str(), objectPath(storeDir, f.finalName).c_str()) != 0) return false;
    return syncDirectory(storeDir + "/objects");
}

void unpublishObject(const std::string &storeDir, TempObjectFile &f) {
    ::unlink(objectPath(storeDir, f.finalName).c_str());
    discardTemp(f);
}

void retireTemp(TempObjectFile &f) {
    if (!f.tempPath.empty()) ::unlink(f.tempPath.c_str());
    f.tempPath.clear();
}

void dropUnlinked(StoreDb &db, const std::vector<std::string> &names) {
    for (const std::string &name : names) {
        Found named = Found::error;
        {
            Stmt s(db, "SELECT 1 FROM objects WHERE data_file = ?1 LIMIT 1");
            s.bind(1, name);
            named = s.find();
        }
        if (named == Found::error) continue;
        if (named == Found::no && ::unlink(objectPath(db.dir(), name).c_str()) != 0 &&
            errno != ENOENT)
            continue;
        Stmt done(db, "DELETE FROM unlinks WHERE data_file = ?1");
        done.bind(1, name);
        done.run();
    }
}

int sweepLeftovers(StoreDb &db) {
    int removed = settleTemps(db);
    std::vector<std::string> noted;
    {
        Stmt s(db, "SELECT data_file FROM unlinks LIMIT ?1");
        s.bind(1, kUnlinksPerSweep);
        int rc;
        while ((rc = s.step()) == SQLITE_ROW) noted.push_back(s.text(0));
        if (rc != SQLITE_DONE) noted.clear();
    }
    dropUnlinked(db, noted);
    return removed + static_cast<int>(noted.size());
}

}  // namespace vrx
