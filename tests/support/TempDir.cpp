// Temporary test directories and their removal.
#include "tests/support/TempDir.h"

#include <dirent.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace qelotest {

// Makes a uniquely named directory, which the destructor passes to removeTree unless keep() was
// called; removeTree empties a directory depth first before removing it.
TempDir::TempDir(const std::string &prefix) {
    std::string tmpl = "/tmp/" + prefix + "XXXXXX";
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) == nullptr) {
        fprintf(stderr, "TempDir: cannot make %s: %s\n", tmpl.c_str(), strerror(errno));
        abort();
    }
    path_ = name.data();
}

TempDir::~TempDir() {
    if (!keep_) removeTree(path_);
}

void removeTree(const std::string &path) {
    struct stat st;
    // lstat does not follow links, so a symbolic link is itself unlinked and its target stays.
    if (path.empty() || lstat(path.c_str(), &st) != 0) return;
    if (!S_ISDIR(st.st_mode)) {
        unlink(path.c_str());
        return;
    }
    chmod(path.c_str(), (st.st_mode & 07777) | S_IRWXU);
    // Names are gathered first, so the directory is closed before the recursion and deep trees
    // hold no descriptor per level.
    std::vector<std::string> names;
    if (DIR *d = opendir(path.c_str())) {
        while (dirent *e = readdir(d))
            if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0)
                names.push_back(e->d_name);
        closedir(d);
    }
    for (const auto &n : names) removeTree(path + "/" + n);
    rmdir(path.c_str());
}

}  // namespace qelotest
