// Directory listings, trees made, changed and removed.
#include "tests/support/DirectoryTree.h"

#include <dirent.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace qelotest {

namespace {

// The names in dir but "." and "..", sorted; false when it cannot be read.
bool readNames(const std::string &dir, std::vector<std::string> &names) {
    DIR *d = opendir(dir.c_str());
    if (d == nullptr) return false;
    while (const dirent *e = readdir(d))
        if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
    closedir(d);
    std::sort(names.begin(), names.end());
    return true;
}

bool isDirectory(const std::string &path) {
    struct stat st;
    // stat follows symbolic links, so a link to a directory passes as one.
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::vector<std::string> listDirectory(const std::string &dir) {
    std::vector<std::string> names;
    readNames(dir, names);
    return names;
}

bool makeDirectories(const std::string &path) {
    if (isDirectory(path)) return true;
    // Trailing slashes are skipped: for "a/b//" end is 2 and slash is 1, so the parent is "a". An
    // empty path fails here.
    const size_t end = path.find_last_not_of('/');
    if (end == std::string::npos) return false;
    const size_t slash = path.rfind('/', end);
    if (slash != std::string::npos && slash > 0 && !makeDirectories(path.substr(0, slash)))
        return false;
    // Another process may have made it meanwhile.
    return mkdir(path.c_str(), 0777) == 0 || isDirectory(path);
}

bool changeModes(const std::string &path, mode_t add, mode_t remove) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return false;
    // chmod would follow the link and change its target, perhaps outside the tree.
    if (S_ISLNK(st.st_mode)) return true;
    const mode_t before = st.st_mode & 07777;
    // A bit in both add and remove ends up cleared: 0755 with add 0200 and remove 0222 gives 0555.
    const mode_t after = (before | add) & ~remove;
    if (!S_ISDIR(st.st_mode)) return chmod(path.c_str(), after) == 0;
    std::vector<std::string> names;
    bool all = chmod(path.c_str(), before | add) == 0 && readNames(path, names);
    // The call stands before && so that one failure does not keep the remaining names from being
    // changed.
    for (const std::string &name : names) all = changeModes(path + "/" + name, add, remove) && all;
    return chmod(path.c_str(), after) == 0 && all;
}

void removeTree(const std::string &path) {
    struct stat st;
    // lstat sees a link itself, so a dangling one is still removed and a linked directory is not
    // descended into.
    if (path.empty() || lstat(path.c_str(), &st) != 0) return;
    if (!S_ISDIR(st.st_mode)) {
        unlink(path.c_str());
        return;
    }
    // Without these rights the names could not be listed or unlinked, and rmdir fails on a
    // directory that is not empty.
    chmod(path.c_str(), (st.st_mode & 07777) | S_IRWXU);
    for (const std::string &name : listDirectory(path)) removeTree(path + "/" + name);
    rmdir(path.c_str());
}

}  // namespace qelotest
