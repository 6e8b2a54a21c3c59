// Directories and the trees below them: their names, made with every
// missing parent, modes changed throughout, removed whole.
#ifndef TESTS_SUPPORT_DIRECTORYTREE_H
#define TESTS_SUPPORT_DIRECTORYTREE_H

#include <sys/types.h>

#include <string>
#include <vector>

namespace qelotest {

// The names in directory dir but "." and "..", sorted, so that a listing
// compares equal whatever order the file system keeps; none when dir
// cannot be read.
std::vector<std::string> listDirectory(const std::string &dir);

// Makes directory path with every missing parent (mode 0777 less the
// umask); true when it is a directory then.
bool makeDirectories(const std::string &path);

// Sets the bits of add and clears those of remove on path and on every
// file and directory below it. Symbolic links are neither followed nor
// changed. A directory gets the added bits before, and loses the removed
// ones after, its content is changed, so that taking the rights away from
// a whole tree works. True when every change was made.
bool changeModes(const std::string &path, mode_t add, mode_t remove);

// Removes path and, for a directory, everything below it, first giving the
// owner back the rights a test took away. Missing paths are no error.
void removeTree(const std::string &path);

}  // namespace qelotest

#endif
