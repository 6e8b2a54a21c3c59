// StoreCheck.cpp - rows against data files, both ways.
#include "standin/api/StoreCheck.h"

#include "agents/common/zpmapi.h"
#include "standin/api/ObjectFiles.h"
#include "standin/api/ServerModel.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace vrx {

namespace {

std::string describe(const ObjectRow &r) {
    return "object " + std::to_string(r.id) + " " + r.fs + r.hl + r.ll + " (" +
           (r.state == ZPM_ACTIVE ? "ACTIVE" : "INACTIVE") + ")";
}

// The noted data files of committed deletions.
bool notedFiles(StoreDb &db, std::set<std::string> &out) {
    Stmt s(db, "SELECT data_file FROM unlinks");
    int rc;
    while ((rc = s.step()) == SQLITE_ROW) out.insert(s.text(0));
    return rc == SQLITE_DONE;
}

}  // namespace

int checkStore(StoreDb &db, std::ostream &out, std::ostream &err) {
    const std::string &dir = db.dir();
    std::vector<ObjectRow> rows;
    std::set<std::string> noted;
    if (!listObjects(db, "", rows) || !notedFiles(db, noted)) {
        err << "vaultrix-admin: cannot read the store: " << db.lastError() << "\n";
        return 1;
    }
    int faults = 0;
    std::map<std::string, std::vector<int64_t>> named;
    for (const ObjectRow &r : rows) {
        named[r.dataFile].push_back(r.id);
        struct stat st;
        const std::string path = objectPath(dir, r.dataFile);
        if (r.dataFile.empty() || ::stat(path.c_str(), &st) != 0) {
            out << describe(r) << ": data file " << r.dataFile << " is missing"
                << (r.dataFile.empty() ? "" : std::string(" (") + std::strerror(errno) + ")")
                << "\n";
            ++faults;
        } else if (!S_ISREG(st.st_mode) || static_cast<int64_t>(st.st_size) != r.bytes) {
            out << describe(r) << ": data file " << r.dataFile << " holds "
                << static_cast<long long>(st.st_size) << " bytes, the row " << r.bytes << "\n";
            ++faults;
        }
    }
    for (const auto &kv : named) {
        if (kv.second.size() < 2) continue;
        out << "data file " << kv.first << " is named by " << kv.second.size() << " objects:";
        for (int64_t id : kv.second) out << " " << id;
        out << "\n";
        ++faults;
    }
    size_t files = 0;
    DIR *d = ::opendir((dir + "/objects").c_str());
    if (d == nullptr) {
        err << "vaultrix-admin: cannot read " << dir << "/objects: " << std::strerror(errno)
            << "\n";
        return 1;
    }
    while (dirent *e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        ++files;
        if (named.count(name) || noted.count(name)) continue;
        // A publish whose commit the sweep has yet to settle keeps its
        // temporary name beside it.
        if (name.size() > 5 && name[0] == 'o' && name.compare(name.size() - 4, 4, ".dat") == 0 &&
            ::access((dir + "/tmp/p" + name.substr(1, name.size() - 5) + ".part").c_str(), F_OK) ==
                0)
            continue;
        out << "data file " << name << " has no object row\n";
        ++faults;
    }
    ::closedir(d);
    if (faults == 0) {
        out << "store consistent: " << rows.size() << " objects, " << files << " data files\n";
        return 0;
    }
    out << "store not consistent: " << faults << (faults == 1 ? " fault" : " faults") << " in "
        << rows.size() << " objects and " << files << " data files\n";
    return 1;
}

}  // namespace vrx
